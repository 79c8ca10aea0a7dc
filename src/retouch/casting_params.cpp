/*
 * Keeps the clothes window's parameters and an undo history of them. The manager holds an active
 * copy. FormToCastingParams reads the window, makes the result the shown state and applies it,
 * then records it. Undo and Redo copy a record back into the active and shown state and reapply
 * it. Also here: geometry for placing and resizing the costume's rectangle, and loading and saving
 * the window's two stored values.
 */
#include "retouch/casting_params.h"

#include <algorithm>
#include <cmath>

#include "foundation/application_settings.h"
#include "foundation/settings_store.h"
#include "imaging/image_utils.h"

namespace idsnap::retouch {

void TCastingParams::Assign(const TCastingParams* Other) {
  // A null pointer or self leaves everything unchanged.
  if (!Other || Other == this) return;
  Angle = Other->Angle;
  FileName = Other->FileName;
  Location = Other->Location;
  PhotoParams.Assign(Other->PhotoParams);
}

void TCastingParams::Clear() {
  Angle = 0;
  FileName.clear();
  Location = FloatRect{};
  PhotoParams.Clear();
}

void TCastingParams::ApplyToForm(CastingWindow& Form) const { Form.ApplyCastingParams(*this); }

// ---- Manager ---------------------------------------------------------------------

void TCastingParamsManager::CastingParamsToForm() { Owner.ShowCastingParams(FActiveParams); }

void TCastingParamsManager::FormToCastingParams() {
  const TCastingParams read = Owner.ReadCastingParams();
  FActiveParams.Assign(&read);
  Owner.CastingParams().Assign(&FActiveParams);
  Owner.CastingParams().ApplyToForm(Owner);
  // A new costume got its place only now.
  const TCastingParams placed = Owner.ReadCastingParams();
  // Only angle, name and location come from the second read; the photo parameters stay as first
  // read.
  FActiveParams.Angle = placed.Angle;
  FActiveParams.FileName = placed.FileName;
  FActiveParams.Location = placed.Location;
  AddToHistory();
}

void TCastingParamsManager::BeginCastingParams() {
  FActiveParams.Assign(&Owner.CastingParams());
  CastingParamsToForm();
  // The current state becomes record 0, so reset is offered only once a later record exists (see
  // UpdateComponents).
  History.Clear();
  AddToHistory();
}

void TCastingParamsManager::UpdateComponents() {
  Owner.EnableCastingControls(History.UndoEnabled(), History.RedoEnabled(), History.GetSize() > 1, Owner.HasCostume());
}

void TCastingParamsManager::AddToHistory() {
  History.AddRecord(std::make_unique<HistoryValue<TCastingParams>>(FActiveParams));
  UpdateComponents();
}

void TCastingParamsManager::Restore(HistoryObject* record) {
  // A record of any other type is ignored: nothing is restored and the controls are not updated.
  auto* value = dynamic_cast<HistoryValue<TCastingParams>*>(record);
  if (!value) return;
  FActiveParams.Assign(&value->Value);
  CastingParamsToForm();
  Owner.CastingParams().Assign(&FActiveParams);
  Owner.CastingParams().ApplyToForm(Owner);
  UpdateComponents();
}

void TCastingParamsManager::Undo() {
  if (History.UndoEnabled()) Restore(History.Undo());
}

void TCastingParamsManager::Redo() {
  if (History.RedoEnabled()) Restore(History.Redo());
}

// ---- Geometry --------------------------------------------------------------------

QRectF FitAspect(const QRectF& box, double width, double height) {
  // The box goes through FloatRect as left, top, right, bottom, so its coordinates are narrowed to
  // 32-bit floats.
  FloatRect out;
  FitRectProportional(FloatRect{box.left(), box.top(), box.right(), box.bottom()}, float(width), float(height), out, 2,
                      2);
  return QRectF(QPointF(out.Left, out.Top), QPointF(out.Right, out.Bottom));
}

QRectF CostumePlacement(int pictureWidth, int pictureHeight, int costumeWidth, int costumeHeight) {
  // The box spans the full width and the picture's lower half, with its top from integer division.
  // Example: an 801-pixel-high picture gives a top of 400.
  return FitAspect(QRectF(QPointF(0, pictureHeight / 2), QPointF(pictureWidth, pictureHeight)), costumeWidth,
                   costumeHeight);
}

void CastingBandResize(const QRectF& o, QRectF& p, RubberbandLayer::DragState state, Qt::KeyboardModifiers modifiers) {
  using S = RubberbandLayer::DragState;
  if (state == S::None || state == S::Move) return;
  const bool left = state == S::SizeL || state == S::SizeTL || state == S::SizeBL;
  const bool right = state == S::SizeR || state == S::SizeTR || state == S::SizeBR;
  const bool top = state == S::SizeT || state == S::SizeTL || state == S::SizeTR;
  const bool bottom = state == S::SizeB || state == S::SizeBL || state == S::SizeBR;
  const bool symmetric = modifiers & Qt::ControlModifier;
  const QPointF c = o.center();
  constexpr double kMinHalf = 2;
  double l = p.left(), r = p.right(), t = p.top(), b = p.bottom();
  // Each half-size is the dragged edge's distance from the old centre, mirrored. Example: centre x
  // 100 with the left edge dragged to 70 gives 70..130.
  if (symmetric) {
    if (left || right) {
      const double half = std::max(kMinHalf, left ? c.x() - l : r - c.x());
      l = c.x() - half, r = c.x() + half;
    }
    if (top || bottom) {
      const double half = std::max(kMinHalf, top ? c.y() - t : b - c.y());
      t = c.y() - half, b = c.y() + half;
    }
  }
  if ((modifiers & Qt::ShiftModifier) && o.width() > 0 && o.height() > 0) {
    const double sx = (r - l) / o.width(), sy = (b - t) / o.height();
    // On a corner, the axis whose scale strays further from 1 wins. Example: sx 1.5 and sy 0.9
    // give s = 1.5.
    double s = (left || right) && (top || bottom) ? (std::abs(sx - 1) >= std::abs(sy - 1) ? sx : sy)
                                                  : (left || right ? sx : sy);
    if (symmetric) s = std::max({s, 2 * kMinHalf / o.width(), 2 * kMinHalf / o.height()});
    // An edge dragged past the opposite one would give a negative scale; it is clamped to an empty
    // size.
    s = std::max(s, 0.0);
    const double w = o.width() * s, h = o.height() * s;
    // Centred on the old centre when symmetric or when this axis is not dragged; otherwise the
    // undragged edge stays fixed.
    if (symmetric || !(left || right))
      l = c.x() - w / 2, r = l + w;
    else if (left)
      l = r - w;
    else
      r = l + w;
    if (symmetric || !(top || bottom))
      t = c.y() - h / 2, b = t + h;
    else if (top)
      t = b - h;
    else
      b = t + h;
  }
  p = QRectF(QPointF(l, t), QPointF(r, b));
}

// ---- Settings --------------------------------------------------------------------

namespace {
const QString kPDL = QStringLiteral("PDL"), kFolder = QStringLiteral("Folder");
}

FormCastingSettings LoadFormCastingSettings(SettingsStore& store) {
  FormCastingSettings s;
  SettingsKey key(store);
  // If the key cannot be opened, defaults are returned. Each value is taken only when it is
  // stored.
  if (!key.OpenKey(kProductKey, false)) return s;
  if (auto v = key.ReadBool(kFormCastingName + kPDL)) s.showFrame = *v;
  if (auto v = key.ReadString(kFormCastingName + kFolder)) s.folder = *v;
  return s;
}

void SaveFormCastingSettings(SettingsStore& store, const FormCastingSettings& s) {
  SettingsKey key(store);
  // Opened with creation allowed; if that still fails, nothing is written.
  if (!key.OpenKey(kProductKey, true)) return;
  key.WriteBool(kFormCastingName + kPDL, s.showFrame);
  key.WriteString(kFormCastingName + kFolder, s.folder);
}

}  // namespace idsnap::retouch
