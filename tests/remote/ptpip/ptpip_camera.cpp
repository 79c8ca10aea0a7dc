/*
 * Emulates a PTP/IP camera on loopback so tests can drive a host against it. Start opens a wake
 * pipe and two listening sockets, then a thread runs Run, which serves one host at a time. For
 * each host, Handshake pairs a command channel with its event channel, and Serve reads operation
 * requests, records them and passes them to HandleRequest, which answers from in-memory objects
 * and properties. The test thread sets content and queues faults through setters guarded by
 * mutex_. Each byte written to the wake pipe breaks the server's poll, which is how shutter
 * presses, Unplug and Stop reach it. The EOS personality sends requests through HandleEos and
 * related methods first.
 */
#include "ptpip_camera.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QtEndian>
#include <algorithm>
#include <chrono>
#include <optional>

#include "ptpip_bytes.h"

namespace idsnap::test {

namespace {

// PTP/IP packet types.
constexpr uint32_t kInitCommandRequest = 1, kInitCommandAck = 2, kInitEventRequest = 3, kInitEventAck = 4,
                   kInitFail = 5, kOperationRequest = 6, kOperationResponse = 7, kEvent = 8, kStartData = 9, kData = 10,
                   kEndData = 12, kProbeRequest = 13, kProbeResponse = 14;
// Response code sent by GetStreamInfo and GetStream when bit 0 of the enabled-streams property is
// clear.
constexpr uint16_t kNoStreamEnabled = 0x2021;
// Packets beyond this are taken for garbage, not allocated.
constexpr uint32_t kMaxPacket = 64u << 20;
// DataPhase splits a payload into packets of at most this size: 150000 bytes go as 65536, 65536
// and 18928, and only the last is an EndData packet.
constexpr qsizetype kDataChunk = 64 * 1024;
// Each poll inside ReadPacket waits at most this long. A timeout fails the read, and in Serve that
// ends the connection.
constexpr int kReadTimeoutMs = 5000;

using namespace ptp_bytes;

// A PTP string: a count of UTF-16 units with the terminator, then the units.
void PutString(QByteArray& out, const QString& s) {
  // An empty string is a single zero count with no terminator.
  if (s.isEmpty()) {
    out.append('\0');
    return;
  }
  // The count is one byte and includes the terminator: "SD" gives 3, then S, D and 0 as 16-bit
  // units, 7 bytes in all.
  out.append(static_cast<char>(s.size() + 1));
  for (QChar c : s) Put16(out, c.unicode());
  Put16(out, 0);
}
// A PTP array is a 32-bit element count followed by the elements, so {1, 2} takes 4 + 2 * 2 = 8
// bytes.
void Put16Array(QByteArray& out, const std::vector<uint16_t>& values) {
  Put32(out, static_cast<uint32_t>(values.size()));
  for (uint16_t v : values) Put16(out, v);
}

// Moves a descriptor above the standard three: the camera library closes
// descriptor 0 when it lets a camera go, and must not close ours.
int High(int fd) {
  // Failed calls (negative) and descriptors already above 2 pass through unchanged, so this can
  // wrap socket, pipe2 and accept4 directly. The copy is the lowest free descriptor from 3 up and
  // is close-on-exec. The original is closed either way, so a failed copy returns -1.
  if (fd < 0 || fd > 2) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  ::close(fd);
  return moved;
}

// The zeroed address has port 0, so the kernel picks a free loopback port, and getsockname reads
// it back into port. On any failure the socket is closed, -1 is returned and port is left
// unchanged.
int Listen(int& port) {
  const int fd = High(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd < 0) return -1;
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 4) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    return -1;
  }
  port = ntohs(address.sin_port);
  return fd;
}

// Answers go out at once: a response held back for the acknowledgement of
// its data phase would cost every operation the peer's delayed ACK.
int NoDelay(int fd) {
  // A negative descriptor passes through untouched, so a failed accept4 still reaches the caller's
  // check.
  const int one = 1;
  if (fd >= 0) ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

// Resetting to -1 makes a second close of the same variable do nothing; -1 marks an unused
// descriptor throughout.
void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

// The constructor builds DCIM at top level (parent 0) with 100EMUL inside it. Pictures added later
// go into 100EMUL.
PtpIpCamera::PtpIpCamera(Personality personality) : personality_(personality) {
  objects_.push_back({nextHandle_++, 0, ptp::kFormatAssociation, QStringLiteral("DCIM"), {}});
  pictureFolder_ = nextHandle_++;
  objects_.push_back({pictureFolder_, objects_.front().handle, ptp::kFormatAssociation, QStringLiteral("100EMUL"), {}});
  if (personality_ == Personality::kEos)
    InitEosProperties();
  else
    InitProperties();
}

// Stop joins the server thread before any member it uses is destroyed.
PtpIpCamera::~PtpIpCamera() { Stop(); }

// Each entry holds a type, whether it is writable, the allowed values and the current value. An
// empty list makes SetDevicePropValue accept any value that parses, and PropDesc then sends no
// enumeration.
void PtpIpCamera::InitProperties() {
  using namespace ptp;
  properties_[kFNumber] = {kUint16, true, {280, 400, 560, 800, 1100}, 560};
  properties_[kExposureTime] = {kUint32, true, {333, 166, 80, 40}, 80};  // 1/30 .. 1/250 s in 0.1 ms
  properties_[kExposureIndex] = {kUint16, true, {100, 200, 400, 800}, 100};
  properties_[kWhiteBalance] = {kUint16, true, {2, 4, 6, 7}, 2};  // auto, daylight, tungsten, flash
  properties_[kExposureProgramMode] = {kUint16, true, {1, 2, 3, 4}, 1};
  properties_[kExposureBiasCompensation] = {kInt16, true, {-1000, -667, -333, 0, 333, 667, 1000}, 0};
  properties_[kStillCaptureMode] = {kUint16, true, {1, 2}, 1};  // single, burst
  properties_[kFocusMode] = {kUint16, true, {1, 2}, 2};         // manual, automatic
  properties_[kCompressionSetting] = {kUint8, true, {0, 1, 2}, 2};
  // Read-only, so SetDevicePropValue answers AccessDenied for it.
  properties_[kSupportedStreams] = {kUint32, false, {}, 1};  // video
  // Bit 0 of the current value gates GetStreamInfo and GetStream.
  properties_[kEnabledStreams] = {kUint32, true, {0, 1}, 0};
}

bool PtpIpCamera::Start() {
  // The wake pipe comes first because Stop, PressShutter and Unplug write into it. It is
  // non-blocking so the drain loops stop once it is empty.
  if (::pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  wakePipe_[0] = High(wakePipe_[0]);
  wakePipe_[1] = High(wakePipe_[1]);
  commandListen_ = Listen(commandPort_);
  eventListen_ = Listen(eventPort_);
  // On failure no thread is started; descriptors already open are closed later by Stop, which the
  // destructor also calls.
  if (commandListen_ < 0 || eventListen_ < 0) return false;
  stop_ = false;
  thread_ = std::thread([this] { Run(); });
  return true;
}

// Order matters: set stop_, wake WaitStopped and write one byte so that Run's or Serve's poll
// returns. Then join, and close descriptors only after that so the thread never uses a closed one.
// A second call does nothing harmful, because join is guarded and CloseFd resets each descriptor.
void PtpIpCamera::Stop() {
  stop_ = true;
  wake_.notify_all();
  if (wakePipe_[1] >= 0) (void)!::write(wakePipe_[1], "x", 1);
  if (thread_.joinable()) thread_.join();
  CloseChannels();
  CloseFd(commandListen_);
  CloseFd(eventListen_);
  CloseFd(wakePipe_[0]);
  CloseFd(wakePipe_[1]);
}

// Valid only after Start has filled in both ports.
QString PtpIpCamera::Address() const {
  return QStringLiteral("ptpip:127.0.0.1:%1:%2").arg(commandPort_).arg(eventPort_);
}

// Returns the handle of the new object. Each handle comes from nextHandle_ and is never reused.
uint32_t PtpIpCamera::AddPicture(const QString& name, const QByteArray& bytes, uint16_t format) {
  std::lock_guard lock(mutex_);
  objects_.push_back({nextHandle_, pictureFolder_, format, name, bytes});
  return nextHandle_++;
}

// parent may be any handle, or 0 for top level.
uint32_t PtpIpCamera::AddFolder(const QString& name, uint32_t parent) {
  std::lock_guard lock(mutex_);
  objects_.push_back({nextHandle_, parent, ptp::kFormatAssociation, name, {}});
  return nextHandle_++;
}

void PtpIpCamera::SetCaptureShots(std::vector<Shot> shots) {
  std::lock_guard lock(mutex_);
  shots_ = std::move(shots);
}

void PtpIpCamera::SetLiveViewFrames(std::vector<QByteArray> frames) {
  std::lock_guard lock(mutex_);
  frames_ = std::move(frames);
  // Resets the frame index so GetStream starts again at the first frame.
  nextFrame_ = 0;
}

// Builds each non-folder path by following parents through Find until a handle is not found, e.g.
// "DCIM/100EMUL/IMG_0001.JPG". Objects held in memory are listed too.
std::vector<QString> PtpIpCamera::Files() const {
  std::lock_guard lock(mutex_);
  std::vector<QString> names;
  for (const Object& o : objects_) {
    if (o.format == ptp::kFormatAssociation) continue;
    QString path = o.name;
    for (const Object* p = Find(o.parent); p; p = Find(p->parent)) path = p->name + QLatin1Char('/') + path;
    names.push_back(path);
  }
  return names;
}

PtpIpCamera::Property PtpIpCamera::GetProperty(uint16_t code) const {
  std::lock_guard lock(mutex_);
  auto it = properties_.find(code);
  // An unknown code yields a default-constructed Property.
  return it == properties_.end() ? Property{} : it->second;
}

void PtpIpCamera::SetProperty(uint16_t code, const Property& property) {
  std::lock_guard lock(mutex_);
  properties_[code] = property;
  // Turned at an EOS body: reported in its next event fetch.
  if (personality_ == Personality::kEos && eosPropertiesReported_) eosEvents_ += EosPropertyRecords(code, property);
}

void PtpIpCamera::SetPropertyList(uint16_t code, std::vector<int64_t> values) {
  std::lock_guard lock(mutex_);
  // operator[] creates a default property when the code is absent. Only the value list changes;
  // the current value is kept.
  Property& p = properties_[code];
  p.values = std::move(values);
  if (personality_ == Personality::kEos && eosPropertiesReported_) eosEvents_ += EosListRecord(code, p);
}

// Afterwards the property requests answer DevicePropNotSupported, and the generic DeviceInfo no
// longer lists the code.
void PtpIpCamera::RemoveProperty(uint16_t code) {
  std::lock_guard lock(mutex_);
  properties_.erase(code);
}

void PtpIpCamera::RemoveOperation(uint16_t code) {
  std::lock_guard lock(mutex_);
  // HandleRequest and DeviceInfo both check this list. Duplicates have no extra effect, and
  // nothing here takes a code back out.
  removedOperations_.push_back(code);
}

void PtpIpCamera::NumberShots(bool on) {
  std::lock_guard lock(mutex_);
  // When on, Shoot passes each shot's bytes through Numbered.
  numberShots_ = on;
}

QByteArray PtpIpCamera::Numbered(const QByteArray& bytes, int shot) {
  // For shot 3 the text is "shot 3", which is 6 bytes.
  const QByteArray number = QByteArrayLiteral("shot ") + QByteArray::number(shot);
  // A JPEG keeps its end marker last: the number goes into a comment
  // segment after its start marker.
  if (bytes.startsWith(QByteArray("\xFF\xD8", 2))) {
    QByteArray comment("\xFF\xFE", 2);
    // The comment segment length is big-endian and counts its own two bytes: 6 text bytes give 00
    // 08. The high byte is always 0, which is enough for the text of any int.
    comment.append(static_cast<char>(0)).append(static_cast<char>(number.size() + 2)).append(number);
    return bytes.left(2) + comment + bytes.mid(2);
  }
  // Data that is not a JPEG gets a newline and the text appended.
  return bytes + '\n' + number;
}

std::vector<PtpIpCamera::Burst> PtpIpCamera::QuickBursts(const QByteArray& jpeg) {
  // The raw bytes are a fixed text followed by 3000 'r' bytes.
  const QByteArray raw = QByteArray("raw of the body ") + QByteArray(3000, 'r');
  // Two bursts: 2 with 150 ms paired with a CR2 and a JPEG shot, then 6 with 40 ms and a JPEG
  // only.
  return {{2, std::chrono::milliseconds(150), {{"CR2", ptp::kFormatEosCr2, raw}, {"JPG", ptp::kFormatExifJpeg, jpeg}}},
          {6, std::chrono::milliseconds(40), {{"JPG", ptp::kFormatExifJpeg, jpeg}}}};
}

void PtpIpCamera::MisstateSizes(qsizetype by) {
  std::lock_guard lock(mutex_);
  // ObjectInfo adds this to every reported size while the bytes themselves stay as they are: a
  // 1000-byte object with by = 5 is reported as 1005.
  misstatedBy_ = by;
}

void PtpIpCamera::PressShutter(int times, std::chrono::milliseconds gap) {
  {
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    // Presses are scheduled from now: 3 presses with a 100 ms gap fall due at 0, 100 and 200 ms.
    for (int i = 0; i < times; ++i) presses_.push_back(now + i * gap);
  }
  (void)!::write(wakePipe_[1], "s", 1);
}

// Shoots every press that is due, in order. It returns the milliseconds until the next press, or
// -1 when none is pending, which makes poll wait with no timeout. The lock is released before
// Shoot, which locks mutex_ itself.
int PtpIpCamera::ShootDuePresses() {
  for (;;) {
    std::chrono::steady_clock::time_point next;
    {
      std::lock_guard lock(mutex_);
      if (presses_.empty()) return -1;
      next = presses_.front();
      const auto now = std::chrono::steady_clock::now();
      // Rounding up keeps poll from waking just before the press and spinning: 0.4 ms left gives
      // 1.
      if (next > now) return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(next - now).count());
      presses_.erase(presses_.begin());
    }
    Shoot();
  }
}

void PtpIpCamera::FailNext(uint16_t code, uint16_t response) {
  std::lock_guard lock(mutex_);
  // The next request with this code gets this response instead of its normal handling.
  // HandleRequest then removes the fault.
  faults_.insert({code, Fault{Fault::kFail, response, 0, 0, {}}});
}

void PtpIpCamera::FailNextAfter(uint16_t after, uint16_t code, uint16_t response) {
  std::lock_guard lock(mutex_);
  // When a request with code `after` arrives, this fault moves into faults_, so it is the
  // following request of `code` that fails. If after equals code, the move happens after the
  // lookup, so the request that triggers it is still answered normally.
  faultsAfter_.insert({after, {code, Fault{Fault::kFail, response, 0, 0, {}}}});
}

void PtpIpCamera::ClearFaults() {
  std::lock_guard lock(mutex_);
  faults_.clear();
  faultsAfter_.clear();
}

void PtpIpCamera::RefuseWrites(uint16_t code, uint16_t response) {
  std::lock_guard lock(mutex_);
  // kOk lifts a refusal. Any other response is what SetDevicePropValue answers for that code once
  // the property is found to exist, before it checks writability or the value.
  if (response == ptp::kOk)
    refusedWrites_.erase(code);
  else
    refusedWrites_[code] = response;
}

void PtpIpCamera::DropNext(uint16_t code, qsizetype bytes) {
  std::lock_guard lock(mutex_);
  // Answer then sends only the start packet and the first `bytes` of data, and the connection is
  // closed.
  faults_.insert({code, Fault{Fault::kDrop, 0, bytes, 0, {}}});
}

void PtpIpCamera::StallNext(uint16_t code, int ms) {
  std::lock_guard lock(mutex_);
  // HandleRequest waits ms before handling the request, unless Stop comes first.
  faults_.insert({code, Fault{Fault::kStall, 0, 0, ms, {}}});
}

void PtpIpCamera::RawAnswerNext(uint16_t code, std::function<QByteArray(const Request&)> answer) {
  std::lock_guard lock(mutex_);
  // Whatever the function returns is written in place of the whole answer.
  faults_.insert({code, Fault{Fault::kRaw, 0, 0, 0, std::move(answer)}});
}

void PtpIpCamera::RefuseNextConnection(uint32_t reason) {
  std::lock_guard lock(mutex_);
  // Used once: Handshake sends it in InitFail at the next connection, then resets it to 0, which
  // means accept.
  refuseReason_ = reason;
}

void PtpIpCamera::Unplug() {
  {
    std::lock_guard lock(mutex_);
    // While this is set, Serve ends the current connection and Run closes each new one right after
    // accepting it.
    unplugged_ = true;
  }
  (void)!::write(wakePipe_[1], "u", 1);
}

void PtpIpCamera::PlugIn() {
  std::lock_guard lock(mutex_);
  // Nothing is woken: the next connection the host makes is simply accepted.
  unplugged_ = false;
}

std::vector<PtpIpCamera::Request> PtpIpCamera::Requests() const {
  std::lock_guard lock(mutex_);
  // Every request since construction, including refused and faulted ones, since Serve records each
  // before handling it.
  return requests_;
}

std::vector<uint16_t> PtpIpCamera::RequestCodes() const {
  std::lock_guard lock(mutex_);
  std::vector<uint16_t> codes;
  for (const Request& r : requests_) codes.push_back(r.code);
  return codes;
}

QByteArray PtpIpCamera::Packet(uint32_t type, const QByteArray& payload) {
  QByteArray out;
  // The length counts the 8-byte header itself, so an empty payload gives 8.
  Put32(out, static_cast<uint32_t>(payload.size() + 8));
  Put32(out, type);
  return out + payload;
}

QByteArray PtpIpCamera::Response(uint16_t code, uint32_t transaction, const std::vector<uint32_t>& params) {
  QByteArray payload;
  Put16(payload, code);
  Put32(payload, transaction);
  // With no params the payload is 6 bytes and the packet 14.
  for (uint32_t p : params) Put32(payload, p);
  return Packet(kOperationResponse, payload);
}

// The start packet is 20 bytes (header, transaction, 64-bit total), and every data packet has a
// 12-byte header before its chunk. Answer relies on both sizes. The do-while makes empty data
// still produce one EndData packet carrying only the transaction.
QByteArray PtpIpCamera::DataPhase(uint32_t transaction, const QByteArray& data) {
  QByteArray start;
  Put32(start, transaction);
  Put64(start, static_cast<uint64_t>(data.size()));
  QByteArray out = Packet(kStartData, start);
  qsizetype at = 0;
  do {
    const qsizetype n = std::min(kDataChunk, data.size() - at);
    QByteArray chunk;
    Put32(chunk, transaction);
    chunk.append(data.constData() + at, n);
    at += n;
    out += Packet(at < data.size() ? kData : kEndData, chunk);
  } while (at < data.size());
  return out;
}

bool PtpIpCamera::WaitStopped(int ms) {
  std::unique_lock lock(mutex_);
  // True when stop_ is set within ms; the notify_all in Stop ends the wait early.
  return wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stop_.load(); });
}

bool PtpIpCamera::WriteAll(int socket, const QByteArray& bytes) {
  qsizetype at = 0;
  while (at < bytes.size()) {
    // Loops over partial sends. MSG_NOSIGNAL makes a closed peer return an error instead of
    // raising SIGPIPE; an error or a zero-byte send returns false.
    const ssize_t n = ::send(socket, bytes.constData() + at, static_cast<size_t>(bytes.size() - at), MSG_NOSIGNAL);
    if (n <= 0) return false;
    at += n;
  }
  return true;
}

bool PtpIpCamera::ReadPacket(int socket, uint32_t& type, QByteArray& payload, int timeoutMs) {
  // Polls before each recv. A timeout, a poll error, stop_ or a closed peer makes the read fail.
  auto readExactly = [&](char* into, size_t size) {
    size_t got = 0;
    while (got < size) {
      pollfd p{socket, POLLIN, 0};
      if (::poll(&p, 1, timeoutMs) <= 0 || stop_) return false;
      const ssize_t n = ::recv(socket, into + got, size - got, 0);
      if (n <= 0) return false;
      got += static_cast<size_t>(n);
    }
    return true;
  };
  char header[8];
  if (!readExactly(header, sizeof header)) return false;
  const uint32_t length = qFromLittleEndian<uint32_t>(header);
  type = qFromLittleEndian<uint32_t>(header + 4);
  // The length must cover at least the header and at most kMaxPacket. type is already set even
  // when the length is rejected.
  if (length < 8 || length > kMaxPacket) return false;
  payload.resize(length - 8);
  return readExactly(payload.data(), payload.size());
}

void PtpIpCamera::CloseChannels() {
  std::lock_guard lock(mutex_);
  CloseFd(commandSocket_);
  CloseFd(eventSocket_);
  // The session goes with the channels, so the next host must open a new one.
  sessionOpen_ = false;
}

// Serves one host at a time: Serve blocks until its connection ends, and only then is the next one
// accepted.
void PtpIpCamera::Run() {
  while (!stop_) {
    pollfd p[2] = {{commandListen_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
    // A failed poll, for example one interrupted by a signal, is simply retried.
    if (::poll(p, 2, -1) < 0) continue;
    // With no host connected, wake bytes from PressShutter or Unplug only need draining. A byte
    // from Stop ends the loop at its check.
    if (p[1].revents) {
      char drain[64];
      while (::read(wakePipe_[0], drain, sizeof drain) > 0) {
      }
      std::lock_guard lock(mutex_);
      presses_.clear();  // nobody to tell
      continue;
    }
    if (!(p[0].revents & POLLIN)) continue;
    int fd = NoDelay(High(::accept4(commandListen_, nullptr, nullptr, SOCK_CLOEXEC)));
    if (fd < 0) continue;
    bool unplugged;
    {
      std::lock_guard lock(mutex_);
      unplugged = unplugged_;
    }
    // On failure the accepted command socket is closed here, because Handshake stores it only on
    // success.
    if (unplugged || !Handshake(fd)) {
      CloseFd(fd);
      CloseChannels();
      continue;
    }
    // Counts only connections that completed the handshake.
    ++connections_;
    Serve(fd);
    CloseChannels();
  }
}

bool PtpIpCamera::Handshake(int commandSocket) {
  uint32_t type = 0;
  QByteArray payload;
  // The request's payload is not checked.
  if (!ReadPacket(commandSocket, type, payload, kReadTimeoutMs) || type != kInitCommandRequest) return false;
  uint32_t refuse;
  {
    std::lock_guard lock(mutex_);
    refuse = refuseReason_;
    // The refusal is consumed, so only one connection is refused.
    refuseReason_ = 0;
  }
  if (refuse) {
    QByteArray reason;
    Put32(reason, refuse);
    WriteAll(commandSocket, Packet(kInitFail, reason));
    return false;
  }
  uint32_t connection;
  {
    std::lock_guard lock(mutex_);
    // A refused connection does not take a number.
    connection = ++connectionNumber_;
  }
  QByteArray ack;
  Put32(ack, connection);
  // The 16 fixed bytes of the ack's GUID field.
  ack.append(QByteArray::fromHex("49445301020304050607080910111213"));
  // The name goes out as UTF-16 units with a terminator and no count prefix, unlike PutString.
  for (QChar c : QStringLiteral("Emulated camera")) Put16(ack, c.unicode());
  Put16(ack, 0);
  Put32(ack, 0x00010000);
  if (!WriteAll(commandSocket, Packet(kInitCommandAck, ack))) return false;

  pollfd p{eventListen_, POLLIN, 0};
  // Waits for just one event connection, for at most kReadTimeoutMs.
  if (::poll(&p, 1, kReadTimeoutMs) <= 0) return false;
  int eventSocket = NoDelay(High(::accept4(eventListen_, nullptr, nullptr, SOCK_CLOEXEC)));
  if (eventSocket < 0) return false;
  if (!ReadPacket(eventSocket, type, payload, kReadTimeoutMs) || type != kInitEventRequest) {
    ::close(eventSocket);
    return false;
  }
  // The event channel belongs to the command channel whose number it names.
  if (payload.size() < 4 || Get32(payload, 0) != connection) {
    ++refusedEventChannels_;
    QByteArray reason;
    Put32(reason, 1);
    WriteAll(eventSocket, Packet(kInitFail, reason));
    ::close(eventSocket);
    return false;
  }
  if (!WriteAll(eventSocket, Packet(kInitEventAck, {}))) {
    ::close(eventSocket);
    return false;
  }
  std::lock_guard lock(mutex_);
  commandSocket_ = commandSocket;
  eventSocket_ = eventSocket;
  return true;
}

void PtpIpCamera::Serve(int commandSocket) {
  for (;;) {
    // Re-read on each turn under the lock, as CloseChannels can reset it.
    int eventSocket;
    {
      std::lock_guard lock(mutex_);
      eventSocket = eventSocket_;
    }
    // Presses at the body go off between requests, each at its time.
    const int untilPress = ShootDuePresses();
    pollfd p[3] = {{commandSocket, POLLIN, 0}, {eventSocket, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
    // A failed poll is retried. A timeout only loops back, so due presses are shot.
    if (::poll(p, 3, untilPress) < 0) continue;
    if (stop_) return;
    // The wake byte came from PressShutter (loop to recompute the timeout), Unplug (end the
    // connection) or Stop (handled by the check above).
    if (p[2].revents) {
      char drain[64];
      while (::read(wakePipe_[0], drain, sizeof drain) > 0) {
      }
      bool unplugged;
      {
        std::lock_guard lock(mutex_);
        unplugged = unplugged_;
      }
      if (unplugged) return;
      continue;
    }
    if (p[1].revents) {
      // The host never writes on the event channel after the handshake:
      // readable means it closed.
      char c;
      if (::recv(eventSocket, &c, 1, MSG_DONTWAIT) <= 0) return;
    }
    if (!p[0].revents) continue;
    uint32_t type = 0;
    QByteArray payload;
    // A read failure or a timeout in the middle of a packet ends the connection.
    if (!ReadPacket(commandSocket, type, payload, kReadTimeoutMs)) return;
    if (type == kProbeRequest) {
      if (!WriteAll(commandSocket, Packet(kProbeResponse, {}))) return;
      continue;
    }
    // Anything other than a probe or an operation request, or a request shorter than its 10-byte
    // header (data phase, code, transaction), ends the connection.
    if (type != kOperationRequest || payload.size() < 10) return;
    Request request;
    request.code = Get16(payload, 4);
    request.transaction = Get32(payload, 6);
    // Each full 32-bit word after the header is one parameter, and fewer than 4 trailing bytes are
    // ignored: an 18-byte payload gives two parameters.
    for (qsizetype at = 10; at + 4 <= payload.size(); at += 4) request.params.push_back(Get32(payload, at));
    if (Get32(payload, 0) == 2) {
      // Data phase 2 is the host's: a start packet with the length, then data.
      if (!ReadPacket(commandSocket, type, payload, kReadTimeoutMs) || type != kStartData) return;
      // The 64-bit total follows the transaction id. Data packets are collected until that total
      // is reached or an EndData packet arrives, and each one's leading transaction id is
      // stripped.
      const uint64_t total = qFromLittleEndian<uint64_t>(payload.constData() + 4);
      while (static_cast<uint64_t>(request.data.size()) < total) {
        if (!ReadPacket(commandSocket, type, payload, kReadTimeoutMs) || (type != kData && type != kEndData)) return;
        request.data += payload.mid(4);
        if (type == kEndData) break;
      }
    }
    {
      std::lock_guard lock(mutex_);
      // Recorded before handling, so Requests also shows requests that are then faulted or
      // dropped.
      requests_.push_back(request);
    }
    // false means a write failed or a drop was done on purpose, and either way the connection
    // ends.
    if (!HandleRequest(request)) return;
  }
}

// A data phase goes out only when hasData is set and the response is kOk, so a failing answer
// sends only the response. The swap takes dropAfter_, so a drop applies to exactly one answer.
bool PtpIpCamera::Answer(const Request& request, uint16_t response, const QByteArray& data, bool hasData,
                         const std::vector<uint32_t>& params) {
  int commandSocket;
  std::optional<qsizetype> drop;
  {
    std::lock_guard lock(mutex_);
    commandSocket = commandSocket_;
    drop.swap(dropAfter_);
  }
  if (drop) {
    // The start packet and part of the first data packet, whose header still
    // promises all of it; an answer without data is not sent at all.
    if (hasData && response == ptp::kOk)
      WriteAll(commandSocket, DataPhase(request.transaction, data).left(20 + 12 + std::min(*drop, data.size())));
    // Returning false ends Serve, which closes both channels.
    return false;
  }
  if (hasData && response == ptp::kOk && !WriteAll(commandSocket, DataPhase(request.transaction, data))) return false;
  return WriteAll(commandSocket, Response(response, request.transaction, params));
}

// The order is: take this code's fault, then the operations that need no session, then the session
// check, removed operations, the EOS handler and finally the generic switch. Returning false ends
// the connection.
bool PtpIpCamera::HandleRequest(const Request& r) {
  using namespace ptp;
  std::optional<Fault> fault;
  int commandSocket;
  {
    std::lock_guard lock(mutex_);
    commandSocket = commandSocket_;
    auto it = faults_.find(r.code);
    if (it != faults_.end()) {
      fault = it->second;
      faults_.erase(it);
    }
    // A fault waiting for this request is armed for the next one of its code.
    if (auto after = faultsAfter_.find(r.code); after != faultsAfter_.end()) {
      faults_.insert(after->second);
      faultsAfter_.erase(after);
    }
  }
  // A refusal or a raw answer comes before the operation has any effect.
  if (fault && fault->kind == Fault::kFail) return WriteAll(commandSocket, Response(fault->response, r.transaction));
  if (fault && fault->kind == Fault::kRaw) return WriteAll(commandSocket, fault->raw(r));
  // If Stop comes during the wait the connection ends; otherwise the request is handled normally
  // after the delay.
  if (fault && fault->kind == Fault::kStall && WaitStopped(fault->ms)) return false;
  // This only arms dropAfter_: the request is still carried out and Answer cuts its reply.
  if (fault && fault->kind == Fault::kDrop) {
    std::lock_guard lock(mutex_);
    dropAfter_ = fault->bytes;
  }
  // A missing parameter reads as 0.
  auto param = [&](size_t i) { return i < r.params.size() ? r.params[i] : 0u; };
  auto fail = [&](uint16_t code) { return Answer(r, code, {}, false); };
  auto data = [&](const QByteArray& bytes) { return Answer(r, kOk, bytes, true); };

  switch (r.code) {
    case kGetDeviceInfo: {
      QByteArray info;
      {
        std::lock_guard lock(mutex_);
        info = DeviceInfo();
      }
      return data(info);
    }
    case kOpenSession:
      sessionOpen_ = true;
      return Answer(r, kOk, {}, false);
    default:
      break;
  }
  // Every other operation needs an open session.
  if (!sessionOpen_) return fail(kSessionNotOpen);
  {
    std::unique_lock lock(mutex_);
    if (std::find(removedOperations_.begin(), removedOperations_.end(), r.code) != removedOperations_.end()) {
      // Unlocked before fail, because Answer locks mutex_.
      lock.unlock();
      return fail(kOperationNotSupported);
    }
  }
  // HandleEos returns nullopt for codes it leaves to the generic switch; otherwise its value is
  // the final result.
  if (personality_ == Personality::kEos)
    if (const std::optional<bool> handled = HandleEos(r)) return *handled;

  // Held through the switch. Each case unlocks before Answer, SendEvent or Shoot, which lock
  // mutex_ themselves.
  std::unique_lock lock(mutex_);
  switch (r.code) {
    case kCloseSession:
      sessionOpen_ = false;
      lock.unlock();
      return Answer(r, kOk, {}, false);
    case kGetStorageIds: {
      QByteArray ids;
      Put32(ids, 1);
      Put32(ids, kStorageId);
      lock.unlock();
      return data(ids);
    }
    case kGetStorageInfo: {
      const QByteArray info = StorageInfo();
      lock.unlock();
      // Only the one card's id is accepted.
      return param(0) == kStorageId ? data(info) : fail(kInvalidStorageId);
    }
    case kGetNumObjects:
    case kGetObjectHandles: {
      // A storage of 0xFFFFFFFF means all storages. param(2) selects the parent: 0 gives every
      // object, 0xFFFFFFFF gives only top-level ones, and any other value gives that handle's
      // children. On a fresh camera, parent 0xFFFFFFFF yields only DCIM.
      if (param(0) != kStorageId && param(0) != 0xFFFFFFFF) {
        lock.unlock();
        return fail(kInvalidStorageId);
      }
      const uint32_t parent = param(2);
      std::vector<uint32_t> handles;
      for (const Object& o : objects_) {
        // Shots held in memory are never listed, though Find still serves them by handle.
        if (o.inMemory) continue;
        if (parent == 0 || (parent == 0xFFFFFFFF ? o.parent == 0 : o.parent == parent)) handles.push_back(o.handle);
      }
      lock.unlock();
      // The count goes back as a response parameter, with no data phase.
      if (r.code == kGetNumObjects) return Answer(r, kOk, {}, false, {static_cast<uint32_t>(handles.size())});
      QByteArray out;
      Put32(out, static_cast<uint32_t>(handles.size()));
      for (uint32_t h : handles) Put32(out, h);
      return data(out);
    }
    case kGetObjectInfo:
    case kGetObject:
    case kGetPartialObject: {
      const Object* o = Find(param(0));
      if (!o) {
        lock.unlock();
        return fail(kInvalidObjectHandle);
      }
      if (r.code == kGetObjectInfo) {
        const QByteArray info = ObjectInfo(*o);
        lock.unlock();
        return data(info);
      }
      QByteArray bytes = o->bytes;
      lock.unlock();
      if (r.code == kGetObject) return data(bytes);
      // The offset is clamped to the size, and the length to what remains: 1000 bytes at offset
      // 900 with length 500 give 100 bytes, and param 100. An offset past the end gives empty
      // data.
      const qsizetype offset = std::min<qsizetype>(param(1), bytes.size());
      bytes = bytes.mid(offset, std::min<qsizetype>(param(2), bytes.size() - offset));
      return Answer(r, kOk, bytes, true, {static_cast<uint32_t>(bytes.size())});
    }
    case kDeleteObject: {
      const uint32_t handle = param(0);
      if (!Find(handle)) {
        lock.unlock();
        return fail(kInvalidObjectHandle);
      }
      // Removes the object and its direct children only; deeper descendants stay in objects_.
      std::erase_if(objects_, [&](const Object& o) { return o.handle == handle || o.parent == handle; });
      lock.unlock();
      return Answer(r, kOk, {}, false);
    }
    case kInitiateCapture: {
      const bool canShoot = !shots_.empty();
      lock.unlock();
      // With no shots configured the answer is StoreFull and nothing is shot.
      if (!canShoot) return fail(kStoreFull);
      // The OK response goes first, then the ObjectAdded events from Shoot, then CaptureComplete
      // carrying this request's transaction.
      if (!Answer(r, kOk, {}, false)) return false;
      Shoot();
      SendEvent(kCaptureComplete, r.transaction, {});
      return true;
    }
    case kGetDevicePropDesc:
    case kGetDevicePropValue: {
      auto it = properties_.find(static_cast<uint16_t>(param(0)));
      if (it == properties_.end()) {
        lock.unlock();
        return fail(kDevicePropNotSupported);
      }
      const QByteArray out =
          r.code == kGetDevicePropDesc ? PropDesc(it->first, it->second) : Value(it->second.type, it->second.current);
      lock.unlock();
      return data(out);
    }
    case kSetDevicePropValue: {
      const uint16_t code = static_cast<uint16_t>(param(0));
      auto it = properties_.find(code);
      int64_t value = 0;
      uint16_t response = kOk;
      // Checks run in this order: the property exists, no refusal is set, it is writable, the data
      // has the exact size of its type, and the value is in the list (an empty list accepts any).
      // FNumber data 90 01 (400) is accepted; 401 gives InvalidDevicePropValue.
      if (it == properties_.end())
        response = kDevicePropNotSupported;
      else if (const auto refused = refusedWrites_.find(code); refused != refusedWrites_.end())
        response = refused->second;
      else if (!it->second.writable)
        response = kAccessDenied;
      else if (!ParseValue(it->second.type, r.data, value) ||
               (!it->second.values.empty() &&
                std::find(it->second.values.begin(), it->second.values.end(), value) == it->second.values.end()))
        response = kInvalidDevicePropValue;
      else
        it->second.current = value;
      lock.unlock();
      if (!Answer(r, response, {}, false)) return false;
      // The change event follows the OK response and carries transaction 0xFFFFFFFF.
      if (response == kOk) SendEvent(kDevicePropChanged, 0xFFFFFFFF, {code});
      return true;
    }
    case kGetStreamInfo:
    case kGetStream: {
      const auto enabled = properties_.find(kEnabledStreams);
      // A missing property counts as disabled.
      if (enabled == properties_.end() || !(enabled->second.current & 1)) {
        lock.unlock();
        return fail(kNoStreamEnabled);
      }
      if (frames_.empty()) {
        lock.unlock();
        return fail(kDeviceBusy);
      }
      if (r.code == kGetStreamInfo) {
        uint32_t largest = 0;
        // Both size fields report the largest frame.
        for (const QByteArray& f : frames_) largest = std::max(largest, static_cast<uint32_t>(f.size()));
        lock.unlock();
        QByteArray info;
        Put64(info, 36);       // size of this set
        Put64(info, 1000000);  // time in microseconds
        Put32(info, 0);        // frame header
        Put32(info, largest);
        Put32(info, 0);  // packet header
        Put32(info, largest);
        Put32(info, 0);  // alignment
        return data(info);
      }
      // Frames cycle: with 3 frames, successive calls return 0, 1, 2, 0.
      const QByteArray frame = frames_[nextFrame_++ % frames_.size()];
      lock.unlock();
      return data(frame);
    }
    default:
      lock.unlock();
      return fail(kOperationNotSupported);
  }
}

// Adds one object per configured Shot, all sharing one number: shot 7 with extensions JPG and CR2
// gives IMG_0007.JPG and IMG_0007.CR2. With no shots configured only the number advances. Events
// are sent after the lock is released.
void PtpIpCamera::Shoot() {
  std::vector<uint32_t> added;
  {
    std::lock_guard lock(mutex_);
    ++shotNumber_;
    // An EOS body told to keep shots for the host holds them in its memory.
    const auto destination = properties_.find(ptp::kEosCaptureDestination);
    // Only an EOS body whose capture destination is currently kEosToHost keeps the new objects in
    // memory.
    const bool inMemory = personality_ == Personality::kEos && destination != properties_.end() &&
                          destination->second.current == ptp::kEosToHost;
    for (const Shot& shot : shots_) {
      const QString name = QStringLiteral("IMG_%1.%2").arg(shotNumber_, 4, 10, QLatin1Char('0')).arg(shot.extension);
      objects_.push_back({nextHandle_, pictureFolder_, shot.format, name,
                          numberShots_ ? Numbered(shot.bytes, shotNumber_) : shot.bytes, inMemory});
      // QueueEosShot runs with mutex_ held.
      if (personality_ == Personality::kEos)
        QueueEosShot(objects_.back());
      else
        added.push_back(nextHandle_);
      ++nextHandle_;
    }
  }
  // An EOS body reports them in its next event fetch instead.
  for (uint32_t handle : added) SendEvent(ptp::kObjectAdded, 0xFFFFFFFF, {handle});
}

void PtpIpCamera::SendEvent(uint16_t code, uint32_t transaction, const std::vector<uint32_t>& params) {
  QByteArray payload;
  Put16(payload, code);
  Put32(payload, transaction);
  for (uint32_t p : params) Put32(payload, p);
  int eventSocket;
  {
    std::lock_guard lock(mutex_);
    eventSocket = eventSocket_;
  }
  // With no event channel the event is dropped; a failed write is ignored.
  if (eventSocket >= 0) WriteAll(eventSocket, Packet(kEvent, payload));
}

// HandleRequest calls this with mutex_ held, since it reads properties_ and removedOperations_.
// Fields follow the PTP DeviceInfo order.
QByteArray PtpIpCamera::DeviceInfo() const {
  using namespace ptp;
  const bool eos = personality_ == Personality::kEos;
  QByteArray out;
  Put16(out, eos ? 100 : 110);  // standard version
  Put32(out, eos ? 11 : 0);     // vendor extension: Canon's, or none
  Put16(out, eos ? 100 : 0);
  // Empty vendor extension description.
  PutString(out, {});
  Put16(out, 0);  // functional mode
  std::vector<uint16_t> operations{kGetDeviceInfo,      kOpenSession,     kCloseSession,      kGetStorageIds,
                                   kGetStorageInfo,     kGetNumObjects,   kGetObjectHandles,  kGetObjectInfo,
                                   kGetObject,          kDeleteObject,    kGetDevicePropDesc, kGetDevicePropValue,
                                   kSetDevicePropValue, kGetPartialObject};
  if (eos) {
    operations.insert(operations.end(), {kEosGetStorageIds,
                                         kEosGetStorageInfo,
                                         kEosGetPartialObject,
                                         kEosGetDeviceInfoEx,
                                         kEosSetDevicePropValueEx,
                                         kEosSetRemoteMode,
                                         kEosSetEventMode,
                                         kEosGetEvent,
                                         kEosTransferComplete,
                                         kEosPcHddCapacity,
                                         kEosSetUiLock,
                                         kEosResetUiLock,
                                         kEosKeepDeviceOn,
                                         kEosRequestDevicePropValue,
                                         kEosRemoteReleaseOn,
                                         kEosRemoteReleaseOff,
                                         kEosGetViewFinderData,
                                         kEosDoAf,
                                         kEosDriveLens,
                                         kEosZoom,
                                         kEosZoomPosition,
                                         kEosAfCancel});
  } else {
    operations.insert(operations.end(), {kInitiateCapture, kGetStreamInfo, kGetStream});
  }
  // Removed operations are hidden here as well as refused.
  std::erase_if(operations, [&](uint16_t code) {
    return std::find(removedOperations_.begin(), removedOperations_.end(), code) != removedOperations_.end();
  });
  Put16Array(out, operations);
  Put16Array(out, {kObjectAdded, kObjectRemoved, kDevicePropChanged, kCaptureComplete});
  // An EOS body lists its own properties in its extended device information.
  std::vector<uint16_t> props;
  // Lists whichever property codes exist now, so RemoveProperty and SetProperty show up here.
  if (!eos)
    for (const auto& [code, p] : properties_) props.push_back(code);
  Put16Array(out, props);
  // Capture formats, then image formats.
  Put16Array(out, {kFormatExifJpeg});
  Put16Array(out, {kFormatExifJpeg, kFormatAssociation, kFormatUndefined});
  PutString(out, eos ? QStringLiteral("Canon Inc.") : QStringLiteral("Idsnap"));
  PutString(out, eos ? QStringLiteral("Canon EOS Emulated") : QStringLiteral("Emulated PTP/IP camera"));
  PutString(out, QStringLiteral("1.0"));
  PutString(out, QStringLiteral("0000000001"));
  return out;
}

// Fields in PTP StorageInfo order: 8 GiB capacity, 4 GiB free, 1000 free images, description "SD"
// and an empty volume label.
QByteArray PtpIpCamera::StorageInfo() const {
  QByteArray out;
  Put16(out, 4);  // removable RAM (a card)
  Put16(out, 3);  // DCF file system
  Put16(out, 0);  // read-write
  Put64(out, 8ull << 30);
  Put64(out, 4ull << 30);
  Put32(out, 1000);
  PutString(out, QStringLiteral("SD"));
  PutString(out, {});
  return out;
}

QByteArray PtpIpCamera::ObjectInfo(const Object& o) const {
  const bool folder = o.format == ptp::kFormatAssociation;
  QByteArray out;
  Put32(out, kStorageId);
  Put16(out, o.format);
  Put16(out, 0);  // no protection
  // The reported size is offset by misstatedBy_.
  Put32(out, static_cast<uint32_t>(o.bytes.size() + misstatedBy_));
  Put16(out, 0);                              // no thumbnail
  for (int i = 0; i < 6; ++i) Put32(out, 0);  // thumb size, width and height; picture width, height and depth
  Put32(out, o.parent);
  // Folders get association type 1 and files 0; the next two words are the association description
  // and the sequence number.
  Put16(out, folder ? 1 : 0);  // generic folder
  Put32(out, 0);
  Put32(out, 0);
  PutString(out, o.name);
  // Every object reports the same fixed capture and modification date strings.
  PutString(out, QStringLiteral("20260101T120000"));
  PutString(out, QStringLiteral("20260101T120000"));
  PutString(out, {});
  return out;
}

// 8-bit and 16-bit types are sent at their size and every other type as 32 bits. Signed values
// wrap: -333 as kInt16 is 0xFEB3.
QByteArray PtpIpCamera::Value(uint16_t type, int64_t value) {
  QByteArray out;
  switch (type) {
    case ptp::kInt8:
    case ptp::kUint8:
      out.append(static_cast<char>(value));
      break;
    case ptp::kInt16:
    case ptp::kUint16:
      Put16(out, static_cast<uint16_t>(value));
      break;
    default:
      Put32(out, static_cast<uint32_t>(value));
      break;
  }
  return out;
}

// The data must have exactly the size of the type. Signed types are sign-extended, so 0xFEB3 read
// as kInt16 gives -333. Every type not listed is read as unsigned 32 bits.
bool PtpIpCamera::ParseValue(uint16_t type, const QByteArray& data, int64_t& value) {
  switch (type) {
    case ptp::kInt8:
      if (data.size() != 1) return false;
      value = static_cast<int8_t>(data[0]);
      return true;
    case ptp::kUint8:
      if (data.size() != 1) return false;
      value = static_cast<uint8_t>(data[0]);
      return true;
    case ptp::kInt16:
      if (data.size() != 2) return false;
      value = static_cast<int16_t>(Get16(data, 0));
      return true;
    case ptp::kUint16:
      if (data.size() != 2) return false;
      value = Get16(data, 0);
      return true;
    case ptp::kInt32:
      if (data.size() != 4) return false;
      value = static_cast<int32_t>(Get32(data, 0));
      return true;
    default:
      if (data.size() != 4) return false;
      value = Get32(data, 0);
      return true;
  }
}

// Code, type and a get/set flag, with the current value sent as both default and current. The form
// flag is 0 with nothing after it, or 2 followed by a 16-bit count and the values.
QByteArray PtpIpCamera::PropDesc(uint16_t code, const Property& p) const {
  QByteArray out;
  Put16(out, code);
  Put16(out, p.type);
  out.append(static_cast<char>(p.writable ? 1 : 0));
  out += Value(p.type, p.current);  // factory default
  out += Value(p.type, p.current);
  if (p.values.empty()) {
    out.append('\0');
    return out;
  }
  out.append('\2');  // enumeration
  Put16(out, static_cast<uint16_t>(p.values.size()));
  for (int64_t v : p.values) out += Value(p.type, v);
  return out;
}

// A linear scan that returns the first match, folders and in-memory objects included.
const PtpIpCamera::Object* PtpIpCamera::Find(uint32_t handle) const {
  for (const Object& o : objects_)
    if (o.handle == handle) return &o;
  return nullptr;
}

}  // namespace idsnap::test
