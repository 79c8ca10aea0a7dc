// What a live-view frame may cost: the histogram the real-camera backend
// counts for every frame, and the window's own decode. A camera's preview is
// taken, and a frame whose header claims more than a live-view frame may be,
// or whose decode would cost more than a frame's time or memory, is refused
// before it is decoded. Each frame is taken in a child process, so the peak
// memory measured is the decode's own.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>
#include <numeric>

#include "remote/live_view_bounds.h"
#include "remote/live_view_frame.h"
#include "remote/sdk/gphoto2/frame_hand_over.h"
#include "test_support.h"

namespace remote::gphoto {
namespace {

// A real TurboJPEG encode of a picture drawn by `pixel`.
QByteArray Encode(int width, int height, int subsampling, int flags,
                  const std::function<unsigned char(int x, int y, int channel)>& pixel) {
  std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) rgb[(static_cast<size_t>(y) * width + x) * 3 + c] = pixel(x, y, c);
  tjhandle handle = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const int r = tjCompress2(handle, rgb.data(), width, 0, height, TJPF_RGB, &out, &size, subsampling, 85, flags);
  QByteArray jpeg =
      r == 0 ? QByteArray(reinterpret_cast<const char*>(out), static_cast<qsizetype>(size)) : QByteArray();
  tjFree(out);
  tjDestroy(handle);
  return jpeg;
}

// A small flat frame, really encoded, whose frame header then claims
// `width` × `height`: a few hundred bytes a decoder would run over a whole
// picture of that size.
QByteArray Claiming(int width, int height, bool progressive) {
  QByteArray jpeg = Encode(64, 64, TJSAMP_420, progressive ? TJFLAG_PROGRESSIVE : 0, [](int, int, int) { return 128; });
  return idsnap::test::WithDeclaredSize(jpeg, width, height);
}

struct Counted {
  long pixels = -1;   // each channel's count, 0 when refused
  long grownKb = -1;  // the peak resident memory it added
};

// `take` runs in a child: what it answers, and the memory it added.
Counted RunApart(const std::function<long()>& take) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    rusage before{}, after{};
    ::getrusage(RUSAGE_SELF, &before);
    const long answer = take();
    ::getrusage(RUSAGE_SELF, &after);
    long result[2] = {answer, after.ru_maxrss - before.ru_maxrss};
    const bool written = ::write(pipeFds[1], result, sizeof result) == static_cast<ssize_t>(sizeof result);
    ::_exit(written ? 0 : 1);
  }
  ::close(pipeFds[1]);
  long result[2] = {-1, -1};
  const bool read = child > 0 && ::read(pipeFds[0], result, sizeof result) == static_cast<ssize_t>(sizeof result);
  ::close(pipeFds[0]);
  if (child > 0) ::waitpid(child, nullptr, 0);
  return read ? Counted{result[0], result[1]} : Counted{};
}

Counted CountApart(const QByteArray& frame) {
  return RunApart([&] {
    const std::vector<uint32_t> levels = FrameHistogram(frame);
    long pixels = 0;
    for (size_t i = 0; i < levels.size(); i += 4) pixels += levels[i];
    return pixels;
  });
}

TEST(FrameHistogramTest, PreviewsAreCountedAndOversizedOrCostlyFramesRefusedWithinTheirMemory) {
  auto gradient = [](int x, int y, int c) { return static_cast<unsigned char>(c == 0 ? x : c == 1 ? y : x ^ y); };
  const struct {
    const char* what;
    QByteArray frame;
    long pixels;
  } rows[] = {
      {"a camera's preview, 1920 x 1280", Encode(1920, 1280, TJSAMP_422, 0, gradient), 240 * 160},
      {"a progressive preview, 1024 x 680", Encode(1024, 680, TJSAMP_420, TJFLAG_PROGRESSIVE, gradient), 128 * 85},
      {"progressive, claiming 16384 x 16384", Claiming(16384, 16384, true), 0},
      {"progressive, claiming the decoder's largest side", Claiming(kLiveViewFrameMaxSide, kLiveViewFrameMaxSide, true),
       0},
      {"baseline, claiming 16384 x 16384", Claiming(16384, 16384, false), 0},
      {"baseline, claiming the decoder's largest side", Claiming(kLiveViewFrameMaxSide, kLiveViewFrameMaxSide, false),
       0},
  };
  for (const auto& row : rows) {
    ASSERT_FALSE(row.frame.isEmpty()) << row.what;
    const Counted counted = CountApart(row.frame);
    EXPECT_EQ(counted.pixels, row.pixels) << row.what;
    EXPECT_GE(counted.grownKb, 0) << row.what;
    EXPECT_LE(counted.grownKb, 64 * 1024) << row.what << ", " << row.frame.size() << " bytes";
  }
  EXPECT_LT(Claiming(16384, 16384, true).size(), 1024) << "a frame of a few hundred bytes";
}

// The window shows what it decodes at full size, so a frame it may not keep
// whole is refused before the decoder allocates for it.
TEST(LiveViewFrameTest, ACostlyFrameIsRefusedBeforeItIsDecoded) {
  auto gradient = [](int x, int y, int c) { return static_cast<unsigned char>(c == 0 ? x : c == 1 ? y : x ^ y); };
  const struct {
    const char* what;
    QByteArray frame;
    long pixels;
    long limitKb;
  } rows[] = {
      {"a progressive preview, 1024 x 680", Encode(1024, 680, TJSAMP_420, TJFLAG_PROGRESSIVE, gradient), 1024 * 680,
       64 * 1024},
      {"progressive, claiming the decoder's largest side", Claiming(kLiveViewFrameMaxSide, kLiveViewFrameMaxSide, true),
       0, 64 * 1024},
      {"progressive, claiming 4096 x 4096", Claiming(4096, 4096, true), 0, 64 * 1024},
      {"a camera's preview, 1920 x 1280", Encode(1920, 1280, TJSAMP_422, 0, gradient), 1920 * 1280, 64 * 1024},
      {"baseline, claiming the decoder's largest side", Claiming(kLiveViewFrameMaxSide, kLiveViewFrameMaxSide, false),
       0, 64 * 1024},
      {"grey baseline, claiming the decoder's largest side",
       idsnap::test::WithDeclaredSize(Encode(64, 64, TJSAMP_GRAY, 0, [](int, int, int) { return 128; }),
                                      kLiveViewFrameMaxSide, kLiveViewFrameMaxSide),
       0, 64 * 1024},
  };
  for (const auto& row : rows) {
    ASSERT_FALSE(row.frame.isEmpty()) << row.what;
    const Counted counted = RunApart([&] {
      const QImage image = DecodeLiveViewFrame(row.frame);
      return static_cast<long>(image.width()) * image.height();
    });
    EXPECT_EQ(counted.pixels, row.pixels) << row.what;
    EXPECT_GE(counted.grownKb, 0) << row.what;
    EXPECT_LE(counted.grownKb, row.limitKb) << row.what;
  }
}

}  // namespace
}  // namespace remote::gphoto
