// The advertising block designer ("Настройка рекламного блока"): the logo
// and the text as two layers on a canvas of the chosen proportion, moved and
// resized by a sheet editor; "Сохранить" writes the design file.
#pragma once

#include <QDialog>
#include <QFont>
#include <QImage>
#include <array>
#include <memory>

#include "foundation/layers.h"
#include "print/ads_design.h"
#include "print/sheet_view.h"

class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace idsnap {
class LayeredImageView;
class TLogManager;
}  // namespace idsnap

namespace idsnap::print {

// The logo on the canvas, fitted and centred into its location.
class TLogoLayer : public PositionedLayer {
 public:
  TLogoLayer();
  const QString& FileName() const { return FFileName; }
  void SetFileName(const QString& name) { FFileName = name; }
  // Not owned: the window's logo.
  const QImage* Image32() const { return FImage32; }
  void SetImage32(const QImage* image) { FImage32 = image; }
  void Paint(QPainter& painter, double scale, QPointF offset) override;

 private:
  QString FFileName;
  const QImage* FImage32 = nullptr;
};

// The text on the canvas, word-wrapped in its location, its font scaled
// with the view.
class TTextLayer : public PositionedLayer {
 public:
  TTextLayer();
  QString Text;  // the date and time already put in
  QFont Font;    // its point size counts at 96 dpi
  QColor Color = QColor(255, 128, 0);
  TAlignment Align = taCenter;
  void Paint(QPainter& painter, double scale, QPointF offset) override;
};

class TFormAds : public QDialog {
  Q_OBJECT
 public:
  // The design file of the data folder (its "Data/Ads.data"), the program
  // folder (its trailing "/") for the default logo, and the journal (null:
  // none).
  TFormAds(QString designFile, QString programFolder, TLogManager* log, QWidget* parent = nullptr);
  ~TFormAds() override;

  void LoadFromXML();
  // False after its message when the file could not be written.
  bool SaveToXML();
  void CreateAdsImage(const FloatRect& TextLocation, const FloatRect& LogoLocation);
  // The block as the canvas shows it, at the canvas's size.
  QImage SaveToBitmap();
  void SetLogoImage(const QString& FileName);
  void UpdateComponents();

  void ButtonAddImageClick();
  void ButtonDelImageClick();
  void MemoTextChange();
  // 1 date, 2 time, 3 both.
  void ItemPasteClick(int tag);
  void ButtonBoldClick();
  void ButtonColorClick();
  void ComboBoxFontsChange();
  void ButtonSize1Click();
  void ButtonSize2Click();
  void ButtonAlignClick();
  void ButtonSaveClick();

  // The design as the window holds it (the layers' rectangles included).
  AdsDesign Design() const;

  // Controls by their names, for tests and screenshots.
  QPlainTextEdit* MemoText() const { return FMemoText; }
  QToolButton* ButtonBold() const { return FButtonBold; }
  QToolButton* ButtonItalic() const { return FButtonItalic; }
  QToolButton* ButtonAlign(int n) const { return FButtonAlign[size_t(n - 1)]; }
  QToolButton* ButtonTextAlign(int n) const { return FButtonTextAlign[size_t(n - 1)]; }
  QComboBox* ComboBoxProportions() const { return FComboBoxProportions; }
  QComboBox* ComboBoxFonts() const { return FComboBoxFonts; }
  QPushButton* ButtonAddImage() const { return FButtonAddImage; }
  QPushButton* ButtonDelImage() const { return FButtonDelImage; }
  QPushButton* ButtonSave() const { return FButtonSave; }
  QLabel* LabelInfo() const { return FLabelInfo; }
  QMenu* MenuDateTime() const { return menuDateTime_; }
  TLogoLayer* LogoLayer() const { return FLogoLayer; }
  TTextLayer* TextLayer() const { return FTextLayer; }
  const QFont& TextFont() const { return FTextFont; }
  const QColor& TextColor() const { return textColor_; }
  TAlignment TextAlign() const { return FTextAlign; }
  SheetView& Canvas() { return *canvas_; }
  LayeredImageView* Image32() const { return FImage32; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Repaint();
  void FitLogoPreview();
  AdsLayout Layout() const;
  void ShowFont();

  QString designFile_;
  QString programFolder_;
  TLogManager* log_;
  QString FLogoFileName;
  QImage logo_;
  QFont FTextFont;
  QColor textColor_ = QColor(255, 128, 0);
  TAlignment FTextAlign = taCenter;
  int32_t fontCharset_ = 1;

  LayeredImageView* FImage32 = nullptr;
  std::unique_ptr<SheetView> canvas_;
  std::unique_ptr<TPageEditor> FPageEditor;
  TLogoLayer* FLogoLayer = nullptr;
  TTextLayer* FTextLayer = nullptr;

  QLabel* FImageLogo = nullptr;
  QLabel* FLabelInfo = nullptr;
  QPushButton* FButtonAddImage = nullptr;
  QPushButton* FButtonDelImage = nullptr;
  QPlainTextEdit* FMemoText = nullptr;
  QToolButton* FButtonBold = nullptr;
  QToolButton* FButtonItalic = nullptr;
  QToolButton* FButtonColor = nullptr;
  std::array<QToolButton*, 3> FButtonTextAlign{};
  QToolButton* FButtonSize1 = nullptr;
  QToolButton* FButtonSize2 = nullptr;
  QComboBox* FComboBoxFonts = nullptr;
  QToolButton* FButtonDateTime = nullptr;
  QMenu* menuDateTime_ = nullptr;
  std::array<QToolButton*, 4> FButtonAlign{};
  QComboBox* FComboBoxProportions = nullptr;
  QPushButton* FButtonSave = nullptr;
  bool loading_ = false;
};

}  // namespace idsnap::print
