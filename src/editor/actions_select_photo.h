// The photo comparison: up to six photos side by side, each in a frame with
// its own zoom and panning, replacing the middle and right parts of the main
// window while the comparison toggle is down. The controller owns the frames
// and lays them out; the frames are widgets (editor/ui/frame_photo.h) that it
// sees through PhotoFrame, and the main window serves it through
// ComparisonHost, so the rules here run without a window.
#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "editor/open_file.h"

namespace idsnap {

class TActionsSelectPhotos;

inline constexpr int kMaxComparedPhotos = 6;
inline const QString kMsgTooManyCompared = QStringLiteral("Для сравнения можно выбрать не более 6 фотографий.");

// One frame as the controller sees it.
class PhotoFrame {
 public:
  virtual ~PhotoFrame() = default;
  // False when the file is missing or cannot be read (the frame is then freed).
  virtual bool LoadFile(const QString& FileName) = 0;
  virtual QString FrameFileName() const = 0;
  // Place and size on the comparison page.
  virtual void SetFrameBounds(const QRect& bounds) = 0;
  // The frame's position in the list, from 0 (its number icon is 15 + index).
  virtual void SetNumber(int index) = 0;
  virtual void ShowFrame() = 0;
  // Tests whether the pointer lies within the frame and highlights it or
  // not; true when it does. Never asks the controller back.
  virtual bool TestHighlite() = 0;
  // The frame goes: a widget hides at once and is deleted from the event
  // loop, since it may be inside one of its own handlers.
  virtual void Release() = 0;
};

struct PhotoFrameRelease {
  void operator()(PhotoFrame* frame) const {
    if (frame) frame->Release();
  }
};
using PhotoFramePtr = std::unique_ptr<PhotoFrame, PhotoFrameRelease>;

// What the controller needs of the main window.
class ComparisonHost {
 public:
  virtual ~ComparisonHost() = default;
  // ButtonSelectPhoto is down.
  virtual bool ComparisonShown() const = 0;
  // A new hidden frame on PageSelectPhoto with `actions` as its owner.
  virtual PhotoFramePtr CreateFrame(TActionsSelectPhotos& actions) = 0;
  // The size of PageSelectPhoto and the height of PanelTopSelectPhotos.
  virtual QSize ComparisonPageSize() const = 0;
  virtual int ComparisonTopHeight() const = 0;
  // The notice shown only without frames, then UpdateFrameSizes.
  virtual void UpdateSelectPhotoMode() = 0;
  // TimerOpenFile runs: an opening is pending.
  virtual bool OpenFilePending() const = 0;
  // FrameFileName := fileName and TimerOpenFile restarted.
  virtual void OpenFileLater(const QString& fileName) = 0;
  virtual void LockWindowUpdates() = 0;
  virtual void UnlockWindowUpdates() = 0;
};

// Where n frames lie on a page of `page` size under a top panel of
// `topHeight`: one row of halves for 1 and 2, one row of thirds for 3, two
// rows of thirds for 4 to 6; 8 pixels apart and below the panel. Empty when a
// frame would be less than 1 pixel wide or high.
std::vector<QRect> ComparisonLayout(int n, QSize page, int topHeight);

// Zoom factors of a frame: the buttons and the wheel.
inline constexpr double kZoomOutButton = 0.84;
inline constexpr double kZoomInButton = 1.16;
inline constexpr double kZoomOutWheel = 0.92;
inline constexpr double kZoomInWheel = 1.08;
// scale × factor, nothing when that reaches 0.04 or 32.
std::optional<double> ZoomedScale(double scale, double factor);
// A pan offset kept between (view - picture) and 0; 0 when the picture is smaller.
double ClampPanOffset(double offset, double viewSize, double scaledPictureSize);

class TActionsSelectPhotos : public PhotoComparison {
 public:
  // The host may be null: then no frame is ever made.
  explicit TActionsSelectPhotos(ComparisonHost* host) : host_(host) {}
  ~TActionsSelectPhotos() override = default;

  // PhotoComparison.
  bool Shown() const override { return host_ && host_->ComparisonShown(); }
  // Nothing for a missing file; a seventh photo is refused with
  // kMsgTooManyCompared; an unreadable one is dropped silently.
  void AddPhoto(const QString& FileName) override;
  int FrameCount() const override { return int(FFrames.size()); }

  // Frees the frame when it is one of ours.
  void CloseFrame(PhotoFrame* Frame);
  void ClearFrames();
  // Places the frames by ComparisonLayout and numbers them.
  void UpdateFrameSizes();
  // Every frame tests the pointer again (the others lose their highlight).
  void UpdateHighlites();
  // "Выбрать" of a frame: unless an opening is pending, its file opens shortly.
  void OpenFrame(const PhotoFrame& Frame);

  PhotoFrame* Frame(int index) const { return FFrames[size_t(index)].get(); }
  ComparisonHost* Host() const { return host_; }

 private:
  ComparisonHost* host_;
  std::vector<PhotoFramePtr> FFrames;
};

}  // namespace idsnap
