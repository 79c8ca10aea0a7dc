// The block printing window ("Печать блоков фотографий"): the saved blocks
// laid out on sheets of their own paper, the list of blocks as thumbnails,
// the paper, orientation, margins, gap and frame, and the print button. It
// works on the main window's block manager and paper list; closing it takes
// every block off the sheets (the files stay), so the next opening lays them
// out afresh.
#pragma once

#include <QDialog>
#include <QListWidget>
#include <array>
#include <memory>

#include "foundation/prompts.h"
#include "print/blocks_manager.h"
#include "print/paper_catalog.h"
#include "print/sheet_view.h"

class QCheckBox;
class QFrame;
class QLabel;
class QMenu;
class QPrinter;
class QPushButton;
class QRadioButton;
class QTimer;
class QToolButton;

namespace idsnap {
class LayeredImageView;
class TLogManager;
class TsVnDecimalSpinEdit;
}  // namespace idsnap

namespace idsnap::print {

class TFormPageFormats;
class TPageManager;

inline const QString kExPrintCaption = QStringLiteral("Печать блоков фотографий");
inline const QString kExPrintHint = QStringLiteral(
    "Не удалось разместить некоторые блоки. Возможно формат страницы слишком мал или установлены большие отступы");
inline const QString kExPrintWait = QStringLiteral("Подождите, идет подготовка блоков...");
inline const QString kAskDeleteBlock = QStringLiteral("Удалить выделенный блок из списка?");
inline const QString kAskDeleteLastBlock = QStringLiteral("Удалить выделенный блок из списка и отменить печать?");
inline const QString kAskClearBlocks =
    QStringLiteral("Вы уверены что хотите очистить список блоков и отменить печать?");
inline const QString kMsgKeepOneBlock =
    QStringLiteral("Удаление последнего блока невозможно. На странице должен присутствовать хотя бы один блок.");
inline const QString kMsgSelectToDelete =
    QStringLiteral("Для удаления выделите нужный блок,\r\nкликнув по нему мышью.");
inline const QString kMsgSelectToRotate =
    QStringLiteral("Для поворота выделите нужный блок,\r\nкликнув по нему мышью.");
inline const QString kAskAutoPlaceBlocks = QStringLiteral("Расположить блоки на листе автоматически?");
inline const QString kExPrintVideoPage = QStringLiteral("tube06.php");
// The registry value of the chosen paper: the window's name + this.
inline const QString kExPrintPageIndexSuffix = QStringLiteral("PageIndex");
// The paper looked for when the stored one is gone.
inline const QString kExPrintFallbackPaper = QStringLiteral("Бумага A4");

class TFormExPrint : public QDialog, public PaperFormatSender, private BlocksForm, private BlockThumbnails {
  Q_OBJECT
 public:
  // None of them is owned; log may be null. The printer is the main window's.
  TFormExPrint(TBlocksManager& blocks, TPageManager& papers, const QString& dataFolder, TLogManager* log,
               QPrinter& printer, QWidget* parent = nullptr);
  // Takes every block off the sheets, then saves the settings.
  ~TFormExPrint() override;

  // OK (print), Abort (every block deleted) or Cancel; None while open.
  MsgResult Result() const { return result_; }
  // The copies the print dialog chose.
  int Copies() const { return copies_; }

  void LoadSettings();
  void SaveSettings();
  void SelectPageFormat(int Index, bool FirstSelect);
  void TryShowHint() override;
  void BreackBlockPos();
  void OnHandPositionChange() {}

  // Handlers, public for tests.
  void TimerShowPageTimer();
  void HelpTimerTimer();
  void EditPageBorderChange();
  void CheckBoxFrameClick();
  void ButtonAddClick();
  void ButtonDeleteClick();
  void ButtonClearClick();
  void ButtonPrintDeleteClick();
  void ButtonPrintRotateClick(bool ccw);
  void ButtonResetClick();
  void ButtonPagePrevClick();
  void ButtonPageNextClick();
  void ButtonPageFormatMouseDown();
  void ButtonPageCatalogClick();
  void ButtonSaveClick();
  void ButtonVideoClick();

  // PaperFormatSender.
  int PaperIndex() const override;
  QString PaperCaption() const override;
  void PaperChosen(int index) override;

  // Controls by their names, for tests and pictures.
  LayeredImageView* Image32() const { return FImage32; }
  SheetView& SheetOfView() { return *sheet_; }
  QListWidget* ImageBrowser() const { return FImageBrowser; }
  QLabel* LabelPageCount() const { return FLabelPageCount; }
  QFrame* PanelTopHint() const { return FPanelTopHint; }
  QFrame* PanelWait() const { return FPanelWait; }
  QToolButton* ButtonPageFormat() const { return FButtonPageFormat; }
  QRadioButton* ButtonPortrait() const { return FButtonPortrait; }
  QRadioButton* ButtonLandscape() const { return FButtonLandscape; }
  TsVnDecimalSpinEdit* EditPageBorder(int number) const { return FEditPageBorder[size_t(number - 1)]; }
  QCheckBox* CheckBoxFrame() const { return FCheckBoxFrame; }
  QPushButton* ButtonVideo() const { return FButtonVideo; }
  QTimer* HelpTimer() const { return FHelpTimer; }
  QTimer* TimerShowPage() const { return FTimerShowPage; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // BlocksForm.
  BlocksFormState ReadControls() const override;
  void WriteControls(const BlocksFormState& state) override;
  SheetView& Sheet() override { return *sheet_; }
  void SheetChanged() override;
  BlockThumbnails& Thumbnails() override { return *this; }
  void ShowWait(bool shown) override;
  // BlockThumbnails.
  int Count() const override;
  QString FileName(int index) const override;
  void Append(const QImage& thumbnail, const QString& fileName) override;
  void Remove(int index) override;
  void SetCaption(int index, const QString& caption, bool placed) override;

  void Build();
  void Finish(MsgResult result);
  void CentreWait();
  TImageLayer* SelectedLayer() const;
  int SelectedThumbnail() const;
  void RestartHelpTimer();

  TBlocksManager& FBlocksManager;
  TPageManager& FPageManager;
  QString dataFolder_;
  TLogManager* log_;
  QPrinter& printer_;
  MsgResult result_ = MsgResult::None;
  int copies_ = 1;

  LayeredImageView* FImage32 = nullptr;
  std::unique_ptr<SheetView> sheet_;  // on Image32's layers
  QWidget* panelView_ = nullptr;
  QFrame* FPanelTopHint = nullptr;
  QFrame* FPanelWait = nullptr;
  QWidget* FPanelPages = nullptr;
  QToolButton* FButtonPagePrev = nullptr;
  QToolButton* FButtonPageNext = nullptr;
  QLabel* FLabelPageCount = nullptr;
  std::array<TsVnDecimalSpinEdit*, 5> FEditPageBorder{};
  QCheckBox* FCheckBoxFrame = nullptr;
  QToolButton* FButtonPageFormat = nullptr;
  QRadioButton* FButtonPortrait = nullptr;
  QRadioButton* FButtonLandscape = nullptr;
  QListWidget* FImageBrowser = nullptr;
  QPushButton* FButtonVideo = nullptr;
  QMenu* FMenuImageBrowser = nullptr;
  QMenu* FMenuImage32 = nullptr;
  QTimer* FHelpTimer = nullptr;
  QTimer* FTimerShowPage = nullptr;
  TFormPageFormats* FFormPageFormats = nullptr;
  int decimals_ = 0;
};

}  // namespace idsnap::print
