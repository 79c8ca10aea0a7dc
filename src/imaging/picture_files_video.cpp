// Video files (AVI, MPEG, Windows Media) open as their first frame through
// FFmpeg. Only the demuxer the file's signature names ever runs, only the
// given file is opened, and the probing, the packets read, the picture and
// the time spent are all bounded.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/exception.h"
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

const QString kVideoError = QStringLiteral("EVideoError");

// The demuxer for a signature, or nullptr for anything else.
const char* DemuxerFor(const QByteArray& head) {
  static const char kAsf[] = "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C";
  if (head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "AVI ") return "avi";
  if (head.size() >= 16 && std::memcmp(head.constData(), kAsf, 16) == 0) return "asf";
  if (head.size() >= 4 && head.startsWith(QByteArray("\0\0\1", 3))) {
    if (uint8_t(head[3]) == 0xBA) return "mpeg";       // program stream
    if (uint8_t(head[3]) == 0xB3) return "mpegvideo";  // bare video stream
  }
  return nullptr;
}

QString AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof(text));
  return QString::fromUtf8(text);
}

[[noreturn]] void Fail(const QString& why) { throw Exception(kVideoError, why); }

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

// Bytes held in memory, read as a seekable file.
struct MemoryInput {
  const QByteArray* data;
  int64_t pos = 0;

  static int Read(void* opaque, uint8_t* buffer, int size) {
    auto* in = static_cast<MemoryInput*>(opaque);
    const int64_t left = in->data->size() - in->pos;
    if (left <= 0) return AVERROR_EOF;
    const int n = int(std::min<int64_t>(left, size));
    std::memcpy(buffer, in->data->constData() + in->pos, size_t(n));
    in->pos += n;
    return n;
  }

  static int64_t Seek(void* opaque, int64_t offset, int whence) {
    auto* in = static_cast<MemoryInput*>(opaque);
    const int64_t size = in->data->size();
    if (whence & AVSEEK_SIZE) return size;
    int64_t to = offset;
    if ((whence & 3) == SEEK_CUR) to += in->pos;
    if ((whence & 3) == SEEK_END) to += size;
    if (to < 0 || to > size) return AVERROR(EINVAL);
    in->pos = to;
    return to;
  }
};

// The pixels a decoder may allocate for: no more than the picture cap and
// the file's bytes allow.
int64_t MaxPixels(int64_t fileBytes) {
  return std::clamp<int64_t>(fileBytes * kVideoPixelsPerByte, 65536, kMaxBitmapPixels);
}

int Interrupted(void* opaque) { return static_cast<QDeadlineTimer*>(opaque)->hasExpired() ? 1 : 0; }

// The first picture of the first video stream of an opened container.
Bitmap32 FirstFrame(AVFormatContext* format, int64_t fileBytes, const QDeadlineTimer& deadline) {
  const AVCodec* decoder = nullptr;
  const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (stream < 0 || !decoder) Fail(QStringLiteral("The video holds no picture stream we can decode"));
  const AVCodecParameters* params = format->streams[stream]->codecpar;
  // A size the file declares is checked before the decoder allocates for it.
  if (params->width > 0 && params->height > 0) CheckDescribes("video", params->width, params->height, fileBytes);

  std::unique_ptr<AVCodecContext, CodecFree> codec(avcodec_alloc_context3(decoder));
  if (!codec) throw OutOfMemory();
  if (avcodec_parameters_to_context(codec.get(), params) < 0) Fail(QStringLiteral("Invalid video parameters"));
  codec->thread_count = 1;
  // The decoder takes its size from the coded picture, so it gets the same
  // bound: no more pixels than the picture cap and the file's bytes allow.
  codec->max_pixels = MaxPixels(fileBytes);
  // A damaged frame is refused rather than patched up.
  codec->err_recognition |= AV_EF_EXPLODE;
  if (const int rc = avcodec_open2(codec.get(), decoder, nullptr); rc < 0) Fail(AvError(rc));

  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
  if (!packet || !frame) throw OutOfMemory();
  bool got = false, flushed = false;
  for (int packets = 0; !got && !flushed; ++packets) {
    if (deadline.hasExpired()) Fail(QStringLiteral("The video takes too long to decode"));
    if (packets > kMaxPackets) Fail(QStringLiteral("No picture in the first %1 packets").arg(kMaxPackets));
    const int read = av_read_frame(format, packet.get());
    if (read == AVERROR_EXIT) Fail(QStringLiteral("The video takes too long to decode"));
    int sent;
    if (read < 0) {
      sent = avcodec_send_packet(codec.get(), nullptr);  // drains what the decoder holds
      flushed = true;
    } else if (packet->stream_index == stream) {
      sent = avcodec_send_packet(codec.get(), packet.get());
      av_packet_unref(packet.get());
    } else {
      av_packet_unref(packet.get());
      continue;
    }
    if (sent < 0 && sent != AVERROR_EOF) Fail(AvError(sent));
    const int received = avcodec_receive_frame(codec.get(), frame.get());
    if (received == 0) {
      got = true;
    } else if (received != AVERROR(EAGAIN) && received != AVERROR_EOF) {
      Fail(AvError(received));
    }
  }
  if (!got) Fail(QStringLiteral("The video holds no complete picture"));
  if (frame->decode_error_flags != 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT))
    Fail(QStringLiteral("The first picture of the video is damaged"));
  if (frame->format < 0) Fail(QStringLiteral("Unknown pixel format"));

  Bitmap32 bitmap = UninitialisedBitmap(frame->width, frame->height);
  SwsContext* scale = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                     frame->height, AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!scale) Fail(QStringLiteral("Unsupported pixel format"));
  uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(bitmap.Bits()), nullptr, nullptr, nullptr};
  const int strides[4] = {int(bitmap.Image().bytesPerLine()), 0, 0, 0};
  const int rows = sws_scale(scale, frame->data, frame->linesize, 0, frame->height, planes, strides);
  sws_freeContext(scale);
  if (rows != frame->height) Fail(QStringLiteral("The picture could not be converted"));
  return bitmap;
}

// Opens the container through `io` (bytes in memory) or `url` (a file),
// the demuxer fixed by the signature.
Bitmap32 DecodeContainer(const char* demuxer, AVIOContext* io, const QByteArray& url, int64_t fileBytes) {
  const AVInputFormat* input = av_find_input_format(demuxer);
  if (!input) Fail(QStringLiteral("No %1 demuxer").arg(QLatin1String(demuxer)));
  QDeadlineTimer deadline(kVideoDecodeMs);
  AVFormatContext* raw = avformat_alloc_context();
  if (!raw) throw OutOfMemory();
  raw->pb = io;
  raw->interrupt_callback = {&Interrupted, &deadline};
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  av_dict_set(&options, "format_whitelist", demuxer, 0);
  av_dict_set_int(&options, "probesize", kProbeBytes, 0);
  av_dict_set_int(&options, "analyzeduration", kAnalyseMicroseconds, 0);
  av_dict_set_int(&options, "max_streams", kMaxStreams, 0);
  // On failure the context is freed by the call itself.
  const int opened = avformat_open_input(&raw, url.constData(), input, &options);
  av_dict_free(&options);
  if (opened < 0) {
    if (opened == AVERROR_EXIT) Fail(QStringLiteral("The video takes too long to decode"));
    Fail(AvError(opened));
  }
  std::unique_ptr<AVFormatContext, FormatClose> format(raw);
  // Learning the streams decodes a little too: under the same bounds.
  const int64_t maxPixels = MaxPixels(fileBytes);
  std::vector<AVDictionary*> streamOptions(format->nb_streams, nullptr);
  for (AVDictionary*& o : streamOptions) {
    av_dict_set_int(&o, "max_pixels", maxPixels, 0);
    av_dict_set_int(&o, "threads", 1, 0);
  }
  const int found = avformat_find_stream_info(format.get(), streamOptions.data());
  for (AVDictionary*& o : streamOptions) av_dict_free(&o);
  if (found < 0) Fail(found == AVERROR_EXIT ? QStringLiteral("The video takes too long to decode") : AvError(found));
  return FirstFrame(format.get(), fileBytes, deadline);
}

void QuietLibrary() {
  static const bool once = [] {
    av_log_set_level(AV_LOG_QUIET);
    return true;
  }();
  (void)once;
}

}  // namespace

bool IsVideo(const QByteArray& head) { return DemuxerFor(head) != nullptr; }

Bitmap32 DecodeVideo(const QByteArray& data) {
  const char* demuxer = DemuxerFor(data);
  if (!demuxer) return {};
  QuietLibrary();
  constexpr int kBufferBytes = 64 << 10;
  auto* buffer = static_cast<uint8_t*>(av_malloc(kBufferBytes));
  if (!buffer) throw OutOfMemory();
  MemoryInput in{&data};
  AVIOContext* made = avio_alloc_context(buffer, kBufferBytes, 0, &in, &MemoryInput::Read, nullptr, &MemoryInput::Seek);
  if (!made) {
    av_free(buffer);
    throw OutOfMemory();
  }
  std::unique_ptr<AVIOContext, IoFree> io(made);
  return DecodeContainer(demuxer, io.get(), QByteArray(), data.size());
}

Bitmap32 DecodeVideoFile(const QString& fileName, const QByteArray& head) {
  const char* demuxer = DemuxerFor(head);
  if (!demuxer) return {};
  QuietLibrary();
  // The "file:" prefix keeps a name with a colon from naming a protocol.
  const QByteArray url = "file:" + QFile::encodeName(QFileInfo(fileName).absoluteFilePath());
  return DecodeContainer(demuxer, nullptr, url, QFileInfo(fileName).size());
}

}  // namespace idsnap::picture_files
