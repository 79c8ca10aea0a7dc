// One photo of the comparison: its number, "Выбрать", a close button and the
// photo in a view of its own with zoom buttons and panning.
#pragma once

#include <QFrame>
#include <QPoint>
#include <QString>

#include "editor/actions_select_photo.h"

class QPushButton;
class QToolButton;

namespace idsnap {

class LayeredImageView;
struct LayerMouseEvent;

inline const QString kSkinPanelLow = QStringLiteral("PANEL_LOW");
inline const QString kSkinGroupBox = QStringLiteral("GROUPBOX");

class TFramePhoto : public QFrame, public PhotoFrame {
  Q_OBJECT
 public:
  static constexpr int kZoomButtonSize = 30;

  TFramePhoto(TActionsSelectPhotos* actions, QWidget* parent);
  ~TFramePhoto() override;

  // --- PhotoFrame ---
  // False without an owner, for a missing file or one the loader refuses.
  bool LoadFile(const QString& FileName) override;
  QString FrameFileName() const override { return FFrameFileName; }
  void SetFrameBounds(const QRect& bounds) override { setGeometry(bounds); }
  void SetNumber(int index) override;
  void ShowFrame() override { show(); }
  bool TestHighlite() override;
  void Release() override;

  // "Выбрать" and a double click.
  void ButtonOpenClick();
  void ButtonCloseClick();
  // The buttons (× 0.84, × 1.16) and the wheel (× 0.92, × 1.08); a scale
  // reaching 0.04 or 32 is not applied. False when nothing changed.
  bool Zoom(double factor, bool fromButton = false);
  // The zoom buttons above the view's bottom edge (above its scroll bar when
  // shown) and the view's cursor.
  void UpdateZoomButtons(bool fromButton = false);
  // The skin section in use: kSkinPanelLow while the pointer is over the frame.
  QString SkinSection() const { return property("skinSection").toString(); }
  int Number() const { return number_; }

  TActionsSelectPhotos* Actions;
  QToolButton* ButtonClose;
  QPushButton* ButtonOpen;
  QToolButton* ButtonNum;
  LayeredImageView* Image32;
  QToolButton* ButtonZoom1;
  QToolButton* ButtonZoom2;
  bool LastVisible = false;
  bool IsMovingImage32 = false;
  QPoint LastMousePos;
  float NewOffsetX = 0;
  float NewOffsetY = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void Image32MouseDown(const LayerMouseEvent& event);
  void Image32MouseMove(const LayerMouseEvent& event);
  void SetHighlight(bool on);
  bool HorizontalBarShown() const;

  QString FFrameFileName;
  int number_ = -1;
  bool released_ = false;
};

}  // namespace idsnap
