// Video files (AVI, MPEG, Windows Media) open as their first frame through
// FFmpeg. Only the demuxer the file's signature names ever runs, FFmpeg reads
// only through our own reader of the one file, and the probing, every read,
// every packet, the picture and the time spent are all bounded, and large
// pictures are decoded a few at a time across the process.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <time.h>

#include <QBuffer>
#include <QFile>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#include "foundation/exception.h"
#include "foundation/picture_memory.h"
#include "imaging/picture_files_internal.h"

namespace idsnap::picture_files {

namespace {

// What the demuxer may read to learn the streams, and how many packets it
// may hand over before the first frame is found.
constexpr int64_t kProbeBytes = int64_t(4) << 20;
constexpr int64_t kAnalyseMicroseconds = int64_t(3) * AV_TIME_BASE;
constexpr int kMaxStreams = 32;
constexpr int kMaxPackets = 2000;
// Pixels one byte of a video may describe: the loader's bound for formats
// without one of their own.
constexpr int64_t kVideoPixelsPerByte = 8300;
// The most the demuxer reads at once: every read is short, so the deadline
// is asked often.
constexpr int kReadBytes = 64 << 10;

const QString kVideoError = QStringLiteral("EVideoError");

// The decode's bound on its own work: the processor time of the thread that
// demuxes and decodes (the decoder runs on it alone). A busy machine only
// stretches the clock, so it refuses no video that a quiet one opens.
class WorkDeadline {
 public:
  explicit WorkDeadline(int milliseconds) : end_(Now() + int64_t(milliseconds) * 1'000'000) {}
  bool hasExpired() const { return Now() >= end_; }

 private:
  static int64_t Now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
  }
  int64_t end_;
};

// The demuxer for a signature, or nullptr for anything else.
const char* DemuxerFor(const QByteArray& head) {
  static const char kAsf[] = "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C";
  if (head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "AVI ") return "avi";
  if (head.size() >= 16 && std::memcmp(head.constData(), kAsf, 16) == 0) return "asf";
  if (head.size() >= 4 && head.startsWith(QByteArray("\0\0\1", 3))) {
    if (uint8_t(head[3]) == 0xBA) return "mpeg";       // program stream
    if (uint8_t(head[3]) == 0xB3) return "mpegvideo";  // bare video stream
  }
  // A transport stream: a sync byte every 188 bytes (a GIF starts with one too).
  if (head.size() > 2 * kTransportPacketBytes && !head.startsWith("GIF8") && head[0] == 0x47 &&
      head[kTransportPacketBytes] == 0x47 && head[2 * kTransportPacketBytes] == 0x47)
    return "mpegts";
  return nullptr;
}

QString AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof(text));
  return QString::fromUtf8(text);
}

[[noreturn]] void Fail(const QString& why) { throw Exception(kVideoError, why); }
[[noreturn]] void FailLate() { Fail(QStringLiteral("The video takes too long to decode")); }
[[noreturn]] void FailPacket() { Fail(QStringLiteral("A packet of the video is larger than one frame can be")); }

// A video picture above the video cap is refused as too large, like a
// picture above the picture cap.
void CheckVideoSize(int64_t width, int64_t height) {
  CheckPictureSize(width, height);
  if (width * height > kMaxVideoPixels)
    throw Exception(kTooLargeError, QStringLiteral("Video picture is too large (%1 x %2)").arg(width).arg(height));
}

struct FormatClose {
  void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct IoFree {
  void operator()(AVIOContext* io) const {
    av_freep(&io->buffer);
    avio_context_free(&io);
  }
};

// The video's bytes (a file or memory) as FFmpeg reads them: in short reads,
// each under the deadline, and never more than one packet's bound between
// two packets the demuxer hands over, so neither a chunk declaring a
// gigabyte nor a parser gathering a frame without end reads on.
struct Input {
  QIODevice* device;
  WorkDeadline* deadline;
  int64_t runBound;  // bytes that may be read without a packet coming out
  int64_t run = 0;
  enum class Stop { None, Late, Long } stop = Stop::None;

  static int Read(void* opaque, uint8_t* buffer, int size) {
    auto* in = static_cast<Input*>(opaque);
    if (in->deadline->hasExpired()) in->stop = Stop::Late;
    if (in->stop == Stop::None && in->run >= in->runBound) in->stop = Stop::Long;
    if (in->stop != Stop::None) return AVERROR_EXIT;
    const int64_t want = std::min<int64_t>({size, kReadBytes, in->runBound - in->run});
    const qint64 n = in->device->read(reinterpret_cast<char*>(buffer), want);
    if (n < 0) return AVERROR(EIO);
    if (n == 0) return AVERROR_EOF;
    in->run += n;
    return int(n);
  }

  static int64_t Seek(void* opaque, int64_t offset, int whence) {
    auto* in = static_cast<Input*>(opaque);
    const int64_t size = in->device->size();
    if (whence & AVSEEK_SIZE) return size;
    int64_t to = offset;
    if ((whence & 3) == SEEK_CUR) to += in->device->pos();
    if ((whence & 3) == SEEK_END) to += size;
    if (to < 0 || to > size || !in->device->seek(to)) return AVERROR(EINVAL);
    return to;
  }

  // Why the demuxer stopped, when it was stopped here.
  void Check() const {
    if (stop == Stop::Late) FailLate();
    if (stop == Stop::Long) FailPacket();
  }
};

// The pixels a decoder may allocate for: no more than the picture cap and
// the file's bytes allow.
int64_t MaxPixels(int64_t fileBytes) {
  return std::clamp<int64_t>(fileBytes * kVideoPixelsPerByte, 65536, kMaxBitmapPixels);
}

// One decode: the size the coded stream declares is checked before the
// decoder allocates a picture for it (containers that declare none are
// checked only there), and the decode holds its share of the budget from
// the first size known, the container's or the stream's, until it ends.
struct Decode {
  DecodeShare share;
  std::optional<QSize> refused;  // a picture size above the cap

  static int GetBuffer(AVCodecContext* codec, AVFrame* frame, int flags) {
    auto* decode = static_cast<Decode*>(codec->opaque);
    const int64_t pixels = int64_t(codec->width) * codec->height;
    if (pixels > kMaxVideoPixels) {
      decode->refused = QSize(codec->width, codec->height);
      return AVERROR(EINVAL);
    }
    decode->share.Hold(pixels);
    return avcodec_default_get_buffer2(codec, frame, flags);
  }

  // Throws when the decoder stopped on a refused size.
  void Check() const {
    if (refused) CheckVideoSize(refused->width(), refused->height());
  }
};

int Interrupted(void* opaque) { return static_cast<WorkDeadline*>(opaque)->hasExpired() ? 1 : 0; }

// The decoder of the best video stream, once the demuxer knows one; the
// other streams are then skipped unread. Null while there is none yet
// (program and transport streams announce theirs as they go).
std::unique_ptr<AVCodecContext, CodecFree> OpenDecoder(AVFormatContext* format, int64_t fileBytes, Decode& decode,
                                                       int& stream) {
  const AVCodec* decoder = nullptr;
  stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (stream == AVERROR_STREAM_NOT_FOUND) return {};
  if (stream < 0 || !decoder) Fail(QStringLiteral("The video holds no picture stream we can decode"));
  const AVCodecParameters* params = format->streams[stream]->codecpar;
  // A size the file declares is checked before the decoder allocates for it.
  if (params->width > 0 && params->height > 0) {
    CheckDescribes("video", params->width, params->height, fileBytes);
    CheckVideoSize(params->width, params->height);
    decode.share.Hold(int64_t(params->width) * params->height);
  }

  std::unique_ptr<AVCodecContext, CodecFree> codec(avcodec_alloc_context3(decoder));
  if (!codec) throw OutOfMemory();
  if (avcodec_parameters_to_context(codec.get(), params) < 0) Fail(QStringLiteral("Invalid video parameters"));
  codec->thread_count = 1;
  codec->opaque = &decode;
  codec->get_buffer2 = &Decode::GetBuffer;
  // The decoder takes its size from the coded picture, so it gets the same
  // bound: no more pixels than the picture cap and the file's bytes allow.
  codec->max_pixels = MaxPixels(fileBytes);
  // A damaged frame is refused rather than patched up.
  codec->err_recognition |= AV_EF_EXPLODE;
  if (const int rc = avcodec_open2(codec.get(), decoder, nullptr); rc < 0) Fail(AvError(rc));
  for (unsigned i = 0; i < format->nb_streams; ++i)
    if (int(i) != stream) format->streams[i]->discard = AVDISCARD_ALL;
  return codec;
}

// The size a stream's own headers declare, for containers that declare
// none (program and transport streams): each packet is read by the codec's
// parser before the decoder sees it. The parser keeps the headers only.
class SizeParser {
 public:
  explicit SizeParser(const AVCodecParameters* params) {
    if (params->width > 0 && params->height > 0) return;  // declared already, and checked
    parser_ = av_parser_init(params->codec_id);
    context_ = avcodec_alloc_context3(nullptr);
    if (!parser_ || !context_ || avcodec_parameters_to_context(context_, params) < 0) return;
    parser_->flags |= PARSER_FLAG_COMPLETE_FRAMES;  // each packet is parsed as it comes
  }
  ~SizeParser() {
    if (parser_) av_parser_close(parser_);
    avcodec_free_context(&context_);
  }
  SizeParser(const SizeParser&) = delete;
  SizeParser& operator=(const SizeParser&) = delete;

  // The size declared so far; invalid while none is.
  QSize Feed(const AVPacket& packet) {
    if (!parser_ || !context_) return {};
    const uint8_t* data = packet.data;
    for (int left = packet.size; left > 0;) {
      uint8_t* out = nullptr;
      int outSize = 0;
      const int used =
          av_parser_parse2(parser_, context_, &out, &outSize, data, left, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
      if (used <= 0) break;
      data += used;
      left -= used;
    }
    if (parser_->width <= 0 || parser_->height <= 0) return {};
    return {parser_->width, parser_->height};
  }

 private:
  AVCodecParserContext* parser_ = nullptr;
  AVCodecContext* context_ = nullptr;
};

// The decoded frame as a bitmap of `size`, converted in place: the
// converter writes whole blocks of pixels past a row's end, so it gets rows
// of its own alignment and a padded end, and the rows are then closed up
// in the same memory. No second picture is allocated.
Bitmap32 Convert(const AVFrame& frame, QSize size) {
  CheckPictureSize(size.width(), size.height());
  const bool whole = size == QSize(frame.width, frame.height);
  SwsContext* scale =
      sws_getContext(frame.width, frame.height, AVPixelFormat(frame.format), size.width(), size.height(),
                     AV_PIX_FMT_BGRA, whole ? SWS_BICUBIC : SWS_AREA, nullptr, nullptr, nullptr);
  if (!scale) Fail(QStringLiteral("Unsupported pixel format"));
  // As FFmpeg lays out a picture of its own: rows and start aligned to 64
  // bytes, and 64 more at the end.
  constexpr size_t kAlign = 64;
  const size_t row = size_t(size.width()) * 4;
  const size_t stride = (row + kAlign - 1) / kAlign * kAlign;
  PictureMemory memory = AllocatePictureMemory(stride * size_t(size.height()) + 2 * kAlign);
  uint8_t* pixels = nullptr;
  int rows = -1;
  if (memory) {
    pixels = memory.get() + (kAlign - reinterpret_cast<uintptr_t>(memory.get()) % kAlign) % kAlign;
    uint8_t* planes[4] = {pixels};
    const int strides[4] = {int(stride)};
    rows = sws_scale(scale, frame.data, frame.linesize, 0, frame.height, planes, strides);
  }
  sws_freeContext(scale);
  if (!memory) throw OutOfMemory();
  if (rows != size.height()) Fail(QStringLiteral("The picture could not be converted"));
  for (int y = 1; stride != row && y < size.height(); ++y)
    std::memmove(pixels + row * size_t(y), pixels + stride * size_t(y), row);
  Bitmap32 bitmap;
  bitmap.Image() = QImage(
      pixels, size.width(), size.height(), qsizetype(row), QImage::Format_ARGB32,
      [](void* block) { PictureMemoryFree()(static_cast<uint8_t*>(block)); }, memory.get());
  if (bitmap.Empty()) throw OutOfMemory();
  memory.release();  // the image owns it now
  return bitmap;
}

// The first picture of the first video stream of an opened container: the
// first key frame, since a picture coded against earlier ones shows only
// grey without them. No packet above the bound reaches the decoder.
Bitmap32 FirstFrame(AVFormatContext* format, Input& in, int64_t fileBytes, const VideoBounds& bounds, QSize box) {
  Decode decode;
  int stream = -1;
  std::unique_ptr<AVCodecContext, CodecFree> codec = OpenDecoder(format, fileBytes, decode, stream);
  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
  if (!packet || !frame) throw OutOfMemory();
  std::optional<SizeParser> sizes;
  bool got = false, flushed = false, keySeen = false;
  for (int packets = 0; !got && !flushed; ++packets) {
    if (in.deadline->hasExpired()) FailLate();
    if (packets > kMaxPackets) Fail(QStringLiteral("No picture in the first %1 packets").arg(kMaxPackets));
    in.run = 0;
    const int read = av_read_frame(format, packet.get());
    in.Check();
    if (read == AVERROR_EXIT) FailLate();
    if (read >= 0 && packet->size > bounds.packetBytes) FailPacket();
    if (read >= 0 && !codec) codec = OpenDecoder(format, fileBytes, decode, stream);
    if (codec && !sizes) sizes.emplace(format->streams[stream]->codecpar);
    int sent;
    if (read < 0) {
      if (!codec) Fail(QStringLiteral("The video holds no picture stream"));
      sent = avcodec_send_packet(codec.get(), nullptr);  // drains what the decoder holds
      flushed = true;
    } else if (packet->stream_index == stream && (keySeen || (packet->flags & AV_PKT_FLAG_KEY))) {
      keySeen = true;
      if (const QSize declared = sizes->Feed(*packet); declared.isValid()) {
        CheckVideoSize(declared.width(), declared.height());
        decode.share.Hold(int64_t(declared.width()) * declared.height());
      }
      sent = avcodec_send_packet(codec.get(), packet.get());
      av_packet_unref(packet.get());
    } else {
      av_packet_unref(packet.get());
      continue;
    }
    decode.Check();
    if (sent < 0 && sent != AVERROR_EOF) Fail(AvError(sent));
    // Containers that call every packet a key frame still get the first
    // picture that stands on its own.
    for (;;) {
      const int received = avcodec_receive_frame(codec.get(), frame.get());
      decode.Check();
      if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) break;
      if (received < 0) Fail(AvError(received));
      if (frame->key_frame) {
        got = true;
        break;
      }
      av_frame_unref(frame.get());
    }
  }
  decode.Check();
  if (!got) Fail(QStringLiteral("The video holds no complete picture"));
  if (frame->decode_error_flags != 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT))
    Fail(QStringLiteral("The first picture of the video is damaged"));
  if (frame->format < 0) Fail(QStringLiteral("Unknown pixel format"));

  return Convert(*frame, OutputSize(frame->width, frame->height, box));
}

// Opens the container over `device` with the demuxer the signature names.
// The streams are not probed by decoding ahead (FFmpeg would decode packets
// of any size there): the decoder is opened on the stream as the container
// declares it and learns the rest from the first key frame.
Bitmap32 DecodeContainer(const char* demuxer, QIODevice& device, const VideoBounds& bounds, QSize box) {
  const AVInputFormat* input = av_find_input_format(demuxer);
  if (!input) Fail(QStringLiteral("No %1 demuxer").arg(QLatin1String(demuxer)));
  static const bool quiet = [] {
    av_log_set_level(AV_LOG_QUIET);
    return true;
  }();
  (void)quiet;
  WorkDeadline deadline(bounds.milliseconds);
  Input in{&device, &deadline, bounds.packetBytes + kReadBytes};
  auto* buffer = static_cast<uint8_t*>(av_malloc(kReadBytes));
  if (!buffer) throw OutOfMemory();
  AVIOContext* made = avio_alloc_context(buffer, kReadBytes, 0, &in, &Input::Read, nullptr, &Input::Seek);
  if (!made) {
    av_free(buffer);
    throw OutOfMemory();
  }
  // Declared before the format, so freed after it.
  std::unique_ptr<AVIOContext, IoFree> io(made);
  AVFormatContext* raw = avformat_alloc_context();
  if (!raw) throw OutOfMemory();
  raw->pb = io.get();
  raw->flags |= AVFMT_FLAG_CUSTOM_IO;
  raw->interrupt_callback = {&Interrupted, &deadline};
  // No demuxer opens another file.
  raw->io_open = [](AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); };
  AVDictionary* options = nullptr;
  av_dict_set(&options, "format_whitelist", demuxer, 0);
  av_dict_set_int(&options, "probesize", kProbeBytes, 0);
  av_dict_set_int(&options, "analyzeduration", kAnalyseMicroseconds, 0);
  av_dict_set_int(&options, "max_streams", kMaxStreams, 0);
  // On failure the context is freed by the call itself.
  const int opened = avformat_open_input(&raw, nullptr, input, &options);
  av_dict_free(&options);
  std::unique_ptr<AVFormatContext, FormatClose> format(opened >= 0 ? raw : nullptr);
  in.Check();
  if (opened == AVERROR_EXIT) FailLate();
  if (opened < 0) Fail(AvError(opened));
  return FirstFrame(format.get(), in, device.size(), bounds, box);
}

}  // namespace

bool IsVideo(const QByteArray& head) { return DemuxerFor(head) != nullptr; }

bool IsUnreadVideo(const QByteArray& head) {
  // Matroska and WebM: an EBML header, whatever its document type.
  if (head.startsWith("\x1A\x45\xDF\xA3")) return true;
  if (head.size() < 12) return false;
  const QByteArray box = head.mid(4, 4);
  if (box == "ftyp") {
    // The major brand: still pictures in the same boxes are read elsewhere.
    static const QList<QByteArray> pictures = {"heic", "heix", "heim", "heis", "hevc", "hevx",
                                               "mif1", "msf1", "avif", "avis", "crx "};
    return !pictures.contains(head.mid(8, 4));
  }
  // Older QuickTime files start with another top-level box.
  return box == "moov" || box == "mdat" || box == "wide" || box == "pnot";
}

Bitmap32 DecodeVideo(const QByteArray& data, const VideoBounds& bounds, QSize box) {
  const char* demuxer = DemuxerFor(data);
  if (!demuxer) return {};
  QBuffer device;
  device.setData(data);
  device.open(QIODevice::ReadOnly);
  return DecodeContainer(demuxer, device, bounds, box);
}

Bitmap32 DecodeVideoFile(const QString& fileName, const QByteArray& head, QSize box) {
  const char* demuxer = DemuxerFor(head);
  if (!demuxer) return {};
  // The head was read from a regular file; a pipe swapped in since must not block the decode.
  QFile file;
  if (QString why; !OpenRegularFile(file, fileName, &why))
    throw Exception(QStringLiteral("EFOpenError"), QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, why));
  return DecodeContainer(demuxer, file, VideoBounds(), box);
}

}  // namespace idsnap::picture_files
