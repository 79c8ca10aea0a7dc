/*
 * Encodes a list of QImages into a video file held in memory through FFmpeg. A custom AVIO context
 * sends the muxer's writes and seeks into an Output buffer, and Cleanup frees every FFmpeg object
 * on whatever return ends Encode. Encode sets up the container, stream and codec and writes the
 * header. It then converts each frame to the codec's pixel format and hands it to Drain, which
 * moves the encoder's packets to the muxer. A final drain with a null frame flushes the encoder
 * before the trailer, and any failure along the way gives an empty array.
 */
#include "video_bytes.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <memory>

namespace idsnap::video_bytes {

namespace {

// A growing buffer the muxer writes and seeks in.
struct Output {
  QByteArray bytes;
  int64_t pos = 0;

  static int Write(void* opaque, uint8_t* data, int size) {
    auto* out = static_cast<Output*>(opaque);
    // A write past the current end grows the buffer first. A write after a seek back overwrites
    // bytes in place.
    if (out->pos + size > out->bytes.size()) out->bytes.resize(qsizetype(out->pos + size));
    std::memcpy(out->bytes.data() + out->pos, data, size_t(size));
    out->pos += size;
    return size;
  }

  static int64_t Seek(void* opaque, int64_t offset, int whence) {
    auto* out = static_cast<Output*>(opaque);
    // AVSEEK_SIZE asks only for the total size; the position is untouched.
    if (whence & AVSEEK_SIZE) return out->bytes.size();
    int64_t to = offset;
    // The mask keeps the SEEK_SET/CUR/END choice and drops flags such as AVSEEK_FORCE. SEEK_SET
    // leaves the offset as it is.
    if ((whence & 3) == SEEK_CUR) to += out->pos;
    if ((whence & 3) == SEEK_END) to += out->bytes.size();
    // A position past the end is accepted, and the next Write grows the buffer to reach it.
    if (to < 0) return -1;
    out->pos = to;
    return to;
  }
};

struct Cleanup {
  AVFormatContext* format = nullptr;
  AVIOContext* io = nullptr;
  AVCodecContext* codec = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scale = nullptr;
  // Objects are freed in reverse order of setup. These FFmpeg free calls accept null, so a setup
  // that stopped halfway is freed too.
  ~Cleanup() {
    sws_freeContext(scale);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    // avio_context_free does not free the I/O buffer, so it is freed first through the context.
    if (io) av_freep(&io->buffer);
    avio_context_free(&io);
    avformat_free_context(format);
  }
};

// Sends a frame (or null to drain) and writes every packet that comes out.
bool Drain(Cleanup& c, AVStream* stream, const AVFrame* frame, int& dropPackets) {
  // dropPackets is passed by reference, so the count runs over the whole encode: with 2, the first
  // two packets coded are dropped whichever frames they come from.
  if (avcodec_send_frame(c.codec, frame) < 0) return false;
  for (;;) {
    const int rc = avcodec_receive_packet(c.codec, c.packet);
    // EAGAIN means the encoder wants more input, and EOF means it is fully drained. Both end this
    // call successfully.
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
    if (rc < 0) return false;
    if (dropPackets > 0) {
      --dropPackets;
      av_packet_unref(c.packet);
      continue;
    }
    // The header step may replace the stream's time base, so timestamps are converted from the
    // codec's base.
    av_packet_rescale_ts(c.packet, c.codec->time_base, stream->time_base);
    c.packet->stream_index = stream->index;
    if (av_interleaved_write_frame(c.format, c.packet) < 0) return false;
  }
}

}  // namespace

QByteArray Encode(const QList<QImage>& frames, const char* container, const char* encoder,
                  const EncodeOptions& options) {
  // A local copy of dropPackets that Drain counts down.
  int dropPackets = options.dropPackets;
  if (frames.isEmpty()) return {};
  av_log_set_level(AV_LOG_ERROR);
  const int width = frames[0].width(), height = frames[0].height();
  Cleanup c;
  Output out;
  const AVCodec* codec = avcodec_find_encoder_by_name(encoder);
  // Both the encoder name and the container name must resolve.
  if (!codec || avformat_alloc_output_context2(&c.format, nullptr, container, nullptr) < 0) return {};
  constexpr int kBufferBytes = 4096;
  auto* buffer = static_cast<uint8_t*>(av_malloc(kBufferBytes));
  // The buffer is write-only (flag 1) with no read callback. Writes and seeks go to `out`.
  c.io = avio_alloc_context(buffer, kBufferBytes, 1, &out, nullptr, &Output::Write, &Output::Seek);
  if (!c.io) return {};
  c.format->pb = c.io;
  // Marks pb as supplied by the caller, so avformat leaves it to Cleanup.
  c.format->flags |= AVFMT_FLAG_CUSTOM_IO;
  AVStream* stream = avformat_new_stream(c.format, nullptr);
  c.codec = avcodec_alloc_context3(codec);
  if (!stream || !c.codec) return {};
  c.codec->width = width;
  c.codec->height = height;
  // A time base of 1/25 makes each frame's pts its index in `frames`.
  c.codec->time_base = {1, 25};
  c.codec->framerate = {25, 1};
  // Uses the encoder's first listed pixel format, or YUV420P when it lists none.
  c.codec->pix_fmt = codec->pix_fmts ? codec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
  // With no B-frames, packets come out in frame order, so dropPackets drops the earliest frames.
  c.codec->max_b_frames = 0;
  c.codec->gop_size = options.keyEvery;
  // A fixed quantizer: QSCALE with global_quality of FF_QP2LAMBDA × 2 codes every frame at qscale
  // 2.
  c.codec->flags |= AV_CODEC_FLAG_QSCALE;
  c.codec->global_quality = FF_QP2LAMBDA * 2;
  // Packets left out must not take the stream's headers with them: those
  // then go to the container, as most writers of MPEG-4 in AVI put them.
  if ((c.format->oformat->flags & AVFMT_GLOBALHEADER) || options.dropPackets > 0)
    c.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // Key frames where asked, not where the picture changes.
  AVDictionary* codecOptions = nullptr;
  // A huge scene-change threshold stops the encoder inserting key frames of its own between the
  // gop_size ones.
  if (options.keyEvery > 1) av_dict_set(&codecOptions, "sc_threshold", "1000000000", 0);
  const int opened = avcodec_open2(c.codec, codec, &codecOptions);
  av_dict_free(&codecOptions);
  if (opened < 0) return {};
  if (avcodec_parameters_from_context(stream->codecpar, c.codec) < 0) return {};
  stream->time_base = c.codec->time_base;
  if (avformat_write_header(c.format, nullptr) < 0) return {};

  c.frame = av_frame_alloc();
  c.packet = av_packet_alloc();
  // The source and target sizes are equal, so this only converts pixel format. ARGB32 bytes are
  // read as BGRA, which is their order in memory on little-endian hosts.
  c.scale = sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, c.codec->pix_fmt, SWS_BICUBIC, nullptr,
                           nullptr, nullptr);
  if (!c.frame || !c.packet || !c.scale) return {};
  c.frame->format = c.codec->pix_fmt;
  c.frame->width = width;
  c.frame->height = height;
  if (av_frame_get_buffer(c.frame, 0) < 0) return {};
  for (qsizetype i = 0; i < frames.size(); ++i) {
    const QImage image = frames[i].convertToFormat(QImage::Format_ARGB32);
    // A frame of another size ends the encode with an empty result. The frame is made writable
    // because the encoder may still hold the previous one's buffer.
    if (image.size() != frames[0].size() || av_frame_make_writable(c.frame) < 0) return {};
    const uint8_t* planes[1] = {image.constBits()};
    const int strides[1] = {int(image.bytesPerLine())};
    sws_scale(c.scale, planes, strides, 0, height, c.frame->data, c.frame->linesize);
    c.frame->pts = i;
    // QSCALE takes the quantizer from each frame's quality, so every frame carries it.
    c.frame->quality = c.codec->global_quality;
    if (!Drain(c, stream, c.frame, dropPackets)) return {};
  }
  if (!Drain(c, stream, nullptr, dropPackets) || av_write_trailer(c.format) < 0) return {};
  // Pushes the bytes still held in the 4096-byte AVIO buffer into out.bytes before they are
  // returned.
  avio_flush(c.io);
  return out.bytes;
}

}  // namespace idsnap::video_bytes
