// What the simulated camera shoots and streams: a generated test card with
// the shot number and the settings drawn in (so a test can tell two shots
// apart by their pixels), or the bytes of a file the scenario names, and the
// live-view frames.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace remote::sim {

// A baseline JPEG of width x height: colour bars, a frame, and the text
// ("#0001 TV 0X6B ...") in a blocky font scaled to the picture. Letters,
// digits and " #/.:-" are drawn; anything else is a gap.
QByteArray TestCardJpeg(int width, int height, const QString& text, int quality = 85);

// The shot: the scenario's own picture when it names one, else the test card
// (default size 1200 x 800) with "#<shot> <settings>".
QByteArray ShotPicture(const QByteArray& scenarioPicture, int width, int height, int shot, const QString& settings);

// Live-view frame number n (default size 960 x 640): a quick test card whose
// bars move with n, so consecutive frames differ.
QByteArray LiveViewFrameJpeg(int width, int height, int n);

// A frame with its histogram: 256 levels of four channels (luminance, red,
// green, blue), the count of channel c at level l at l * 4 + c.
struct LiveFrame {
  QByteArray jpeg;
  std::vector<uint32_t> histogram;
};
LiveFrame MakeLiveFrame(int width, int height, int n);

// A minimal DNG: uncompressed 16-bit RGGB sensor data of width x height
// (even, at least 2) showing colour bars, with a colour matrix and an
// as-shot white balance, so a RAW developer opens it. The camera names it
// "IMG_nnnn.CR2".
QByteArray MinimalDng(int width, int height);

}  // namespace remote::sim
