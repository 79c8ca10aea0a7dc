// The process's budget for large decodes, shared by the video frames and the
// still pictures, and the size a preview is reduced to.
#include <malloc.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "imaging/picture_files_internal.h"

namespace idsnap::picture_files {

namespace {

class PixelBudget {
 public:
  // Waits until `pixels` fit beside those taken. The wait costs the decode
  // no processor time, so a video's deadline does not run meanwhile.
  void Take(int64_t pixels) {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] { return used_ + pixels <= kDecodeBudgetPixels; });
    used_ += pixels;
  }
  // Adds without waiting: for a share that grows while it is held.
  void Add(int64_t pixels) {
    std::lock_guard lock(mutex_);
    used_ += pixels;
  }
  void Give(int64_t pixels) {
    {
      std::lock_guard lock(mutex_);
      used_ -= pixels;
    }
    room_.notify_all();
  }

 private:
  int64_t used_ = 0;
  std::mutex mutex_;
  std::condition_variable room_;
};

PixelBudget& Budget() {
  static PixelBudget budget;
  return budget;
}

// The file's share this thread holds, which covers its decodes.
thread_local DecodeShare* tFileShare = nullptr;

}  // namespace

DecodeShare::~DecodeShare() {
  if (file_ && tFileShare == this) tFileShare = nullptr;
  if (held_ <= 0) return;
  // The decoder's memory for a large picture went back to this thread's
  // heap, where it would stay: a browser's every worker would keep its own.
  // It goes back to the system before the next decode starts.
  if (held_ >= kLargeDecodePixels) malloc_trim(0);
  Budget().Give(held_);
}

void DecodeShare::Hold(int64_t pixels) {
  if (held_ > 0 || pixels <= 0) return;
  if (tFileShare && tFileShare != this) {
    tFileShare->Cover(pixels);
    return;
  }
  held_ = std::min(pixels, kDecodeBudgetPixels);
  Budget().Take(held_);
}

void DecodeShare::HoldFile(int64_t bytes, int64_t pixels) {
  if (held_ > 0 || tFileShare || bytes < 0 || pixels < 0) return;
  const int64_t need = bytes / 4 + pixels;
  if (need < kLargeDecodePixels) return;
  held_ = std::min(need, kDecodeBudgetPixels);
  picture_ = pixels;
  Budget().Take(held_);
  file_ = true;
  tFileShare = this;
}

void DecodeShare::Cover(int64_t pixels) {
  if (pixels <= picture_) return;
  const int64_t more = pixels - picture_;
  Budget().Add(more);
  held_ += more;
  picture_ = pixels;
}

QSize OutputSize(int width, int height, QSize box) {
  const int64_t w = width, h = height, bw = box.width(), bh = box.height();
  if (bw <= 0 || bh <= 0) return {width, height};
  if (bw * h >= bh * w)  // the box's width decides
    return bw >= w ? QSize(width, height) : QSize(int(bw), int((h * bw + w - 1) / w));
  return bh >= h ? QSize(width, height) : QSize(int((w * bh + h - 1) / h), int(bh));
}

}  // namespace idsnap::picture_files
