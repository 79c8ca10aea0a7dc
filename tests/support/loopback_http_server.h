// A small HTTP/1.1 server on 127.0.0.1 (a free port) inside the test
// process: each path answers from a route (status, headers, body, a delay, a
// dropped connection), and every request's path is logged. It runs on the
// test's event loop, so a test waits with QTRY_* or a QEventLoop.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTcpServer>

namespace idsnap::test {

class LoopbackHttpServer : public QObject {
 public:
  struct Route {
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    int delayMs = 0;            // before the answer is sent
    bool drop = false;          // close without answering
    bool stall = false;         // never answer
    bool withLength = true;     // send Content-Length
    qint64 claimedLength = -1;  // Content-Length to claim (-1: the body's)
  };

  LoopbackHttpServer();
  ~LoopbackHttpServer() override;

  // "http://127.0.0.1:<port>/"
  QString BaseUrl() const;
  // `path` without the leading "/" ("news/news.dat"); unknown paths give 404.
  void SetRoute(const QString& path, const Route& route);
  void SetBody(const QString& path, const QByteArray& body) { SetRoute(path, Route{200, body}); }
  // A 302 to `location` (absolute, or relative to the server).
  void SetRedirect(const QString& path, const QString& location);
  // The paths asked for, in order.
  const QStringList& Requests() const { return requests_; }

 private:
  void OnConnection();
  void Answer(class QTcpSocket* socket, const QString& path);

  QTcpServer server_;
  QHash<QString, Route> routes_;
  QStringList requests_;
};

}  // namespace idsnap::test
