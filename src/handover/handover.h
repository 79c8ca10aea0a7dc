// The hand-over of a photo from the camera program to the editor that started
// it. The editor's main-window handle becomes a random token on the camera
// program's command line; the editor listens on a local socket named after it.
// One frame: u32 dwData, u32 cbData, then cbData bytes of UTF-16LE text (no
// terminator), answered with an i32 0 once the editor has handled it, so the
// sender waits as a synchronous window message would.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QObject>
#include <QString>
#include <cstdint>
#include <deque>
#include <functional>

class QLocalServer;
class QLocalSocket;
class QTimer;

namespace idsnap::handover {

// dwData of a frame that carries a photo's full path.
inline constexpr uint32_t kPhotoPath = 1;
// Larger frames are refused: a path never needs this much.
inline constexpr uint32_t kMaxPayloadBytes = 65536;
// A frame not complete within this time closes its connection.
inline constexpr int kIncompleteFrameMs = 5000;

// The token of a command-line argument: 1 to 2147483647 in plain decimal;
// 0 for anything else (text, a sign, blanks, beyond the range).
int32_t ParseHandoverToken(const QString& text);
// A new random token in 1 to 2147483647.
int32_t NewHandoverToken();
// The socket path of a token: the runtime folder + "/idsnap-handover-" + token;
// empty when there is no runtime folder.
QString HandoverEndpoint(int32_t token);

struct HandoverFrame {
  uint32_t dwData = 0;
  // cbData / 2 UTF-16 units: an odd byte count drops the last half unit.
  QString text;
};

QByteArray EncodeHandoverFrame(uint32_t dwData, const QString& text);

enum class FrameStatus { Incomplete, Complete, Invalid };
struct DecodedFrame {
  FrameStatus status = FrameStatus::Incomplete;
  HandoverFrame frame;
  qsizetype consumed = 0;  // bytes of the complete frame
};
// Decodes the frame at the start of `bytes`; Invalid when cbData is beyond the cap.
DecodedFrame DecodeHandoverFrame(QByteArrayView bytes);

// The editor's end. Frames from other users, beyond the cap or left incomplete
// close their connection; frames are handled one at a time on the thread of the
// server, and a sender gets its reply after the handler has returned.
class HandoverServer : public QObject {
  Q_OBJECT
 public:
  using Handler = std::function<void(const HandoverFrame&)>;
  explicit HandoverServer(Handler handler, QObject* parent = nullptr);
  ~HandoverServer() override;

  enum class ListenResult { Listening, NoRuntimeFolder, PathTooLong, Failed };
  // Listens on the endpoint of `token`, removing a stale socket first; the
  // socket is open to our user only. `error` receives a text for the log.
  ListenResult Listen(int32_t token, QString* error = nullptr);
  // Stops listening and drops every connection; a handler running keeps going.
  void Stop();
  QString Endpoint() const { return endpoint_; }

 private:
  void Accept();
  void ReadFrom(QLocalSocket* socket);
  void ProcessPending();
  void Drop(QLocalSocket* socket);

  Handler handler_;
  QLocalServer* server_ = nullptr;
  QString endpoint_;
  struct Pending {
    QLocalSocket* socket;
    HandoverFrame frame;
  };
  // Complete frames waiting while another one is handled, oldest first.
  std::deque<Pending> pending_;
  QHash<QLocalSocket*, QByteArray> buffers_;
  QLocalSocket* handling_ = nullptr;
};

enum class SendResult { Delivered, NoEditor, Failed };
// The camera program's end: connects to the editor of `token`, sends one
// frame and waits, as long as the connection lasts, for the editor's reply.
SendResult SendHandover(int32_t token, uint32_t dwData, const QString& text, int connectTimeoutMs = 5000);

}  // namespace idsnap::handover
