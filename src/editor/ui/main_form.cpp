/*
 * Builds and drives the program's main window. It has a toolbar whose buttons are hidden and
 * reordered to fit the width, the file browser in a splitter beside a stack of photo pages (source
 * with markup handles, cropped, print sheet, comparison), and a right-hand tab control with the
 * four workflow pages. The workflow state lives in the EditorContext created in the constructor,
 * which reaches the window through adapter objects. The window reads the context and the project
 * again in UpdateComponents, UpdateFormat and UpdateIdsnapPreview. A change of page runs through
 * PageControlMainChange: it may first ask about measures out of bounds, then applies in EnterPage
 * what the workflow's Enter returns. ShowPage switches tabs with signals blocked, so only these
 * explicit calls run the entry steps. Resizes of watched panels reach the layout helpers through
 * eventFilter.
 */
#include "editor/ui/main_form.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "editor/ui/editor_app.h"
#include "editor/ui/file_browser.h"
#include "editor/ui/main_form_hosts.h"
#include "editor/ui/main_form_print_page.h"
#include "editor/ui/open_file_widgets.h"
#include "foundation/application_settings.h"
#include "foundation/busy_cursor.h"
#include "foundation/numerics.h"
#include "foundation/paths.h"
#include "foundation/screen_info.h"
#include "foundation/ui/form_exception.h"
#include "foundation/ui/form_placement.h"
#include "foundation/ui/gauge.h"
#include "foundation/ui/help_windows.h"
#include "foundation/ui/layered_image_view.h"
#include "foundation/ui/skin_manager.h"
#include "foundation/ui/small_dialogs.h"
#include "foundation/ui/spin_edits.h"
#include "foundation/user_texts.h"
#include "foundation/utils.h"
#include "journal/log_manager.h"
#include "photo/format_manager.h"
#include "photo/format_preview.h"
#include "photo/idsnap_project.h"
#include "photo/types.h"
#include "photo/ui/background_panel.h"
#include "print/actions_print.h"
#include "print/sheet_view.h"
#include "print/ui/paper_windows.h"

namespace idsnap {

namespace {

const QString kHintClosePanel = QStringLiteral("Убрать панель инструментов");

// The markup page.
const QString kEyeTitleLeft = QStringLiteral("Определите центр зрачка\nлевого глаза");
const QString kEyeTitleRight = QStringLiteral("Определите центр зрачка\nправого глаза");
const QString kChinTitle = QStringLiteral("Отметьте линию подбородка");
const QString kCrownTitle = QStringLiteral("Отметьте верх головы");
const QString kStopCrop = QStringLiteral("Отменить разметку");
const QString kRestartCrop = QStringLiteral("Разметить снова");
const QString kInfoCrop = QStringLiteral("Фон фотографии был расширен автоматически");
const QString kInfoCropMore = QStringLiteral("Подробнее...");
const QString kInfoLayout = QStringLiteral("Требования...");
const QString kRotateLabel = QStringLiteral("Поворот фото:");
// Sets the rotation field's range. SEditRotateChange also clamps the angle to this range before
// passing it on.
constexpr double kMaxRotate = 45.0;
// The help pictures of the markup steps, below the program folder.
const QString kSamplesFolder = QStringLiteral("Res/Samples/");
const QSize kHelpPictureSize(144, 180);  // the pictures are 240 × 300
const QSize kEyeViewSize(240, 150);

// The toolbar buttons' icons where the desktop theme has none, in
// PanelButtonId order (names, hints and commands come from the menu table).
const std::array<QStyle::StandardPixmap, pbCount> kPanelButtonIcons = {{
    QStyle::SP_DialogOpenButton,
    QStyle::SP_DialogSaveButton,
    QStyle::SP_FileDialogContentsView,
    QStyle::SP_FileDialogListView,
    QStyle::SP_MessageBoxInformation,
    QStyle::SP_DesktopIcon,
    QStyle::SP_DialogHelpButton,
    QStyle::SP_MediaPlay,
    QStyle::SP_DriveNetIcon,
}};

constexpr int kSmallToolbarHeight = 56;  // Large: 32-pixel icons
// HidePanelBtns compares the toolbar's height with this value to choose its wider set of width
// limits, so the two heights must stay different.
constexpr int kBigToolbarHeight = 76;    // 48-pixel icons
// The close-panel button's fixed width beside the toolbar.
constexpr int kClosePanelWidth = 20;
// Used on each side of the photo views in their pages, and by PlaceFaceNotice for the notice's
// inset.
constexpr int kPreviewMargin = 24;

// Removes the button and inserts it again just after `other`, or at the end when `other` is not in
// the order. Example: [A, B, C] with A placed right of C becomes [B, C, A]. Removing first keeps
// each button in the order once.
void PlaceRightOf(std::vector<PanelButtonId>& order, PanelButtonId button, PanelButtonId other) {
  order.erase(std::remove(order.begin(), order.end(), button), order.end());
  auto at = std::find(order.begin(), order.end(), other);
  order.insert(at == order.end() ? at : at + 1, button);
}

// Millimetres and pixels are truncated to whole numbers, and inches get two decimals in the user's
// locale. Example: a W of 35.9 mm shows as 35. Other units return `previous`, so the status text
// stays as it was.
QString SizeText(const TFormatInfo& format, const QString& previous) {
  const QLocale locale;
  switch (format.Units) {
    case unMm:
      return QStringLiteral("Размер: %1 x %2 ").arg(Trunc(format.W)).arg(Trunc(format.H)) + texts::UnitMm;
    case unInch:
      return QStringLiteral("Размер: %1 x %2 ")
                 .arg(locale.toString(double(format.W), 'f', 2), locale.toString(double(format.H), 'f', 2)) +
             texts::UnitInch;
    case unPixels:
      return QStringLiteral("Размер: %1 x %2 ").arg(Trunc(format.W)).arg(Trunc(format.H)) + texts::UnitPixel;
    default:
      return previous;
  }
}

}  // namespace

// --- The toolbar's rules -----------------------------------------------------------

PanelButtons InitialPanelButtons() {
  // Every button starts visible, in PanelButtonId order.
  PanelButtons buttons;
  buttons.visible.fill(true);
  for (int i = 0; i < pbCount; ++i) buttons.order.push_back(PanelButtonId(i));
  return buttons;
}

// Decides from the panel's width which buttons to show, then moves some of them in the order. The
// moves stay in b.order for later calls. Example, big toolbar 650 wide: skins (over 770) and info
// (over 670) are hidden, help, site and tube are shown, and tube is placed right of help. Example,
// other toolbar 500 wide: skins are hidden and help and site are shown.
void HidePanelBtns(PanelButtons& b, int parentHeight, int panelWidth) {
  if (parentHeight != kBigToolbarHeight) {
    b.visible[pbSkins] = panelWidth > 580;
    b.visible[pbHelp] = panelWidth > 490;
    b.visible[pbSite] = panelWidth > 440;
    if (b.visible[pbHelp]) {
      if (b.visible[pbSkins]) PlaceRightOf(b.order, pbHelp, pbSkins);
    } else {
      PlaceRightOf(b.order, pbHelp, pbInfo);
    }
  } else {
    b.visible[pbSkins] = panelWidth > 770;
    b.visible[pbInfo] = panelWidth > 670;
    b.visible[pbHelp] = panelWidth > 600;
    b.visible[pbSite] = panelWidth > 530;
    b.visible[pbTube] = panelWidth > 460;
    if (b.visible[pbSkins]) PlaceRightOf(b.order, pbSkins, pbInfo);
    if (b.visible[pbInfo]) PlaceRightOf(b.order, pbInfo, pbRecents);
    if (b.visible[pbHelp]) PlaceRightOf(b.order, pbTube, pbHelp);
  }
}

// Builds the open dialog's filter: the entries are joined by ";;", the separator Qt's file dialogs
// use between filters. A name typed without an extension gets "jpg".
FileRequest OpenImageDialogRequest() {
  // The pictures of the "all pictures" entry; the chooser compares case
  // sensitively, so both spellings are offered.
  static const QStringList kAll = {"tif", "tiff", "gif", "jpg",  "jpeg", "jpe", "pcx", "bmp", "ico", "cur",  "png",
                                   "dcm", "wmf",  "emf", "tga",  "pxm",  "ppm", "pgm", "pbm", "pnm", "wbmp", "jp2",
                                   "j2k", "dcx",  "psd", "webp", "crw",  "cr2", "nef", "arw", "dng", "orf",  "raf",
                                   "rw2", "pef",  "srw", "heic", "iev",  "lyr", "all", "avi", "mpg", "wmv"};
  auto patterns = [](const QStringList& extensions) {
    QStringList list;
    // Each extension is offered in both cases: "jpg" gives "*.jpg *.JPG".
    for (const QString& e : extensions) list << QStringLiteral("*.") + e << QStringLiteral("*.") + e.toUpper();
    return list.join(QLatin1Char(' '));
  };
  // One entry per format, each naming the extensions the loader opens.
  const QStringList entries = {
      QStringLiteral("Все изображения (%1)").arg(patterns(kAll)),
      QStringLiteral("TIFF (%1)").arg(patterns({"tif", "tiff"})),
      QStringLiteral("GIF (%1)").arg(patterns({"gif"})),
      QStringLiteral("JPEG (%1)").arg(patterns({"jpg", "jpeg", "jpe"})),
      QStringLiteral("PaintBrush (%1)").arg(patterns({"pcx"})),
      QStringLiteral("Windows Bitmap (%1)").arg(patterns({"bmp"})),
      QStringLiteral("Icon (%1)").arg(patterns({"ico"})),
      QStringLiteral("Cursor (%1)").arg(patterns({"cur"})),
      QStringLiteral("PNG (%1)").arg(patterns({"png"})),
      QStringLiteral("DICOM (%1)").arg(patterns({"dcm"})),
      QStringLiteral("Метафайлы Windows (%1)").arg(patterns({"wmf", "emf"})),
      QStringLiteral("Targa (%1)").arg(patterns({"tga"})),
      QStringLiteral("Portable Pixmap (%1)").arg(patterns({"pxm", "ppm", "pgm", "pbm", "pnm"})),
      QStringLiteral("Wireless Bitmap (%1)").arg(patterns({"wbmp"})),
      QStringLiteral("JPEG 2000 (%1)").arg(patterns({"jp2"})),
      QStringLiteral("JPEG 2000 Code Stream (%1)").arg(patterns({"j2k"})),
      QStringLiteral("Multipage PCX (%1)").arg(patterns({"dcx"})),
      QStringLiteral("Camera RAW (%1)")
          .arg(patterns({"crw", "cr2", "nef", "arw", "dng", "orf", "raf", "rw2", "pef", "srw"})),
      QStringLiteral("Photoshop (%1)").arg(patterns({"psd"})),
      QStringLiteral("Векторные объекты (%1)").arg(patterns({"iev"})),
      QStringLiteral("Слои (%1)").arg(patterns({"lyr"})),
      QStringLiteral("Слои и объекты (%1)").arg(patterns({"all"})),
      QStringLiteral("Video for Windows (%1)").arg(patterns({"avi"})),
      QStringLiteral("MPEG (%1)").arg(patterns({"mpg"})),
      QStringLiteral("Windows Media Video (%1)").arg(patterns({"wmv"})),
      QStringLiteral("Все файлы (*)"),
  };
  FileRequest request;
  request.filter = entries.join(QStringLiteral(";;"));
  request.defaultSuffix = QStringLiteral("jpg");
  return request;
}

// --- The photo views ------------------------------------------------------------------

namespace {

// The workflow pages' tabs are all 88 × 36.
class FixedTabBar : public QTabBar {
 public:
  using QTabBar::QTabBar;

 protected:
  // Every tab's hint is 88 × 36. The minimum hint is the same, so tabs are never shrunk or elided.
  QSize tabSizeHint(int) const override { return QSize(88, 36); }
  QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }
};

class MainPageControl : public QTabWidget {
 public:
  explicit MainPageControl(QWidget* parent) : QTabWidget(parent) { setTabBar(new FixedTabBar(this)); }
};

}  // namespace

// --- The window -----------------------------------------------------------------------

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent), adapters_(std::make_unique<Adapters>(*this)) {
  setObjectName(kMainFormName);
  setWindowTitle(kProductName);
  setMinimumSize(kMinWidth, kMinHeight);
  const QSize screen = ScreenInfo::Current().ScreenSize();
  // The window starts at 90% × 80% of the screen, but never below the minimum. Example: a 1920 ×
  // 1080 screen gives 1728 × 864.
  resize(std::max(kMinWidth, Round(0.9 * screen.width())), std::max(kMinHeight, Round(0.8 * screen.height())));

  FSkinManager = new SkinComponent(this);
  // The button state must exist before BuildToolbar, whose SetLargePanelSize call lays out the
  // buttons from it.
  panelState_ = InitialPanelButtons();

  auto* central = new QWidget(this);
  auto* centralLayout = new QVBoxLayout(central);
  centralLayout->setContentsMargins(0, 0, 0, 0);
  centralLayout->setSpacing(0);
  BuildToolbar();
  centralLayout->addWidget(FPanelTopParent);

  auto* body = new QHBoxLayout();
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  FSplitterLeft = new QSplitter(Qt::Horizontal, central);
  FSplitterLeft->setObjectName(QStringLiteral("SplitterLeft"));
  FSplitterLeft->setChildrenCollapsible(false);
  FPanelLeft = new QWidget(FSplitterLeft);
  FPanelLeft->setObjectName(QStringLiteral("PanelLeft"));
  FPanelLeft->setMinimumWidth(kSplitterMinSize);
  auto* leftLayout = new QVBoxLayout(FPanelLeft);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  // The browser is built with the AutoRotatePhoto setting as it stands at this moment.
  browser_ = new FileBrowser(ApplicationSettings().AutoRotatePhoto, FPanelLeft);
  leftLayout->addWidget(browser_);
  FSplitterLeft->addWidget(FPanelLeft);
  // BuildPages creates FPageControlProject and FPanelRight, so they are added to the splitter and
  // the body after it.
  BuildPages();
  ConnectOutputWindows();
  FSplitterLeft->addWidget(FPageControlProject);
  // The browser keeps its width as the window grows, and the photo pages take the extra space.
  FSplitterLeft->setStretchFactor(0, 0);
  FSplitterLeft->setStretchFactor(1, 1);
  // Applied here and again on the first show, when the splitter has its real width.
  ApplyShellWidth();
  body->addWidget(FSplitterLeft, 1);
  body->addWidget(FPanelRight);
  centralLayout->addLayout(body, 1);
  setCentralWidget(central);

  BuildMenu();
  BuildStatusBar();

  // Files opened from the browser go through the same OpenBrowserFile path with this window as
  // host.
  connect(browser_, &FileBrowser::OpenFileRequested, this,
          [this](const QString& fileName) { OpenBrowserFile(AsOpenFileHost(), fileName); });

  // The markup works on this window from the start (the eye view's zoom is
  // set while the context starts).
  auto markup = std::make_unique<TCornerManager>();
  // A raw pointer is kept before ownership moves into the context, so CornerManager() can reach
  // the markup directly.
  cornerManager_ = markup.get();
  context_ = std::make_unique<EditorContext>(&adapters_->context, FSkinManager, std::move(markup), ShowExceptionReport);
  // The markup manager is given the markup adapter as its host once the context that owns the
  // manager exists.
  CornerManager().SetHost(&adapters_->markup);
  BuildComparison();
  context_->FormCreate();
  context_->StartHandover([this](const handover::HandoverFrame& frame) { ReceiveHandover(frame); });
  // The presets of the basic adjustment, with this window as its page.
  if (context_->PhotoParamsManager) {
    context_->PhotoParamsManager->SetForm(&adapters_->photoParams);
    // The preset list is filled only after the manager has this window as its form.
    FillPresets();
  }
  ConnectAdjustPanels();

  // Files dropped from the desktop: the whole window takes them; the photo
  // pages also take thumbnails of the browser, the comparison page adds them.
  InstallDropTarget(this, AsOpenFileHost(), DropTarget::Window);
  // Each photo page is registered by object name. Only the comparison page adds dropped files to
  // the comparison; the others open them as a photo.
  for (int i = 0; i < FPageControlProject->count(); ++i) {
    QWidget* page = FPageControlProject->widget(i);
    InstallDropTarget(
        page, AsOpenFileHost(),
        page->objectName() == QLatin1String("PageSelectPhoto") ? DropTarget::Comparison : DropTarget::PhotoPage);
  }
  // The views cover their pages, so their viewports need their own drop targets.
  InstallDropTarget(FImageProject->viewport(), AsOpenFileHost(), DropTarget::PhotoPage);
  InstallDropTarget(FImageCropProject->viewport(), AsOpenFileHost(), DropTarget::PhotoPage);

  // Crash reports get the window's state lines from ErrorReportLines. The destructor removes this
  // source again.
  SetExceptionReportSource([this](QStringList& lines) { ErrorReportLines(lines); });
  UpdateComponents();
  // The scroll boxes exist by now, so the resize helper passes its guard and sets their heights.
  PageControlMainResize();
}

TMainForm::~TMainForm() {
  // While every widget still exists: the window's values are read from them.
  context_->FormDestroy();
  // A controller that outlived the teardown lets go of the page and its sheet.
  if (context_->ActionsPrint) {
    // The print controller is told to forget this window's page and sheet view, which are
    // destroyed with the window.
    context_->ActionsPrint->SetForm(nullptr);
    context_->ActionsPrint->SetView(nullptr);
  }
  SetExceptionReportSource(nullptr);
  // The host is cleared only while it is still this window's adapter; a host set by other code is
  // left alone.
  if (CornerManager().Host() == &adapters_->markup) CornerManager().SetHost(nullptr);
}

void TMainForm::BuildToolbar() {
  FPanelTopParent = new QWidget(this);
  FPanelTopParent->setObjectName(QStringLiteral("PanelTopParent"));
  auto* layout = new QHBoxLayout(FPanelTopParent);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  FPanelTop = new QWidget(FPanelTopParent);
  FPanelTop->setObjectName(QStringLiteral("PanelTop"));
  // The filter turns every resize of the button panel into HidePanelBtns, which shows and lays out
  // as many buttons as fit.
  FPanelTop->installEventFilter(this);
  layout->addWidget(FPanelTop, 1);

  // One button per toolbar row. Row i belongs to PanelButtonId i, and panelButtons_ is filled in
  // the same order.
  for (int i = 0; i < pbCount; ++i) {
    const ToolbarRow& row = ToolbarRows()[size_t(i)];
    auto* button = new QToolButton(FPanelTop);
    button->setObjectName(QLatin1String(row.name));
    button->setToolTip(QString::fromUtf8(row.hint));
    button->setAutoRaise(true);
    // The desktop theme's icon is used when there is one, else the style's icon from
    // kPanelButtonIcons at the same index.
    button->setIcon(
        QIcon::fromTheme(QLatin1String(row.themeIcon), style()->standardIcon(kPanelButtonIcons[size_t(i)])));
    panelButtons_[size_t(i)] = button;
  }

  FPopupMenuSkins = new QMenu(this);
  FPopupMenuSkins->setObjectName(QStringLiteral("PopupMenuSkins"));
  // The action group makes the skin entries exclusive, so only one is checked at a time.
  auto* skinGroup = new QActionGroup(FPopupMenuSkins);
  for (const SkinMenuItem& item : kSkinMenuItems) {
    QAction* action = FPopupMenuSkins->addAction(QString::fromUtf8(item.caption));
    action->setCheckable(true);
    action->setData(item.tag);
    skinGroup->addAction(action);
    // Each action keeps its own tag. Without an application skin manager a click does nothing.
    connect(action, &QAction::triggered, this, [this, tag = item.tag] {
      if (context_ && context_->AppSkinManager) context_->AppSkinManager->SetSkinIndex(tag);
    });
  }
  // The checks are set again each time the menu opens, from the manager's current index. Without a
  // manager the index is −1 and no entry is checked.
  connect(FPopupMenuSkins, &QMenu::aboutToShow, this, [this] {
    const int index = context_ && context_->AppSkinManager ? context_->AppSkinManager->SkinIndex() : -1;
    for (QAction* action : FPopupMenuSkins->actions()) action->setChecked(action->data().toInt() == index);
  });
  ConnectPanelButtons();

  FButtonClosePanel = new QToolButton(FPanelTopParent);
  FButtonClosePanel->setObjectName(QStringLiteral("ButtonClosePanel"));
  FButtonClosePanel->setToolTip(kHintClosePanel);
  FButtonClosePanel->setAutoRaise(true);
  // The close button lives in the parent panel, beside FPanelTop. ItemPanel1Click hides both
  // panels together.
  FButtonClosePanel->setFixedWidth(kClosePanelWidth);
  FButtonClosePanel->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  FButtonClosePanel->setIconSize(QSize(12, 12));
  connect(FButtonClosePanel, &QToolButton::clicked, this, [this] { ItemPanel1Click(); });
  layout->addWidget(FButtonClosePanel, 0, Qt::AlignTop);

  // Starts with the large-panel size, which also gives the buttons their first layout.
  SetLargePanelSize(true);
}

void TMainForm::BuildPages() {
  FPageControlProject = new QStackedWidget(this);
  FPageControlProject->setObjectName(QStringLiteral("PageControlProject"));
  // The source photo is fitted into its page by UpdatePreview, with the
  // markup's handles around it; the page has no layout.
  FPageSrcImage = new QWidget(FPageControlProject);
  // The filter sends every resize of this page to PageControlProjectResize, which fits the photo
  // and moves the handles again.
  FPageSrcImage->setObjectName(QStringLiteral("PageSrcImage"));
  FPageSrcImage->installEventFilter(this);
  FImageProject = new LayeredImageView(FPageSrcImage);
  FImageProject->setObjectName(QStringLiteral("ImageProject"));
  FImageProject->SetScaleMode(LayeredImageView::ScaleMode::Fit);
  connect(FImageProject, &LayeredImageView::MouseDown, this,
          [this](const LayerMouseEvent& event, Layer*) { ImageProjectMouseDown(event); });
  connect(FImageProject, &LayeredImageView::MouseMove, this,
          [this](const LayerMouseEvent& event, Layer*) { ImageProjectMouseMove(event); });
  // One handle per corner, on the page over the photo view. Each handle's presses, moves and
  // releases go to the markup manager with that handle.
  for (int i = 0; i < kCornerCount; ++i) {
    auto* corner = new CornerHandle(CornerId(i), FPageSrcImage);
    connect(corner, &CornerHandle::MouseDown, this, [this, corner](QPoint at) { CornerTopLeftMouseDown(corner, at); });
    connect(corner, &CornerHandle::MouseMove, this, [this, corner](QPoint at) { CornerTopLeftMouseMove(corner, at); });
    connect(corner, &CornerHandle::MouseUp, this, [this, corner](QPoint) { CornerTopLeftMouseUp(corner); });
    corners_[size_t(i)] = corner;
  }
  // The stack's order fixes its indices: EnterPage selects 0 for the source, 1 for the cut and 2
  // for the print sheet.
  FPageControlProject->addWidget(FPageSrcImage);
  // The cropped photo, placed in its page by UpdatePreview as well.
  FPageCropImage = new QWidget(FPageControlProject);
  FPageCropImage->setObjectName(QStringLiteral("PageCropImage"));
  // Resizes of the cut page also go to PageControlProjectResize.
  FPageCropImage->installEventFilter(this);
  FImageCropProject = new LayeredImageView(FPageCropImage);
  FImageCropProject->setObjectName(QStringLiteral("ImageCropProject"));
  FImageCropProject->SetScaleMode(LayeredImageView::ScaleMode::Fit);
  FPageControlProject->addWidget(FPageCropImage);
  // The print sheet under the buttons that act on its selected photo.
  auto* print = new QWidget(FPageControlProject);
  print->setObjectName(QStringLiteral("PagePrintImage"));
  auto* printLayout = new QVBoxLayout(print);
  printLayout->setContentsMargins(0, 0, 0, 0);
  printLayout->setSpacing(0);
  printLayout->addWidget(BuildPanelPrint1(print));
  FImagePrintProject = new LayeredImageView(print);
  FImagePrintProject->setObjectName(QStringLiteral("ImagePrintProject"));
  FImagePrintProject->SetScaleMode(LayeredImageView::ScaleMode::Fit);
  // The sheet takes focus only when clicked.
  FImagePrintProject->setFocusPolicy(Qt::ClickFocus);
  printLayout->addWidget(FImagePrintProject, 1);
  FPageControlProject->addWidget(print);
  auto* compare = new QWidget(FPageControlProject);
  compare->setObjectName(QStringLiteral("PageSelectPhoto"));
  FPageControlProject->addWidget(compare);
  // The comparison page is the stack's fourth page. The constructor finds it by this object name
  // for its drop target.
  FPageSelectPhoto = compare;

  // Over the photo, on its page: a narrow photo would cut it.
  FPanelNotFaceDetect = new QLabel(kFaceNotDetected, FPageSrcImage);
  FPanelNotFaceDetect->setObjectName(QStringLiteral("PanelNotFaceDetect"));
  FPanelNotFaceDetect->setWordWrap(true);
  FPanelNotFaceDetect->setAlignment(Qt::AlignCenter);
  FPanelNotFaceDetect->setAutoFillBackground(true);
  FPanelNotFaceDetect->setMargin(8);
  FPanelNotFaceDetect->hide();

  FPanelRight = new QWidget(this);
  FPanelRight->setObjectName(QStringLiteral("PanelRight"));
  // The right panel keeps one width. The splitter alone gives the extra width to the photo pages.
  FPanelRight->setFixedWidth(kRightPanelWidth);
  auto* rightLayout = new QVBoxLayout(FPanelRight);
  rightLayout->setContentsMargins(4, 4, 4, 4);
  FPageControlMain = new MainPageControl(FPanelRight);
  FPageControlMain->setObjectName(QStringLiteral("PageControlMain"));
  FPageControlMain->tabBar()->setObjectName(QStringLiteral("PageControlMainTabs"));
  FPageControlMain->tabBar()->setExpanding(false);
  // The captions fit the fixed tabs only without the skins' side padding.
  FPageControlMain->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { padding-left: 0px; padding-right: 0px; }"));
  // With the tab bar filtered, every press on a tab goes through eventFilter, where
  // PageControlMainChanging can refuse the change before the tab moves.
  FPageControlMain->tabBar()->installEventFilter(this);
  FPageControlMain->installEventFilter(this);
  rightLayout->addWidget(FPageControlMain);

  // The order of the tabs fixes their indices; MenuViewClick compares FItemPages 0 to 3 with the
  // current index.
  FPageControlMain->addTab(BuildFormatPage(), QStringLiteral("Формат"));
  FPageControlMain->addTab(BuildLayoutPage(), QStringLiteral("Разметка"));
  FPageControlMain->addTab(BuildEditorPage(), QStringLiteral("Обработка"));
  FPageControlMain->addTab(BuildPrintPage(), QStringLiteral("Печать"));
  // Only changes made with signals on reach this handler. ShowPage blocks them, and its callers
  // run PageControlMainChange themselves.
  connect(FPageControlMain, &QTabWidget::currentChanged, this, [this] { PageControlMainChange(FPageControlMain); });
}

QWidget* TMainForm::BuildLayoutPage() {
  auto* layout = new QWidget(FPageControlMain);
  layout->setObjectName(QStringLiteral("PageLayout"));
  auto* layoutBox = new QVBoxLayout(layout);
  FPageControlCrop = new QTabWidget(layout);
  FPageControlCrop->setObjectName(QStringLiteral("PageControlCrop"));
  FPageControlCrop->tabBar()->hide();  // switched by the markup
  layoutBox->addWidget(FPageControlCrop, 1);
  FButtonNext2 = new QPushButton(texts::ButtonNext, layout);
  FButtonNext2->setObjectName(QStringLiteral("ButtonNext2"));
  FButtonNext2->setMinimumHeight(40);
  connect(FButtonNext2, &QPushButton::clicked, this, [this] { ButtonNext2Click(); });
  layoutBox->addWidget(FButtonNext2);

  auto button = [this](QWidget* parent, const QString& name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
  };
  // Restart buttons are numbered from 1 and stored at number − 1. Each one restarts the markup.
  auto restart = [&](QWidget* parent, int number) {
    QPushButton* b = button(parent, QStringLiteral("ButtonRestartCrop%1").arg(number), kRestartCrop);
    connect(b, &QPushButton::clicked, this, [this] { ButtonRestartCrop1Click(); });
    FButtonRestartCrop[size_t(number - 1)] = b;
    return b;
  };
  // A step page: its title, its help picture, and the row of its buttons.
  auto step = [&](int index, const QString& caption, const QString& title, int restartNumber) {
    auto* page = new QWidget(FPageControlCrop);
    page->setObjectName(QStringLiteral("PageCrop%1").arg(index + 1));
    auto* box = new QVBoxLayout(page);
    QLabel* label = new QLabel(title, page);
    label->setObjectName(QStringLiteral("LabelCrop%1").arg(index + 1));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QFont bold = label->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    label->setFont(bold);
    box->addWidget(label);
    // The picture gives way on a short window, so the eye view and the
    // buttons keep their room.
    auto* picture = new HelpPicture(kHelpPictureSize, kHelpPictureSize / 3, page);
    picture->setObjectName(QStringLiteral("ImageCrop%1").arg(index + 1));
    box->addWidget(picture, 0, Qt::AlignHCenter);
    labelCrop_[size_t(index)] = label;
    FImageCrop[size_t(index)] = picture;
    if (index == 0) {
      FImageEyeCrop = new LayeredImageView(page);
      FImageEyeCrop->setObjectName(QStringLiteral("ImageEyeCrop"));
      FImageEyeCrop->setFixedSize(kEyeViewSize);
      FImageEyeCrop->setFrameShape(QFrame::Box);
      FImageEyeCrop->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      FImageEyeCrop->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      box->addWidget(FImageEyeCrop, 0, Qt::AlignHCenter);
    }
    auto* row = new QHBoxLayout();
    QPushButton* stop = button(page, QStringLiteral("ButtonStopCrop%1").arg(index + 1), kStopCrop);
    // Every stop button stops the markup through the same handler.
    connect(stop, &QPushButton::clicked, this, [this] { ButtonStopCrop1Click(); });
    FButtonStopCrop[size_t(index)] = stop;
    row->addWidget(stop);
    row->addWidget(restart(page, restartNumber));
    box->addLayout(row);
    box->addStretch(1);
    FPageControlCrop->addTab(page, caption);
  };
  // The first page's restart button is shut until there is a mark to undo
  // (PageCrop1Show), hence its number.
  step(0, QStringLiteral("Глаза"), kEyeTitleLeft, 4);
  step(1, QStringLiteral("Подбородок"), kChinTitle, 2);
  step(2, QStringLiteral("Верх"), kCrownTitle, 3);

  // The correction: the notice about the extended background, the sample
  // markup, the measures, the rotation field and the buttons.
  auto* correction = new QWidget(FPageControlCrop);
  correction->setObjectName(QStringLiteral("PageCrop4"));
  auto* correctionBox = new QVBoxLayout(correction);
  correctionBox->setContentsMargins(0, 0, 0, 0);
  scrollBoxCrop4_ = new QScrollArea(correction);
  scrollBoxCrop4_->setObjectName(QStringLiteral("ScrollBoxCrop4"));
  scrollBoxCrop4_->setWidgetResizable(true);
  scrollBoxCrop4_->setFrameShape(QFrame::NoFrame);
  // Without a horizontal bar the content is laid out within the page's width.
  scrollBoxCrop4_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget(scrollBoxCrop4_);
  auto* box = new QVBoxLayout(content);
  auto* notice = new QFrame(content);
  notice->setObjectName(QStringLiteral("PanelInfoCrop"));
  notice->setFrameShape(QFrame::StyledPanel);
  auto* noticeBox = new QVBoxLayout(notice);
  auto* noticeText = new QLabel(kInfoCrop, notice);
  noticeText->setObjectName(QStringLiteral("LabelInfoCrop"));
  noticeText->setWordWrap(true);
  noticeBox->addWidget(noticeText);
  // Any link in this label opens the layout help; the href value itself is not used.
  auto* more = new QLabel(QStringLiteral("<a href=\"more\">%1</a>").arg(kInfoCropMore), notice);
  more->setObjectName(QStringLiteral("LabelInfoCropMore"));
  more->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  connect(more, &QLabel::linkActivated, this, [this] { LabelInfoCropMoreClick(); });
  noticeBox->addWidget(more);
  // Stays hidden until UpdateFormat finds the photo offset inside a padded picture.
  notice->hide();
  FPanelInfoCrop = notice;
  box->addWidget(notice);
  box->addWidget(BuildFinalCrop(content));
  auto* buttons = new QHBoxLayout();
  FButtonInfoLayout = button(content, QStringLiteral("ButtonInfoLayout"), kInfoLayout);
  connect(FButtonInfoLayout, &QPushButton::clicked, this, [this] { ButtonInfoLayoutClick(); });
  buttons->addWidget(FButtonInfoLayout);
  buttons->addWidget(restart(content, 1));
  box->addLayout(buttons);
  box->addWidget(BuildLayoutInfo(content));
  auto* rotateRow = new QHBoxLayout();
  auto* rotateLabel = new QLabel(kRotateLabel, content);
  rotateRow->addWidget(rotateLabel);
  FSEditRotate = new TsVnDecimalSpinEdit(content);
  FSEditRotate->setObjectName(QStringLiteral("SEditRotate"));
  FSEditRotate->SetMinValue(-kMaxRotate);
  FSEditRotate->SetMaxValue(kMaxRotate);
  FSEditRotate->SetIncrement(0.5L);
  FSEditRotate->SetDecimalPlaces(1);
  FSEditRotate->SetAddChar(QStringLiteral("°"));
  FSEditRotate->SetValue(0);
  rotateLabel->setBuddy(FSEditRotate);
  // Every change of the value goes through SEditRotateChange, except the ones SetRotateSilently
  // makes.
  connect(FSEditRotate, &TsBaseSpinEdit::Change, this, [this] { SEditRotateChange(); });
  rotateRow->addWidget(FSEditRotate);
  rotateRow->addStretch(1);
  box->addLayout(rotateRow);
  box->addStretch(1);
  scrollBoxCrop4_->setWidget(content);
  correctionBox->addWidget(scrollBoxCrop4_, 1);
  correctionBox->addStretch(0);
  FPageControlCrop->addTab(correction, QStringLiteral("Коррекция"));

  // currentChanged gives only the new index, so the page being left is remembered here for
  // PageCrop1Hide.
  cropPageShown_ = FPageControlCrop->currentIndex();
  connect(FPageControlCrop, &QTabWidget::currentChanged, this, [this](int index) {
    PageCrop1Hide(cropPageShown_);
    cropPageShown_ = index;
    PageCrop1Show();
  });
  return layout;
}

void TMainForm::BuildStatusBar() {
  statusBar()->setObjectName(QStringLiteral("StatusBar"));
  for (size_t i = 0; i < statusPanels_.size(); ++i) {
    auto* panel = new QLabel(statusBar());
    panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    // Panel 2, the format size, takes the stretch. UpdateStatusBar gives panels 0 and 1 fixed
    // widths.
    statusBar()->addWidget(panel, i == 2 ? 1 : 0);
    statusPanels_[i] = panel;
  }
}

// --- Toolbar ------------------------------------------------------------------------------

void TMainForm::SetLargePanelSize(bool Large) {
  FLarge = Large;
  // A large panel uses the lower height with 32-pixel icons and 48-pixel buttons; the other uses
  // the higher height with 48-pixel icons and 66-pixel buttons. The skins button is 16 pixels
  // wider in both.
  FPanelTopParent->setFixedHeight(Large ? kSmallToolbarHeight : kBigToolbarHeight);
  // HidePanelBtns reads the parent panel's height to choose its width limits, so the height is set
  // before it runs.
  HidePanelBtns();
  const int icon = Large ? 32 : 48;
  const int width = Large ? 48 : 66;
  for (int i = 0; i < pbCount; ++i) {
    QToolButton* button = panelButtons_[size_t(i)];
    button->setIconSize(QSize(icon, icon));
    button->setFixedWidth(i == pbSkins ? width + 16 : width);
  }
  // The buttons are laid out again because their widths changed after HidePanelBtns placed them.
  LayoutPanelButtons();
}

void TMainForm::HidePanelBtns() {
  idsnap::HidePanelBtns(panelState_, FPanelTopParent->height(), FPanelTop->width());
  LayoutPanelButtons();
}

void TMainForm::LayoutPanelButtons() {
  // Buttons are 4 pixels from the panel's top and bottom.
  const int height = FPanelTopParent->height() - 8;
  int x = 0;
  for (PanelButtonId id : panelState_.order) {
    QToolButton* button = panelButtons_[id];
    if (!panelState_.visible[id]) {
      button->hide();
      continue;
    }
    // Gaps: 4 before the open button, and 10 before the recent-files and skins buttons. After each
    // button 4 follow, or 14 after skins. Example: open at x = 4 and 48 wide puts the next button
    // at x = 56.
    x += id == pbOpen ? 4 : (id == pbRecents || id == pbSkins) ? 10 : 0;
    button->setGeometry(x, 4, button->width(), height);
    // The fixed height keeps the button's layout from changing the height just set.
    button->setFixedHeight(height);
    button->show();
    x += button->width() + (id == pbSkins ? 14 : 4);
  }
}

void TMainForm::ItemPanel1Click() {
  // Toggles the button panel. The parent, with the close button, follows it, and the menu's check
  // mirrors the result.
  FPanelTop->setVisible(FPanelTop->isHidden());
  FPanelTopParent->setVisible(!FPanelTop->isHidden());
  FItemPanel1->setChecked(!FPanelTop->isHidden());
}

void TMainForm::ItemPanel2Click() {
  const bool show = FPanelLeft->isHidden();
  // The width is remembered only when a visible panel is being hidden, so ApplyShellWidth brings
  // it back later.
  if (!show && FPanelLeft->isVisible()) shellWidth_ = FPanelLeft->width();
  FPanelLeft->setVisible(show);
  if (show) ApplyShellWidth();
  FItemPanel2->setChecked(show);
}

void TMainForm::ApplyShellWidth() {
  if (FPanelLeft->isHidden()) return;
  // The photo side gets at least one pixel. Example: before the first show the splitter may be 0
  // wide; with a shell width of 250 the sizes become {250, 1}.
  const int total = std::max(FSplitterLeft->width(), shellWidth_ + 1);
  FSplitterLeft->setSizes({shellWidth_, total - shellWidth_});
}

void TMainForm::UpdateStatusBar() {
  const QFontMetrics metrics(font());
  QLabel* path = statusPanels_[0];
  QLabel* name = statusPanels_[1];
  // The format name's width is its text clamped to 50–300 pixels, plus 20. The path gets what is
  // left less 150, at least 50, plus 20. Example: a 1000-pixel window and a 120-pixel name give
  // 140, the path's limit is 710, and a 900-pixel path gets 730.
  const int nameWidth = std::clamp(metrics.horizontalAdvance(name->text()), 50, 300) + 20;
  const int pathMax = width() - nameWidth - 150;
  const int pathWidth = std::max(50, std::min(metrics.horizontalAdvance(path->text()), pathMax)) + 20;
  name->setFixedWidth(nameWidth);
  path->setFixedWidth(pathWidth);
}

// --- Workflow pages ------------------------------------------------------------------------

void TMainForm::UpdateComponents() {
  EditorContext& ctx = *context_;
  // The flag is restored, not cleared, so a nested call keeps the outer call's setting. Handlers
  // such as ButtonRestartCrop1Click do nothing while it is set.
  const bool was = ctx.UpdatingComponents;
  ctx.UpdatingComponents = true;
  if (ctx.Format) {
    // The size fields' decimals follow their values (ShowFormatInFields).
    const TFormatInfo& format = *ctx.Format;
    // GOST layouts show the front-size field instead of the head-size field and lock the bottom
    // border.
    const bool gost = format.LayoutType == ltGOST;
    labelFrontSize_->setVisible(gost);
    FEditFrontSize->setVisible(gost);
    labelHeadSize_->setVisible(!gost);
    FEditHeadSize->setVisible(!gost);
    labelBorderBottom_->setEnabled(!gost);
    FEditBorderBottom->setEnabled(!gost);
  }
  const bool photo = ctx.IdsnapProject && !ctx.IdsnapProject->SrcBitmap().Empty();
  // With a photo loaded the button reads "Next", with its arrow after the text through
  // right-to-left layout. ButtonOpenFile2Click then takes the user to the markup instead of
  // opening a file.
  if (photo) {
    FButtonOpenFile2->setText(texts::ButtonNext);
    FButtonOpenFile2->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    FButtonOpenFile2->setLayoutDirection(Qt::RightToLeft);
  } else {
    FButtonOpenFile2->setText(texts::ButtonOpenPhoto);
    FButtonOpenFile2->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    FButtonOpenFile2->setLayoutDirection(Qt::LeftToRight);
  }
  // Processing and print need a finished markup (or the marks found before it).
  const bool marked = ctx.Workflow().CutReachable();
  ShowTab(kPageEditor, marked);
  ShowTab(kPagePrint, marked);

  statusPanels_[0]->setText(ctx.IdsnapProject ? ctx.IdsnapProject->SrcFile() : QString());
  if (ctx.Format) {
    statusPanels_[1]->setText(ctx.Format->Name);
    // A format with other units keeps the size text the panel already had.
    statusPanels_[2]->setText(SizeText(*ctx.Format, statusPanels_[2]->text()));
  }
  UpdateStatusBar();
  ctx.UpdatingComponents = was;
}

void TMainForm::ShowTab(int index, bool visible) {
  // Hiding the shown page's tab would make the tab bar choose another page.
  if (FPageControlMain->isTabVisible(index) == visible) return;
  // The shown page's tab stays visible for now. A later call hides it once the user has moved to
  // another page.
  if (!visible && FPageControlMain->currentIndex() == index) return;
  FPageControlMain->setTabVisible(index, visible);
}

void TMainForm::UpdatePreview() {
  // The photo's aspect fitted and centred into its page less the margin; the
  // view's scale then fills it.
  markupAnchor_.reset();
  // Fit mode comes back after PlaceKeptMarkupView set an explicit scale.
  FImageProject->SetScaleMode(LayeredImageView::ScaleMode::Fit);
  const Bitmap32& photo = FImageProject->Bitmap();
  const Rect room{kPreviewMargin, kPreviewMargin, std::max(kPreviewMargin, FPageSrcImage->width() - kPreviewMargin),
                  std::max(kPreviewMargin, FPageSrcImage->height() - kPreviewMargin)};
  const Rect bounds =
      FitAspectRect(room, photo.Width(), photo.Height(), HorizontalAlign::Center, VerticalAlign::Center);
  // At least one pixel in each direction, even with no photo or a page smaller than its margins.
  FImageProject->setGeometry(bounds.Left, bounds.Top, std::max(1, bounds.Width()), std::max(1, bounds.Height()));

  // The cropped photo at its own size while it is well inside its page,
  // else fitted like the source.
  const Bitmap32& crop = FImageCropProject->Bitmap();
  const int pw = FPageCropImage->width(), ph = FPageCropImage->height();
  if (crop.Empty()) {
    FImageCropProject->setGeometry(0, 0, std::max(1, pw), std::max(1, ph));
  } else if (crop.Width() < pw - 2 * kPreviewMargin && crop.Height() < ph - 2 * kPreviewMargin) {
    FImageCropProject->setGeometry((pw - crop.Width()) / 2, (ph - crop.Height()) / 2, crop.Width(), crop.Height());
  } else {
    const Rect page{kPreviewMargin, kPreviewMargin, std::max(kPreviewMargin, pw - kPreviewMargin),
                    std::max(kPreviewMargin, ph - kPreviewMargin)};
    const Rect fitted =
        FitAspectRect(page, crop.Width(), crop.Height(), HorizontalAlign::Center, VerticalAlign::Center);
    FImageCropProject->setGeometry(fitted.Left, fitted.Top, std::max(1, fitted.Width()), std::max(1, fitted.Height()));
  }
}

void TMainForm::UpdateFormat() {
  // Without a context or a format there is nothing to show, and the format button keeps its text.
  if (!context_ || !context_->Format) return;
  const TFormatInfo& format = *context_->Format;
  TIdsnapProject* project = context_->IdsnapProject.get();
  // The project takes its own copy first: the frame below is cut for it.
  if (project) project->SetFormat(format);
  // The finished markup shows the photo padded and turned as the cut needs
  // it. (A wizard under way keeps the picture it is marking.)
  TCropLayer* layer = CornerManager().CropLayer();
  // Only after a finished markup. A wizard under way keeps its picture and marks.
  if (project && context_->Workflow().MarkupFinished()) {
    layer->CropRect = project->FinalRect();
    std::optional<MarkupSource> source = BuildMarkupSource(*project);
    // Without a padded source the preview photo is used with no offset.
    if (!source) source = MarkupSource{project->PreviewSrcBitmap(), TPoint{}};
    const QRectF picture(0, 0, source->picture.Width(), source->picture.Height());
    // The view is kept only during MarksAdjusted, and only when a picture is already shown.
    const bool keep = keepMarkupView_ && !FImageProject->Bitmap().Empty();
    // The anchor is recorded once per kept run: the page position where the unpadded photo's
    // origin is drawn, and the view's scale. UpdatePreview clears it.
    if (keep && !markupAnchor_)
      markupAnchor_ = MarkupAnchor{QPointF(FImageProject->geometry().topLeft()) + FImageProject->Offset() +
                                       QPointF(layer->OffsetX, layer->OffsetY) * FImageProject->Scale(),
                                   FImageProject->Scale()};
    FImageProject->SetBitmap(std::move(source->picture));
    layer->OffsetX = source->offset.X;
    layer->OffsetY = source->offset.Y;
    // The layer covers the whole padded picture; its offset marks the photo's place within it.
    layer->SetLocation(picture);
    if (keep)
      PlaceKeptMarkupView(source->offset);
    else
      UpdatePreview();
    // The notice is shown when the photo sits to the right of or below the padded picture's
    // origin.
    FPanelInfoCrop->setVisible(source->offset.X > 0 || source->offset.Y > 0);
    // The correction box's maximum height depends on whether the notice is shown.
    PageControlMainResize();
    layer->Refresh();
  }
  // Any change of format drops the cut. ShowCut builds it again on entering a page that needs it.
  FImageCropProject->SetBitmap(Bitmap32());
  FButtonFormat->setText(format.Name);
  FButtonFormat->setIcon(QIcon(DocumentTypeIcon(format.IconIndex, QSize(32, 32))));
  // The format button is usable only when there is a format to choose from.
  FButtonFormat->setEnabled(context_->FormatManager && context_->FormatManager->GetCountFormats() > 0);
  CornerManager().UpdateImageCorners();
  FPanelLayoutInfo->setVisible(ApplicationSettings().LayoutShowInfo);
  ShowLayoutMeasures();
  UpdateIdsnapPreview();
  UpdateFormatInfo();
}

void TMainForm::MarksAdjusted() {
  // keepMarkupView_ is true only for this UpdateFormat and is restored when the scope ends, even
  // if it throws.
  const QScopedValueRollback keep(keepMarkupView_, true);
  UpdateFormat();
}

void TMainForm::PlaceKeptMarkupView(TPoint offset) {
  // The picture at the anchor's scale with the photo where it was; the view
  // covers as much of it as the page has room for.
  const double scale = markupAnchor_->scale;
  const Bitmap32& picture = FImageProject->Bitmap();
  // Where the padded picture's top-left must go so the photo stays put. Example: origin (100, 80),
  // scale 0.5 and a new padding offset of (40, 20) give (80, 70).
  const QPointF topLeft = markupAnchor_->origin - QPointF(offset.X, offset.Y) * scale;
  const QRect room(kPreviewMargin, kPreviewMargin, FPageSrcImage->width() - 2 * kPreviewMargin,
                   FPageSrcImage->height() - 2 * kPreviewMargin);
  // Only the part inside the room is covered. If nothing of it is inside, the photo is fitted as
  // usual instead.
  const QRect bounds = QRectF(topLeft, QSizeF(picture.Width(), picture.Height()) * scale).toAlignedRect() & room;
  if (bounds.isEmpty()) {
    UpdatePreview();
    return;
  }
  FImageProject->setGeometry(bounds);
  FImageProject->SetScale(scale);
  // What lies beyond the room stays out of sight rather than scrolling.
  FImageProject->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FImageProject->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The picture's position inside the view, rounded to whole pixels.
  FImageProject->SetOffset(QPointF(std::nearbyint(topLeft.x() - bounds.x()), std::nearbyint(topLeft.y() - bounds.y())));
}

void TMainForm::UpdateIdsnapPreview() {
  EditorContext& ctx = *context_;
  if (!ctx.Format || !ctx.IdsnapPreview) return;
  TIdsnapProject& preview = *ctx.IdsnapPreview;
  THighlightMode highlight = hmNone;
  // The focused size field picks the part of the format preview that is highlighted.
  if (focusedSizeField_ == FEditBorderTop)
    highlight = hmTopBorder;
  else if (focusedSizeField_ == FEditBorderBottom)
    highlight = hmBottomBorder;
  else if (focusedSizeField_ == FEditHeadSize)
    highlight = hmHeadSize;
  else if (focusedSizeField_ == FEditFrontSize)
    highlight = hmFrontSize;
  const int32_t sample = ApplicationSettings().IndexPreviewPhoto;

  // The format page renders a preview into FImageFormat. On the correction step the gray sample is
  // loaded and shown as the sample markup, and FImageFormat is emptied. Other pages change no
  // picture but still refresh the controls and fields.
  if (FPageControlMain->currentIndex() == kPageFormat) {
    const Bitmap32* picture = RenderFormatPreview(preview, *ctx.Format, sample, highlight);
    ShowSampleMarkup(false);
    FImageFormat->SetBitmap(picture ? *picture : Bitmap32());
    FitImageFormat();
  } else if (FPageControlMain->currentIndex() == kPageLayout && FPageControlCrop->currentIndex() == 3) {
    preview.SetFormat(*ctx.Format);
    preview.FinalEffects().SetHighlightMode(highlight);
    const bool loaded = LoadPreviewSample(preview, PreviewSample(sample), SampleKind::Gray);
    FImageFormat->SetBitmap(Bitmap32());
    ShowSampleMarkup(loaded);
  }

  UpdateComponents();
  ShowFormatInFields();
}

void TMainForm::FitImageFormat() {
  // The picture fitted and centred into its panel (its size plus one pixel).
  const Bitmap32& picture = FImageFormat->Bitmap();
  const Rect panel{0, 0, FPanelFormat->width() + 1, FPanelFormat->height() + 1};
  const Rect fitted = picture.Empty() ? panel
                                      : FitAspectRect(panel, picture.Width(), picture.Height(), HorizontalAlign::Center,
                                                      VerticalAlign::Center);
  FImageFormat->setGeometry(fitted.Left, fitted.Top, std::max(1, fitted.Width()), std::max(1, fitted.Height()));
}

void TMainForm::PageControlMainResize() {
  // Called from the constructor and from resizes before every box exists, and then does nothing.
  if (!scrollBoxFormat_ || !scrollBoxCrop4_ || !scrollBoxEditor1_ || !scrollBoxPrint_ || !context_) return;
  // The pages' layouts keep each box above its page's bottom panel.
  scrollBoxFormat_->setMaximumHeight(484);
  // The correction box may grow to 500 while the padding notice is shown, else to 455.
  scrollBoxCrop4_->setMaximumHeight(FPanelInfoCrop->isHidden() ? 455 : 500);
  scrollBoxEditor1_->setMaximumHeight(450);
  // At least the original's height, and no taller than its controls need:
  // the paper notice and the buttons follow right below.
  scrollBoxPrint_->setMaximumHeight(std::max(425, scrollBoxPrint_->widget()->sizeHint().height()));
  UpdateFormatInfo();
}

void TMainForm::CheckIdsnapImage(int PageIndexIfFail) {
  // An existing cut needs no check.
  if (!FImageCropProject->Bitmap().Empty()) return;
  // The pages that need the cut cannot take the user back: the markup page does.
  const int page = PageIndexIfFail >= kPageEditor ? kPageLayout : PageIndexIfFail;
  // The page is shown with signals blocked, then entered through the usual path before the message
  // is shown.
  ShowPage(page);
  PageControlMainChange(nullptr);
  ShowMessageBox(kMsgBadFormat.arg(context_->Format ? context_->Format->Name : QString()),
                 {MsgButtons::OK, MsgIcon::Information});
}

bool TMainForm::CheckFormat() {
  EditorContext& ctx = *context_;
  // A Tag of 1 on an info label marks a measure out of bounds. Label 0 is the face area and counts
  // only when the format checks face size; label 2 is the eye distance.
  const bool faceOut = ctx.Format && ctx.Format->FaceSizeEnabled && FLabelInfoLayout[0]->property("Tag").toInt() == 1;
  const bool eyeOut = FLabelInfoLayout[2]->property("Tag").toInt() == 1;
  QString question;
  // Both deviations give one question unless both are already ignored. An ignored one alone is not
  // asked again.
  if (faceOut && eyeOut && (!ctx.IgnoreFaceArea || !ctx.IgnoreEyeDistance))
    question = kAskFixBoth;
  else if (faceOut && !ctx.IgnoreFaceArea)
    question = kAskFixFaceArea;
  else if (eyeOut && !ctx.IgnoreEyeDistance)
    question = kAskFixEyeDistance;
  if (question.isEmpty()) return true;

  const int entering = FPageControlMain->currentIndex();
  // The last page is shown while the question is open, so the refused page is not seen behind it.
  ShowPage(ctx.LastPageControlIndex);
  switch (ShowConfirmDialog(kProductName, question, kFixMarkup, kIgnoreDeviation, QString())) {
    case MsgResult::Yes:
      ShowPage(kPageLayout);
      PageControlMainChange(nullptr);
      return false;
    // Each flag is set to whether its measure is out of bounds now, so a measure back within
    // bounds clears its flag.
    case MsgResult::No:
      ctx.IgnoreFaceArea = faceOut;
      ctx.IgnoreEyeDistance = eyeOut;
      ShowPage(entering);
      PageControlMainChange(nullptr);
      return true;
    // Any other answer, such as closing the dialog, refuses the page and leaves the last page
    // shown.
    default:
      return false;
  }
}

bool TMainForm::PageControlMainChanging() {
  // No page can be entered without a photo. The message tells the user to load one first.
  if (!context_->IdsnapProject || context_->IdsnapProject->SrcBitmap().Empty()) {
    ShowMessageBox(kMsgLoadPhotoFirst, {MsgButtons::OK, MsgIcon::Information});
    return false;
  }
  // Leaving the processing page keeps its open adjustment.
  if (FPageControlMain->currentIndex() == kPageEditor) ApplyOpenSubPage(true);
  return true;
}

void TMainForm::FillCroppedView() {
  TIdsnapProject& project = *context_->IdsnapProject;
  const Bitmap32* photo = project.FinalBitmap();
  // When the project has no final bitmap, an empty cut is shown.
  FImageCropProject->SetBitmap(photo ? *photo : Bitmap32());
  UpdatePreview();
}

void TMainForm::PageControlMainChange(QObject* Sender) {
  // A change from the tab bar holds back repaints until the whole entry is done.
  if (Sender) LockWindowUpdates();
  EditorContext& ctx = *context_;
  // An adjustment left open is kept (the background only by a tab click).
  ApplyOpenSubPage(false);
  const int asked = FPageControlMain->currentIndex();
  // The cut's pages first ask about measures out of bounds; the question may
  // itself take the user to another page. A refused processing page that
  // left the print page shown goes on as the print page, with its own check.
  bool enter = !PhotoWorkflow::NeedsCut(asked) || CheckFormat();
  if (!enter && asked == kPageEditor && FPageControlMain->currentIndex() == kPagePrint) enter = CheckFormat();
  // The workflow decides, from the shown page and the last one, which page is entered and what
  // happens to the markup.
  if (enter) EnterPage(ctx.Workflow().Enter(FPageControlMain->currentIndex(), ctx.LastPageControlIndex));
  // Updated even when entry was refused, so it always names the page now shown.
  ctx.LastPageControlIndex = FPageControlMain->currentIndex();
  if (Sender) UnlockWindowUpdates();
}

void TMainForm::EnterPage(const PageEntry& entry) {
  TCornerManager& markup = CornerManager();
  // The workflow may redirect to another page; it is shown without signals.
  if (entry.page != FPageControlMain->currentIndex()) ShowPage(entry.page);
  // The markup page shows the photo before a new wizard measures the view.
  if (entry.page == kPageLayout) FPageControlProject->setCurrentIndex(0);
  // Start begins a new markup and Stop ends the running one; other values leave it alone.
  if (entry.markup == MarkupAction::Start) markup.StartCrop();
  if (entry.markup == MarkupAction::Stop) markup.StopCrop();
  switch (entry.page) {
    case kPageFormat:
      FPageControlProject->setCurrentIndex(0);
      UpdateIdsnapPreview();
      break;
    case kPageLayout:
      // A new markup sets its own picture, so the preview is refreshed only when no markup is
      // starting.
      if (entry.markup != MarkupAction::Start) UpdateIdsnapPreview();
      break;
    case kPageEditor:
      // The cut page of the stack, with the cut built if it is missing.
      FPageControlProject->setCurrentIndex(1);
      ShowCut();
      break;
    case kPagePrint:
      ShowCut();
      // The check of the cut may have sent the user elsewhere.
      if (FPageControlMain->currentIndex() != kPagePrint) break;
      FPageControlProject->setCurrentIndex(2);
      // Coming back: the photos follow the edits; else the sheet is laid out.
      if (print::TActionsPrint* actions = Actions()) {
        if (FImagePrintProject->Layers().Count() > 0)
          actions->UpdateLayers();
        else
          actions->ShowPrintPage(true, true, false, false);
      }
      break;
    default:
      break;
  }
}

void TMainForm::ShowCut() {
  // An existing cut is kept. Otherwise it is built and checked, and the check may move the user
  // back.
  if (!FImageCropProject->Bitmap().Empty()) return;
  FillCroppedView();
  CheckIdsnapImage(context_->LastPageControlIndex);
}

void TMainForm::MenuViewClick() {
  const bool photo = context_->IdsnapProject && !context_->IdsnapProject->SrcBitmap().Empty();
  const bool finished = context_->Workflow().MarkupFinished();
  // The format page is always available, the markup page needs a photo, and processing and print
  // need a finished markup. The checks mirror the current tab and both panels.
  FItemPages[0]->setEnabled(true);
  FItemPages[1]->setEnabled(photo);
  FItemPages[2]->setEnabled(finished);
  FItemPages[3]->setEnabled(finished);
  for (int i = 0; i < 4; ++i) FItemPages[size_t(i)]->setChecked(FPageControlMain->currentIndex() == i);
  FItemPanel1->setChecked(!FPanelTop->isHidden());
  FItemPanel2->setChecked(!FPanelLeft->isHidden());
}

void TMainForm::ItemPageClick(int index) {
  // Choosing the shown page again does nothing.
  if (FPageControlMain->currentIndex() == index) return;
  ShowPage(index);
  PageControlMainChange(nullptr);
}

void TMainForm::ButtonNext2Click() {
  // Updates are held while the page changes, so the window repaints once.
  LockWindowUpdates();
  ShowPage(kPageEditor);
  PageControlMainChange(nullptr);
  UnlockWindowUpdates();
}

void TMainForm::ButtonNext3Click() {
  LockWindowUpdates();
  ShowPage(kPagePrint);
  PageControlMainChange(nullptr);
  UnlockWindowUpdates();
}

QImage TMainForm::FullScreenPicture() const {
  try {
    switch (FPageControlMain->currentIndex()) {
      case kPageFormat:
      case kPageLayout:
        return FImageProject->Bitmap().Image();
      case kPageEditor:
        return FImageCropProject->Bitmap().Image();
      default: {
        // The first page of the sheet as it prints.
        print::TActionsPrint* actions = Actions();
        print::SheetRenderer renderer;
        // Only the sheet's first page is drawn. A missing controller or a failed draw gives a null
        // image.
        if (!actions || !actions->PrintManager()->DrawPage(0, printSheet_.get(), &renderer, false)) return QImage();
        return renderer.Image();
      }
    }
  } catch (...) {
    // Any failure gives a null image, and ItemFullScreenClick then shows nothing.
    return QImage();
  }
}

void TMainForm::ItemFullScreenClick() {
  QImage picture;
  {
    // The busy cursor lasts only while the picture is made, not while it is shown.
    BusyCursor busy;
    picture = FullScreenPicture();
  }
  if (!picture.isNull()) ShowFullScreenPicture(picture);
}

// --- The markup page ---------------------------------------------------------------------

void TMainForm::ImageProjectMouseDown(const LayerMouseEvent& event) {
  if (event.doubleClick) {
    // A double click on the photo starts the markup again on any page.
    ButtonRestartCrop1Click();
    return;
  }
  if (FPageControlMain->currentIndex() != kPageLayout) return;
  TCornerManager& markup = CornerManager();
  const TCropLayer* layer = markup.CropLayer();
  if (!layer) return;
  // Back through the view and the padding to the preview's pixels.
  const CropViewMapping mapping = layer->Mapping();
  // The click is turned back into preview pixels and handed to the markup as the next mark.
  markup.NextStepCrop(mapping.PreviewX(event.control.x()), mapping.PreviewY(event.control.y()));
}

void TMainForm::ImageProjectMouseMove(const LayerMouseEvent& event) {
  // The eye view follows the pointer only on the eye step of the markup page, and only with a
  // photo shown.
  if (FPageControlMain->currentIndex() != kPageLayout || FPageControlCrop->currentIndex() != 0 ||
      FImageProject->Bitmap().Empty())
    return;
  FImageEyeCrop->SetOffset(EyeViewOffset(event.control, FImageProject->Offset(), FImageProject->Scale(),
                                         FImageEyeCrop->Scale(), FImageEyeCrop->viewport()->size()));
}

void TMainForm::CornerTopLeftMouseDown(CornerHandle* corner, QPoint screen) {
  CornerManager().CornerMouseDown(corner, screen);
}

void TMainForm::CornerTopLeftMouseMove(CornerHandle* corner, QPoint screen) {
  CornerManager().CornerMouseMove(corner, screen);
  // Moving a corner drops the cut, which is built again on entering a cut page.
  FImageCropProject->SetBitmap(Bitmap32());
}

void TMainForm::CornerTopLeftMouseUp(CornerHandle* corner) { CornerManager().CornerMouseUp(corner); }

void TMainForm::ButtonRestartCrop1Click() {
  // Clicks made while UpdateComponents changes the controls are ignored.
  if (context_->UpdatingComponents) return;
  if (context_->IdsnapProject->SrcBitmap().Empty()) {
    // Without a photo the restart opens a file instead, through the toolbar's open button.
    panelButtons_[pbOpen]->click();
    return;
  }
  // The rotation goes back to 0 without running SEditRotateChange, so the project is not marked
  // modified.
  SetRotateSilently(0);
  CornerManager().StartCrop();
}

void TMainForm::ButtonStopCrop1Click() { CornerManager().StopCrop(); }

void TMainForm::SEditRotateChange() {
  // An emptied field, as while typing, changes nothing.
  if (FSEditRotate->Text().isEmpty()) return;
  TCropLayer* layer = CornerManager().CropLayer();
  if (!layer) return;
  TIdsnapProject& project = *context_->IdsnapProject;
  // The layer first takes the croper's current eye angle, then the project gets the new one.
  layer->CropInfo.AngleEye = project.Croper().CropInfo().AngleEye;
  project.SetNewAngleEye(std::clamp(double(FSEditRotate->Value()), -kMaxRotate, kMaxRotate));
  UpdateFormat();
  // A turn the user sets is a mark of the user's.
  context_->ModifiedProject = true;
}

void TMainForm::SetRotateSilently(double degrees) {
  // With signals blocked, setting the value runs no change handler and does not mark the project
  // modified.
  const QSignalBlocker blocker(FSEditRotate);
  FSEditRotate->SetValue(degrees);
}

void TMainForm::PageCrop1Show() {
  // A missing picture is left out; nothing here may stop the markup.
  try {
    const QString samples = Paths::ProgramDir() + kSamplesFolder;
    // The preview index, zero-padded to three digits: 7 gives "007", so the chin step loads
    // "007_step3.jpg".
    const QString sample = QStringLiteral("%1").arg(ApplicationSettings().IndexPreviewPhoto, 3, 10, QLatin1Char('0'));
    auto show = [this](int index, const QString& path) {
      const QPixmap pixmap = QFileInfo(path).isFile() ? QPixmap(path) : QPixmap();
      // A missing or unreadable file leaves the picture as it is; PageCrop1Hide emptied it when
      // the page was left.
      if (!pixmap.isNull()) FImageCrop[size_t(index)]->SetPicture(pixmap);
    };
    switch (FPageControlCrop->currentIndex()) {
      case 0: {
        const TCropStep step = CornerManager().CropStep();
        // The eye page shows its title and picture only during the two eye steps.
        if (step != csEyeLeft && step != csEyeRight) break;
        const bool left = step == csEyeLeft;
        labelCrop_[0]->setText(left ? kEyeTitleLeft : kEyeTitleRight);
        show(0, samples + (left ? QStringLiteral("Step1.jpg") : QStringLiteral("Step2.jpg")));
        // The eye page's restart works only on the right-eye step, when there is a left-eye mark
        // to undo.
        FButtonRestartCrop[3]->setEnabled(!left);
        break;
      }
      case 1:
        show(1, samples + sample + QStringLiteral("_step3.jpg"));
        break;
      case 2:
        show(2, samples + sample + QStringLiteral("_step4.jpg"));
        break;
      case 3:
        UpdateIdsnapPreview();
        break;
      default:
        break;
    }
  } catch (...) {
    // Only the sample pictures beside the steps are missing; the photo and its marks are untouched.
  }
}

void TMainForm::PageCrop1Hide(int index) {
  // The help picture of the page being left is freed. Indices outside the steps are skipped.
  if (index >= 0 && index < int(FImageCrop.size())) FImageCrop[size_t(index)]->SetPicture(QPixmap());
  // Leaving the correction page hides the sample markup.
  if (index == 3) ShowSampleMarkup(false);
}

void TMainForm::PageControlProjectResize() {
  UpdatePreview();
  CornerManager().UpdateImageCorners();
  // The face notice is placed again only while it is shown.
  if (FPanelNotFaceDetect->isVisible()) PlaceFaceNotice();
}

void TMainForm::LabelInfoCropMoreClick() { ShowHelpWindow(HelpWindow::InfoLayout); }

void TMainForm::ButtonInfoLayoutClick() { ShowHelpWindow(HelpWindow::Instruction); }

void TMainForm::ButtonFormatMouseDown() {
  if (!FFormSelectFormats) return;
  // The format picker opens at the button's top-left, one pixel above it.
  FFormSelectFormats->Popup(PickerSender::MainForm, FButtonFormat->mapToGlobal(QPoint(0, -1)));
}

// --- Opening photos ------------------------------------------------------------------------

OpenFileResult TMainForm::OpenFile(const QString& FileName) { return idsnap::OpenFile(AsOpenFileHost(), FileName); }

void TMainForm::ButtonOpenFile2Click(QObject* Sender) {
  LockWindowUpdates();
  const bool photo = !context_->IdsnapProject->SrcBitmap().Empty();
  // Without a photo, or from any sender but FButtonOpenFile2, the open dialog is shown in the
  // browser's folder. With a photo, that button goes to the markup instead.
  if (!photo || Sender != FButtonOpenFile2) {
    FileRequest request = OpenImageDialogRequest();
    request.folder = browser_->Folder();
    const FileChoice choice = Prompts::Current().OpenFiles(request);
    // Updates resume before the file opens, so the window repaints while the file loads.
    UnlockWindowUpdates();
    // Only the first chosen file is opened.
    if (choice.accepted && !choice.files.isEmpty()) OpenFile(choice.files.first());
    return;
  }
  ShowPage(kPageLayout);
  PageControlMainChange(nullptr);
  UnlockWindowUpdates();
}

void TMainForm::OpenFrameFile(const QString& fileName) {
  const OpenFileResult result = OpenFile(fileName);
  QPushButton* compare = browser_->ButtonSelectPhoto();
  // A cancelled open while the comparison button is checked clicks it, so the comparison does not
  // stay on without a photo.
  if (result == OpenFileResult::Cancelled && compare && compare->isChecked()) compare->click();
}

TIdsnapProject& TMainForm::IdsnapProject() { return *context_->IdsnapProject; }
TLogManager* TMainForm::LogManager() { return context_->LogManager.get(); }
void TMainForm::SetModifiedProject(bool modified) { context_->ModifiedProject = modified; }

void TMainForm::ShowPage(int index) {
  // Signals are blocked, so the tab's change handler does not run. Callers call
  // PageControlMainChange when the page must be entered.
  const QSignalBlocker blocker(FPageControlMain);
  FPageControlMain->setCurrentIndex(index);
}

void TMainForm::ResetWorkflow() {
  SetRotateSilently(0);
  context_->IgnoreFaceArea = false;
  context_->IgnoreEyeDistance = false;
  FImageCropProject->SetBitmap(Bitmap32());
  if (print::TActionsPrint* actions = Actions()) {
    // The selection is cleared before the controller clears its photos.
    actions->PageEditor()->SetSelection(nullptr);
    actions->Clear();
  }
  ClearPrintView();
  // The source view's layers go, the markup layer with them.
  FImageProject->Layers().Clear();
  FImageProject->SetBitmap(Bitmap32());
  CornerManager().UpdateImageCorners();
  // The processing page starts on its menu (an open edit is dropped with the photo).
  ShowEditorPage(kEditorMenu);
  // The background dropper is released.
  if (backgroundPanel_ && backgroundPanel_->ButtonBgDropper) backgroundPanel_->ButtonBgDropper->setChecked(false);
  // The handler runs after the button is unchecked, so it sees the dropper off.
  ButtonBgDropperClick();
}

void TMainForm::ShowLoadedPhoto() {
  FImageProject->SetBitmap(context_->IdsnapProject->PreviewSrcBitmap());
  UpdatePreview();
  UpdateComponents();
}

void TMainForm::ShowFaceNotice(const QString& text) {
  const bool show = !text.isEmpty();
  // Empty text hides the notice; otherwise it is placed and raised above the photo view.
  if (show) {
    FPanelNotFaceDetect->setText(text);
    PlaceFaceNotice();
    FPanelNotFaceDetect->raise();
  }
  FPanelNotFaceDetect->setVisible(show);
}

void TMainForm::PlaceFaceNotice() {
  // As wide as the photo less its margins, yet wide enough to read over a
  // narrow photo and never wider than the page; as high as its text needs.
  const int room = std::max(1, FPageSrcImage->width() - 2 * kPreviewMargin);
  // Example: an 800-pixel page gives room 752. A 600-pixel photo gives 504, within 320 to 752, so
  // 504. A 300-pixel photo gives 204, which is raised to 320.
  const int width = std::clamp(FImageProject->width() - 4 * kPreviewMargin, std::min(320, room), room);
  // The width first: the label measures its text within its size limits.
  FPanelNotFaceDetect->setFixedWidth(width);
  FPanelNotFaceDetect->setFixedHeight(FPanelNotFaceDetect->heightForWidth(width));
  const int centre = FImageProject->x() + FImageProject->width() / 2;
  // Centred on the photo, but kept between the left margin and the room's right edge.
  const int x = std::clamp(centre - width / 2, kPreviewMargin, std::max(kPreviewMargin, room + kPreviewMargin - width));
  FPanelNotFaceDetect->move(x, FImageProject->y() + kPreviewMargin);
}

TCropStep TMainForm::CropStep() const { return CornerManager().CropStep(); }

void TMainForm::LockWindowUpdates() {
  // Only the first of nested locks turns updates off.
  if (updateLocks_++ == 0) setUpdatesEnabled(false);
}

void TMainForm::UnlockWindowUpdates() {
  // An unlock without a lock is ignored, and only the last one turns updates back on.
  if (updateLocks_ > 0 && --updateLocks_ == 0) setUpdatesEnabled(true);
}

// --- Settings --------------------------------------------------------------------------------

void TMainForm::ApplyWindowValues(const MainFormValues& values) {
  // A stored width of 0 or less is ignored. Others are raised to at least kSplitterMinSize.
  if (values.ShellW && *values.ShellW > 0) {
    shellWidth_ = std::max(kSplitterMinSize, *values.ShellW);
    ApplyShellWidth();
  }
  if (values.ShellH && *values.ShellH > 0) browser_->SetTreeHeight(*values.ShellH);
  // A stored hidden panel is hidden only if it is shown now, since the handler toggles it.
  if (values.PanelL && !*values.PanelL && !FPanelLeft->isHidden()) ItemPanel2Click();
  if (values.PanelT && !*values.PanelT && !FPanelTop->isHidden()) ItemPanel1Click();
  // Without a stored value, the large panel size is used.
  SetLargePanelSize(values.Large.value_or(true));
  QString folder = values.Path.value_or(QString());
  // A missing or invalid folder falls back to Images under the program folder, which is set only
  // if it exists.
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = Paths::ProgramDir() + QStringLiteral("Images/");
  if (QFileInfo(folder).isDir()) browser_->SetFolder(folder);
  SelectPageFormat(values.PageIndex.value_or(-1), true, false);
  if (values.ShowAds) FCheckBoxAds->setChecked(*values.ShowAds);  // clicked() alone runs its handler
}

MainFormValues TMainForm::WindowValues() const {
  MainFormValues values;
  if (!browser_->Folder().isEmpty()) values.Path = browser_->Folder();
  const QList<int> sizes = FSplitterLeft->sizes();
  // The splitter's width is used only while the panel is shown, the window has been shown and the
  // width is positive; otherwise the remembered width is saved.
  const bool shown = !FPanelLeft->isHidden() && shown_ && !sizes.isEmpty() && sizes.first() > 0;
  values.ShellW = shown ? sizes.first() : shellWidth_;
  values.ShellH = browser_->TreeHeight();
  values.PanelT = !FPanelTop->isHidden();
  values.PanelL = !FPanelLeft->isHidden();
  values.Large = FLarge;
  // The print page setting is saved only while a print controller exists.
  if (const print::TActionsPrint* actions = Actions()) values.PageIndex = actions->PrintManager()->PageSettings().Tag;
  values.ShowAds = FCheckBoxAds->isChecked();
  return values;
}

// --- Error report ------------------------------------------------------------------------------

void TMainForm::ErrorReportLines(QStringList& lines) const {
  const EditorContext& ctx = *context_;
  if (ctx.Format) lines << QStringLiteral("Format: ") + ctx.Format->Name;
  // The project's lines are added only when there is a project.
  if (const TIdsnapProject* project = ctx.IdsnapProject.get()) {
    auto* p = const_cast<TIdsnapProject*>(project);
    lines << QStringLiteral("PhotoPath: ") + project->SrcFile();
    lines << QStringLiteral("PhotoSize: %1x%2").arg(p->SrcBitmap().Width()).arg(p->SrcBitmap().Height());
    lines << QStringLiteral("PreviewPhotoSize: %1x%2")
                 .arg(project->PreviewSrcBitmap().Width())
                 .arg(project->PreviewSrcBitmap().Height());
  }
  const QWidget* page = FPageControlMain->currentWidget();
  const QWidget* middle = FPageControlProject->currentWidget();
  // The object names of the shown workflow page and of the shown photo page.
  lines << QStringLiteral("Page: %1, %2")
               .arg(page ? page->objectName() : QString(), middle ? middle->objectName() : QString());
  lines << QStringLiteral("Window: %1x%2").arg(width()).arg(height());
  const QPoint cursor = mapFromGlobal(QCursor::pos());
  lines << QStringLiteral("Cursor: %1x%2").arg(cursor.x()).arg(cursor.y());
  if (const QWidget* focus = QApplication::focusWidget())
    lines
        << QStringLiteral("Control: %1: %2").arg(focus->objectName(), QLatin1String(focus->metaObject()->className()));
  if (const QWidget* active = QApplication::activeWindow()) lines << QStringLiteral("Form: ") + active->objectName();
}

// --- Events ----------------------------------------------------------------------------------------

bool TMainForm::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::WindowActivate:
      // Each activation of the window is passed to the context.
      context_->FormActivate();
      break;
    case QEvent::WindowBlocked:
      // A modal window started: a pending thumbnail drag ends.
      context_->IsDragMoving = false;
      browser_->DisarmDrag();
      break;
    default:
      break;
  }
  return QMainWindow::event(event);
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The rest runs only on the first show.
  if (shown_) return;
  shown_ = true;
  // The splitter now has its real width for the stored shell width.
  ApplyShellWidth();
  if (!isMaximized() && !isFullScreen()) {
    // Centred on the screen's available area, unless the window opens maximized or full screen.
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  }
  context_->FormShow();
  // Failures of the start are told once the window is on the screen.
  QTimer::singleShot(0, this, [this] { context_->ReportStartupProblems(); });
}

void TMainForm::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  context_->FormResize();
  UpdateStatusBar();
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // The context may refuse to close, and the window then stays open.
  if (!context_->FormCloseQuery()) {
    event->ignore();
    return;
  }
  // While the window is up, so what the disk refuses can be told and tried
  // again.
  context_->FormCloseWrites();
  event->accept();
}

bool TMainForm::IsSizeField(const QObject* object) const {
  // The six fields whose keys, focus and highlight the event filter handles.
  return object && (object == FEditW || object == FEditH || object == FEditBorderTop || object == FEditFrontSize ||
                    object == FEditBorderBottom || object == FEditHeadSize);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FPanelTop && event->type() == QEvent::Resize) {
    HidePanelBtns();
  } else if (watched == FPanelPrint1 && event->type() == QEvent::Resize) {
    PanelPrint1Resize();
  } else if ((watched == FPageSrcImage || watched == FPageCropImage) && event->type() == QEvent::Resize) {
    PageControlProjectResize();
  } else if ((watched == FPageControlMain || (scrollBoxFormat_ && watched == scrollBoxFormat_->parentWidget())) &&
             event->type() == QEvent::Resize) {
    PageControlMainResize();
  } else if (watched == FPanelFormat && event->type() == QEvent::Resize) {
    FitImageFormat();
  } else if (watched == FPanelFinalCrop && event->type() == QEvent::Resize) {
    // The final-crop panel's preview is refreshed only while its image is visible.
    if (FImageCrop4->isVisible()) UpdateIdsnapPreview();
  } else if (IsSizeField(watched)) {
    QWidget* field = static_cast<QWidget*>(watched);
    switch (event->type()) {
      case QEvent::KeyPress: {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // A single printable character goes to EditWKeyPress, and a refused character is
        // swallowed. Other keys pass through.
        if (text.size() == 1 && text[0].isPrint() && !EditWKeyPress(text[0])) return true;
        break;
      }
      case QEvent::FocusIn:
        // EditWEnter is told when a size field gains focus (true) and when it loses it (false).
        EditWEnter(field, true);
        break;
      case QEvent::FocusOut:
        EditWEnter(field, false);
        break;
      default:
        break;
    }
  } else if (FPageControlMain && watched == FPageControlMain->tabBar() && event->type() == QEvent::MouseButtonPress) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const int tab = FPageControlMain->tabBar()->tabAt(mouse->position().toPoint());
    // Presses with other buttons, off the tabs or on the current tab are swallowed, so the tab bar
    // never switches pages by itself.
    if (mouse->button() != Qt::LeftButton || tab < 0 || tab == FPageControlMain->currentIndex()) return true;
    // The change is made here, so a change of page that the change itself
    // makes (back to the last page) is not undone by the tab bar.
    if (PageControlMainChanging()) {
      ShowPage(tab);
      // Passing the tab control as sender holds repaints during the entry.
      PageControlMainChange(FPageControlMain);
    }
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace idsnap
