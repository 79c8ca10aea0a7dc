/*
 * Keeps the comparison's list of photo frames and works out where each frame lies and how far it
 * may zoom and pan. AddPhoto creates a frame through the host, loads the file into it and appends
 * it. CloseFrame erases a frame, and the deleter then releases the widget. Both then ask the host
 * to update the mode, which the header says ends in UpdateFrameSizes placing and numbering every
 * frame by ComparisonLayout. Window updates stay locked for the span of AddPhoto and CloseFrame
 * through a scoped guard.
 */
#include "editor/actions_select_photo.h"

#include <QFileInfo>
#include <algorithm>

#include "foundation/busy_cursor.h"
#include "foundation/prompts.h"

namespace idsnap {

namespace {

constexpr int kGap = 8;
constexpr double kMinScale = 0.04;
constexpr double kMaxScale = 32;

// Locks on construction and unlocks on destruction, so every early return still unlocks, and a
// null host does nothing. Copying is deleted so that each lock is undone exactly once.
class UpdatesLocked {
 public:
  explicit UpdatesLocked(ComparisonHost* host) : host_(host) {
    if (host_) host_->LockWindowUpdates();
  }
  ~UpdatesLocked() {
    if (host_) host_->UnlockWindowUpdates();
  }
  UpdatesLocked(const UpdatesLocked&) = delete;
  UpdatesLocked& operator=(const UpdatesLocked&) = delete;

 private:
  ComparisonHost* host_;
};

}  // namespace

// Columns start at x 0 with no outer gap, and rows start kGap below the panel. For example, n 5,
// page 800×600 and top 40 give w (800-16)/3 = 261 and h (600-40-16)/2 = 272. Frame 4 is column 1,
// row 1, so it lands at x 269, y 328.
std::vector<QRect> ComparisonLayout(int n, QSize page, int topHeight) {
  std::vector<QRect> rects;
  if (n <= 0) return rects;
  const int W = page.width(), H = page.height(), T = topHeight;
  int w = 0, h = 0;
  if (n <= 2) {
    w = (W - kGap) / 2;
    h = H - T - kGap;
  } else if (n == 3) {
    w = (W - 2 * kGap) / 3;
    h = H - T - kGap;
  } else {
    w = (W - 2 * kGap) / 3;
    h = (H - T - 2 * kGap) / 2;
  }
  if (w < 1 || h < 1) return rects;
  for (int i = 0; i < n; ++i) {
    const int column = i % 3, row = i / 3;
    rects.emplace_back(column * (w + kGap), T + kGap + row * (h + kGap), w, h);
  }
  return rects;
}

// Both bounds are exclusive. For example, 0.05 × 0.84 = 0.042 is accepted, but 0.042 × 0.84 ≈
// 0.035 gives nothing, and the caller then keeps its old scale.
std::optional<double> ZoomedScale(double scale, double factor) {
  const double zoomed = scale * factor;
  if (zoomed <= kMinScale || zoomed >= kMaxScale) return std::nullopt;
  return zoomed;
}

// With view 400 and picture 1000, the offset stays within [-600, 0], so the picture's far edge
// never comes inside the view. With a picture of 300, low is 0 and the offset is always 0.
double ClampPanOffset(double offset, double viewSize, double scaledPictureSize) {
  const double low = std::min(0.0, viewSize - scaledPictureSize);
  return std::clamp(offset, low, 0.0);
}

void TActionsSelectPhotos::AddPhoto(const QString& FileName) {
  if (!host_) return;
  UpdatesLocked locked(host_);
  BusyCursor busy;
  if (FileName.isEmpty() || !QFileInfo(FileName).isFile()) return;
  // The limit is checked before CreateFrame, so no widget is made for a refused photo.
  if (FrameCount() >= kMaxComparedPhotos) {
    Prompts::Current().ShowMessageBox(kMsgTooManyCompared, {MsgButtons::OK, MsgIcon::Information});
    return;
  }
  PhotoFramePtr frame = host_->CreateFrame(*this);
  // On a failed load, the frame's deleter calls Release when `frame` leaves scope.
  if (!frame || !frame->LoadFile(FileName)) return;  // freed silently
  // The raw pointer is taken before the move, because `frame` is empty afterwards.
  PhotoFrame* added = frame.get();
  FFrames.push_back(std::move(frame));
  added->ShowFrame();
  // Runs after push_back, so the host sees the new count.
  host_->UpdateSelectPhotoMode();
}

void TActionsSelectPhotos::CloseFrame(PhotoFrame* Frame) {
  // The lookup comes first, so an unknown pointer causes no lock and no busy cursor.
  const auto it =
      std::find_if(FFrames.begin(), FFrames.end(), [Frame](const PhotoFramePtr& f) { return f.get() == Frame; });
  if (it == FFrames.end()) return;
  UpdatesLocked locked(host_);
  BusyCursor busy;
  // Erasing runs PhotoFrameRelease. Per the header, Release hides the widget and defers its
  // deletion, so a frame may ask for its own closing from one of its handlers.
  FFrames.erase(it);
  if (host_) host_->UpdateSelectPhotoMode();
}

// Each frame is released through the deleter, and the host is not told.
void TActionsSelectPhotos::ClearFrames() { FFrames.clear(); }

void TActionsSelectPhotos::UpdateFrameSizes() {
  if (!host_ || FFrames.empty()) return;
  const std::vector<QRect> rects =
      ComparisonLayout(FrameCount(), host_->ComparisonPageSize(), host_->ComparisonTopHeight());
  // When the page is too small, the frames keep their old bounds. Otherwise rects holds exactly
  // FrameCount entries, so rects[i] matches FFrames[i].
  if (rects.empty()) return;
  for (size_t i = 0; i < FFrames.size(); ++i) {
    FFrames[i]->SetFrameBounds(rects[i]);
    FFrames[i]->SetNumber(int(i));
  }
}

void TActionsSelectPhotos::UpdateHighlites() {
  for (const PhotoFramePtr& frame : FFrames) frame->TestHighlite();
}

void TActionsSelectPhotos::OpenFrame(const PhotoFrame& Frame) {
  // While an opening is pending, a second choice does not replace the file name that is already
  // waiting.
  if (!host_ || host_->OpenFilePending()) return;
  host_->OpenFileLater(Frame.FrameFileName());
}

}  // namespace idsnap
