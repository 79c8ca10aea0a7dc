// Short video files written with FFmpeg's encoders, for the seed corpus and
// the picture tests alike.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

namespace idsnap::video_bytes {

// The frames, at 25 a second, in the container ("avi", "mpeg", "asf") coded
// with the encoder ("mjpeg", "mpeg1video", "wmv2"); empty when FFmpeg fails.
// Every frame must have the first one's size.
QByteArray Encode(const QList<QImage>& frames, const char* container, const char* encoder);

}  // namespace idsnap::video_bytes
