#include "print/idsnap_image.h"

#include <algorithm>
#include <exception>

#include "foundation/application_settings.h"
#include "foundation/numerics.h"
#include "imaging/exif_orientation.h"
#include "photo/idsnap_project.h"

namespace idsnap::print {

namespace {

// Quarter turns clockwise (1 … 3) through the one routine that knows the
// EXIF turns: orientation 6 turns clockwise, 3 by half, 8 counter-clockwise.
void TurnClockwise(idsnap::Bitmap32& bitmap, int quarters) {
  static constexpr int kOrientation[] = {1, 6, 3, 8};
  quarters = ((quarters % 4) + 4) % 4;
  if (quarters == 0 || bitmap.Empty()) return;
  bitmap = ApplyExifOrientation(bitmap, kOrientation[quarters]);
}

// Quarter turns of an angle the picture keeps; other angles do not turn.
int QuartersOf(int32_t angle) {
  switch (angle) {
    case 90:
      return 1;
    case 180:
      return 2;
    case 270:
      return 3;
    default:
      return 0;
  }
}

// Keeps mark coordinates where QRect arithmetic cannot overflow.
int ClampCoord(int64_t v) { return int(std::clamp<int64_t>(v, -(int64_t(1) << 29), int64_t(1) << 29)); }

// A one-pixel line from its first point up to the second, the second point
// itself left out. The marks only need level and upright lines.
void Line(QPainter& painter, int64_t x1, int64_t y1, int64_t x2, int64_t y2, const QColor& colour) {
  if (y1 == y2 && x1 != x2) {
    const int64_t a = x1 < x2 ? x1 : x2 + 1, b = x1 < x2 ? x2 - 1 : x1;
    const int l = ClampCoord(a), r = ClampCoord(b);
    painter.fillRect(QRect(l, ClampCoord(y1), r - l + 1, 1), colour);
  } else if (x1 == x2 && y1 != y2) {
    const int64_t a = y1 < y2 ? y1 : y2 + 1, b = y1 < y2 ? y2 - 1 : y1;
    const int t = ClampCoord(a), bt = ClampCoord(b);
    painter.fillRect(QRect(ClampCoord(x1), t, 1, bt - t + 1), colour);
  }
}

}  // namespace

TIdsnapImage::TIdsnapImage() = default;
TIdsnapImage::~TIdsnapImage() = default;

void TIdsnapImage::SetAngle(int32_t Value) {
  int32_t angle = Value % 360;
  if (angle < 0) angle += 360;
  if (angle == 0 && !HasOwnFormat()) {
    FAngle = angle;
    FBitmap.reset();
    return;
  }
  // Turned aside first: a turn that fails (no memory for the copy) throws
  // and leaves the picture and its angle as they were, never a photo that
  // says it is turned and is not.
  idsnap::Bitmap32 turned;
  if (!HasOwnFormat()) {
    // The project's document photo as last computed, unturned.
    if (FIdsnap) turned = *FIdsnap->FinalBitmapLink();
  } else if (FBitmap) {
    turned = *FBitmap;
    TurnClockwise(turned, -QuartersOf(FAngle));
  }
  TurnClockwise(turned, QuartersOf(angle));
  if (!FBitmap) FBitmap = std::make_unique<idsnap::Bitmap32>();
  *FBitmap = std::move(turned);
  FAngle = angle;
}

TPoint TIdsnapImage::GetSize() const {
  if (FBitmap) return {FBitmap->Width(), FBitmap->Height()};
  if (FIdsnap) {
    const idsnap::Bitmap32& cut = FIdsnap->Croper().DstBitmap();
    if (!cut.Empty()) return {cut.Width(), cut.Height()};
  }
  return {};
}

void TIdsnapImage::DropOwnFormat() {
  FFormatInfo.Clear();
  FBitmap.reset();
}

void TIdsnapImage::CutFrom(const TFormatInfo* Value, TIdsnapProject* Project) {
  if (!Value) {
    SetAngle(0);
    DropOwnFormat();
    return;
  }
  std::unique_ptr<idsnap::Bitmap32> cut = Project ? Project->GetBitmap(Value) : nullptr;
  if (!cut || cut->Empty()) {
    // The picture shows the project's own photo, unturned.
    SetAngle(0);
    DropOwnFormat();
    return;
  }
  const int32_t angle = FAngle;
  try {
    SetAngle(0);
    FBitmap = std::move(cut);
    FFormatInfo.Assing(Value);
  } catch (...) {
    SetAngle(angle);
    throw;
  }
  // Turns the new picture.
  SetAngle(angle);
}

void TIdsnapImage::SetFormatInfo(const TFormatInfo* Value) { CutFrom(Value, FIdsnap); }

void TIdsnapImage::SetTemplateFormatInfo(const TFormatInfo* Value, TIdsnapProject* Project) { CutFrom(Value, Project); }

void TIdsnapImage::Assign(const TIdsnapImage* Image) {
  if (!Image || Image == this) return;
  SetPosition(Image->Position());
  SetPage(Image->GetPage());
  SetScaleX(Image->ScaleX());
  SetScaleY(Image->ScaleY());
  FIdsnap = Image->FIdsnap;
  SetFormatInfo(Image->HasOwnFormat() ? &Image->FFormatInfo : nullptr);
  SetAngle(Image->Angle());
  SetPagePosition(Image->PagePosition());
}

void TIdsnapImage::OnPreviewPaint(QPainter& Buffer, const Rect& DstRect) { Paint(Buffer, DstRect); }

void TIdsnapImage::OnFinalPaint(QPainter& Bitmap, const Rect& DstRect) {
  FMarkerColor = kPrintMarkerColor;
  try {
    Paint(Bitmap, DstRect);
  } catch (...) {
    FMarkerColor = kScreenMarkerColor;
    throw;
  }
  FMarkerColor = kScreenMarkerColor;
}

void TIdsnapImage::Paint(QPainter& painter, const Rect& dst) {
  if (!FIdsnap) return;
  const idsnap::Bitmap32* project = FIdsnap->FinalBitmapLink();
  DrawStretched(painter, dst, FBitmap ? *FBitmap : *project, copy_);

  const TPrintPage* page = GetPage();
  if (!page || dst.Width() < 1 || dst.Height() < 1 || !page->PrintManager()) return;
  // Source pixels per destination pixel: marks keep their size on paper
  // whatever the zoom.
  const idsnap::Bitmap32& measured = FBitmap && !FBitmap->Empty() ? *FBitmap : *project;
  const double k = measured.Empty() ? 1.0 : double(measured.Width()) / dst.Width();
  PaintMarks(painter, dst, k);
}

void TIdsnapImage::PaintMarks(QPainter& painter, const Rect& dst, double k) {
  const TPrintManager& manager = *GetPage()->PrintManager();
  const TPageSettings& s = manager.PageSettings();
  auto mm = [&](float v) { return int64_t(Round(double(ConvertUnits(unMm, unPixels, v, s.DPI, s.DPI)) / k)); };
  auto own = [&](float v) { return int64_t(Round(s.GetValueInPx(v) / k)); };

  int64_t left = dst.Left, top = dst.Top, right = dst.Right, bottom = dst.Bottom;
  if (ApplicationSettings().SpaceMarkers) {
    const int64_t b = own(s.BorderMarker);
    left -= b;
    top -= b;
    right += b;
    bottom += b;
  }
  const QColor c = QColor::fromRgba(FMarkerColor);
  switch (s.MarkerType) {
    case mtClassic: {
      if (manager.HandPositions()) break;
      const int64_t L = mm(kClassicMarkMm) / 2 * 2;
      const int64_t T = L / 3;
      const TImagePagePos edges = PagePosition();
      if (edges & ipLeft) {
        Line(painter, left - L, top, left - T, top, c);
        Line(painter, left - L, bottom, left - T, bottom, c);
      }
      if (edges & ipTop) {
        Line(painter, left, top - L, left, top - T, c);
        Line(painter, right, top - L, right, top - T, c);
      }
      if (edges & ipRight) {
        Line(painter, right + L, top, right + T, top, c);
        Line(painter, right + L, bottom, right + T, bottom, c);
      }
      if (edges & ipBottom) {
        Line(painter, left, bottom + L, left, bottom + T, c);
        Line(painter, right, bottom + L, right, bottom + T, c);
      }
      break;
    }
    case mtCross: {
      if (manager.HandPositions()) break;
      const int64_t a = mm(kCrossArmMm);
      for (const auto& [x, y] :
           {std::pair{left, top}, std::pair{right, top}, std::pair{left, bottom}, std::pair{right, bottom}}) {
        Line(painter, x, y - a, x, y + a + 1, c);
        Line(painter, x - a, y, x + a + 1, y, c);
      }
      break;
    }
    case mtLine:
      Line(painter, left, top, right, top, c);
      Line(painter, left, bottom, right, bottom, c);
      Line(painter, left, top, left, bottom, c);
      Line(painter, right, top, right, bottom, c);
      break;
    case mtNone:
      break;
  }
}

}  // namespace idsnap::print
