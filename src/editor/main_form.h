// The editor's main window: toolbar, file browser, the middle photo pages,
// the workflow pages and the status bar, over the working state of an
// EditorContext. The window builds its widgets, answers the context's
// questions (MainFormHost), serves photo opening (OpenFileHost) and the
// format picker (FormatPickerHost, and PrintPageFormatHost until the print
// page has a controller of its own).
//
// The workflow pages exist with their tabs; the markup page has its
// controls (MarkupHost serves the markup manager), the others get theirs
// from the workflow and print parts of the program. Toolbar buttons whose
// commands are not part of the program yet stay disabled.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "editor/editor_context.h"
#include "editor/open_file.h"
#include "foundation/prompts.h"
#include "photo/ui/crop_markup.h"
#include "photo/ui/format_picker.h"

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class QPushButton;

namespace idsnap {

class FileBrowser;
class LayeredImageView;
class TFormSelectFormats;
class PhotoView;
class TsVnDecimalSpinEdit;
class SkinComponent;

// The toolbar's buttons, in their design order.
enum PanelButtonId { pbOpen, pbSave, pbPrint, pbRecents, pbInfo, pbSkins, pbHelp, pbTube, pbSite, pbCount };

// Which buttons the toolbar shows and in which order, by the toolbar's
// height and width (HidePanelBtns). `order` holds every button once; only
// the buttons the rules name change visibility or place.
struct PanelButtons {
  std::array<bool, pbCount> visible;
  std::vector<PanelButtonId> order;
};
PanelButtons InitialPanelButtons();
void HidePanelBtns(PanelButtons& buttons, int parentHeight, int panelWidth);

// The open dialog's request: every picture the program reads, then
// "Все файлы"; default extension "jpg".
FileRequest OpenImageDialogRequest();

class TMainForm : public QMainWindow,
                  public MainFormHost,
                  public OpenFileHost,
                  public FormatPickerHost,
                  public PrintPageFormatHost,
                  public MarkupHost {
  Q_OBJECT
 public:
  static constexpr int kMinWidth = 800;
  static constexpr int kMinHeight = 580;
  static constexpr int kSplitterMinSize = 220;
  static constexpr int kDesignShellWidth = 280;
  static constexpr int kRightPanelWidth = 372;

  // Builds the widgets, then the context's FormCreate.
  explicit TMainForm(QWidget* parent = nullptr);
  // The context's teardown (journal, settings, files) while the widgets
  // still exist.
  ~TMainForm() override;

  EditorContext& Context() { return *FContext; }
  const EditorContext& Context() const { return *FContext; }

  // The program block hands over the format picker it made (not owned).
  void SetFormatPicker(TFormSelectFormats* picker) { FFormSelectFormats = picker; }
  TFormSelectFormats* FormatPicker() const { return FFormSelectFormats; }

  // OpenFile of the photo road.
  OpenFileResult OpenFile(const QString& FileName);
  // The open dialog, or with a photo and sent by ButtonOpenFile2 the markup
  // page.
  void ButtonOpenFile2Click(QObject* Sender);

  // Toolbar size: 56 pixels high with 32-pixel icons and 48-pixel buttons
  // when Large, else 76, 48 and 66; the skin button is 16 pixels wider.
  void SetLargePanelSize(bool Large);
  bool LargePanel() const { return FLarge; }
  void HidePanelBtns();
  void UpdateStatusBar();
  // Menu "Панель инструментов" and ButtonClosePanel.
  void ItemPanel1Click();
  // Menu "Панель просмотра файлов".
  void ItemPanel2Click();
  // The controls from the state of the project and the format.
  void UpdateComponents();
  // The middle views fitted to their pages: the source photo fills its page
  // less a margin, with the handles around it.
  void UpdatePreview() override;
  // Finishes a change of workflow page (the middle page follows).
  void PageControlMainChange(QObject* Sender);

  // The window's lines of the error report.
  QStringList ErrorReportLines() const;

  // Controls by their names, for the program's other parts and for tests.
  QWidget* PanelTopParent() const { return FPanelTopParent; }
  QWidget* PanelTop() const { return FPanelTop; }
  QWidget* PanelLeft() const { return FPanelLeft; }
  QToolButton* PanelButton(PanelButtonId button) const { return FPanelButtons[button]; }
  const PanelButtons& PanelButtonsState() const { return FPanelState; }
  QTabWidget* PageControlMain() const { return FPageControlMain; }
  QStackedWidget* PageControlProject() const { return FPageControlProject; }
  FileBrowser* Browser() const { return FBrowser; }
  QLabel* StatusPanel(int index) const { return FStatusPanels[size_t(index)]; }
  QLabel* PanelNotFaceDetect() const { return FPanelNotFaceDetect; }
  QToolButton* ButtonFormat() const { return FButtonFormat; }
  QPushButton* ButtonOpenFile2() const { return FButtonOpenFile2; }
  QTabWidget* PageControlCrop() const { return FPageControlCrop; }
  // The step titles and help pictures of the first three markup pages.
  QLabel* LabelCrop(int index) const { return FLabelCrop[size_t(index)]; }
  QLabel* ImageCrop(int index) const { return FImageCrop[size_t(index)]; }
  // ButtonStopCrop1 … 3 and ButtonRestartCrop1 … 4, by number.
  QPushButton* ButtonStopCrop(int number) const { return FButtonStopCrop[size_t(number - 1)]; }
  QPushButton* ButtonRestartCrop(int number) const { return FButtonRestartCrop[size_t(number - 1)]; }
  QWidget* PanelInfoCrop() const { return FPanelInfoCrop; }
  TsVnDecimalSpinEdit* SEditRotate() const { return FSEditRotate; }
  SkinComponent* SkinManager() const { return FSkinManager; }

  // --- The markup page's handlers ---------------------------------------------------
  // A click of the wizard on the source view, the double click restarts it.
  void ImageProjectMouseDown(const LayerMouseEvent& event);
  // The eye view follows the pointer during the eye step.
  void ImageProjectMouseMove(const LayerMouseEvent& event);
  // The eight handles (screen: the pointer's screen position).
  void CornerTopLeftMouseDown(CornerHandle* corner, QPoint screen);
  void CornerTopLeftMouseMove(CornerHandle* corner, QPoint screen);
  void CornerTopLeftMouseUp(CornerHandle* corner);
  // "Разметить снова": the wizard from the start (the open dialog without a photo).
  void ButtonRestartCrop1Click();
  // "Отменить разметку": back to the previous marks, or out of the wizard.
  void ButtonStopCrop1Click();
  void SEditRotateChange();
  // The markup pages' hide event: their help picture goes.
  void PageCrop1Hide(int index);
  // The source page was resized: the photo and the handles follow.
  void PageControlProjectResize();
  // "Подробнее..." of the background notice and "Требования...": the help
  // windows about the automatic extension and about good markup, shown
  // modally through Prompts.
  void LabelInfoCropMoreClick();
  void ButtonInfoLayoutClick();

  // --- MainFormHost -------------------------------------------------------------
  void LoadFormPlacement() override;
  void SaveFormPlacement() override;
  void ApplyWindowValues(const MainFormValues& values) override;
  MainFormValues WindowValues() const override;
  int MainPageIndex() const override;
  bool IsMaximized() const override { return isMaximized(); }
  void UpdateFormat() override;
  // The format page's preview comes with the format size fields.
  void UpdateIdsnapPreview() override {}
  // The workflow pages have no controls to lay out yet.
  void PageControlMainResize() override {}
  // Saving is not part of the program yet.
  void ClickSave() override {}
  // The print page's deferred actions come with the print page.
  void RunHelpAction(int tag) override {}
  void OpenFrameFile(const QString& fileName) override;
  // The photo comparison is not part of the program yet.
  void CloseComparison() override {}
  // The formats update, the news and the program update check are not
  // part of the program yet.
  void UpdateFormatsOnline() override {}
  bool ShowReviewRequest() override { return false; }
  void CheckOrvelNews() override {}
  bool CheckForUpdatesAuto() override { return false; }
  void RepaintForms() override;

  // --- OpenFileHost ---------------------------------------------------------------
  TIdsnapProject& IdsnapProject() override;
  TLogManager* LogManager() override;
  // The recent files list is not part of the program yet.
  void AddRecentPhoto(const QString& fileName) override {}
  MarkupStarter* Markup() override;
  bool ModifiedProject() const override;
  void SetModifiedProject(bool modified) override;
  int PageIndex() const override;
  void ShowPage(int index) override;
  void PageControlMainChange() override { PageControlMainChange(nullptr); }
  bool CroppedViewEmpty() const override;
  // Saving is not part of the program yet: nothing is saved.
  SaveImageResult SaveProjectImage() override { return SaveImageResult::Nothing; }
  void ResetWorkflow() override;
  void ShowLoadedPhoto() override;
  void SetRotateSilently(double degrees) override;
  void ShowFaceNotDetected(bool show) override;
  void ClickOpenFile2() override;
  void ShowOpenDialog() override;
  // Null until the photo comparison is part of the program.
  PhotoComparison* Comparison() override { return nullptr; }
  void RestartCloseFramesTimer() override;
  void LockWindowUpdates() override;
  void UnlockWindowUpdates() override;

  // --- FormatPickerHost ------------------------------------------------------------
  TFormatManager& FormatManager() override;
  QString ActiveCountry() const override;
  TFormatInfo& Format() override;
  TCropStep CropStep() const override;
  void SetModifiedProject() override { SetModifiedProject(true); }
  void FocusProjectPages() override;

  // --- PrintPageFormatHost -----------------------------------------------------------
  void ClearPrintView() override;
  // The print controller is not part of the program yet.
  void ChangeImageFormat(const TFormatInfo& format) override {}

  // --- MarkupHost -------------------------------------------------------------------------
  LayeredImageView* ImageProject() override { return FImageProject; }
  LayeredImageView* ImageEyeCrop() override { return FImageEyeCrop; }
  CornerHandle* Corner(CornerId id) override { return FCorners[size_t(id)]; }
  void PageCrop1Show() override;
  void ShowCropPage(int index) override;
  void ClearCroppedView() override;
  void FocusMainForm() override;

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildToolbar();
  void BuildMenu();
  void BuildPages();
  // The markup page: the four step pages, the rotation field and the notice.
  QWidget* BuildLayoutPage();
  void BuildStatusBar();
  void LayoutPanelButtons();
  // Gives the browser panel its remembered width.
  void ApplyShellWidth();
  void ButtonFormatMouseDown();
  // PageControlMainChanging: false refuses a user's change of page.
  bool PageControlMainChanging();

  SkinComponent* FSkinManager = nullptr;
  std::unique_ptr<EditorContext> FContext;
  QPointer<TFormSelectFormats> FFormSelectFormats;

  QWidget* FPanelTopParent = nullptr;
  QWidget* FPanelTop = nullptr;
  std::array<QToolButton*, pbCount> FPanelButtons{};
  QToolButton* FButtonClosePanel = nullptr;
  PanelButtons FPanelState;
  bool FLarge = true;
  QMenu* FPopupMenuSkins = nullptr;

  QSplitter* FSplitterLeft = nullptr;
  QWidget* FPanelLeft = nullptr;
  // The browser's width, kept while it is hidden (the splitter forgets it).
  int FShellWidth = kDesignShellWidth;
  FileBrowser* FBrowser = nullptr;
  QStackedWidget* FPageControlProject = nullptr;
  QWidget* FPageSrcImage = nullptr;
  LayeredImageView* FImageProject = nullptr;
  std::array<CornerHandle*, kCornerCount> FCorners{};
  PhotoView* FImageCropProject = nullptr;
  PhotoView* FImagePrintProject = nullptr;
  QLabel* FPanelNotFaceDetect = nullptr;
  QWidget* FPanelRight = nullptr;
  QTabWidget* FPageControlMain = nullptr;
  QToolButton* FButtonFormat = nullptr;
  QPushButton* FButtonOpenFile2 = nullptr;
  QTabWidget* FPageControlCrop = nullptr;
  int FCropPageShown = -1;  // for the hide event of the page left
  std::array<QLabel*, 3> FLabelCrop{};
  std::array<QLabel*, 3> FImageCrop{};
  LayeredImageView* FImageEyeCrop = nullptr;
  std::array<QPushButton*, 3> FButtonStopCrop{};
  std::array<QPushButton*, 4> FButtonRestartCrop{};
  QWidget* FPanelInfoCrop = nullptr;
  QPushButton* FButtonInfoLayout = nullptr;
  TsVnDecimalSpinEdit* FSEditRotate = nullptr;
  QPushButton* FButtonNext2 = nullptr;
  std::array<QLabel*, 3> FStatusPanels{};

  QAction* FItemPanel1 = nullptr;
  QAction* FItemPanel2 = nullptr;

  bool FShown = false;
  int FUpdateLocks = 0;
};

}  // namespace idsnap
