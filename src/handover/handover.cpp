/*
 * Carries one photo path at a time from the camera program to the editor over a local socket named
 * after a token. On the editor's side, Accept admits only peers running as our user and gives each
 * a byte buffer in buffers_ and a deadline timer. ReadFrom decodes at most one frame per
 * connection and queues it in pending_. ProcessPending runs the handler on one frame at a time,
 * marks its socket in handling_, and only after the handler returns writes the 4-byte reply and
 * reads on. SendHandover is the blocking sender that waits for that reply.
 */
#include "handover/handover.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>

namespace idsnap::handover {

namespace {

// The dwData and cbData fields, each a little-endian u32, come before the payload.
constexpr qsizetype kHeaderBytes = 8;
// FrameTimer finds a connection's deadline timer among the socket's children by this name, so no
// separate map is kept.
constexpr char kTimerName[] = "handover-frame-timer";

// True when the process at the other end runs as our user.
bool PeerIsOurUser(QLocalSocket* socket) {
  const qintptr fd = socket->socketDescriptor();
  if (fd < 0) return false;
  ucred cred{};
  socklen_t length = sizeof(cred);
  // SO_PEERCRED asks the kernel for the peer's credentials; a missing descriptor, a failed call or
  // a short answer all count as a stranger.
  if (getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0) return false;
  return length == sizeof(cred) && cred.uid == geteuid();
}

QTimer* FrameTimer(QLocalSocket* socket) { return socket->findChild<QTimer*>(QLatin1String(kTimerName)); }

}  // namespace

int32_t ParseHandoverToken(const QString& text) {
  // The ten-character limit and the digit check keep toLongLong in range; "9999999999" passes both
  // and is then refused by the range test, while "007" gives 7.
  if (text.isEmpty() || text.size() > 10) return 0;
  for (QChar c : text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return 0;
  const qint64 value = text.toLongLong();
  return value >= 1 && value <= 2147483647 ? static_cast<int32_t>(value) : 0;
}

int32_t NewHandoverToken() {
  // The upper bound is exclusive, so the token lies in 1 to 2147483647 and never needs a sign.
  return static_cast<int32_t>(QRandomGenerator::system()->bounded(quint32(1), quint32(2147483648u)));
}

QString HandoverEndpoint(int32_t token) {
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (runtime.isEmpty()) return {};
  return runtime + QStringLiteral("/idsnap-handover-") + QString::number(token);
}

QByteArray EncodeHandoverFrame(uint32_t dwData, const QString& text) {
  // Two bytes per UTF-16 unit: an 8-unit path gives cbData 16 and a 24-byte frame.
  const uint32_t cbData = static_cast<uint32_t>(text.size()) * 2;
  QByteArray bytes(kHeaderBytes + cbData, Qt::Uninitialized);
  char* out = bytes.data();
  qToLittleEndian<quint32>(dwData, out);
  qToLittleEndian<quint32>(cbData, out + 4);
  for (qsizetype i = 0; i < text.size(); ++i) qToLittleEndian<quint16>(text[i].unicode(), out + kHeaderBytes + 2 * i);
  return bytes;
}

DecodedFrame DecodeHandoverFrame(QByteArrayView bytes) {
  DecodedFrame result;
  if (bytes.size() < kHeaderBytes) return result;
  const uint32_t cbData = qFromLittleEndian<quint32>(bytes.data() + 4);
  // The cap is checked as soon as the header is in, so an oversized frame is refused without
  // waiting for its payload.
  if (cbData > kMaxPayloadBytes) {
    result.status = FrameStatus::Invalid;
    return result;
  }
  if (bytes.size() - kHeaderBytes < static_cast<qsizetype>(cbData)) return result;
  result.status = FrameStatus::Complete;
  result.frame.dwData = qFromLittleEndian<quint32>(bytes.data());
  // An odd cbData drops its last byte from the text, but consumed still counts that byte.
  const qsizetype units = cbData / 2;
  result.frame.text.resize(units);
  for (qsizetype i = 0; i < units; ++i)
    result.frame.text[i] = QChar(qFromLittleEndian<quint16>(bytes.data() + kHeaderBytes + 2 * i));
  result.consumed = kHeaderBytes + cbData;
  return result;
}

HandoverServer::HandoverServer(Handler handler, QObject* parent) : QObject(parent), handler_(std::move(handler)) {}

HandoverServer::~HandoverServer() { Stop(); }

HandoverServer::ListenResult HandoverServer::Listen(int32_t token, QString* error) {
  // Old connections and queued frames are dropped before a new socket is made.
  Stop();
  const QString endpoint = HandoverEndpoint(token);
  if (endpoint.isEmpty()) {
    if (error) *error = QStringLiteral("No runtime folder for the hand-over socket");
    return ListenResult::NoRuntimeFolder;
  }
  // sun_path must also hold the terminating NUL, so the name has to be strictly shorter.
  if (QFile::encodeName(endpoint).size() >= static_cast<qsizetype>(sizeof(sockaddr_un::sun_path))) {
    if (error) *error = QStringLiteral("Hand-over socket path too long: ") + endpoint;
    return ListenResult::PathTooLong;
  }
  // A socket left by a crashed editor of the same token would refuse the listen.
  QLocalServer::removeServer(endpoint);
  server_ = new QLocalServer(this);
  // This limits the socket file to our user; PeerIsOurUser checks each connection again.
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(endpoint)) {
    if (error) *error = server_->errorString();
    delete server_;
    server_ = nullptr;
    return ListenResult::Failed;
  }
  endpoint_ = endpoint;
  connect(server_, &QLocalServer::newConnection, this, &HandoverServer::Accept);
  return ListenResult::Listening;
}

void HandoverServer::Stop() {
  // Clearing these first means no queued frame of an old connection is handled, and the
  // ProcessPending loop ends if Stop runs inside the handler.
  pending_.clear();
  buffers_.clear();
  if (!server_) return;
  for (QLocalSocket* socket : server_->findChildren<QLocalSocket*>()) {
    socket->disconnect(this);
    socket->abort();
    // The socket under the handler goes with the server's deferred delete; with its buffer gone,
    // ProcessPending sends it no reply.
    if (socket != handling_) socket->deleteLater();
  }
  server_->close();
  server_->disconnect(this);
  // A handler running below us still refers to its socket through a QPointer.
  server_->deleteLater();
  server_ = nullptr;
  endpoint_.clear();
}

void HandoverServer::Accept() {
  // server_ is null after Stop, which ends the loop.
  while (QLocalSocket* socket = server_ ? server_->nextPendingConnection() : nullptr) {
    if (!PeerIsOurUser(socket)) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    // The deadline runs from the accept until the first whole frame and again from each reply, so
    // a connection idle for kIncompleteFrameMs is closed.
    auto* timer = new QTimer(socket);
    timer->setObjectName(QLatin1String(kTimerName));
    timer->setSingleShot(true);
    timer->setInterval(kIncompleteFrameMs);
    connect(timer, &QTimer::timeout, this, [this, socket] {
      if (socket != handling_) Drop(socket);
    });
    timer->start();
    buffers_.insert(socket, {});
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadFrom(socket); });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] { Drop(socket); });
    // Bytes that arrived before these connections were made raise no further readyRead.
    if (socket->bytesAvailable() > 0) ReadFrom(socket);
  }
}

void HandoverServer::ReadFrom(QLocalSocket* socket) {
  auto it = buffers_.find(socket);
  if (it == buffers_.end()) return;
  // One frame at a time per connection: the rest waits in the socket.
  for (const Pending& p : pending_)
    if (p.socket == socket) return;
  if (socket == handling_) return;
  // The read stops where the buffer would hold one frame of the largest size; anything more stays
  // in the socket.
  it->append(socket->read(kHeaderBytes + kMaxPayloadBytes - it->size()));
  const DecodedFrame decoded = DecodeHandoverFrame(*it);
  if (decoded.status == FrameStatus::Invalid) return Drop(socket);
  if (decoded.status == FrameStatus::Incomplete) return;
  // Bytes past this frame stay buffered for the queued read after the reply.
  it->remove(0, decoded.consumed);
  // The deadline is held while the frame waits and is handled.
  if (QTimer* timer = FrameTimer(socket)) timer->stop();
  pending_.push_back({socket, decoded.frame});
  ProcessPending();
}

void HandoverServer::ProcessPending() {
  if (handling_) return;
  while (!pending_.empty()) {
    // A copy, because the handler may call Stop or Drop, which change pending_.
    const Pending next = pending_.front();
    pending_.pop_front();
    // This pointer becomes null if the socket is destroyed while the handler runs.
    QPointer<QLocalSocket> socket = next.socket;
    handling_ = next.socket;
    // The handler may ask a question, so events run under it; the sender waits.
    if (handler_) handler_(next.frame);
    handling_ = nullptr;
    // A connection dropped or stopped during the handler gets no reply.
    if (!socket || !buffers_.contains(socket)) continue;
    QByteArray reply(4, Qt::Uninitialized);
    // The reply 0 is what SendHandover counts as Delivered.
    qToLittleEndian<qint32>(0, reply.data());
    socket->write(reply);
    socket->flush();
    if (QTimer* timer = FrameTimer(socket)) timer->start();
    // Queued, because bytes already in the buffer or socket raise no new readyRead, and a direct
    // call would run inside this loop.
    QMetaObject::invokeMethod(
        this,
        [this, socket] {
          if (socket) ReadFrom(socket);
        },
        Qt::QueuedConnection);
  }
}

void HandoverServer::Drop(QLocalSocket* socket) {
  // With its buffer removed, any later ReadFrom of this socket returns at once.
  buffers_.remove(socket);
  std::erase_if(pending_, [socket](const Pending& p) { return p.socket == socket; });
  socket->disconnect(this);
  socket->abort();
  // The socket under the handler is kept, since ProcessPending still reads it after the handler
  // returns.
  if (socket != handling_) socket->deleteLater();
}

SendResult SendHandover(int32_t token, uint32_t dwData, const QString& text, int connectTimeoutMs) {
  const QString endpoint = HandoverEndpoint(token);
  if (token <= 0 || endpoint.isEmpty()) return SendResult::NoEditor;
  QLocalSocket socket;
  socket.connectToServer(endpoint);
  // Nothing listening within the timeout counts as no editor.
  if (!socket.waitForConnected(connectTimeoutMs)) return SendResult::NoEditor;
  const QByteArray frame = EncodeHandoverFrame(dwData, text);
  // The same cap the server applies; a larger frame would only get the connection closed.
  if (frame.size() - kHeaderBytes > static_cast<qsizetype>(kMaxPayloadBytes)) return SendResult::Failed;
  socket.write(frame);
  // A timeout alone does not fail; only a lost connection does.
  while (socket.bytesToWrite() > 0)
    if (!socket.waitForBytesWritten(1000) && socket.state() != QLocalSocket::ConnectedState) return SendResult::Failed;
  // The editor answers after it has handled the photo, questions included.
  while (socket.bytesAvailable() < 4) {
    if (socket.state() != QLocalSocket::ConnectedState) return SendResult::Failed;
    socket.waitForReadyRead(1000);
  }
  const QByteArray reply = socket.read(4);
  socket.disconnectFromServer();
  // Any reply other than 0 counts as failed.
  return qFromLittleEndian<qint32>(reply.constData()) == 0 ? SendResult::Delivered : SendResult::Failed;
}

}  // namespace idsnap::handover
