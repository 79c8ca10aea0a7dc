#include "loopback_http_server.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace idsnap::test {

LoopbackHttpServer::LoopbackHttpServer() {
  connect(&server_, &QTcpServer::newConnection, this, &LoopbackHttpServer::OnConnection);
  server_.listen(QHostAddress::LocalHost, 0);
}

LoopbackHttpServer::~LoopbackHttpServer() { server_.close(); }

QString LoopbackHttpServer::BaseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(server_.serverPort()); }

void LoopbackHttpServer::SetRoute(const QString& path, const Route& route) { routes_.insert(path, route); }

void LoopbackHttpServer::SetRedirect(const QString& path, const QString& location) {
  Route route;
  route.status = 302;
  route.headers.append({"Location", location.toUtf8()});
  SetRoute(path, route);
}

void LoopbackHttpServer::OnConnection() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
      *buffer += socket->readAll();
      const qsizetype end = buffer->indexOf("\r\n\r\n");
      if (end < 0) return;
      const QList<QByteArray> first = buffer->left(buffer->indexOf("\r\n")).split(' ');
      buffer->remove(0, end + 4);
      QString path = first.size() >= 2 ? QString::fromUtf8(first[1]) : QString();
      if (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
      requests_.append(path);
      Answer(socket, path);
    });
  }
}

void LoopbackHttpServer::Answer(QTcpSocket* socket, const QString& path) {
  const Route route = routes_.value(path, Route{404, "not found"});
  if (route.stall) return;
  QPointer<QTcpSocket> guard(socket);
  auto send = [guard, route] {
    if (!guard) return;
    if (route.drop) {
      guard->abort();
      return;
    }
    static const QHash<int, QByteArray> reasons = {
        {200, "OK"}, {302, "Found"}, {404, "Not Found"}, {500, "Internal Server Error"}};
    QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + ' ' + reasons.value(route.status, "Status") +
                      "\r\nConnection: close\r\n";
    for (const auto& [name, value] : route.headers) head += name + ": " + value + "\r\n";
    if (route.withLength)
      head +=
          "Content-Length: " + QByteArray::number(route.claimedLength >= 0 ? route.claimedLength : route.body.size()) +
          "\r\n";
    head += "\r\n";
    guard->write(head);
    guard->write(route.body);
    guard->disconnectFromHost();
  };
  if (route.delayMs > 0)
    QTimer::singleShot(route.delayMs, socket, send);
  else
    send();
}

}  // namespace idsnap::test
