// The clothes replacement's state and its undo history: the chosen costume,
// its place, turn and colour adjustment, with a history of those states.
// Headless: the window implements CastingWindow.
#pragma once

#include <QRectF>
#include <QString>
#include <cstdint>

#include "foundation/geometry.h"
#include "foundation/history_base.h"
#include "foundation/layers.h"
#include "foundation/photo_params.h"

namespace idsnap {
class SettingsStore;
}

namespace idsnap::retouch {

class CastingWindow;

class TCastingParams {
 public:
  TCastingParams() { Clear(); }

  void Assign(const TCastingParams* Other);
  // No costume: angle 0, empty name, zero rectangle, neutral colours.
  void Clear();
  // The clothes window shows these parameters.
  void ApplyToForm(CastingWindow& Form) const;

  float Angle = 0;     // degrees
  QString FileName;    // the costume's thumbnail; empty: none
  FloatRect Location;  // picture pixels, held as 32-bit floats; zeros without a layer
  TPhotoParams PhotoParams;
};

// The window side the manager works through.
class CastingWindow {
 public:
  virtual ~CastingWindow() = default;
  // The parameters shown by the window's layer (ApplyToForm).
  virtual void ApplyCastingParams(const TCastingParams& params) = 0;
  // The controls take the values with their change events detached.
  virtual void ShowCastingParams(const TCastingParams& params) = 0;
  // Angle, chosen costume, the layer's location (zeros without one) and the
  // six gauges.
  virtual TCastingParams ReadCastingParams() const = 0;
  // The state shown (CastingParams).
  virtual TCastingParams& CastingParams() = 0;
  // "Отменить", "Повторить", "Сбросить все", and whether a costume with a
  // picture is there (the turn, the gauges, their shapes and "Убрать").
  virtual void EnableCastingControls(bool undo, bool redo, bool reset, bool costume) = 0;
  virtual bool HasCostume() const = 0;
};

class TCastingParamsManager {
 public:
  static constexpr int32_t kHistorySize = 100;

  explicit TCastingParamsManager(CastingWindow& owner) : Owner(owner) {}

  void CastingParamsToForm();
  // The window's state becomes the shown state and a history record.
  void FormToCastingParams();
  // On showing: the shown state is record 0 of a fresh history.
  void BeginCastingParams();
  void UpdateComponents();
  void AddToHistory();
  void Undo();
  void Redo();

  TCastingParams& ActiveParams() { return FActiveParams; }
  THistoryBase& HistoryBase() { return History; }

 private:
  // Copies the record into the active and shown state and applies it.
  void Restore(HistoryObject* record);

  CastingWindow& Owner;
  TCastingParams FActiveParams;
  THistoryBase History{htType1, kHistorySize};
};

// A new costume's place: the lower half of the picture narrowed to the
// costume's aspect, centred.
QRectF CostumePlacement(int pictureWidth, int pictureHeight, int costumeWidth, int costumeHeight);

// `box` narrowed to the aspect width : height, centred.
QRectF FitAspect(const QRectF& box, double width, double height);

// The rubber band's proposed location while resizing: Shift keeps the
// proportions of the location at the drag's start, Ctrl resizes about its
// centre with each half-size at least 2.
void CastingBandResize(const QRectF& oldLocation, QRectF& proposed, RubberbandLayer::DragState state,
                       Qt::KeyboardModifiers modifiers);

// The window's stored values, "FormCasting" + suffix in the product key.
struct FormCastingSettings {
  bool showFrame = true;  // PDL
  QString folder;         // Folder: the category shown
};
inline const QString kFormCastingName = QStringLiteral("FormCasting");
FormCastingSettings LoadFormCastingSettings(SettingsStore& store);
void SaveFormCastingSettings(SettingsStore& store, const FormCastingSettings& settings);

}  // namespace idsnap::retouch
