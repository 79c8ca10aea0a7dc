#include "photo/ui/crop_markup.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "foundation/application_settings.h"
#include "foundation/numerics.h"
#include "foundation/ui/layered_image_view.h"
#include "imaging/image_utils.h"
#include "photo/idsnap_project.h"

namespace idsnap {

// --- Mapping ------------------------------------------------------------------------

int32_t CropViewMapping::ViewX(int32_t x) const { return Round((double(x) + offset.X) * scale + shift.x()); }
int32_t CropViewMapping::ViewY(int32_t y) const { return Round((double(y) + offset.Y) * scale + shift.y()); }
int32_t CropViewMapping::PreviewX(double viewX) const { return Round((viewX - shift.x()) / scale) - offset.X; }
int32_t CropViewMapping::PreviewY(double viewY) const { return Round((viewY - shift.y()) / scale) - offset.Y; }

TCropInfo CropViewMapping::ToView(const TCropInfo& m) const {
  TCropInfo v = m;
  v.LeftEye = {ViewX(m.LeftEye.X), ViewY(m.LeftEye.Y)};
  v.RightEye = {ViewX(m.RightEye.X), ViewY(m.RightEye.Y)};
  v.TopBorder = ViewY(m.TopBorder);
  v.BottomBorder = ViewY(m.BottomBorder);
  v.CenterX = ViewX(m.CenterX);
  return v;
}

Rect CropViewMapping::ToView(const Rect& r) const {
  return Rect{ViewX(r.Left), ViewY(r.Top), ViewX(r.Right), ViewY(r.Bottom)};
}

int32_t HeldClamp(int32_t value, int32_t low, int32_t high, int32_t current) {
  if (low > high) return current;
  return std::clamp(value, low, high);
}

// --- The wizard's clicks ----------------------------------------------------------------

namespace {

// A chin (below) or crown (above) at view y, kept minSize from the eye line.
int32_t HeldFromEyes(bool below, int32_t y, int32_t eyeY, int32_t minSize) {
  return below ? std::max(y, eyeY + minSize) : std::min(y, eyeY - minSize);
}

}  // namespace

TCropStep ApplyWizardClick(TCropStep step, TCropInfo& marks, int32_t x, int32_t y, const CropViewMapping& m,
                           int32_t minSize) {
  const int32_t eyeY = m.ViewY(marks.LeftEye.Y);
  // A click turned upside down around the eye line is held below or above it.
  auto held = [&](bool below) {
    const int32_t viewY = m.ViewY(y);
    const int32_t kept = HeldFromEyes(below, viewY, eyeY, minSize);
    return kept == viewY ? y : m.PreviewY(kept);
  };
  switch (step) {
    case csEyeLeft:
      marks.LeftEye = {x, y};
      return csEyeRight;
    case csEyeRight:
      marks.RightEye = {x, y};
      // Division truncating towards zero: the centre leans to the right eye.
      marks.CenterX = int32_t(int64_t(x) - (int64_t(x) - marks.LeftEye.X) / 2);
      marks.AngleEye = GetEyesAngle(marks.LeftEye, marks.RightEye);  // held as a 32-bit float
      return csBottomBorder;
    case csBottomBorder:
      marks.BottomBorder = held(true);
      return csTopBorder;
    case csTopBorder:
      if (y > 0) marks.TopBorder = held(false);  // -1: the crown stays
      return csFinish;
    default:
      return step;
  }
}

int32_t WizardLineY(TCropStep step, const TCropInfo& adjusted, int32_t pointerY, int32_t minSize) {
  if (step == csBottomBorder) return HeldFromEyes(true, pointerY, adjusted.LeftEye.Y, minSize);
  if (step == csTopBorder) return HeldFromEyes(false, pointerY, adjusted.LeftEye.Y, minSize);
  return pointerY;
}

// --- Hit test and drags ------------------------------------------------------------------

TCropDragMode CropDragModeAt(const TCropInfo& a, const Rect& r, int32_t x, int32_t y) {
  auto near = [](int32_t v, int32_t line) { return std::abs(int64_t(v) - line) <= kMarkupTolerance; };
  if (near(y, a.TopBorder)) return cdmTopBorder;
  if (near(y, a.BottomBorder)) return cdmBottomBorder;
  if (near(y, a.LeftEye.Y)) return cdmEyeLine;
  if (near(x, a.CenterX)) return cdmCenterLine;
  if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) return cdmMove;
  return cdmNone;
}

TCropInfo DraggedCropInfo(const CropDrag& drag, const TCropInfo& current, const CropViewMapping& m, const QRect& area,
                          int32_t minSize, int32_t x, int32_t y) {
  TCropInfo r = drag.start;
  const TCropInfo now = m.ToView(current);
  const int32_t right = area.x() + area.width(), bottom = area.y() + area.height();
  // Crossed bounds leave the line where it stands now.
  auto set = [](int32_t& field, int32_t currentValue, int32_t value, int32_t low, int32_t high, auto back) {
    field = low > high ? currentValue : back(std::clamp(value, low, high));
  };
  auto backX = [&](int32_t v) { return m.PreviewX(v); };
  auto backY = [&](int32_t v) { return m.PreviewY(v); };
  switch (drag.mode) {
    case cdmMove:
      set(r.CenterX, current.CenterX, drag.lastX + x, 0, right, backX);
      set(r.TopBorder, current.TopBorder, drag.lastY + y, 0, now.LeftEye.Y - minSize, backY);
      break;
    case cdmTopBorder:
      set(r.TopBorder, current.TopBorder, y, 0, now.LeftEye.Y - minSize, backY);
      break;
    case cdmBottomBorder:
      set(r.BottomBorder, current.BottomBorder, y, now.LeftEye.Y + minSize, bottom, backY);
      break;
    case cdmEyeLine: {
      const int32_t between = drag.start.RightEye.Y - drag.start.LeftEye.Y;
      set(r.LeftEye.Y, current.LeftEye.Y, y, now.TopBorder + minSize, now.BottomBorder - minSize, backY);
      r.RightEye.Y = r.LeftEye.Y + between;
      break;
    }
    case cdmCenterLine:
      set(r.CenterX, current.CenterX, x, 0, right, backX);
      break;
    case cdmNone:
      break;
  }
  return r;
}

// --- Handles ----------------------------------------------------------------------------

const char* CornerName(CornerId id) {
  switch (id) {
    case CornerId::TopLeft:
      return "CornerTopLeft";
    case CornerId::TopRight:
      return "CornerTopRight";
    case CornerId::CenterLeft:
      return "CornerCenterLeft";
    case CornerId::CenterRight:
      return "CornerCenterRight";
    case CornerId::BottomLeft:
      return "CornerBottomLeft";
    case CornerId::BottomRight:
      return "CornerBottomRight";
    case CornerId::CenterTop:
      return "CornerCenterTop";
    case CornerId::CenterBottom:
      return "CornerCenterBottom";
  }
  return "";
}

int CornerTag(CornerId id) {
  switch (id) {
    case CornerId::TopLeft:
    case CornerId::TopRight:
      return 1;
    case CornerId::CenterLeft:
    case CornerId::CenterRight:
      return 2;
    case CornerId::BottomLeft:
    case CornerId::BottomRight:
      return 3;
    case CornerId::CenterTop:
    case CornerId::CenterBottom:
      return 4;
  }
  return 0;
}

QSize CornerSize(CornerId id) {
  return CornerTag(id) == 4 ? QSize(kCornerLong, kCornerShort) : QSize(kCornerShort, kCornerLong);
}

std::array<QRect, kCornerCount> CornerPlaces(const QRect& view, const TCropInfo& a) {
  const int left = view.x(), top = view.y(), right = view.x() + view.width(), bottom = view.y() + view.height();
  auto vertical = [&](int x, int line) {
    const QSize s = CornerSize(CornerId::TopLeft);
    return QRect(QPoint(x, top + line - s.height() / 2), s);
  };
  const QSize h = CornerSize(CornerId::CenterTop);
  const int cx = left + a.CenterX - h.width() / 2;
  const int w = CornerSize(CornerId::TopLeft).width();
  return {
      vertical(left - w, a.TopBorder),        vertical(right, a.TopBorder),       vertical(left - w, a.LeftEye.Y),
      vertical(right, a.LeftEye.Y),           vertical(left - w, a.BottomBorder), vertical(right, a.BottomBorder),
      QRect(QPoint(cx, top - h.height()), h), QRect(QPoint(cx, bottom), h),
  };
}

CornerRange CornerMoveRange(int tag, const QRect& view, const std::array<QRect, kCornerCount>& handles) {
  auto at = [&](CornerId id) { return handles[size_t(id)]; };
  const int height = CornerSize(CornerId::TopLeft).height();
  const int width = CornerSize(CornerId::CenterTop).width();
  switch (tag) {
    case 1:
      return {view.y() - height / 2, at(CornerId::CenterLeft).y() - height};
    case 2:
      return {at(CornerId::TopLeft).y() + at(CornerId::TopLeft).height(), at(CornerId::BottomLeft).y() - height};
    case 3:
      return {at(CornerId::CenterLeft).y() + at(CornerId::CenterLeft).height(), view.y() + view.height() - height / 2};
    case 4:
      return {view.x() - width / 2, view.x() + view.width() - width / 2};
    default:
      return {};
  }
}

// --- Eye view ----------------------------------------------------------------------------

QPoint EyeViewOffset(QPointF pointer, QPointF shift, double photoScale, double eyeScale, QSize eye) {
  if (photoScale <= 0) return QPoint();
  return QPoint(Round((shift.x() - pointer.x()) / photoScale * eyeScale + eye.width() / 2.0),
                Round((shift.y() - pointer.y()) / photoScale * eyeScale + eye.height() / 2.0));
}

double EyeViewScale(int32_t layoutEyeScale, double photoScale) {
  return std::clamp(layoutEyeScale, kMinEyeScale, kMaxEyeScale) / 100.0 * photoScale;
}

namespace {

bool Dashed(int i) { return ((i % 8) + 8) % 8 < 4; }

}  // namespace

Bitmap32 EyeCrossBitmap(QSize size) {
  Bitmap32 b;
  if (size.isEmpty()) return b;
  b.SetSize(size.width(), size.height());
  b.DrawMode = dmBlend;
  const int cx = size.width() / 2, cy = size.height() / 2;
  for (int y = 0; y < size.height(); ++y)
    for (int x = cx; x <= cx + 1 && x < size.width(); ++x)
      if (Dashed(y)) b.SetPixel(x, y, kMarkupYellow);
  for (int y = cy; y <= cy + 1 && y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x)
      if (Dashed(x)) b.SetPixel(x, y, kMarkupYellow);
  return b;
}

std::optional<MarkupSource> BuildMarkupSource(TIdsnapProject& project) {
  const Bitmap32& preview = project.PreviewSrcBitmap();
  const Bitmap32& source = project.SrcBitmap();
  if (preview.Empty() || source.Empty()) return std::nullopt;
  MarkupSource built;
  const float scaleX = float(preview.Width()) / float(source.Width());
  const float scaleY = float(preview.Height()) / float(source.Height());
  if (!project.Croper().IdsnapCrop(preview, cmOnlyBuildSrc, &built.picture, built.offset, scaleX, scaleY) ||
      built.picture.Empty())
    return std::nullopt;
  built.picture.Resampler = preview.Resampler;
  return built;
}

// --- The markup layer --------------------------------------------------------------------

namespace {

enum class Stroke { Solid, Dashed, Dotted };

bool Inked(Stroke stroke, int i) {
  switch (stroke) {
    case Stroke::Solid:
      return true;
    case Stroke::Dashed:
      return Dashed(i);
    case Stroke::Dotted:
      return i % 2 == 0;
  }
  return false;
}

// A straight line of one pixel, from `from` over `length` pixels along x
// (horizontal) or y; the pattern counts from the buffer's edge so a line
// looks the same wherever it is repainted.
void StraightLine(QPainter& painter, QPoint from, int length, bool horizontal, uint32_t colour, Stroke stroke,
                  QSize buffer) {
  int start = horizontal ? from.x() : from.y();
  int end = start + length;  // one past
  start = std::max(start, 0);
  end = std::min(end, horizontal ? buffer.width() : buffer.height());
  const int across = horizontal ? from.y() : from.x();
  if (end <= start || across < 0 || across >= (horizontal ? buffer.height() : buffer.width())) return;
  QImage strip(horizontal ? end - start : 1, horizontal ? 1 : end - start, QImage::Format_ARGB32);
  uint32_t* pixels = reinterpret_cast<uint32_t*>(strip.bits());  // one row or one column, no padding
  const int step = horizontal ? 1 : int(strip.bytesPerLine() / 4);
  for (int i = start; i < end; ++i) pixels[(i - start) * step] = Inked(stroke, i) ? colour : 0u;
  painter.drawImage(horizontal ? QPoint(start, across) : QPoint(across, start), strip);
}

void HorizontalLine(QPainter& p, int y, uint32_t colour, Stroke stroke, QSize buffer) {
  StraightLine(p, QPoint(0, y), buffer.width(), true, colour, stroke, buffer);
}

void VerticalLine(QPainter& p, int x, uint32_t colour, Stroke stroke, QSize buffer) {
  StraightLine(p, QPoint(x, 0), buffer.height(), false, colour, stroke, buffer);
}

void Cross(QPainter& p, int x, int y, QSize buffer) {
  const int arm = kMarkupCrossArm;
  StraightLine(p, QPoint(x - arm, y), 2 * arm + 1, true, kMarkupYellow, Stroke::Solid, buffer);
  StraightLine(p, QPoint(x, y - arm), 2 * arm + 1, false, kMarkupYellow, Stroke::Solid, buffer);
}

// A dashed line between two points, one pixel per step along the longer axis.
void DashedLine(QPainter& p, QPoint a, QPoint b, uint32_t colour, QSize buffer) {
  const int64_t dx = int64_t(b.x()) - a.x(), dy = int64_t(b.y()) - a.y();
  const int64_t n = std::max(std::abs(dx), std::abs(dy));
  const QColor c = QColor::fromRgba(colour);
  const QRect inside(QPoint(), buffer);
  for (int64_t i = 0; i <= n; ++i) {
    if (!Dashed(int(i % 8))) continue;
    const QPoint at = n == 0 ? a : QPoint(a.x() + Round(double(dx) * i / n), a.y() + Round(double(dy) * i / n));
    if (inside.contains(at)) p.fillRect(QRect(at, QSize(1, 1)), c);
  }
}

QRect AsQRect(const Rect& r) {
  if (r.Width() <= 0 || r.Height() <= 0) return QRect();
  return QRect(r.Left, r.Top, r.Width(), r.Height());
}

// Areas far beyond any view: the lines that cross the whole view.
constexpr int kFar = 1 << 22;

QRect RowAt(int y) { return QRect(-kFar, y, 2 * kFar, 1); }
QRect ColumnAt(int x) { return QRect(x, -kFar, 1, 2 * kFar); }

Qt::CursorShape CursorFor(TCropDragMode mode) {
  switch (mode) {
    case cdmMove:
      return Qt::SizeAllCursor;
    case cdmTopBorder:
    case cdmBottomBorder:
    case cdmEyeLine:
      return Qt::SizeVerCursor;
    case cdmCenterLine:
      return Qt::SizeHorCursor;
    case cdmNone:
      break;
  }
  return Qt::ArrowCursor;
}

}  // namespace

TCropLayer::TCropLayer() { SetMouseEvents(true); }

TCropLayer::~TCropLayer() {
  if (OnDestroyed) OnDestroyed(this);
}

CropViewMapping TCropLayer::Mapping() const {
  CropViewMapping m;
  m.offset = {OffsetX, OffsetY};
  if (const LayerCollection* c = Collection()) {
    m.scale = c->Scale();
    m.shift = c->Offset();
  }
  return m;
}

void TCropLayer::UpdateAdjusteds() {
  const CropViewMapping m = Mapping();
  AdjustedCropInfo = m.ToView(CropInfo);
  AdjustedCropRect = m.ToView(CropRect);
}

TCropDragMode TCropLayer::GetDragMode(int32_t x, int32_t y) {
  UpdateAdjusteds();
  return CropDragModeAt(AdjustedCropInfo, AdjustedCropRect, x, y);
}

void TCropLayer::Paint(QPainter& painter, double scale, QPointF offset) {
  CropViewMapping m;
  m.offset = {OffsetX, OffsetY};
  m.scale = scale;
  m.shift = offset;
  AdjustedCropInfo = m.ToView(CropInfo);
  AdjustedCropRect = m.ToView(CropRect);
  const QPaintDevice* device = painter.device();
  if (!device) return;
  const QSize buffer(device->width(), device->height());
  const TCropInfo& a = AdjustedCropInfo;

  switch (CropStep) {
    case csEyeLeft:
    case csEyeRight:
      Cross(painter, LastX, LastY, buffer);
      if (CropStep == csEyeRight) {
        Cross(painter, a.LeftEye.X, a.LeftEye.Y, buffer);
        DashedLine(painter, QPoint(a.LeftEye.X, a.LeftEye.Y), QPoint(LastX, LastY), kMarkupYellow, buffer);
      }
      break;
    case csBottomBorder:
    case csTopBorder:
      HorizontalLine(painter, a.LeftEye.Y, kMarkupYellow, Stroke::Dashed, buffer);
      VerticalLine(painter, a.CenterX, kMarkupDot, Stroke::Dotted, buffer);
      if (CropStep == csTopBorder) HorizontalLine(painter, a.BottomBorder, kMarkupRed, Stroke::Dashed, buffer);
      HorizontalLine(painter, WizardLineY(CropStep, a, LastY, MinSize), kMarkupRed, Stroke::Dashed, buffer);
      break;
    case csFinish: {
      const QRect frame = AsQRect(AdjustedCropRect);
      if (DrawBlackBorder) {
        const QColor shade = QColor::fromRgba(kMarkupShade);
        for (const QRect& r : QRegion(QRect(QPoint(), buffer)) - QRegion(frame)) painter.fillRect(r, shade);
      }
      HorizontalLine(painter, a.LeftEye.Y, kMarkupYellow, Stroke::Dashed, buffer);
      VerticalLine(painter, a.CenterX, kMarkupDot, Stroke::Dotted, buffer);
      HorizontalLine(painter, a.BottomBorder, kMarkupRed, Stroke::Dashed, buffer);
      HorizontalLine(painter, a.TopBorder, kMarkupRed, Stroke::Dashed, buffer);
      if (!frame.isEmpty()) {
        const QColor red = QColor::fromRgba(kMarkupRed);
        const int right = frame.x() + frame.width() - 1, bottom = frame.y() + frame.height() - 1;
        painter.fillRect(QRect(frame.x(), frame.y(), frame.width(), 1), red);
        painter.fillRect(QRect(frame.x(), bottom, frame.width(), 1), red);
        painter.fillRect(QRect(frame.x(), frame.y(), 1, frame.height()), red);
        painter.fillRect(QRect(right, frame.y(), 1, frame.height()), red);
      }
      break;
    }
    case csDoBegin:
      break;
  }
}

TCropLayer::Shown TCropLayer::Current() const {
  Shown s;
  s.step = CropStep;
  s.info = CropInfo;
  s.rect = CropRect;
  s.lastX = LastX;
  s.lastY = LastY;
  s.offset = {OffsetX, OffsetY};
  s.darken = DrawBlackBorder;
  return s;
}

QRect TCropLayer::FrameArea(const Shown& s, const CropViewMapping& m) const { return AsQRect(m.ToView(s.rect)); }

std::vector<QRect> TCropLayer::Parts(const Shown& s, const CropViewMapping& mapping) const {
  CropViewMapping m = mapping;
  m.offset = s.offset;
  const TCropInfo a = m.ToView(s.info);
  const int arm = kMarkupCrossArm;
  std::vector<QRect> parts(12);
  auto cross = [arm](int x, int y) { return QRect(x - arm, y - arm, 2 * arm + 1, 2 * arm + 1); };
  const bool eyes = s.step == csEyeLeft || s.step == csEyeRight;
  const bool lines = s.step == csBottomBorder || s.step == csTopBorder || s.step == csFinish;
  if (eyes) parts[0] = cross(s.lastX, s.lastY);
  if (s.step == csEyeRight) {
    parts[1] = cross(a.LeftEye.X, a.LeftEye.Y);
    parts[2] = QRect(QPoint(std::min(a.LeftEye.X, s.lastX), std::min(a.LeftEye.Y, s.lastY)),
                     QPoint(std::max(a.LeftEye.X, s.lastX), std::max(a.LeftEye.Y, s.lastY)));
  }
  if (lines) {
    parts[3] = RowAt(a.LeftEye.Y);
    parts[4] = ColumnAt(a.CenterX);
  }
  if (s.step == csTopBorder || s.step == csFinish) parts[5] = RowAt(a.BottomBorder);
  if (s.step == csFinish) parts[6] = RowAt(a.TopBorder);
  if (s.step == csBottomBorder || s.step == csTopBorder) parts[7] = RowAt(WizardLineY(s.step, a, s.lastY, MinSize));
  if (s.step == csFinish) {
    const QRect f = FrameArea(s, m);
    if (!f.isEmpty()) {
      parts[8] = QRect(f.x(), f.y(), f.width(), 1);
      parts[9] = QRect(f.x(), f.y() + f.height() - 1, f.width(), 1);
      parts[10] = QRect(f.x(), f.y(), 1, f.height());
      parts[11] = QRect(f.x() + f.width() - 1, f.y(), 1, f.height());
    }
  }
  return parts;
}

void TCropLayer::Notify(const QRect& area) {
  if (area.isEmpty() || !Visible() || !Collection()) return;
  Collection()->Notify(QRectF(area));
}

void TCropLayer::Refresh() {
  const Shown now = Current();
  UpdateAdjusteds();
  if (!shown_ || shown_->step != now.step || shown_->darken != now.darken) {
    shown_ = now;
    Changed();
    return;
  }
  const CropViewMapping m = Mapping();
  const std::vector<QRect> before = Parts(*shown_, m), after = Parts(now, m);
  for (size_t i = 0; i < before.size(); ++i) {
    if (before[i] == after[i]) continue;
    Notify(before[i]);
    Notify(after[i]);
  }
  if (now.step == csFinish && now.darken) {
    CropViewMapping old = m;
    old.offset = shown_->offset;
    for (const QRect& r : QRegion(FrameArea(*shown_, old)).xored(QRegion(FrameArea(now, m)))) Notify(r);
  }
  shown_ = now;
}

void TCropLayer::MouseDown(const LayerMouseEvent& event) {
  if (CropStep != csFinish || IsDragging || event.button != Qt::LeftButton) return;
  const int32_t x = Round(event.control.x()), y = Round(event.control.y());
  const TCropDragMode mode = GetDragMode(x, y);
  if (mode == cdmNone) return;
  IsDragging = true;
  DragMode = mode;
  LastX = AdjustedCropInfo.CenterX - x;
  LastY = AdjustedCropInfo.TopBorder - y;
  DragingCropInfo = CropInfo;
}

void TCropLayer::MouseMove(const LayerMouseEvent& event) {
  const int32_t x = Round(event.control.x()), y = Round(event.control.y());
  if (CropStep != csFinish) {
    LastX = x;
    LastY = y;
    Refresh();
    return;
  }
  if (!IsDragging) {
    SetCursor(CursorFor(GetDragMode(x, y)));
    return;
  }
  UpdateAdjusteds();
  const QRectF area = AdjustedLocation();
  const int32_t left = Round(area.left()), top = Round(area.top());
  const QRect picture(left, top, Round(area.right()) - left, Round(area.bottom()) - top);
  CropInfo = DraggedCropInfo({DragMode, DragingCropInfo, LastX, LastY}, CropInfo, Mapping(), picture, MinSize, x, y);
  if (OnChangeCropInfo) OnChangeCropInfo(*this);
  Refresh();
}

void TCropLayer::MouseUp(const LayerMouseEvent& event) {
  const bool moved = IsDragging && CropInfo != DragingCropInfo;
  IsDragging = false;
  DragMode = cdmNone;
  if (CropStep == csFinish && OnDragEnd) OnDragEnd(moved);
}

// --- Handles -------------------------------------------------------------------------------

CornerHandle::CornerHandle(CornerId id, QWidget* parent) : QWidget(parent), id_(id) {
  setObjectName(QLatin1String(CornerName(id)));
  setFixedSize(CornerSize(id));
  setCursor(Tag() == 4 ? Qt::SizeHorCursor : Qt::SizeVerCursor);
  setAttribute(Qt::WA_NoSystemBackground);
  hide();
}

void CornerHandle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QColor(60, 60, 60));
  p.setBrush(QColor::fromRgba(kMarkupYellow));
  p.drawRoundedRect(r, 3, 3);
  // A double arrow along the direction the handle moves.
  const bool vertical = Tag() != 4;
  const QPointF c = r.center();
  const double half = (vertical ? r.height() : r.width()) / 2 - 6, wing = 3.5;
  QPainterPath arrow;
  if (vertical) {
    arrow.moveTo(c.x(), c.y() - half);
    arrow.lineTo(c.x(), c.y() + half);
    arrow.moveTo(c.x() - wing, c.y() - half + wing);
    arrow.lineTo(c.x(), c.y() - half);
    arrow.lineTo(c.x() + wing, c.y() - half + wing);
    arrow.moveTo(c.x() - wing, c.y() + half - wing);
    arrow.lineTo(c.x(), c.y() + half);
    arrow.lineTo(c.x() + wing, c.y() + half - wing);
  } else {
    arrow.moveTo(c.x() - half, c.y());
    arrow.lineTo(c.x() + half, c.y());
    arrow.moveTo(c.x() - half + wing, c.y() - wing);
    arrow.lineTo(c.x() - half, c.y());
    arrow.lineTo(c.x() - half + wing, c.y() + wing);
    arrow.moveTo(c.x() + half - wing, c.y() - wing);
    arrow.lineTo(c.x() + half, c.y());
    arrow.lineTo(c.x() + half - wing, c.y() + wing);
  }
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(40, 40, 40), 1.5));
  p.drawPath(arrow);
}

void CornerHandle::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit MouseDown(event->globalPosition().toPoint());
}

void CornerHandle::mouseMoveEvent(QMouseEvent* event) { emit MouseMove(event->globalPosition().toPoint()); }

void CornerHandle::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit MouseUp(event->globalPosition().toPoint());
}

// --- The manager --------------------------------------------------------------------------

TCornerManager::~TCornerManager() {
  if (cropLayer_) {
    cropLayer_->OnDestroyed = nullptr;
    cropLayer_->OnChangeCropInfo = nullptr;
    cropLayer_->OnDragEnd = nullptr;
  }
}

void TCornerManager::SetHost(MarkupHost* host) {
  if (host == host_) return;
  if (cropLayer_) {
    cropLayer_->OnDestroyed = nullptr;
    cropLayer_->OnChangeCropInfo = nullptr;
    cropLayer_->OnDragEnd = nullptr;
    cropLayer_ = nullptr;
  }
  host_ = host;
  PreviousCropFound = false;
  PreviousCrop = TCropInfo();
  CornerMoving = false;
}

TCropStep TCornerManager::CropStep() const { return cropLayer_ ? cropLayer_->CropStep : csDoBegin; }

void TCornerManager::DropLayer() {
  if (!cropLayer_) return;
  TCropLayer* layer = cropLayer_;
  cropLayer_ = nullptr;
  layer->OnDestroyed = nullptr;
  if (LayerCollection* c = layer->Collection()) c->Remove(layer);
}

void TCornerManager::SetFoundCrop(const TCropInfo& previewMarks) {
  PreviousCropFound = true;
  PreviousCrop = previewMarks;
}

void TCornerManager::StartCrop() {
  if (!host_) return;
  LayeredImageView* view = host_->ImageProject();
  TIdsnapProject& project = host_->IdsnapProject();

  // Marks to come back to: those found by the detector, or a finished markup.
  if (!cropLayer_) {
    PreviousCropFound = false;
  } else if (!PreviousCropFound && cropLayer_->CropStep == csFinish) {
    PreviousCrop = cropLayer_->CropInfo;
    PreviousCropFound = true;
  }

  DropLayer();
  host_->ShowFaceNotDetected(false);
  view->Layers().Clear();
  view->SetViewCursor(Qt::CrossCursor);
  view->SetBitmap(project.PreviewSrcBitmap());
  host_->UpdatePreview();
  UpdateImageCorners();

  auto* layer = view->Layers().Add<TCropLayer>();
  layer->SetLocation(QRectF(0, 0, view->Bitmap().Width(), view->Bitmap().Height()));
  layer->CropStep = csEyeLeft;
  layer->LastX = view->viewport()->width() / 2;
  layer->LastY = view->viewport()->height() / 2;
  layer->MinSize = host_->Corner(CornerId::TopLeft)->height();
  layer->OnChangeCropInfo = [this](TCropLayer& sender) { OnChangeCropInfo(sender); };
  layer->OnDragEnd = [this](bool moved) { DragEnded(moved); };
  layer->OnDestroyed = [this](TCropLayer* gone) {
    if (cropLayer_ == gone) cropLayer_ = nullptr;
  };
  cropLayer_ = layer;
  layer->Refresh();

  CreateEyeCrossLayer();
  host_->ImageEyeCrop()->SetBitmap(project.PreviewSrcBitmap());
  host_->ShowPage(kPageLayout);
  host_->ShowCropPage(0);
  host_->PageCrop1Show();
}

void TCornerManager::StopCrop() {
  if (!host_ || !cropLayer_) return;
  if (PreviousCropFound) {
    cropLayer_->CropInfo = PreviousCrop;
    cropLayer_->CropStep = csTopBorder;
    Advance(-1, -1, false);
    PreviousCropFound = false;
    return;
  }
  if (cropLayer_->CropStep == csFinish) return;
  DropLayer();
  LayeredImageView* view = host_->ImageProject();
  host_->ShowPage(kPageFormat);
  view->SetViewCursor(Qt::ArrowCursor);
  view->SetBitmap(host_->IdsnapProject().PreviewSrcBitmap());
  host_->UpdatePreview();
}

void TCornerManager::NextStepCrop(int32_t X, int32_t Y) { Advance(X, Y, true); }

void TCornerManager::Advance(int32_t X, int32_t Y, bool byUser) {
  if (!host_ || !cropLayer_) return;
  TCropLayer* layer = cropLayer_;
  LayeredImageView* view = host_->ImageProject();
  const TCropStep step = layer->CropStep;
  if (step < csEyeLeft || step > csTopBorder) return;
  layer->CropStep = ApplyWizardClick(step, layer->CropInfo, X, Y, layer->Mapping(), layer->MinSize);
  switch (step) {
    case csEyeLeft:
      host_->PageCrop1Show();
      break;
    case csEyeRight: {
      host_->ImageEyeCrop()->SetBitmap(Bitmap32());
      view->SetViewCursor(Qt::SizeVerCursor);
      // Chin and crown are marked on the levelled picture.
      const TCropInfo& marks = layer->CropInfo;
      if (marks.AngleEye != 0 && !view->Bitmap().Empty()) {
        RotateBitmap32(view->Bitmap(), marks.LeftEye.X + layer->OffsetX, marks.LeftEye.Y + layer->OffsetY,
                       marks.AngleEye);
        view->Changed();
      }
      host_->SetRotateSilently(marks.AngleEye);
      host_->ShowCropPage(1);
      break;
    }
    case csBottomBorder:
      view->SetViewCursor(Qt::SizeVerCursor);
      // Towards the crown, the next mark.
      QCursor::setPos(QCursor::pos() - QPoint(0, kPointerLift));
      host_->ShowCropPage(2);
      break;
    case csTopBorder:
      Finish(byUser);
      break;
    default:
      break;
  }
  if (cropLayer_) cropLayer_->Refresh();
}

void TCornerManager::Finish(bool byUser) {
  TCropLayer* layer = cropLayer_;
  TIdsnapProject& project = host_->IdsnapProject();
  host_->ImageProject()->SetViewCursor(Qt::ArrowCursor);
  host_->ShowCropPage(3);
  project.SetPreviewCropInfo(layer->CropInfo);
  layer->CropRect = project.FinalRect();
  PreviousCropFound = false;
  host_->UpdateFormat();
  UpdateImageCorners();
  // Found marks, or the user's own ones coming back, change nothing yet.
  if (byUser) host_->SetModifiedProject(true);
}

void TCornerManager::DragEnded(bool moved) {
  if (!host_) return;
  host_->MarksAdjusted();
  if (moved) host_->SetModifiedProject(true);
}

std::array<QRect, kCornerCount> TCornerManager::HandleGeometries() const {
  std::array<QRect, kCornerCount> places;
  for (int i = 0; i < kCornerCount; ++i) places[size_t(i)] = host_->Corner(CornerId(i))->geometry();
  return places;
}

void TCornerManager::UpdateImageCorners() {
  if (!host_) return;
  const bool shown = cropLayer_ && cropLayer_->CropStep == csFinish;
  if (!shown) {
    for (int i = 0; i < kCornerCount; ++i) host_->Corner(CornerId(i))->hide();
    return;
  }
  TCropLayer* layer = cropLayer_;
  layer->DrawBlackBorder = ApplicationSettings().LayoutDarkMode;
  layer->Refresh();
  layer->UpdateAdjusteds();
  const std::array<QRect, kCornerCount> places =
      CornerPlaces(host_->ImageProject()->geometry(), layer->AdjustedCropInfo);
  for (int i = 0; i < kCornerCount; ++i) {
    CornerHandle* handle = host_->Corner(CornerId(i));
    handle->setGeometry(places[size_t(i)]);
    handle->show();
    handle->raise();
  }
  layer->CropInfo.AngleEye = host_->IdsnapProject().Croper().CropInfo().AngleEye;
}

void TCornerManager::CreateEyeCrossLayer() {
  if (!host_) return;
  LayeredImageView* eye = host_->ImageEyeCrop();
  eye->Layers().Clear();
  const QSize size = eye->viewport()->size();
  auto* cross = eye->Layers().Add<BitmapLayer>();
  cross->SetScaled(false);
  cross->SetLocation(QRectF(QPointF(), QSizeF(size)));
  cross->SetBitmap(EyeCrossBitmap(size));
}

void TCornerManager::UpdateEyeScale() {
  if (!host_) return;
  LayeredImageView* eye = host_->ImageEyeCrop();
  eye->SetScale(EyeViewScale(ApplicationSettings().LayoutEyeScale, host_->ImageProject()->Scale()));
  // A magnifier, moved by the pointer: no scroll bars.
  eye->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  eye->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void TCornerManager::OnChangeCropInfo(TCropLayer& Sender) {
  if (!host_) return;
  TIdsnapProject& project = host_->IdsnapProject();
  host_->ClearCroppedView();
  project.SetPreviewCropInfo(Sender.CropInfo);
  Sender.CropRect = project.FinalRect();
  UpdateImageCorners();
  host_->FocusMainForm();
}

void TCornerManager::CornerMouseDown(CornerHandle* Corner, QPoint screen) {
  if (!host_ || !Corner || CornerMoving) return;
  BeginMovePos = Corner->pos();
  BeginMovePoint = screen;
  marksAtPress_ = host_->IdsnapProject().PreviewCropInfo();
  const CornerRange range = CornerMoveRange(Corner->Tag(), host_->ImageProject()->geometry(), HandleGeometries());
  MoveValueMin = range.min;
  MoveValueMax = range.max;
  CornerMoving = true;
}

void TCornerManager::CornerMouseMove(CornerHandle* Corner, QPoint screen) {
  if (!host_ || !Corner || !CornerMoving || !cropLayer_) return;
  const int tag = Corner->Tag();
  const QPoint at = Corner->pos();
  if (tag == 4)
    Corner->move(HeldClamp(BeginMovePos.x() + screen.x() - BeginMovePoint.x(), MoveValueMin, MoveValueMax, at.x()),
                 at.y());
  else
    Corner->move(at.x(),
                 HeldClamp(BeginMovePos.y() + screen.y() - BeginMovePoint.y(), MoveValueMin, MoveValueMax, at.y()));

  // The handle's centre through the view back to the preview.
  const QRect view = host_->ImageProject()->geometry();
  const QPoint centre = Corner->pos() + QPoint(Corner->width() / 2, Corner->height() / 2) - view.topLeft();
  const CropViewMapping m = cropLayer_->Mapping();
  TIdsnapProject& project = host_->IdsnapProject();
  TCropInfo marks = project.PreviewCropInfo();
  switch (tag) {
    case 1:
      marks.TopBorder = m.PreviewY(centre.y());
      break;
    case 2: {
      const int32_t y = m.PreviewY(centre.y());
      marks.RightEye.Y += y - marks.LeftEye.Y;
      marks.LeftEye.Y = y;
      break;
    }
    case 3:
      marks.BottomBorder = m.PreviewY(centre.y());
      break;
    case 4:
      marks.CenterX = m.PreviewX(centre.x());
      break;
    default:
      return;
  }
  project.SetPreviewCropInfo(marks);
  cropLayer_->CropInfo = project.PreviewCropInfo();
  cropLayer_->CropRect = project.FinalRect();
  UpdateImageCorners();
}

void TCornerManager::CornerMouseUp(CornerHandle*) {
  if (!host_ || !CornerMoving) return;
  CornerMoving = false;
  DragEnded(host_->IdsnapProject().PreviewCropInfo() != marksAtPress_);
}

}  // namespace idsnap
