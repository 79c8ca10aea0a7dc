/*
 * Builds and runs the editor's main window. It has a toolbar of icon buttons whose visibility and
 * order follow the panel's width. A splitter holds the file browser and a stack of photo pages,
 * and the current tab of the right-hand tab control picks which middle page shows. Window events
 * (activate, show, resize, close, destroy) go to the EditorContext created in the constructor,
 * which holds the project, format and flags that most methods read, so that context must exist
 * before any of them run. The form also serves the format picker and print page through small
 * accessors, saves and restores its own layout values, and supplies lines for exception reports.
 * Update locks nest through a counter, so painting resumes only when every lock has been released.
 */
#include "editor/main_form.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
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

#include "editor/editor_app.h"
#include "editor/file_browser.h"
#include "foundation/application_settings.h"
#include "foundation/form_placement.h"
#include "foundation/numerics.h"
#include "foundation/paths.h"
#include "foundation/screen_info.h"
#include "foundation/ui/skin_manager.h"
#include "foundation/user_texts.h"
#include "foundation/utils.h"
#include "journal/log_manager.h"
#include "photo/format_manager.h"
#include "photo/idsnap_project.h"
#include "photo/types.h"

namespace idsnap {

namespace {

// Shown by PageControlMainChanging when a tab change is refused because no photo is loaded yet.
const QString kMsgLoadPhotoFirst = QStringLiteral("Для начала работы необходимо загрузить фотографию");
// Tooltip of the narrow close button at the toolbar's right end, which toggles the panel just as
// the view menu item does.
const QString kHintClosePanel = QStringLiteral("Убрать панель инструментов");

// Object names and hints of the toolbar buttons, in PanelButtonId order.
struct PanelButtonSpec {
  // Object name of the button; ErrorReportLines reports the focused widget's object name, so these
  // names appear there.
  const char* name;
  const char* hint;
  // Tried first as a theme icon; the standard pixmap in fallback is used when the theme lacks it.
  const char* themeIcon;
  QStyle::StandardPixmap fallback;
};
// Entry i becomes button i in BuildToolbar and is reached through FPanelButtons by PanelButtonId,
// so entries must follow the enum's order.
const std::array<PanelButtonSpec, pbCount> kPanelButtonSpecs = {{
    {"ButtonOpen", "Открыть фото", "document-open", QStyle::SP_DialogOpenButton},
    {"ButtonSave", "Сохранить файл", "document-save", QStyle::SP_DialogSaveButton},
    {"ButtonPrint", "Печать", "document-print", QStyle::SP_FileDialogContentsView},
    {"ButtonRecents", "Недавние файлы", "document-open-recent", QStyle::SP_FileDialogListView},
    {"ButtonInfo", "Правила съёмки", "dialog-information", QStyle::SP_MessageBoxInformation},
    {"ButtonSkins", "Оформление", "preferences-desktop-theme", QStyle::SP_DesktopIcon},
    {"ButtonHelp", "Справка", "help-contents", QStyle::SP_DialogHelpButton},
    {"ButtonTube", "Базовый курс", "media-playback-start", QStyle::SP_MediaPlay},
    {"ButtonSite", "Сайт программы", "applications-internet", QStyle::SP_DriveNetIcon},
}};

// The skin menu: captions with the skin numbers they choose.
struct SkinItem {
  const char* caption;
  // Skin number passed to SetSkinIndex and compared with SkinIndex when the menu opens to set the
  // check mark.
  int tag;
};
// Listed in menu order, which differs from tag order; tags run from 0 to 6 with no repeats, so at
// most one item is checked.
const std::array<SkinItem, 7> kSkinItems = {{
    {"Стандартный", 0},
    {"Стиль Windows 7", 4},
    {"Нейтральный", 1},
    {"Элегантный", 2},
    {"Темный в стиле Office", 3},
    {"Синий в стиле Office", 5},
    {"Стиль Mac OS", 6},
}};

// Height used when SetLargePanelSize(true) is called, with 32-pixel icons and 48-pixel-wide
// buttons.
constexpr int kSmallToolbarHeight = 56;  // Large: 32-pixel icons
// Height used with 48-pixel icons and 66-pixel-wide buttons; HidePanelBtns compares the parent's
// height with this exact value to pick its thresholds.
constexpr int kBigToolbarHeight = 76;    // 48-pixel icons
// Fixed width of the close button beside the toolbar.
constexpr int kClosePanelWidth = 20;
// Gap kept between a photo view's edge and its picture; it also places the face notice below the
// view's top.
constexpr int kPreviewMargin = 24;

// Moves button to just after other in the order, or to the end when other is absent. The erase
// runs first, so the find sees the positions after the removal: Open, Save, Help, Info with (Help,
// Info) becomes Open, Save, Info, Help.
void PlaceRightOf(std::vector<PanelButtonId>& order, PanelButtonId button, PanelButtonId other) {
  order.erase(std::remove(order.begin(), order.end(), button), order.end());
  auto at = std::find(order.begin(), order.end(), other);
  order.insert(at == order.end() ? at : at + 1, button);
}

// Builds the size text for the third status panel. Millimetres and pixels print the whole values
// from Trunc, and inches print two decimals with the locale's separator, so 1.5 prints as "1,50"
// in a comma locale. For any other unit the previous text is returned, so the panel keeps what it
// showed.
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
  // Every button starts visible and in enum order; HidePanelBtns later hides and reorders them by
  // width.
  PanelButtons buttons;
  buttons.visible.fill(true);
  for (int i = 0; i < pbCount; ++i) buttons.order.push_back(PanelButtonId(i));
  return buttons;
}

// Sets visibility and order from the panel width; the moves persist in the order between calls. At
// the smaller height with width 500, Skins is hidden and Help and Site stay; at 480, Help is
// hidden too and moves after Info. At the 76-pixel height with width 650, Skins and Info are
// hidden, while Help, Site and Tube stay and Tube moves after Help.
void HidePanelBtns(PanelButtons& b, int parentHeight, int panelWidth) {
  // Any height other than 76 takes the smaller thresholds, which also covers sizes seen before the
  // fixed height takes effect.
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
    // Wider buttons need more room, so these thresholds are higher; width 700 hides only Skins,
    // and below 461 all five of these buttons are hidden.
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

// Builds the open dialog's filter. Each entry lists its extensions as lower- and upper-case
// patterns, and the entries are joined with ";;", which separates filter entries in Qt's file
// dialogs. The default suffix is jpg.
FileRequest OpenImageDialogRequest() {
  // The pictures of the "all pictures" entry; the chooser compares case
  // sensitively, so both spellings are offered.
  static const QStringList kAll = {"tif", "tiff", "gif", "jpg", "jpeg", "jpe", "pcx",  "bmp", "ico",
                                   "cur", "png",  "dcm", "wmf", "emf",  "tga", "ppm",  "pgm", "pbm",
                                   "pnm", "wbmp", "jp2", "j2k", "dcx",  "psd", "webp", "crw", "cr2",
                                   "nef", "arw",  "dng", "orf", "raf",  "rw2", "pef",  "srw", "heic"};
  // Turns {"jpg"} into "*.jpg *.JPG".
  auto patterns = [](const QStringList& extensions) {
    QStringList list;
    for (const QString& e : extensions) list << QStringLiteral("*.") + e << QStringLiteral("*.") + e.toUpper();
    return list.join(QLatin1Char(' '));
  };
  // The first entry gathers every listed picture type and the last lets any file through.
  const QStringList entries = {
      QStringLiteral("Все изображения (%1)").arg(patterns(kAll)),
      QStringLiteral("JPEG (%1)").arg(patterns({"jpg", "jpeg", "jpe"})),
      QStringLiteral("PNG (%1)").arg(patterns({"png"})),
      QStringLiteral("TIFF (%1)").arg(patterns({"tif", "tiff"})),
      QStringLiteral("Windows Bitmap (%1)").arg(patterns({"bmp"})),
      QStringLiteral("GIF (%1)").arg(patterns({"gif"})),
      QStringLiteral("JPEG 2000 (%1)").arg(patterns({"jp2", "j2k"})),
      QStringLiteral("Camera RAW (%1)").arg(patterns({"crw", "cr2", "nef", "arw", "dng", "orf", "raf", "rw2"})),
      QStringLiteral("Photoshop (%1)").arg(patterns({"psd"})),
      QStringLiteral("Все файлы (*)"),
  };
  FileRequest request;
  request.filter = entries.join(QStringLiteral(";;"));
  request.defaultSuffix = QStringLiteral("jpg");
  return request;
}

// --- The photo views ------------------------------------------------------------------

// A view of one picture, fitted to its page as the middle pages want it:
// the source photo fills the page less a margin; the cropped photo keeps
// its own size while it is well inside the page.
class PhotoView : public QWidget {
 public:
  // FillPage scales the picture into the page less the margins; KeepSmall draws it at its own
  // pixel size, centred, while it fits strictly inside those margins on both axes.
  enum class Fit { FillPage, KeepSmall };

  PhotoView(Fit fit, QWidget* parent) : QWidget(parent), FFit(fit) {}

  // The bounds are recomputed before the repaint is queued, so paintEvent never draws with bounds
  // from the previous picture.
  void SetBitmap(const QImage& image) {
    FImage = image;
    FitBounds();
    update();
  }
  // A null image empties the bounds, and paintEvent then draws nothing.
  void Clear() { SetBitmap(QImage()); }
  bool Empty() const { return FImage.isNull(); }
  const QImage& Image() const { return FImage; }
  QRect Bounds() const { return FBounds; }

  // Example: in an 800x600 KeepSmall view, a 300x400 picture passes both tests (300 < 752, 400 <
  // 552) and gets bounds (250, 100, 300, 400). Larger pictures get the FitAspectRect result for
  // the page between the margins. The std::max keeps that page from inverting when the view is
  // narrower or shorter than two margins.
  void FitBounds() {
    if (FImage.isNull()) {
      FBounds = QRect();
      return;
    }
    const int w = width(), h = height();
    // Both sides must be strictly smaller; a picture exactly as wide as the inner page falls
    // through to the fitted path.
    if (FFit == Fit::KeepSmall && FImage.width() < w - 2 * kPreviewMargin && FImage.height() < h - 2 * kPreviewMargin) {
      FBounds = QRect((w - FImage.width()) / 2, (h - FImage.height()) / 2, FImage.width(), FImage.height());
      return;
    }
    const Rect page{kPreviewMargin, kPreviewMargin, std::max(kPreviewMargin, w - kPreviewMargin),
                    std::max(kPreviewMargin, h - kPreviewMargin)};
    const Rect fitted =
        FitAspectRect(page, FImage.width(), FImage.height(), HorizontalAlign::Center, VerticalAlign::Center);
    FBounds = QRect(fitted.Left, fitted.Top, fitted.Width(), fitted.Height());
  }

 protected:
  // Smooth transform is set because the image is scaled from its own size into the bounds.
  void paintEvent(QPaintEvent*) override {
    if (FImage.isNull() || FBounds.isEmpty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(FBounds, FImage);
  }
  // Only the bounds change here; Qt repaints the widget after a resize.
  void resizeEvent(QResizeEvent*) override { FitBounds(); }

 private:
  Fit FFit;
  QImage FImage;
  QRect FBounds;
};

// --- The window -----------------------------------------------------------------------

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
  setObjectName(kMainFormName);
  setWindowTitle(kProductName);
  setMinimumSize(kMinWidth, kMinHeight);
  const QSize screen = ScreenInfo::Current().ScreenSize();
  // Starts at 90% of the screen's width and 80% of its height, never below the minimum; a
  // 1920x1080 screen gives 1728x864.
  resize(std::max(kMinWidth, Round(0.9 * screen.width())), std::max(kMinHeight, Round(0.8 * screen.height())));

  FSkinManager = new SkinComponent(this);
  // Must exist before BuildToolbar, whose SetLargePanelSize runs HidePanelBtns on this state.
  FPanelState = InitialPanelButtons();

  auto* central = new QWidget(this);
  auto* centralLayout = new QVBoxLayout(central);
  centralLayout->setContentsMargins(0, 0, 0, 0);
  centralLayout->setSpacing(0);
  // Creates FPanelTopParent and the buttons, which the next line adds to the layout.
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
  // The browser takes the AutoRotatePhoto setting at construction, so settings must be initialised
  // before the form is built, as main does.
  FBrowser = new FileBrowser(ApplicationSettings().AutoRotatePhoto, FPanelLeft);
  leftLayout->addWidget(FBrowser);
  FSplitterLeft->addWidget(FPanelLeft);
  // Creates FPageControlProject and FPanelRight, which the following lines place into the splitter
  // and the body.
  BuildPages();
  FSplitterLeft->addWidget(FPageControlProject);
  // Only the pages' side grows with the splitter; the browser keeps its width when the window is
  // resized.
  FSplitterLeft->setStretchFactor(0, 0);
  FSplitterLeft->setStretchFactor(1, 1);
  // Before show the splitter has no real width yet, so showEvent applies the width again.
  ApplyShellWidth();
  body->addWidget(FSplitterLeft, 1);
  body->addWidget(FPanelRight);
  centralLayout->addLayout(body, 1);
  setCentralWidget(central);

  BuildMenu();
  BuildStatusBar();

  // A file picked in the browser opens through OpenBrowserFile with this form.
  connect(FBrowser, &FileBrowser::OpenFileRequested, this,
          [this](const QString& fileName) { OpenBrowserFile(*this, fileName); });

  // The context is created after every widget exists, because FormCreate and the later handlers
  // reach into them; FContext is dereferenced without checks in most methods, so none of them may
  // run before this line.
  FContext = std::make_unique<EditorContext>(this, FSkinManager);
  FContext->FormCreate();

  // Files dropped from the desktop: the whole window takes them; the photo
  // pages also take thumbnails of the browser, the comparison page adds them.
  InstallDropTarget(this, *this, DropTarget::Window);
  // The comparison page adds dropped files, while the three photo pages open them; the source and
  // crop views are registered as well because they cover their pages.
  for (int i = 0; i < FPageControlProject->count(); ++i) {
    QWidget* page = FPageControlProject->widget(i);
    InstallDropTarget(
        page, *this,
        page->objectName() == QLatin1String("PageSelectPhoto") ? DropTarget::Comparison : DropTarget::PhotoPage);
  }
  InstallDropTarget(FImageProject, *this, DropTarget::PhotoPage);
  InstallDropTarget(FImageCropProject, *this, DropTarget::PhotoPage);

  // Exception reports gather ErrorReportLines; the destructor clears the source, so no report
  // reaches a destroyed form.
  SetExceptionReportSource([this] { return ErrorReportLines(); });
  // First refresh from the context: the open button's text, the hidden tabs and the status bar.
  UpdateComponents();
}

TMainForm::~TMainForm() {
  // While every widget still exists: the window's values are read from them.
  FContext->FormDestroy();
  // Cleared after FormDestroy, so a report raised during teardown still gets the window's lines.
  SetExceptionReportSource(nullptr);
}

void TMainForm::BuildToolbar() {
  FPanelTopParent = new QWidget(this);
  FPanelTopParent->setObjectName(QStringLiteral("PanelTopParent"));
  auto* layout = new QHBoxLayout(FPanelTopParent);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  FPanelTop = new QWidget(FPanelTopParent);
  FPanelTop->setObjectName(QStringLiteral("PanelTop"));
  // Resizes of the button strip reach eventFilter, which reruns the width rules.
  FPanelTop->installEventFilter(this);
  layout->addWidget(FPanelTop, 1);

  // Every button starts disabled. Open and Skins are enabled below, and Site and Tube are enabled
  // only when their addresses are non-empty, so Save, Print, Recents, Info and Help stay disabled.
  for (int i = 0; i < pbCount; ++i) {
    const PanelButtonSpec& spec = kPanelButtonSpecs[size_t(i)];
    auto* button = new QToolButton(FPanelTop);
    button->setObjectName(QLatin1String(spec.name));
    button->setToolTip(QString::fromUtf8(spec.hint));
    button->setAutoRaise(true);
    button->setIcon(QIcon::fromTheme(QLatin1String(spec.themeIcon), style()->standardIcon(spec.fallback)));
    // Commands not part of the program yet stay disabled rather than pretend.
    button->setEnabled(false);
    FPanelButtons[size_t(i)] = button;
  }

  QToolButton* open = FPanelButtons[pbOpen];
  open->setEnabled(true);
  // The button passes itself as sender, and since it is not FButtonOpenFile2, ButtonOpenFile2Click
  // always shows the file dialog.
  connect(open, &QToolButton::clicked, this, [this, open] { ButtonOpenFile2Click(open); });

  FPopupMenuSkins = new QMenu(this);
  FPopupMenuSkins->setObjectName(QStringLiteral("PopupMenuSkins"));
  // The action group makes the skin items mutually exclusive.
  auto* skinGroup = new QActionGroup(FPopupMenuSkins);
  for (const SkinItem& item : kSkinItems) {
    QAction* action = FPopupMenuSkins->addAction(QString::fromUtf8(item.caption));
    action->setCheckable(true);
    action->setData(item.tag);
    skinGroup->addAction(action);
    // The tag is captured by value; before the context or its skin manager exists, choosing an
    // item does nothing.
    connect(action, &QAction::triggered, this, [this, tag = item.tag] {
      if (FContext && FContext->AppSkinManager) FContext->AppSkinManager->SetSkinIndex(tag);
    });
  }
  // The check mark is rebuilt from the current skin each time the menu opens; with no skin manager
  // the index is -1 and no item is checked.
  connect(FPopupMenuSkins, &QMenu::aboutToShow, this, [this] {
    const int index = FContext && FContext->AppSkinManager ? FContext->AppSkinManager->SkinIndex() : -1;
    for (QAction* action : FPopupMenuSkins->actions()) action->setChecked(action->data().toInt() == index);
  });
  QToolButton* skins = FPanelButtons[pbSkins];
  skins->setMenu(FPopupMenuSkins);
  // With InstantPopup, a click opens the skin menu directly instead of triggering the button.
  skins->setPopupMode(QToolButton::InstantPopup);
  skins->setEnabled(true);

  // Web pages open only when the build names the maker's site.
  const QString site = texts::SiteUrl();
  const QString tube = texts::SitePage(QStringLiteral("tube-base.php"));
  FPanelButtons[pbSite]->setEnabled(!site.isEmpty());
  // The address is captured as a copy; with an empty address the button is disabled above, so this
  // never runs.
  connect(FPanelButtons[pbSite], &QToolButton::clicked, this, [site] { ShellOpen(site); });
  FPanelButtons[pbTube]->setEnabled(!tube.isEmpty());
  connect(FPanelButtons[pbTube], &QToolButton::clicked, this, [tube] { ShellOpen(tube); });

  FButtonClosePanel = new QToolButton(FPanelTopParent);
  FButtonClosePanel->setObjectName(QStringLiteral("ButtonClosePanel"));
  FButtonClosePanel->setToolTip(kHintClosePanel);
  FButtonClosePanel->setAutoRaise(true);
  FButtonClosePanel->setFixedWidth(kClosePanelWidth);
  FButtonClosePanel->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  FButtonClosePanel->setIconSize(QSize(12, 12));
  // Uses the same toggle as the view menu, so the menu's check mark follows.
  connect(FButtonClosePanel, &QToolButton::clicked, this, [this] { ItemPanel1Click(); });
  layout->addWidget(FButtonClosePanel, 0, Qt::AlignTop);

  // Starts at the 56-pixel size; ApplyWindowValues later applies the saved size.
  SetLargePanelSize(true);
}

void TMainForm::BuildMenu() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("Файл"));
  QAction* open = file->addAction(QStringLiteral("Открыть фото"));
  open->setObjectName(QStringLiteral("ItemOpen"));
  open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  // The action is passed as sender, so this path always shows the file dialog.
  connect(open, &QAction::triggered, this, [this, open] { ButtonOpenFile2Click(open); });
  file->addSeparator();
  QAction* close = file->addAction(QStringLiteral("Выход"));
  close->setObjectName(QStringLiteral("ItemClose"));
  close->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
  // Exit goes through close(), so closeEvent and FormCloseQuery can still refuse it.
  connect(close, &QAction::triggered, this, &QWidget::close);

  QMenu* view = menuBar()->addMenu(QStringLiteral("Вид"));
  // Checked at start because the panel starts visible; ItemPanel1Click keeps the mark in step
  // afterwards.
  FItemPanel1 = view->addAction(QStringLiteral("Панель инструментов"));
  FItemPanel1->setObjectName(QStringLiteral("ItemPanel1"));
  FItemPanel1->setCheckable(true);
  FItemPanel1->setChecked(true);
  connect(FItemPanel1, &QAction::triggered, this, [this] { ItemPanel1Click(); });
  FItemPanel2 = view->addAction(QStringLiteral("Панель просмотра файлов"));
  FItemPanel2->setObjectName(QStringLiteral("ItemPanel2"));
  FItemPanel2->setCheckable(true);
  FItemPanel2->setChecked(true);
  connect(FItemPanel2, &QAction::triggered, this, [this] { ItemPanel2Click(); });
}

void TMainForm::BuildPages() {
  FPageControlProject = new QStackedWidget(this);
  FPageControlProject->setObjectName(QStringLiteral("PageControlProject"));
  // Each page holds one view filling it, and pages are added in order: source 0, crop 1, print 2,
  // comparison 3. PageControlMainChange relies on indexes 1 and 2.
  auto addViewPage = [this](const char* pageName, const char* viewName, PhotoView::Fit fit) {
    auto* page = new QWidget(FPageControlProject);
    page->setObjectName(QLatin1String(pageName));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new PhotoView(fit, page);
    view->setObjectName(QLatin1String(viewName));
    layout->addWidget(view);
    FPageControlProject->addWidget(page);
    return view;
  };
  FImageProject = addViewPage("PageSrcImage", "ImageProject", PhotoView::Fit::FillPage);
  FImageCropProject = addViewPage("PageCropImage", "ImageCropProject", PhotoView::Fit::KeepSmall);
  FImagePrintProject = addViewPage("PagePrintImage", "ImagePrintProject", PhotoView::Fit::FillPage);
  auto* compare = new QWidget(FPageControlProject);
  compare->setObjectName(QStringLiteral("PageSelectPhoto"));
  FPageControlProject->addWidget(compare);

  // A child of the source view, so it floats over the picture; it stays hidden until
  // ShowFaceNotDetected shows it.
  FPanelNotFaceDetect = new QLabel(kFaceNotDetected, FImageProject);
  FPanelNotFaceDetect->setObjectName(QStringLiteral("PanelNotFaceDetect"));
  FPanelNotFaceDetect->setWordWrap(true);
  FPanelNotFaceDetect->setAlignment(Qt::AlignCenter);
  FPanelNotFaceDetect->setAutoFillBackground(true);
  FPanelNotFaceDetect->setMargin(8);
  FPanelNotFaceDetect->hide();

  FPanelRight = new QWidget(this);
  FPanelRight->setObjectName(QStringLiteral("PanelRight"));
  FPanelRight->setFixedWidth(kRightPanelWidth);
  auto* rightLayout = new QVBoxLayout(FPanelRight);
  rightLayout->setContentsMargins(4, 4, 4, 4);
  FPageControlMain = new QTabWidget(FPanelRight);
  FPageControlMain->setObjectName(QStringLiteral("PageControlMain"));
  FPageControlMain->tabBar()->setObjectName(QStringLiteral("PageControlMainTabs"));
  FPageControlMain->tabBar()->setExpanding(false);
  // Lets eventFilter veto a press on another tab before the tab widget changes pages.
  FPageControlMain->tabBar()->installEventFilter(this);
  rightLayout->addWidget(FPageControlMain);

  // The format page: the format button and, at the bottom, the open button.
  // The size fields, the information box and the preview come with the
  // workflow pages.
  auto* format = new QWidget(FPageControlMain);
  format->setObjectName(QStringLiteral("PageFormat"));
  auto* formatLayout = new QVBoxLayout(format);
  FButtonFormat = new QToolButton(format);
  FButtonFormat->setObjectName(QStringLiteral("ButtonFormat"));
  FButtonFormat->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  FButtonFormat->setIconSize(QSize(32, 32));
  FButtonFormat->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  FButtonFormat->setMinimumHeight(44);
  // Uses pressed rather than clicked, so the picker opens on mouse down.
  connect(FButtonFormat, &QToolButton::pressed, this, [this] { ButtonFormatMouseDown(); });
  formatLayout->addWidget(FButtonFormat);
  formatLayout->addStretch(1);
  FButtonOpenFile2 = new QPushButton(format);
  FButtonOpenFile2->setObjectName(QStringLiteral("ButtonOpenFile2"));
  FButtonOpenFile2->setMinimumHeight(40);
  connect(FButtonOpenFile2, &QPushButton::clicked, this, [this] { ButtonOpenFile2Click(FButtonOpenFile2); });
  formatLayout->addWidget(FButtonOpenFile2);
  FPageControlMain->addTab(format, QStringLiteral("Формат"));

  const std::array<std::pair<const char*, const char*>, 3> pages = {
      {{"PageLayout", "Разметка"}, {"PageEditor", "Обработка"}, {"PagePrint", "Печать"}}};
  for (const auto& [name, caption] : pages) {
    auto* page = new QWidget(FPageControlMain);
    page->setObjectName(QLatin1String(name));
    FPageControlMain->addTab(page, QString::fromUtf8(caption));
  }
  // Fires for changes made by code too; the tab control is passed as sender, so updates are locked
  // around the switch. ShowPage blocks this signal to avoid the switch.
  connect(FPageControlMain, &QTabWidget::currentChanged, this, [this] { PageControlMainChange(FPageControlMain); });
}

void TMainForm::BuildStatusBar() {
  statusBar()->setObjectName(QStringLiteral("StatusBar"));
  // Panel 0 shows the photo path, 1 the format name and 2 the size; only panel 2 stretches to take
  // the free width.
  for (size_t i = 0; i < FStatusPanels.size(); ++i) {
    auto* panel = new QLabel(statusBar());
    panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    statusBar()->addWidget(panel, i == 2 ? 1 : 0);
    FStatusPanels[i] = panel;
  }
}

// --- Toolbar ------------------------------------------------------------------------------

void TMainForm::SetLargePanelSize(bool Large) {
  FLarge = Large;
  // true gives the 56-pixel height and false the 76-pixel one. The height is set before
  // HidePanelBtns, because that method reads it to pick its thresholds.
  FPanelTopParent->setFixedHeight(Large ? kSmallToolbarHeight : kBigToolbarHeight);
  HidePanelBtns();
  const int icon = Large ? 32 : 48;
  const int width = Large ? 48 : 66;
  for (int i = 0; i < pbCount; ++i) {
    QToolButton* button = FPanelButtons[size_t(i)];
    button->setIconSize(QSize(icon, icon));
    // Skins is 16 pixels wider than the rest: 64 or 82.
    button->setFixedWidth(i == pbSkins ? width + 16 : width);
  }
  // HidePanelBtns laid the buttons out with their old widths, so positions are redone after the
  // widths change.
  LayoutPanelButtons();
}

void TMainForm::HidePanelBtns() {
  // Applies the rules to the current height and width, then places the buttons.
  idsnap::HidePanelBtns(FPanelState, FPanelTopParent->height(), FPanelTop->width());
  LayoutPanelButtons();
}

// Places visible buttons left to right in the current order; hidden ones add no gap. There are 4
// pixels before Open, 10 before Recents and Skins, and 4 after each button, or 14 after Skins. At
// 56 pixels the buttons are 48 high at y 4: Open sits at x 4, Save at 56, Print at 108 and Recents
// at 170.
void TMainForm::LayoutPanelButtons() {
  const int height = FPanelTopParent->height() - 8;
  int x = 0;
  for (PanelButtonId id : FPanelState.order) {
    QToolButton* button = FPanelButtons[id];
    if (!FPanelState.visible[id]) {
      button->hide();
      continue;
    }
    x += id == pbOpen ? 4 : (id == pbRecents || id == pbSkins) ? 10 : 0;
    button->setGeometry(x, 4, button->width(), height);
    button->setFixedHeight(height);
    button->show();
    x += button->width() + (id == pbSkins ? 14 : 4);
  }
}

void TMainForm::ItemPanel1Click() {
  // isHidden reflects an explicit hide even before the window is shown, so the toggle also works
  // during ApplyWindowValues. The parent follows the strip so no empty bar remains.
  FPanelTop->setVisible(FPanelTop->isHidden());
  FPanelTopParent->setVisible(!FPanelTop->isHidden());
  FItemPanel1->setChecked(!FPanelTop->isHidden());
}

void TMainForm::ItemPanel2Click() {
  const bool show = FPanelLeft->isHidden();
  // The splitter width is remembered before hiding, but only while the panel is actually on
  // screen, because its width before show is not meaningful.
  if (!show && FPanelLeft->isVisible()) FShellWidth = FPanelLeft->width();
  FPanelLeft->setVisible(show);
  if (show) ApplyShellWidth();
  FItemPanel2->setChecked(show);
}

// total is at least FShellWidth + 1, so the pages never get zero width. A 1000-pixel splitter with
// a 250 shell gives 250 and 750; before layout, a 100-pixel splitter gives 250 and 1.
void TMainForm::ApplyShellWidth() {
  if (FPanelLeft->isHidden()) return;
  const int total = std::max(FSplitterLeft->width(), FShellWidth + 1);
  FSplitterLeft->setSizes({FShellWidth, total - FShellWidth});
}

// The name width is the text width clamped to 50..300, plus 20. The path may use the window width
// less the name's width less 150, at least 50, plus 20. In a 1200 window, a 120-pixel name gets
// 140 and a 1000-pixel path gets min(1000, 910) + 20 = 930.
void TMainForm::UpdateStatusBar() {
  const QFontMetrics metrics(font());
  QLabel* path = FStatusPanels[0];
  QLabel* name = FStatusPanels[1];
  const int nameWidth = std::clamp(metrics.horizontalAdvance(name->text()), 50, 300) + 20;
  const int pathMax = width() - nameWidth - 150;
  const int pathWidth = std::max(50, std::min(metrics.horizontalAdvance(path->text()), pathMax)) + 20;
  name->setFixedWidth(nameWidth);
  path->setFixedWidth(pathWidth);
}

// --- Workflow pages ------------------------------------------------------------------------

void TMainForm::UpdateComponents() {
  EditorContext& ctx = *FContext;
  // Raised on the shared context while the widgets change, so code that reads the context can tell
  // these changes come from here; lowered at the end.
  ctx.UpdatingComponents = true;
  const bool photo = ctx.IdsnapProject && !ctx.IdsnapProject->SrcBitmap().Empty();
  // With a photo loaded the page button moves the user on; the right-to-left layout puts the arrow
  // after the text.
  if (photo) {
    FButtonOpenFile2->setText(texts::ButtonNext);
    FButtonOpenFile2->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    FButtonOpenFile2->setLayoutDirection(Qt::RightToLeft);
  } else {
    FButtonOpenFile2->setText(texts::ButtonOpenPhoto);
    FButtonOpenFile2->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    FButtonOpenFile2->setLayoutDirection(Qt::LeftToRight);
  }
  // Processing and print need a finished markup, which the markup brings.
  FPageControlMain->setTabVisible(kPageEditor, false);
  FPageControlMain->setTabVisible(kPagePrint, false);

  FStatusPanels[0]->setText(ctx.IdsnapProject ? ctx.IdsnapProject->SrcFile() : QString());
  // Without a format, panels 1 and 2 keep their previous texts.
  if (ctx.Format) {
    FStatusPanels[1]->setText(ctx.Format->Name);
    FStatusPanels[2]->setText(SizeText(*ctx.Format, FStatusPanels[2]->text()));
  }
  UpdateStatusBar();
  ctx.UpdatingComponents = false;
}

void TMainForm::UpdatePreview() {
  // Both bounds are recomputed before the repaints; the print view is left as it is.
  FImageProject->FitBounds();
  FImageCropProject->FitBounds();
  FImageProject->update();
  FImageCropProject->update();
}

void TMainForm::UpdateFormat() {
  if (!FContext || !FContext->Format) return;
  const TFormatInfo& format = *FContext->Format;
  FButtonFormat->setText(format.Name);
  FButtonFormat->setIcon(QIcon(DocumentTypeIcon(format.IconIndex, QSize(32, 32))));
  // The picker button is enabled only when a format manager exists and has at least one format.
  FButtonFormat->setEnabled(FContext->FormatManager && FContext->FormatManager->GetCountFormats() > 0);
  // Any cropped picture is dropped whenever a format is applied, so CroppedViewEmpty turns true.
  FImageCropProject->Clear();
  if (FContext->IdsnapProject) FContext->IdsnapProject->SetFormat(format);
  // Refreshes the status bar so the name and size of the new format show.
  UpdateComponents();
}

bool TMainForm::PageControlMainChanging() {
  // Returns true to allow the tab change only when the source bitmap has pixels; otherwise the
  // message is shown and eventFilter swallows the press.
  if (FContext->IdsnapProject && !FContext->IdsnapProject->SrcBitmap().Empty()) return true;
  ShowMessageBox(kMsgLoadPhotoFirst, {MsgButtons::OK, MsgIcon::Information});
  return false;
}

void TMainForm::PageControlMainChange(QObject* Sender) {
  // A null sender means the caller already holds a lock, as ButtonOpenFile2Click does.
  if (Sender) LockWindowUpdates();
  const int page = FPageControlMain->currentIndex();
  // Editor tab shows crop page 1, print tab shows print page 2, and every other tab shows the
  // source page 0.
  FPageControlProject->setCurrentIndex(page == kPageEditor ? 1 : page == kPagePrint ? 2 : 0);
  FContext->LastPageControlIndex = page;
  if (Sender) UnlockWindowUpdates();
}

void TMainForm::ButtonFormatMouseDown() {
  if (!FFormSelectFormats) return;
  // Opens one pixel above the button's top-left corner, in screen coordinates; nothing happens
  // until SetFormatPicker has been called.
  FFormSelectFormats->Popup(PickerSender::MainForm, FButtonFormat->mapToGlobal(QPoint(0, -1)));
}

// --- Opening photos ------------------------------------------------------------------------

OpenFileResult TMainForm::OpenFile(const QString& FileName) { return idsnap::OpenFile(*this, FileName); }

void TMainForm::ButtonOpenFile2Click(QObject* Sender) {
  LockWindowUpdates();
  const bool photo = !FContext->IdsnapProject->SrcBitmap().Empty();
  // The dialog opens when no photo is loaded or the caller is not the page button (menu, toolbar).
  // Only the page button with a photo loaded moves to the layout tab.
  if (!photo || Sender != FButtonOpenFile2) {
    FileRequest request = OpenImageDialogRequest();
    request.folder = FBrowser->Folder();
    const FileChoice choice = Prompts::Current().OpenFiles(request);
    // The lock is released before OpenFile runs, so its own drawing shows; only the first chosen
    // file is opened.
    UnlockWindowUpdates();
    if (choice.accepted && !choice.files.isEmpty()) OpenFile(choice.files.first());
    return;
  }
  FPageControlMain->setCurrentIndex(kPageLayout);
  // Called again directly so the middle page follows even when the layout tab was already current
  // and no signal fired.
  PageControlMainChange(nullptr);
  UnlockWindowUpdates();
}

void TMainForm::OpenFrameFile(const QString& fileName) {
  const OpenFileResult result = OpenFile(fileName);
  QPushButton* compare = FBrowser->ButtonSelectPhoto();
  // If opening was cancelled while the comparison toggle is checked, the click toggles it off.
  if (result == OpenFileResult::Cancelled && compare && compare->isChecked()) compare->click();
}

TIdsnapProject& TMainForm::IdsnapProject() { return *FContext->IdsnapProject; }
TLogManager* TMainForm::LogManager() { return FContext->LogManager.get(); }
bool TMainForm::ModifiedProject() const { return FContext->ModifiedProject; }
void TMainForm::SetModifiedProject(bool modified) { FContext->ModifiedProject = modified; }
int TMainForm::PageIndex() const { return FPageControlMain->currentIndex(); }
int TMainForm::MainPageIndex() const { return FPageControlMain->currentIndex(); }

void TMainForm::ShowPage(int index) {
  // Signals are blocked, so neither the middle page nor LastPageControlIndex follows; the caller
  // must handle both.
  const QSignalBlocker blocker(FPageControlMain);
  FPageControlMain->setCurrentIndex(index);
}

bool TMainForm::CroppedViewEmpty() const { return FImageCropProject->Empty(); }

void TMainForm::ResetWorkflow() {
  // Both face checks are re-enabled and all three views cleared before another photo is shown.
  FContext->IgnoreFaceArea = false;
  FContext->IgnoreEyeDistance = false;
  FImageCropProject->Clear();
  FImagePrintProject->Clear();
  FImageProject->Clear();
}

void TMainForm::ShowLoadedPhoto() {
  // The source view shows the project's preview bitmap, not the full-size source.
  FImageProject->SetBitmap(FContext->IdsnapProject->PreviewSrcBitmap().Image());
  UpdatePreview();
  UpdateComponents();
}

void TMainForm::ShowFaceNotDetected(bool show) {
  if (show) {
    // Width is the view's width less four margins, at least 200. A 900 view gives 804, centred at
    // x 48 and placed 24 below the top, then raised above the picture.
    FPanelNotFaceDetect->setFixedWidth(std::max(200, FImageProject->width() - 4 * kPreviewMargin));
    FPanelNotFaceDetect->adjustSize();
    FPanelNotFaceDetect->move((FImageProject->width() - FPanelNotFaceDetect->width()) / 2, kPreviewMargin);
    FPanelNotFaceDetect->raise();
  }
  FPanelNotFaceDetect->setVisible(show);
}

void TMainForm::ClickOpenFile2() { ButtonOpenFile2Click(FButtonOpenFile2); }

void TMainForm::RestartCloseFramesTimer() { FContext->StartTimer(EditorTimer::CloseFrames); }

void TMainForm::LockWindowUpdates() {
  // Only the first lock disables painting; nested locks just count.
  if (FUpdateLocks++ == 0) setUpdatesEnabled(false);
}

void TMainForm::UnlockWindowUpdates() {
  // An unlock without a lock is ignored; the last unlock re-enables painting.
  if (FUpdateLocks > 0 && --FUpdateLocks == 0) setUpdatesEnabled(true);
}

// --- Format picker host ---------------------------------------------------------------------

TFormatManager& TMainForm::FormatManager() { return *FContext->FormatManager; }
QString TMainForm::ActiveCountry() const { return FContext->ActiveCountry; }
TFormatInfo& TMainForm::Format() { return *FContext->Format; }
void TMainForm::FocusProjectPages() { FPageControlProject->setFocus(); }

// --- Print page format host -------------------------------------------------------------

// The print view has no layers until the print page brings them.
void TMainForm::ClearPrintView() { FImagePrintProject->Clear(); }

// --- Settings --------------------------------------------------------------------------------

void TMainForm::LoadFormPlacement() { idsnap::LoadFormPlacement(kCompanyName, kProductName, this, wsMaximized); }

// Saves under the same company and product names that LoadFormPlacement reads.
void TMainForm::SaveFormPlacement() { idsnap::SaveFormPlacement(kCompanyName, kProductName, this); }

void TMainForm::ApplyWindowValues(const MainFormValues& values) {
  // Each value applies only when present; the shell width is raised to at least kSplitterMinSize.
  if (values.ShellW && *values.ShellW > 0) {
    FShellWidth = std::max(kSplitterMinSize, *values.ShellW);
    ApplyShellWidth();
  }
  if (values.ShellH && *values.ShellH > 0) FBrowser->SetTreeHeight(*values.ShellH);
  // The toggles only hide panels here, which keeps the menu check marks in step; a saved true
  // leaves a panel as it is.
  if (values.PanelL && !*values.PanelL && !FPanelLeft->isHidden()) ItemPanel2Click();
  if (values.PanelT && !*values.PanelT && !FPanelTop->isHidden()) ItemPanel1Click();
  // A missing value means the 56-pixel size.
  SetLargePanelSize(values.Large.value_or(true));
  QString folder = values.Path.value_or(QString());
  // A missing or vanished folder falls back to the program's Images folder, which is set only if
  // it exists.
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = Paths::ProgramDir() + QStringLiteral("Images/");
  if (QFileInfo(folder).isDir()) FBrowser->SetFolder(folder);
}

MainFormValues TMainForm::WindowValues() const {
  MainFormValues values;
  // Path stays unset when the browser has no folder.
  if (!FBrowser->Folder().isEmpty()) values.Path = FBrowser->Folder();
  const QList<int> sizes = FSplitterLeft->sizes();
  // The live splitter width is saved only while the panel is shown, the window has been shown and
  // the width is positive; otherwise the remembered FShellWidth is saved.
  const bool shown = !FPanelLeft->isHidden() && FShown && !sizes.isEmpty() && sizes.first() > 0;
  values.ShellW = shown ? sizes.first() : FShellWidth;
  values.ShellH = FBrowser->TreeHeight();
  values.PanelT = !FPanelTop->isHidden();
  values.PanelL = !FPanelLeft->isHidden();
  values.Large = FLarge;
  return values;
}

void TMainForm::RepaintForms() {
  // Queues a repaint of every visible top-level window.
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->isVisible()) window->update();
}

// --- Error report ------------------------------------------------------------------------------

QStringList TMainForm::ErrorReportLines() const {
  // One "key: value" line per fact; the project lines appear only with a project.
  QStringList lines;
  const EditorContext& ctx = *FContext;
  if (ctx.Format) lines << QStringLiteral("Format: ") + ctx.Format->Name;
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
  lines << QStringLiteral("Page: %1, %2")
               .arg(page ? page->objectName() : QString(), middle ? middle->objectName() : QString());
  lines << QStringLiteral("Window: %1x%2").arg(width()).arg(height());
  // Mapped into window coordinates, so a cursor outside the window gives values outside its size
  // or below zero.
  const QPoint cursor = mapFromGlobal(QCursor::pos());
  lines << QStringLiteral("Cursor: %1x%2").arg(cursor.x()).arg(cursor.y());
  if (const QWidget* focus = QApplication::focusWidget())
    lines
        << QStringLiteral("Control: %1: %2").arg(focus->objectName(), QLatin1String(focus->metaObject()->className()));
  if (const QWidget* active = QApplication::activeWindow()) lines << QStringLiteral("Form: ") + active->objectName();
  return lines;
}

// --- Events ----------------------------------------------------------------------------------------

bool TMainForm::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::WindowActivate:
      // Every activation is forwarded to the context.
      FContext->FormActivate();
      break;
    case QEvent::WindowBlocked:
      // A modal window started: a pending thumbnail drag ends.
      FContext->IsDragMoving = false;
      FBrowser->DisarmDrag();
      break;
    default:
      break;
  }
  // Every event, including the two above, still goes to the base class.
  return QMainWindow::event(event);
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Runs only on the first show, when the splitter finally has a real width.
  if (FShown) return;
  FShown = true;
  ApplyShellWidth();
  if (!isMaximized() && !isFullScreen()) {
    // Moves the window by the difference of the centres: a 1728x864 window on a 1920x1040 area at
    // the origin lands at (96, 88).
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  }
  FContext->FormShow();
  // Failures of the start are told once the window is on the screen.
  QTimer::singleShot(0, this, [this] { FContext->ReportStartupProblems(); });
}

void TMainForm::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // The context is told first, then the status panel widths follow the new width.
  FContext->FormResize();
  UpdateStatusBar();
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // FormCloseQuery decides; ignoring the event keeps the window open and app.exec running.
  if (FContext->FormCloseQuery())
    event->accept();
  else
    event->ignore();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FPanelTop && event->type() == QEvent::Resize) {
    // Resizes of the button strip rerun the width rules and the layout.
    HidePanelBtns();
  } else if (FPageControlMain && watched == FPageControlMain->tabBar() && event->type() == QEvent::MouseButtonPress) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const int tab = FPageControlMain->tabBar()->tabAt(mouse->position().toPoint());
    // A press on another tab is swallowed when PageControlMainChanging refuses, so the tab never
    // changes; presses on the current tab or outside any tab (-1) pass through.
    if (tab >= 0 && tab != FPageControlMain->currentIndex() && !PageControlMainChanging()) return true;
  }
  // Every other event takes the base class's handling.
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace idsnap
