// Short video files written with FFmpeg's encoders, for the seed corpus and
// the picture tests alike.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

namespace idsnap::video_bytes {

struct EncodeOptions {
  int keyEvery = 1;     // frames from one key frame to the next
  int dropPackets = 0;  // the first packets coded are left out of the file
};

// The frames, at 25 a second, in the container ("avi", "mpeg", "asf",
// "mpegts", "mpeg1video") coded with the encoder ("mjpeg", "mpeg1video",
// "mpeg2video", "mpeg4", "wmv2"); empty when FFmpeg fails. Every frame must
// have the first one's size.
QByteArray Encode(const QList<QImage>& frames, const char* container, const char* encoder,
                  const EncodeOptions& options = {});

}  // namespace idsnap::video_bytes
