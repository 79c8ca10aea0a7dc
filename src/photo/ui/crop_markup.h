// The crop markup: how the user marks the eyes, the chin and the crown on the
// photo view, and corrects the finished marks.
//
// Two phases on the main window's photo view (ImageProject):
// - the wizard: four clicks in a fixed order (left eye, right eye, chin
//   line, crown line), with a cross following the mouse, a magnified eye
//   view (ImageEyeCrop) and, after the second eye, the photo turned so the
//   eyes are level;
// - the correction: the marks as lines over the darkened photo with the
//   document frame, moved by dragging the lines or eight handles around the
//   view.
//
// TCropLayer is the markup drawn over the view; TCornerManager runs the
// wizard and the handles and reaches the window only through MarkupHost.
// The editor's context owns the manager; the page rules read it through
// MarkupProgress.
// The geometry (the mapping between preview and view pixels, the wizard's
// clicks, the hit test, the drags, the handles' places and ranges) is plain
// code below, used by both.
//
// Coordinates: "preview" points are pixels of the project's preview source,
// where the marks live; "view" points are pixels of the photo view. Between
// them lie the extension offset of the markup picture (the padding the cut
// adds around the photo) and the view's zoom and shift:
// view = (preview + offset) × scale + shift.
#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "foundation/bitmap32.h"
#include "foundation/geometry.h"
#include "foundation/layers.h"
#include "photo/crop_core.h"
#include "photo/crop_info.h"
#include "photo/photo_workflow.h"

namespace idsnap {

class LayeredImageView;
class TIdsnapProject;

// --- Plain geometry -----------------------------------------------------------------

enum TCropDragMode { cdmNone, cdmMove, cdmTopBorder, cdmBottomBorder, cdmEyeLine, cdmCenterLine };

// Colours of the markup (0xAARRGGBB).
inline constexpr uint32_t kMarkupYellow = 0xFFFFFF00u;
inline constexpr uint32_t kMarkupRed = 0xFFFF0000u;
inline constexpr uint32_t kMarkupDot = 0xFFFFFFFFu;
// Over the photo outside the document frame: half-transparent black.
inline constexpr uint32_t kMarkupShade = 0x7F000000u;
// A press this close to a line (view pixels) takes the line.
inline constexpr int kMarkupTolerance = 3;
// Arms of the wizard's crosses.
inline constexpr int kMarkupCrossArm = 24;
// Handles: 16 × 44 (moving up and down) or 44 × 16 (left and right). The
// long side is also the least distance kept between the eye line and the
// chin or crown line.
inline constexpr int kCornerLong = 44;
inline constexpr int kCornerShort = 16;
// After the chin click the pointer goes this far up, towards the crown.
inline constexpr int kPointerLift = 40;
// The eye view's zoom setting, percent.
inline constexpr int kMinEyeScale = 100;
inline constexpr int kMaxEyeScale = 500;

// Preview pixels to view pixels and back.
struct CropViewMapping {
  TPoint offset;  // the extension offset of the markup picture
  double scale = 1;
  QPointF shift;  // where the picture's origin lies in the view

  int32_t ViewX(int32_t x) const;
  int32_t ViewY(int32_t y) const;
  // Round((view − shift) ÷ scale) − offset.
  int32_t PreviewX(double viewX) const;
  int32_t PreviewY(double viewY) const;
  // Every point and line of the marks; the angle is copied.
  TCropInfo ToView(const TCropInfo& marks) const;
  Rect ToView(const Rect& rect) const;
};

// `value` within low … high. Crossed bounds (a view too small for them) are
// no range at all: the result is `current`, what stands now.
int32_t HeldClamp(int32_t value, int32_t low, int32_t high, int32_t current);

// One click of the wizard at `step` (preview coordinates): the marks it sets
// and the step that follows. Left eye; right eye with the centre line
// halfway between the eyes (rounded towards the right eye) and the angle
// that levels them, as a 32-bit float; chin; crown (y −1 keeps the crown).
// Chin and crown are held `minSize` view pixels below and above the eye
// line, so the marks never turn upside down. csDoBegin and csFinish change
// nothing.
TCropStep ApplyWizardClick(TCropStep step, TCropInfo& marks, int32_t x, int32_t y, const CropViewMapping& mapping,
                           int32_t minSize);
// Where the wizard's mouse line stands for a pointer at view y: the chin or
// crown that a click there would give, in view pixels (csBottomBorder and
// csTopBorder; the pointer's y otherwise).
int32_t WizardLineY(TCropStep step, const TCropInfo& adjusted, int32_t pointerY, int32_t minSize);

// What a press at view (x, y) takes, with the marks and frame in view
// pixels: crown, chin, eye line, centre line (each within the tolerance),
// inside the frame, nothing; in this order.
TCropDragMode CropDragModeAt(const TCropInfo& adjusted, const Rect& adjustedRect, int32_t x, int32_t y);

// One step of a drag on the photo. `start`: the marks when the drag began;
// `current`: the marks now (a line held by crossed bounds stays there);
// `area`: the picture in view pixels; lastX, lastY: the distance from the
// press to the centre line and the crown at the start. Returns the new
// marks in preview coordinates.
struct CropDrag {
  TCropDragMode mode = cdmNone;
  TCropInfo start;
  int32_t lastX = 0;
  int32_t lastY = 0;
};
TCropInfo DraggedCropInfo(const CropDrag& drag, const TCropInfo& current, const CropViewMapping& mapping,
                          const QRect& area, int32_t minSize, int32_t x, int32_t y);

// The eight handles around the photo view.
enum class CornerId { TopLeft, TopRight, CenterLeft, CenterRight, BottomLeft, BottomRight, CenterTop, CenterBottom };
inline constexpr int kCornerCount = 8;
// "CornerTopLeft" …
const char* CornerName(CornerId id);
// 1 crown, 2 eye line, 3 chin (these move up and down), 4 centre line.
int CornerTag(CornerId id);
QSize CornerSize(CornerId id);

// The handles' places in the view's parent, with `view` the view's bounds
// there and the marks in view pixels: the left ones just left of the view,
// the right ones just right of it, the centre ones above and below it; each
// centred on its line.
std::array<QRect, kCornerCount> CornerPlaces(const QRect& view, const TCropInfo& adjusted);

// Where a handle's top (tags 1 to 3) or left (tag 4) may go while it is
// dragged: between the view's edges and the neighbouring handles.
struct CornerRange {
  int32_t min = 0;
  int32_t max = 0;
};
CornerRange CornerMoveRange(int tag, const QRect& view, const std::array<QRect, kCornerCount>& handles);

// The eye view's offset that puts the photo point under the pointer at the
// eye view's centre: (shift − pointer) ÷ photo scale × eye scale + half the
// eye view, rounded.
QPoint EyeViewOffset(QPointF pointer, QPointF photoShift, double photoScale, double eyeScale, QSize eyeView);

// The eye view's zoom: LayoutEyeScale (held within 100 … 500) ÷ 100 × the
// photo view's scale.
double EyeViewScale(int32_t layoutEyeScale, double photoScale);

// The crosshair of the eye view: transparent, with a dashed yellow cross two
// pixels thick through the centre.
Bitmap32 EyeCrossBitmap(QSize size);

// The picture the correction shows: the preview padded and turned as the cut
// needs it, with the photo's place in it. Nothing when the cut cannot build
// it (no photo, no format, too large).
struct MarkupSource {
  Bitmap32 picture;
  TPoint offset;
};
std::optional<MarkupSource> BuildMarkupSource(TIdsnapProject& project);

// --- The markup layer ---------------------------------------------------------------

class TCropLayer : public PositionedLayer {
 public:
  // Not dragging, offsets 0, the darkening on; takes the mouse anywhere on
  // the view.
  TCropLayer();
  ~TCropLayer() override;

  // Raised while a line is dragged, after the marks changed.
  std::function<void(TCropLayer& sender)> OnChangeCropInfo;
  // At the finish a release refreshes the window's format and measures;
  // `moved`: a drag changed the marks.
  std::function<void(bool moved)> OnDragEnd;
  // The layer is going (the view dropped its layers).
  std::function<void(TCropLayer* layer)> OnDestroyed;

  bool IsDragging = false;
  TCropDragMode DragMode = cdmNone;
  TCropInfo DragingCropInfo;
  // In the wizard the pointer (view pixels); while dragging the distance
  // from the press to the centre line and the crown at the start.
  int32_t LastX = 0;
  int32_t LastY = 0;
  int32_t OffsetX = 0;
  int32_t OffsetY = 0;
  TCropStep CropStep = csDoBegin;
  TCropInfo CropInfo;  // preview coordinates
  Rect CropRect;       // the document frame, preview coordinates
  TCropInfo AdjustedCropInfo;
  Rect AdjustedCropRect;
  // Least distance in view pixels between the eye line and the chin or crown.
  int32_t MinSize = 0;
  bool DrawBlackBorder = true;

  // The adjusted marks and frame from CropInfo and CropRect at the view's
  // mapping.
  void UpdateAdjusteds();
  TCropDragMode GetDragMode(int32_t x, int32_t y);
  // The mapping at the collection's zoom and shift.
  CropViewMapping Mapping() const;
  // Repaints what changed since the last repaint: only the lines, crosses
  // and frame edges that moved (and the darkening between the frames), or
  // the whole view after a change of step or darkening.
  void Refresh();

  bool HitTest(QPointF bitmapPoint) const override { return true; }
  // Lines run across the whole view.
  std::optional<QRectF> ControlArea() const override { return std::nullopt; }
  void Paint(QPainter& painter, double scale, QPointF offset) override;
  void MouseDown(const LayerMouseEvent& event) override;
  void MouseMove(const LayerMouseEvent& event) override;
  void MouseUp(const LayerMouseEvent& event) override;

 private:
  // What is on the view: enough to tell what a change touches.
  struct Shown {
    TCropStep step = csDoBegin;
    TCropInfo info;
    Rect rect;
    int32_t lastX = 0, lastY = 0;
    TPoint offset;
    bool darken = true;
  };
  Shown Current() const;
  // The view pixels each part of the markup covers, at the mapping.
  std::vector<QRect> Parts(const Shown& shown, const CropViewMapping& mapping) const;
  QRect FrameArea(const Shown& shown, const CropViewMapping& mapping) const;
  void Notify(const QRect& area);

  std::optional<Shown> shown_;
};

// --- The manager ---------------------------------------------------------------------

// A handle beside the photo view. Its Tag says which mark it moves; the
// window forwards its mouse events to the manager.
class CornerHandle : public QWidget {
  Q_OBJECT
 public:
  CornerHandle(CornerId id, QWidget* parent);
  CornerId Id() const { return id_; }
  int Tag() const { return CornerTag(id_); }

 signals:
  // Screen positions of the pointer.
  void MouseDown(QPoint screen);
  void MouseMove(QPoint screen);
  void MouseUp(QPoint screen);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  CornerId id_;
};

// What the markup needs of the main window.
class MarkupHost {
 public:
  virtual ~MarkupHost() = default;
  virtual TIdsnapProject& IdsnapProject() = 0;
  // The photo view and the eye view.
  virtual LayeredImageView* ImageProject() = 0;
  virtual LayeredImageView* ImageEyeCrop() = 0;
  virtual CornerHandle* Corner(CornerId id) = 0;
  // Refresh operations of the workflow pages.
  virtual void UpdateFormat() = 0;
  // A line or a handle was let go: UpdateFormat with the photo view kept as
  // it stands (zoom and scroll), so the photo does not move under the
  // pointer even when the frame needs another padding.
  virtual void MarksAdjusted() = 0;
  virtual void UpdatePreview() = 0;
  // The step's title and help picture on the shown markup page.
  virtual void PageCrop1Show() = 0;
  virtual void SetModifiedProject(bool modified) = 0;
  // SEditRotate without its change handler.
  virtual void SetRotateSilently(double degrees) = 0;
  virtual void ShowFaceNotDetected(bool show) = 0;
  // PageControlMain without its change handler.
  virtual void ShowPage(int index) = 0;
  // The markup's step pages: 0 eyes, 1 chin, 2 crown, 3 correction.
  virtual void ShowCropPage(int index) = 0;
  // Empties the cropped photo view.
  virtual void ClearCroppedView() = 0;
  virtual void FocusMainForm() = 0;
};

class TCornerManager : public MarkupManager {
 public:
  TCornerManager() = default;
  ~TCornerManager() override;
  TCornerManager(const TCornerManager&) = delete;
  TCornerManager& operator=(const TCornerManager&) = delete;

  // The window the markup works on. Detaching (null) forgets the marks to
  // restore and any handle drag: they belonged to that window's photo.
  void SetHost(MarkupHost* host);
  MarkupHost* Host() const { return host_; }

  // The markup layer on the photo view; null while the markup is off.
  TCropLayer* CropLayer() const { return cropLayer_; }
  // The layer's step; csDoBegin without a layer.
  TCropStep CropStep() const override;
  bool FoundCropWaiting() const override { return cropLayer_ && PreviousCropFound; }

  void StartCrop() override;
  void StopCrop() override;
  void SetFoundCrop(const TCropInfo& previewMarks) override;
  // A click of the wizard, preview coordinates.
  void NextStepCrop(int32_t X, int32_t Y);
  // The handles: shown around the view at the finished marks, hidden otherwise.
  void UpdateImageCorners();
  void CreateEyeCrossLayer();
  void UpdateEyeScale() override;
  void OnChangeCropInfo(TCropLayer& Sender);
  // screen: the pointer's screen position.
  void CornerMouseDown(CornerHandle* Corner, QPoint screen);
  void CornerMouseMove(CornerHandle* Corner, QPoint screen);
  void CornerMouseUp(CornerHandle* Corner);

  bool PreviousCropFound = false;
  TCropInfo PreviousCrop;
  bool CornerMoving = false;
  QPoint BeginMovePos;
  QPoint BeginMovePoint;
  int32_t MoveValueMin = 0;
  int32_t MoveValueMax = 0;

 private:
  void DropLayer();
  // A step of the wizard; byUser: a click, not marks coming back.
  void Advance(int32_t X, int32_t Y, bool byUser);
  void Finish(bool byUser);
  // The end of a drag: the view kept, the project modified when it moved.
  void DragEnded(bool moved);
  std::array<QRect, kCornerCount> HandleGeometries() const;

  MarkupHost* host_ = nullptr;
  TCropInfo marksAtPress_;  // the project's marks when a handle was taken
  TCropLayer* cropLayer_ = nullptr;
};

}  // namespace idsnap
