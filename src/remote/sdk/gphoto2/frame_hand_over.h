// The hand-over of a live-view frame: the JPEG libgphoto2's preview gave
// goes into the live-view stream's memory without a copy when the stream is
// empty, and its size is read from its header for the frame's coordinates;
// its histogram is counted from the picture itself.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <vector>

namespace remote::gphoto {

struct HandedFrame {
  int32_t width = 0;  // 0 when the header does not say
  int32_t height = 0;
};

// Appends the frame at *position of the stream's memory (shared, not copied,
// into an empty stream) and moves the position past it.
HandedFrame HandOverFrame(QByteArray frame, QByteArray* memory, qint64* position);

// The SDK's histogram of a JPEG frame, level-major: the count of channel c
// (brightness, red, green, blue) at level l is element l * 4 + c, from the
// frame decoded at an eighth of its size. Empty when it does not decode, and
// when its header claims a side beyond the live-view decoder's or a decode
// too costly for a live-view frame: judged before decoding.
std::vector<uint32_t> FrameHistogram(const QByteArray& jpeg);

}  // namespace remote::gphoto
