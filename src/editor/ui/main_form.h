// The editor's main window: toolbar, file browser, the middle photo pages,
// the workflow pages and the status bar, over the working state of an
// EditorContext. The window builds its widgets; what the models ask of it
// (the context, opening photos and the client base, the format and paper
// pickers, the markup, the adjustment managers, the editor windows) each
// asks through a small adapter over the window (main_form_hosts.h).
//
// The workflow pages: the format page with its size fields and the preview
// on a sample photo, the markup page with the measures against the format,
// and the processing page whose adjustment sub-pages drive the adjustment
// managers. The print page shows the print
// controller's sheet and drives it (main_form_print.cpp). Buttons and commands
// whose windows are not part of the program yet stay disabled.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "editor/editor_context.h"
#include "editor/main_menu_table.h"
#include "editor/open_file.h"
#include "editor/ui/main_form_widgets.h"
#include "foundation/prompts.h"
#include "foundation/ui/form_settings.h"
#include "foundation/xor_scrambler.h"
#include "photo/photo_params_manager.h"
#include "photo/ui/crop_markup.h"
#include "photo/ui/format_picker.h"
#include "print/client_base.h"
#include "print/paper_catalog.h"
#include "retouch/editor_host.h"

class QAbstractButton;
class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QScrollArea;
class QMenu;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QTimer;
class QToolButton;
class QPushButton;
class QPrinter;
class QRadioButton;

namespace idsnap {

namespace print {
class SheetView;
class TActionsPrint;
class TFormExPrint;
class TFormPageFormats;
}  // namespace print

class FileBrowser;
class Gauge;
class BackgroundPanel;
class LayeredImageView;
class LevelsPanel;
class LightsPanel;
class TFormSelectFormats;
class TFormUpdate;
class TFormUpdateFormat;
class NewsFetch;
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

// The sub-pages of the processing page (PageControlEditor).
inline constexpr int kEditorMenu = 0;        // PageEditor1 "Меню"
inline constexpr int kEditorBasic = 1;       // PageEditor2 "Основные"
inline constexpr int kEditorBackground = 2;  // PageEditor3 "Фон"
inline constexpr int kEditorLevels = 3;      // PageEditor4 "Уровни"
inline constexpr int kEditorLights = 4;      // PageEditor5 "Освещение"

// What the buttons of one adjustment sub-page do, for the one table of
// sub-pages: "Применить", "Отмена", "Отменить", "Повторить", the gauges of
// its Tag, and when leaving the processing page applies it. An adjustment
// that is not part of the program has no row; the window then keeps the
// button that opens its sub-page disabled.
struct EditorSubPage {
  int index = kEditorBasic;  // in PageControlEditor
  int gaugeTag = -1;         // gauges with this Tag apply through formToParams
  // A tab click leaving the processing page applies the sub-page; any other
  // change of workflow page applies it when applyOnPageChange.
  bool applyOnTabLeave = true;
  bool applyOnPageChange = true;
  std::function<void()> begin;         // the opening button: the edit begins
  std::function<void()> save;          // the manager keeps the edit
  std::function<void()> cancel;        // the manager drops the edit
  std::function<void()> undo, redo;    // the manager's history
  std::function<void()> formToParams;  // a gauge of gaugeTag was released
  std::function<void()> leave;         // the sub-page is being left (may be empty)
};

// The save dialog's picture types, in their order (the quick-save items
// preselect 0 JPEG, 2 TIFF, 3 BMP).
FileRequest SaveImageDialogRequest(int typeIndex);
// The type a chosen file was saved as: by the dialog's chosen entry; -1 for none.
int SaveImageTypeOf(const QString& selectedFilter);

// The window's texts that tests and other parts compare against.
inline const QString kMsgLoadPhotoFirst = QStringLiteral("Для начала работы необходимо загрузить фотографию");
inline const QString kMsgBadFormat =
    QStringLiteral("Не удалось установить формат \"%1\", возможно в нем установлены неверные значения.");
inline const QString kAskFixBoth =
    QStringLiteral("Площадь лица и расстояние между глазами не соответствуют формату. Исправить?");
inline const QString kAskFixFaceArea = QStringLiteral("Площадь лица не соответствует формату. Исправить?");
inline const QString kAskFixEyeDistance =
    QStringLiteral("Расстояние между глазами не соответствует формату. Исправить?");
inline const QString kFixMarkup = QStringLiteral("Исправить разметку");
inline const QString kIgnoreDeviation = QStringLiteral("Игнорировать");
inline const QString kAskResetAllEdits = QStringLiteral("Сбросить все параметры редактирования?");
inline const QString kFormatInfoPrefix = QStringLiteral("\u25AA  ");
inline const QString kFormatInfoBackground = QStringLiteral("Вы сможете заменить фон прямо в программе!");
// A camera photo dropped because the user opened another while it waited
// (%1 its file, which stays on disk).
inline const QString kMsgCameraPhotoNotOpened = QStringLiteral(
    "Снимок из программы управления камерой не открыт, потому что вы открыли другую фотографию. Снимок сохранен в "
    "файле:\n%1");
inline const QString kMsgLoadPhotoToSave = QStringLiteral("Для начала необходимо загрузить фотографию.");
inline const QString kMsgMarkPhotoToSave = QStringLiteral("Для начала необходимо разметить фотографию.");
inline const QString kAskPrintSheet = QStringLiteral("Распечатать текущий лист с фотографиями?");
inline const QString kAskResetSheet = QStringLiteral("Сбросить формат и расположение фотографий на листе?");
inline const QString kMsgSelectToDelete = QStringLiteral("Для удаления выделите нужное фото,\nкликнув по нему мышью.");
inline const QString kMsgSelectToRotate = QStringLiteral("Для поворота выделите нужное фото,\nкликнув по нему мышью.");
inline const QString kMsgSelectToChangeFormat = QStringLiteral(
    "Для смены формата одной из фотографий выделите нужный снимок на листе, кликнув по нему мышью.\n\nЕсли вы "
    "хотите сменить формат всех фото на листе, перейдите на вкладку Формат.");

// The information box's lines: Info2 (each of its lines), Info1, the
// background notice; each behind kFormatInfoPrefix.
QStringList FormatInfoLines(const TFormatInfo& format);

class TMainForm : public QMainWindow {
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

  EditorContext& Context() { return *context_; }
  const EditorContext& Context() const { return *context_; }
  // The markup on the photo view, made here and owned by the context.
  TCornerManager& CornerManager() const { return *cornerManager_; }

  // The program block hands over the format picker it made (not owned).
  void SetFormatPicker(TFormSelectFormats* picker) { FFormSelectFormats = picker; }
  TFormSelectFormats* FormatPicker() const { return FFormSelectFormats; }
  // The paper format picker, made by the program block as well (not owned).
  void SetPagePicker(print::TFormPageFormats* picker);

  // OpenFile of the photo road.
  OpenFileResult OpenFile(const QString& FileName);
  // The open dialog, or with a photo and sent by ButtonOpenFile2 the markup
  // page.
  void ButtonOpenFile2Click(QObject* Sender);
  // The camera program (its own file): started from the file menu, and a
  // photo it hands over opened with the save question. The camera program
  // is answered at once; the photo opens as soon as no modal window is up
  // (of several meanwhile, the newest), unless the user has opened another
  // photo meanwhile: the later choice wins, and a message names the dropped
  // file.
  void ItemCanonClick();
  void ReceiveHandover(const handover::HandoverFrame& frame);
  // The web camera window (its own file), modal.
  void ItemWebCameraClick();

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
  void UpdatePreview();
  // Finishes a change of workflow page: applies an open adjustment
  // sub-page, checks the marks against the format for the cut's pages, then
  // enters the page the workflow answers. A null sender is a change made by
  // code; with a sender window updates are locked meanwhile.
  void PageControlMainChange(QObject* Sender);
  // Shows the workflow's answer: its page, the markup's start or stop, the
  // middle page and what the page shows (the cut, the sheet).
  void EnterPage(const PageEntry& entry);
  // An empty cropped view is filled and checked.
  void ShowCut();
  // A user's change of page: refused without a photo; leaving the
  // processing page applies its open sub-page.
  bool PageControlMainChanging();
  // True when the marks may go on to processing or print; otherwise asks
  // whether to correct the face area or eye distance (and has chosen the page).
  bool CheckFormat();
  // The cropped view is empty: back to PageIndexIfFail and the message.
  void CheckIdsnapImage(int PageIndexIfFail);
  // The format page's information box.
  void UpdateFormatInfo();
  // Menu "Вид": which page items are enabled and ticked.
  void MenuViewClick();
  // What a menu item or toolbar button of the menu table runs; sender: the
  // item or button.
  void RunMenuCommand(MenuCommand command, int arg, const char* page, QObject* sender);
  // ItemPage1Click … ItemPage4Click: the page (0 … 3) by code.
  void ItemPageClick(int index);
  void ButtonNext2Click();
  void ButtonNext3Click();
  // Menu "Настройки" → "Полноэкранный просмотр": the picture of the page shown.
  void ItemFullScreenClick();
  // What the full-screen view shows on the page shown now; empty for none.
  QImage FullScreenPicture() const;

  // --- The format page ---------------------------------------------------------------
  // A size field, the corner box or the grayscale box changed.
  void EditWChange(QObject* Sender);
  // Focus entered or left a size field.
  void EditWEnter(QWidget* field, bool entered);
  // Whether a typed character reaches a size field: digits, the locale's
  // decimal separator and backspace.
  static bool EditWKeyPress(QChar key);
  // The size field with the focus (its band is highlighted), or null.
  QWidget* FocusedSizeField() const { return focusedSizeField_; }

  // --- The processing page --------------------------------------------------------------
  // The one table of sub-pages: a row per adjustment that is part of the
  // program (replaces the row of the same index).
  void RegisterEditorSubPage(EditorSubPage row);
  const EditorSubPage* EditorSubPageAt(int index) const;
  // Shows a sub-page of PageControlEditor (its leave runs for the one left).
  void ShowEditorPage(int index);
  // "Основные параметры": the edit begins on PageEditor2.
  void ButtonEditor1Click();
  // "Применить" and "Отмена" of a sub-page.
  void ApplyEditorSubPage(int index);
  void CancelEditorSubPage(int index);
  void ButtonParamsResetClick();
  void ComboBoxPresetsChange();
  void ButtonSaveBCSClick();
  // A gauge was released: applied by the row of its Tag.
  void GaugeMouseUp(Gauge* gauge);
  // The minus (-10) and plus (+10) shapes of a colour channel (Tag 1 red,
  // 2 green, 3 blue).
  void ShapeIntensityClick(int tag, int delta);
  void ButtonAllResetClick();

  // --- The print page (main_form_print.cpp) -------------------------------------------
  // Paper format Index for the sheet; FirstSelect reads the stored page
  // settings; under hand placement asks first unless FromTemplate. Answers
  // whether the sheet was made; a refused paper leaves it as it was.
  bool SelectPageFormat(int Index, bool FirstSelect, bool FromTemplate);
  // The print controller was made: it gets the page and the sheet view.
  void AttachActionsPrint(print::TActionsPrint& actions);
  // A change of the print page's controls, applied by TimerHelp (Tag 0, 2, 4)
  // so that a burst of changes is applied once.
  void EditPageBorder1Change();
  void CheckBoxAdsClick();
  void ComboBoxMarkerChange();
  void ImagePrintProjectDblClick();
  // The commands on the selected photo of the sheet.
  void ButtonSetFormatClick();
  void ButtonPrintDeleteClick();
  // Angle -90 (left) or 90 (right).
  void ButtonPrintRotateClick(int32_t Angle);
  void ItemPrintCopyClick();
  void ButtonPrintResetClick();
  // "Печать": the sheet through the print dialog; records the order on success.
  void ButtonPrintPageClick();
  // Block printing (main_form_blocks.cpp): MenuExPrint under ButtonExPrint,
  // saving the sheet as a block and the block printing window.
  void ButtonExPrintClick();
  void ItemExPrintOpenClick();
  void ItemExPrintSaveClick();
  QMenu* MenuExPrint() const { return FMenuExPrint; }
  // Shows the block window modally and gives its result; tests script it.
  std::function<MsgResult(print::TFormExPrint& window)> ShowExPrintWindow;
  // How saving a block waits for a block file held by another program;
  // tests shorten it.
  XorRetry BlockScrambleRetry;
  // "Сохранить файл", "Сохранить лист"; sender: the quick-save type index or -1.
  SaveImageResult SaveProjectImage(int typeIndex);
  // The paper button drops the paper picker down; "Настройка" opens the
  // paper catalogue and takes its selected paper.
  void ButtonPageFormatMouseDown();
  void ButtonPageCatalogClick();
  // "Сохранить шаблон" and "Выбрать шаблон".
  void BtnSaveTemplateClick();
  void BtnSelectTemplateClick();
  // "Настроить": the advertising block designer; after "Сохранить" the
  // sheet's block is renewed, or the block is switched on.
  void ButtonAdsClick();
  // --- PaperFormatSender ---
  // The paper of the sheet (the page settings' Tag), the paper button's
  // caption, and the paper picked in the paper picker.
  int PaperIndex() const;
  QString PaperCaption() const;
  void PaperChosen(int index);
  // PanelPrint1's buttons lose their captions when it is narrow.
  void PanelPrint1Resize();
  // Enables the items of the sheet's popup by the selection.
  void MenuPrintLayersPopup();
  LayeredImageView* ImagePrintProject() const { return FImagePrintProject; }
  print::SheetView* PrintSheet() const { return printSheet_.get(); }
  QMenu* MenuPrintLayers() const { return FMenuPrintLayers; }
  // The one printer of the window, made on first use.
  QPrinter& Printer();

  // --- Recent files (main_form_recents.cpp) ------------------------------------------
  // "Недавние файлы" and ButtonRecents: the recent files window, modal.
  void ItemRecentsClick();

  // --- The photo comparison (main_form_compare.cpp) -----------------------------------
  // The toggle ButtonSelectPhoto and ButtonCloseSelectPhotos (which releases
  // the toggle first): down, the comparison page replaces the middle and
  // right parts; up, they come back and every frame goes.
  void ButtonSelectPhotoClick(QObject* Sender);
  // The notice centred and shown only without frames; the frames laid out.
  void UpdateSelectPhotoMode();
  QWidget* PageSelectPhoto() const { return FPageSelectPhoto; }
  QWidget* PanelTopSelectPhotos() const { return FPanelTopSelectPhotos; }
  QWidget* PanelInfoSelectPhotos() const { return FPanelInfoSelectPhotos; }
  QPushButton* ButtonCloseSelectPhotos() const { return FButtonCloseSelectPhotos; }

  // --- Help (main_form_recents.cpp) ----------------------------------------------------
  // ButtonInfo: the advice on taking document photos at home.
  void ButtonInfoClick();
  // "Справка" (F1) and ButtonHelp: "Help/index.html" of the program folder.
  void ItemHelpClick();

  // Appends the window's lines of the error report one by one.
  void ErrorReportLines(QStringList& lines) const;

  // --- Settings and the function lock (main_form_settings.cpp) -------------------------
  // True at once without a password; else asks for it (a guarded command runs
  // when AllowPassFunction(N) of foundation/pass_lock.h answers true).
  bool ShowPassword();
  // The three settings items: password function 4, then the settings window
  // on its page.
  void ItemSettings1Click(SettingsPage page);
  // "Калибровка монитора": the calibration window.
  void ItemCalibrationClick();

  // --- The editor windows (main_form_editors.cpp) ---------------------------------------
  // "Ретушь фотографии": the retouch window over the project's photo, modal.
  void ButtonEditor3Click();
  // "Замена одежды" and "Импорт костюмов из Photoshop" (main_form_clothes.cpp).
  void ButtonEditor5Click();
  void ItemImportCastClick();
  void ConnectClothesWindows();
  // The caption of an editor button of the processing menu, as shown.
  QString EditorButtonCaption(retouch::EditorButton button) const;

  // Controls by their names, for the program's other parts and for tests.
  QWidget* PanelTopParent() const { return FPanelTopParent; }
  QWidget* PanelTop() const { return FPanelTop; }
  QWidget* PanelLeft() const { return FPanelLeft; }
  QToolButton* PanelButton(PanelButtonId button) const { return panelButtons_[button]; }
  const PanelButtons& PanelButtonsState() const { return panelState_; }
  QTabWidget* PageControlMain() const { return FPageControlMain; }
  QStackedWidget* PageControlProject() const { return FPageControlProject; }
  FileBrowser* Browser() const { return browser_; }
  QLabel* StatusPanel(int index) const { return statusPanels_[size_t(index)]; }
  QLabel* PanelNotFaceDetect() const { return FPanelNotFaceDetect; }
  QToolButton* ButtonFormat() const { return FButtonFormat; }
  QPushButton* ButtonOpenFile2() const { return FButtonOpenFile2; }
  QPushButton* ButtonNext2() const { return FButtonNext2; }
  QTabWidget* PageControlEditor() const { return FPageControlEditor; }
  // The levels and lights sub-pages (PageEditor4, PageEditor5).
  LevelsPanel* LevelsPage() const { return levelsPanel_; }
  LightsPanel* LightsPage() const { return lightsPanel_; }
  // The background sub-page (PageEditor3).
  BackgroundPanel* BackgroundPage() const { return backgroundPanel_; }
  LayeredImageView* ImageCropProject() const { return FImageCropProject; }
  LayeredImageView* ImageFormat() const { return FImageFormat; }
  LayeredImageView* ImageCrop4() const { return FImageCrop4; }
  // The measure labels (0 face area, 1 head size, 2 eye distance) and their
  // pictures; a marked one has the property "Tag" 1.
  QLabel* LabelInfoLayout(int index) const { return FLabelInfoLayout[size_t(index)]; }
  QLabel* ImageInfoLayout(int index) const { return imageInfoLayout_[size_t(index)]; }
  QLabel* LabelFormatInfo1() const { return FLabelFormatInfo1; }
  QTabWidget* PageControlCrop() const { return FPageControlCrop; }
  // The step titles and help pictures of the first three markup pages.
  QLabel* LabelCrop(int index) const { return labelCrop_[size_t(index)]; }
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

  // --- What the models ask of the window -----------------------------------------
  // Each host the models declare is served by a small adapter over the
  // window (main_form_hosts.h).
  OpenFileHost& AsOpenFileHost();
  print::ClientBaseHost& AsClientBaseHost();
  FormatPickerHost& AsFormatPickerHost();
  PrintPageFormatHost& AsPrintPageFormatHost();

  // The window's values: applied at start, collected at the end.
  void ApplyWindowValues(const MainFormValues& values);
  MainFormValues WindowValues() const;
  // Refresh operations of the workflow pages.
  void UpdateFormat();
  // A line or a handle of the markup was let go: UpdateFormat with the photo
  // view kept as it stands.
  void MarksAdjusted();
  // The format on the sample photo: on the format page its picture, on the
  // correction page the grey sample with its marks; then the controls.
  void UpdateIdsnapPreview();
  // The heights of the pages' scroll boxes; then the information box.
  void PageControlMainResize();
  // The context's timers.
  void RunHelpAction(int tag);
  void OpenFrameFile(const QString& fileName);
  // TimerCloseFrames: the comparison ends as by ButtonCloseSelectPhotos.
  void CloseComparison();
  // The online services (main_form_online.cpp).
  void UpdateFormatsOnline();
  // True when it showed the review request.
  bool ShowReviewRequest();
  void CheckOrvelNews();
  // The automatic update check; true when it ran a check.
  bool CheckForUpdatesAuto();

  TIdsnapProject& IdsnapProject();
  // Null while the journal is missing.
  TLogManager* LogManager();
  void SetModifiedProject(bool modified);
  // PageControlMain without its change handler.
  void ShowPage(int index);
  // The project's preview in the source view; UpdatePreview; UpdateComponents.
  void ShowLoadedPhoto();
  // SEditRotate without its change handler.
  void SetRotateSilently(double degrees);
  // The window's part of the reset before a photo is loaded (OpenFileHost).
  void ResetWorkflow();
  // PanelNotFaceDetect over the source photo with `text`; empty hides it.
  void ShowFaceNotice(const QString& text);
  // Sizes PanelNotFaceDetect to its text over the photo as it lies now.
  void PlaceFaceNotice();
  // Window updates are locked meanwhile (nests).
  void LockWindowUpdates();
  void UnlockWindowUpdates();
  // The step of the markup wizard.
  TCropStep CropStep() const;
  // Empties the print page's view so it is rebuilt.
  void ClearPrintView();

  // The basic adjustment's controls as the brightness-contrast-colour
  // manager reads and writes them.
  PhotoParamsFormState ReadControls() const;
  void WriteControls(const PhotoParamsFormState& state);
  void SelectPreset(int32_t index);
  void SetHistoryButtons(bool undoEnabled, bool redoEnabled);
  // The cropped view shows this document photo (null: emptied).
  void ShowCroppedPhoto(const Bitmap32* photo);

  // The markup's views and handles.
  LayeredImageView* ImageProject() { return FImageProject; }
  LayeredImageView* ImageEyeCrop() { return FImageEyeCrop; }
  CornerHandle* Corner(CornerId id) { return corners_[size_t(id)]; }
  // The step's title and help picture on the shown markup page.
  void PageCrop1Show();

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildToolbar();
  // The menu bar from the menu table (main_form_menus.cpp): each menu with its
  // rows, enabled by their rules whenever it opens.
  void BuildMenu();
  void FillMenu(QMenu* menu);
  void ApplyMenuEnabling(QMenu* menu);
  MenuEnableState CurrentMenuState() const;
  // The toolbar buttons' commands and enabling from the table.
  void ConnectPanelButtons();
  void BuildPages();
  // The markup page: the four step pages, the rotation field and the notice.
  QWidget* BuildLayoutPage();
  void BuildStatusBar();
  void LayoutPanelButtons();
  // Gives the browser panel its remembered width.
  void ApplyShellWidth();
  void ButtonFormatMouseDown();
  // The format page: format button, size fields, information, preview.
  QWidget* BuildFormatPage();
  // The correction page's sample markup and measures.
  QWidget* BuildFinalCrop(QWidget* parent);
  QWidget* BuildLayoutInfo(QWidget* parent);
  // The processing page: the menu and the sub-page of the basic adjustment.
  QWidget* BuildEditorPage();
  QWidget* BuildEditorMenu();
  QWidget* BuildEditorBasic();
  // The size fields from the format (step 5 of the preview), under
  // UpdatingComponents.
  void ShowFormatInFields();
  // The measures of a finished markup against the format.
  void ShowLayoutMeasures();
  void MarkMeasure(int index, bool marked);
  // The correction page's sample with its marks, or empty.
  void ShowSampleMarkup(bool show);
  // The cropped view takes the project's document photo.
  void FillCroppedView();
  // The basic adjustment's row of the table.
  void RegisterBasicSubPage();
  // The levels and lights sub-pages and their rows (main_form_adjust.cpp);
  // their managers take the panels as pages once the context exists.
  QWidget* BuildEditorLevels();
  QWidget* BuildEditorLights();
  void RegisterAdjustSubPages();
  void ConnectAdjustPanels();
  // The menu's buttons that open the editor windows and the electronic copy.
  void ConnectEditorWindows();
  // "Электронная копия": the window "Сохранение фото" over the finished photo.
  void BtnSaveElectronClick();
  // "База клиентов" and "Добавить клиента в базу" (main_form_clients.cpp).
  void ItemClientBaseClick();
  void ItemSaveToBaseClick();
  // A stored client photo through the photo road, with the base's options.
  print::BaseLoadResult LoadProjImageFile(const QString& FileName);
  // The outside editor, plastic and manual background commands (main_form_bg_plastic.cpp).
  void ConnectBgPlasticWindows();
  void ButtonEditor6Click();
  void ItemSelectEditorClick();
  void BtnPlasticClick();
  void ButtonEditBackgroundClick();
  // "Статистика заказов" and "Журнал действий" (main_form_outputs.cpp).
  void ItemStatistic1Click(bool journalPage);
  void ConnectOutputWindows();
  void ButtonBurnPageClick();
  // The background sub-page and its row (main_form_background.cpp); the
  // dropper's cursor over the cropped view and its pick there.
  QWidget* BuildEditorBackground();
  void RegisterBackgroundSubPage();
  void ButtonBgDropperClick();
  void ImageCropProjectDropperDown(const LayerMouseEvent& event);
  void FillPresets();
  // The gauge of a colour channel by its Tag (1 red, 2 green, 3 blue).
  Gauge* IntensityGauge(int tag) const;
  void ApplyOpenSubPage(bool tabLeave);
  bool IsSizeField(const QObject* object) const;
  void FitFormatScrollBox();
  void FitImageFormat();
  void ShowTab(int index, bool visible);
  // The print page and the buttons over its sheet.
  QWidget* BuildPrintPage();
  QWidget* BuildPanelPrint1(QWidget* parent);
  // The print page's state from its controls and back (the controller's form).
  class PrintPageAdapter;
  // A print control changed: TimerHelp runs `tag` unless the controller is
  // writing the controls or the timer already runs.
  void ArmHelpTimer(int tag, bool modifies);
  // The selected layer is a photo of the sheet.
  bool PhotoSelected() const;
  // Needs a selection; else the message and false.
  bool NeedSelection(const QString& message) const;
  print::TActionsPrint* Actions() const;
  // An order of the print controller's photos: their prices times the copies,
  // or a fixed price for the whole output.
  void RecordOrder(int action, int copies, std::optional<double> fixedPrice);

  // The comparison page's panels and the toggle (main_form_compare.cpp).
  void BuildComparison();
  class ComparisonAdapter;
  ComparisonAdapter* comparison_ = nullptr;  // a child of the window
  QWidget* FPageSelectPhoto = nullptr;
  QWidget* FPanelTopSelectPhotos = nullptr;
  QWidget* FPanelInfoSelectPhotos = nullptr;
  QPushButton* FButtonCloseSelectPhotos = nullptr;

  // The camera program's photo waiting for the modal windows to close.
  void OpenCameraPhoto();
  // Another photo takes the road: the waiting one is dropped and named.
  void DropWaitingCameraPhoto();
  QString cameraPhoto_;
  QTimer* timerCameraPhoto_ = nullptr;  // a child of the window

  // The adapters the models ask the window through (main_form_hosts.h).
  class PhotoWorkflowAdapter;
  class ContextAdapter;
  class FormatPickerAdapter;
  class MarkupAdapter;
  class PhotoParamsAdapter;
  class PaperAdapter;
  class RetouchAdapter;
  struct Adapters;
  // Made first and gone after the context, which asks the window while it ends.
  std::unique_ptr<Adapters> adapters_;

  SkinComponent* FSkinManager = nullptr;
  std::unique_ptr<EditorContext> context_;
  TCornerManager* cornerManager_ = nullptr;
  // --- Online services and the catalogue editor (main_form_online.cpp) ---
  // ButtonCatalog and the marked measures open the catalogue editor.
  void BuildOnlineItems();
  friend class MainSettingsHost;
  // "Редактор форматов", ButtonCatalog and the marked measures.
  void ButtonCatalogClick(QObject* Sender);
  void ItemCheckUpdatesClick();
  // Null Sender: the automatic update, shown only when it offers something.
  void ItemFormatUpdateClick(QObject* Sender);
  QPointer<TFormUpdate> formUpdate_;
  QPointer<TFormUpdateFormat> formUpdateFormat_;
  QPointer<NewsFetch> newsFetch_;
  QPointer<TFormSelectFormats> FFormSelectFormats;
  QPointer<print::TFormPageFormats> FFormPageFormats;

  QWidget* FPanelTopParent = nullptr;
  QWidget* FPanelTop = nullptr;
  std::array<QToolButton*, pbCount> panelButtons_{};
  QToolButton* FButtonClosePanel = nullptr;
  PanelButtons panelState_;
  bool FLarge = true;
  QMenu* FPopupMenuSkins = nullptr;

  QSplitter* FSplitterLeft = nullptr;
  QWidget* FPanelLeft = nullptr;
  // The browser's width, kept while it is hidden (the splitter forgets it).
  int shellWidth_ = kDesignShellWidth;
  FileBrowser* browser_ = nullptr;
  QStackedWidget* FPageControlProject = nullptr;
  QWidget* FPageSrcImage = nullptr;
  LayeredImageView* FImageProject = nullptr;
  // While marks are corrected the photo view keeps its zoom and the photo
  // its place on the page: where the preview's origin lies on the page and
  // at what scale, from the last fit until the next one.
  struct MarkupAnchor {
    QPointF origin;
    double scale = 1;
  };
  std::optional<MarkupAnchor> markupAnchor_;
  bool keepMarkupView_ = false;
  // The padded picture (extension `offset`) placed by the anchor.
  void PlaceKeptMarkupView(TPoint offset);
  std::array<CornerHandle*, kCornerCount> corners_{};
  QWidget* FPageCropImage = nullptr;
  LayeredImageView* FImageCropProject = nullptr;
  LayeredImageView* FImagePrintProject = nullptr;
  std::unique_ptr<print::SheetView> printSheet_;
  std::unique_ptr<PrintPageAdapter> printPage_;
  std::unique_ptr<QPrinter> printer_;
  QWidget* FPanelPrint1 = nullptr;
  QLabel* FPanelNotFaceDetect = nullptr;
  QWidget* FPanelRight = nullptr;
  QTabWidget* FPageControlMain = nullptr;
  QToolButton* FButtonFormat = nullptr;
  QPushButton* FButtonOpenFile2 = nullptr;
  QTabWidget* FPageControlCrop = nullptr;
  int cropPageShown_ = -1;  // for the hide event of the page left
  std::array<QLabel*, 3> labelCrop_{};
  std::array<HelpPicture*, 3> FImageCrop{};
  LayeredImageView* FImageEyeCrop = nullptr;
  std::array<QPushButton*, 3> FButtonStopCrop{};
  std::array<QPushButton*, 4> FButtonRestartCrop{};
  QWidget* FPanelInfoCrop = nullptr;
  QPushButton* FButtonInfoLayout = nullptr;
  TsVnDecimalSpinEdit* FSEditRotate = nullptr;
  QPushButton* FButtonNext2 = nullptr;
  QScrollArea* scrollBoxCrop4_ = nullptr;
  QWidget* FPanelFinalCrop = nullptr;
  LayeredImageView* FImageCrop4 = nullptr;
  TCropLayer* crop4Layer_ = nullptr;  // owned by the view's layers
  QWidget* FPanelLayoutInfo = nullptr;
  std::array<QLabel*, 3> FLabelInfoLayout{};
  std::array<QLabel*, 3> imageInfoLayout_{};
  std::array<QLabel*, 3> statusPanels_{};

  // The format page.
  QScrollArea* scrollBoxFormat_ = nullptr;
  QWidget* panelFormatBottom_ = nullptr;
  QToolButton* FButtonCatalog = nullptr;
  TsVnDecimalSpinEdit* FEditW = nullptr;
  TsVnDecimalSpinEdit* FEditH = nullptr;
  TsVnDecimalSpinEdit* FEditBorderTop = nullptr;
  TsVnDecimalSpinEdit* FEditFrontSize = nullptr;
  TsVnDecimalSpinEdit* FEditBorderBottom = nullptr;
  TsVnDecimalSpinEdit* FEditHeadSize = nullptr;
  QLabel* labelFrontSize_ = nullptr;
  QLabel* labelBorderBottom_ = nullptr;
  QLabel* labelHeadSize_ = nullptr;
  QComboBox* FComboBoxCornerType = nullptr;
  QCheckBox* FCheckBoxGrayscale = nullptr;
  QFrame* FPanelFormat3 = nullptr;
  QLabel* FLabelFormatInfo1 = nullptr;
  QWidget* FPanelFormat = nullptr;
  LayeredImageView* FImageFormat = nullptr;
  QWidget* focusedSizeField_ = nullptr;

  // The processing page.
  QTabWidget* FPageControlEditor = nullptr;
  QScrollArea* scrollBoxEditor1_ = nullptr;
  QPushButton* FButtonEditor1 = nullptr;
  QPushButton* FButtonAllReset = nullptr;
  QPushButton* FButtonNext3 = nullptr;
  std::array<Gauge*, 6> FGauges{};  // brightness, contrast, saturation, red, green, blue
  QComboBox* FComboBoxSharpen = nullptr;
  QComboBox* FComboBoxAutoMode = nullptr;
  QComboBox* FComboBoxPresets = nullptr;
  QPushButton* FButtonParamsUndo = nullptr;
  QPushButton* FButtonParamsRedo = nullptr;
  std::vector<EditorSubPage> editorSubPages_;
  // The levels and lights sub-pages; the levels panel is made on first use.
  LevelsPanel* levelsPanel_ = nullptr;
  LightsPanel* lightsPanel_ = nullptr;
  BackgroundPanel* backgroundPanel_ = nullptr;
  // The button that opened the sub-page shown: its caption goes to the journal.
  QAbstractButton* editorOpener_ = nullptr;
  int editorPageShown_ = kEditorMenu;

  // The print page.
  QScrollArea* scrollBoxPrint_ = nullptr;
  std::array<TsVnDecimalSpinEdit*, 5> FEditPageBorder{};  // EditPageBorder1 … 5
  QPushButton* FBtnSelectTemplate = nullptr;
  QPushButton* FBtnSaveTemplate = nullptr;
  QComboBox* FComboBoxPhotoCount = nullptr;
  QCheckBox* FCheckBoxPrintRotate = nullptr;
  QCheckBox* FCheckBoxAds = nullptr;
  QPushButton* FButtonAds = nullptr;
  QComboBox* FComboBoxMarker = nullptr;
  QRadioButton* FButtonPortrait = nullptr;
  QRadioButton* FButtonLandscape = nullptr;
  QToolButton* FButtonPageFormat = nullptr;
  QPushButton* FButtonPageCatalog = nullptr;
  QLabel* FLabelInfoPaper = nullptr;
  QPushButton* FButtonPrintPage = nullptr;
  QPushButton* FButtonSavePhoto = nullptr;
  QPushButton* FButtonExPrint = nullptr;
  QPushButton* FButtonBurnPage = nullptr;
  QToolButton* FButtonSetFormat = nullptr;
  QToolButton* FButtonPrintRotate1 = nullptr;
  QToolButton* FButtonPrintRotate2 = nullptr;
  QToolButton* FButtonPrintDelete = nullptr;
  QToolButton* FButtonPrintReset = nullptr;
  QMenu* FMenuPrintLayers = nullptr;
  QMenu* FMenuExPrint = nullptr;
  void BuildExPrintMenu();
  std::array<QAction*, 5> itemPrintLayers_{};
  // The save dialog's last picture type.
  int saveTypeIndex_ = 0;
  QAction* FItemPanel1 = nullptr;
  QAction* FItemPanel2 = nullptr;
  std::array<QAction*, 4> FItemPages{};

  bool shown_ = false;
  int updateLocks_ = 0;
};

}  // namespace idsnap
