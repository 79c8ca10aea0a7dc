// Renders the shared dialogs, a sample editor window and the toolbar with
// enabled and disabled buttons under every skin into PNG files:
//   QT_QPA_PLATFORM=offscreen idsnap_screenshots <folder>
// The skins come from the program folder's "Skins/" of this build.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStatusBar>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTextStream>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

#include "foundation/numeric_locale.h"
#include "foundation/paths.h"
#include "foundation/ui/help_windows.h"
#include "foundation/ui/image_button.h"
#include "foundation/ui/skin_manager.h"
#include "foundation/ui/small_dialogs.h"
#include "foundation/ui/spin_edits.h"
#include "foundation/user_texts.h"

using namespace idsnap;

namespace {

// Loads the picture built in as IDSNAP_SAMPLE_PICTURE. If that image is null, it draws a 512×512
// vertical gradient instead, from blue-grey at the top to sand at the bottom, so the editor and
// full-screen shots always have a photo to show.
QImage SamplePicture() {
  QImage picture(QStringLiteral(IDSNAP_SAMPLE_PICTURE));
  if (!picture.isNull()) return picture;
  picture = QImage(512, 512, QImage::Format_ARGB32);
  QPainter p(&picture);
  // The gradient runs from (0,0) to (0,512), so the colour changes only down the full height and
  // stays the same across each row.
  QLinearGradient g(0, 0, 0, 512);
  g.setColorAt(0, QColor(90, 120, 160));
  g.setColorAt(1, QColor(220, 200, 170));
  p.fillRect(picture.rect(), g);
  return picture;
}

// A round picture button icon: a disc with a symbol, in one colour.
QImage ButtonPicture(QColor fill, bool plus) {
  // A premultiplied ARGB image filled with transparent keeps everything outside the disc
  // see-through, so the button's own background shows around the icon.
  QImage image(28, 28, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  // The disc spans 1 to 27 of the 28 pixels, which keeps its antialiased edge inside the image.
  p.drawEllipse(QRectF(1, 1, 26, 26));
  p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
  // A white stroke across the middle at y 14 makes a minus. With plus, a second stroke down x 14
  // crosses it.
  p.drawLine(QPointF(8, 14), QPointF(20, 14));
  if (plus) p.drawLine(QPointF(14, 8), QPointF(14, 20));
  return image;
}

// Builds a 32×32 button whose images for SetNormalImage, SetMoveImage, SetDownImage and
// SetNormalImage2 differ only in disc colour: grey, light blue, dark blue and green. The down flag
// is handed to SetDown, so one sample can be shown in that state beside ones that are not.
TImageButton* MakeImageButton(QWidget* parent, bool plus, bool down) {
  auto* button = new TImageButton(parent);
  button->setFixedSize(32, 32);
  button->SetNormalImage(ButtonPicture(QColor(110, 110, 110), plus));
  button->SetMoveImage(ButtonPicture(QColor(70, 130, 200), plus));
  button->SetDownImage(ButtonPicture(QColor(40, 90, 160), plus));
  button->SetNormalImage2(ButtonPicture(QColor(60, 160, 90), plus));
  button->SetDown(down);
  return button;
}

// The look of the editor: menu, workflow tabs, a list, the photo and a panel
// of the shared controls.
std::unique_ptr<QMainWindow> SampleWindow(const QImage& picture) {
  // Every widget made below is reparented into this window through layouts, addTab and
  // setCentralWidget, so the returned pointer frees all of them.
  auto window = std::make_unique<QMainWindow>();
  window->setWindowTitle(texts::ProgramName);
  window->resize(1100, 700);
  // Only titles are added and no actions, since the menu bar is there for its look in the shot.
  for (const char* menu : {"Файл", "Правка", "Вид", "Скины", "Помощь"})
    window->menuBar()->addMenu(QString::fromUtf8(menu));

  auto* tabs = new QTabWidget;
  for (const char* page : {"Формат", "Разметка", "Обработка", "Печать"}) {
    // Only the first tab gets content. Once a tab exists, each later name becomes an empty page
    // and the loop moves on, since a QTabWidget shows tab 0 by default.
    if (tabs->count() > 0) {
      tabs->addTab(new QWidget, QString::fromUtf8(page));
      continue;
    }
    auto* pageWidget = new QWidget;
    auto* row = new QHBoxLayout(pageWidget);

    auto* list = new QListWidget;
    list->setAlternatingRowColors(true);
    for (const char* item : {"Паспорт РФ 35×45", "Загранпаспорт 35×45", "Виза США 50×50", "Виза Шенген 35×45",
                             "Удостоверение 30×40", "Медицинская книжка 30×40", "Пропуск 25×30"})
      list->addItem(QString::fromUtf8(item));
    // Selecting row 2, the third entry, puts the skin's selection colour into the shot.
    list->setCurrentRow(2);
    list->setFixedWidth(230);
    row->addWidget(list);

    auto* photo = new QLabel;
    photo->setAlignment(Qt::AlignCenter);
    // The picture is scaled to fit 380×380 with its aspect kept. The 512×512 fallback becomes
    // 380×380, and a 600×800 picture would become 285×380.
    photo->setPixmap(QPixmap::fromImage(picture.scaled(380, 380, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    photo->setMinimumWidth(400);
    // With stretch factor 1 the photo takes all spare width, because the list is fixed at 230 and
    // the panel at 400.
    row->addWidget(photo, 1);

    auto* panel = new QVBoxLayout;
    auto* size = new QGroupBox(QStringLiteral("Размер фото"));
    auto* grid = new QGridLayout(size);
    // These integer spin edits show millimetres, are held to 10–100 and start at 35 and 45.
    auto* width = new TsVnSpinEdit;
    width->SetAddChar(texts::UnitMm);
    width->SetMinValue(10);
    width->SetMaxValue(100);
    width->SetValue(35);
    auto* height = new TsVnSpinEdit;
    height->SetAddChar(texts::UnitMm);
    height->SetMinValue(10);
    height->SetMaxValue(100);
    height->SetValue(45);
    // This decimal spin edit shows one decimal place within −45..45. The value 2.5L is a long
    // double literal.
    auto* angle = new TsVnDecimalSpinEdit;
    angle->SetAddChar(QStringLiteral("°"));
    angle->SetDecimalPlaces(1);
    angle->SetMinValue(-45);
    angle->SetMaxValue(45);
    angle->SetValue(2.5L);
    auto* units = new QComboBox;
    units->addItems({texts::UnitMm, texts::UnitInch, texts::UnitPixel});
    grid->addWidget(new QLabel(QStringLiteral("Ширина:")), 0, 0);
    grid->addWidget(width, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Высота:")), 1, 0);
    grid->addWidget(height, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Угол:")), 2, 0);
    grid->addWidget(angle, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Единицы:")), 3, 0);
    grid->addWidget(units, 3, 1);
    panel->addWidget(size);

    auto* options = new QGroupBox(QStringLiteral("Обработка"));
    auto* optionsLayout = new QVBoxLayout(options);
    auto* face = new QCheckBox(QStringLiteral("Автоматически находить лицо"));
    face->setChecked(true);
    optionsLayout->addWidget(face);
    optionsLayout->addWidget(new QCheckBox(QStringLiteral("Черно-белое фото")));
    auto* dpi600 = new QRadioButton(QStringLiteral("600 точек на дюйм"));
    dpi600->setChecked(true);
    optionsLayout->addWidget(dpi600);
    optionsLayout->addWidget(new QRadioButton(QStringLiteral("300 точек на дюйм")));
    auto* slider = new QSlider(Qt::Horizontal);
    // QSlider's default range is 0–99, so 60 puts the handle a little past the middle.
    slider->setValue(60);
    optionsLayout->addWidget(slider);
    auto* name = new QLineEdit(texts::DefaultPresetName);
    optionsLayout->addWidget(name);
    auto* pictureButtons = new QHBoxLayout;
    // The three picture buttons are plus, minus and plus held down, so both symbols and the down
    // state appear in one row.
    pictureButtons->addWidget(MakeImageButton(options, true, false));
    pictureButtons->addWidget(MakeImageButton(options, false, false));
    pictureButtons->addWidget(MakeImageButton(options, true, true));
    pictureButtons->addStretch(1);
    optionsLayout->addLayout(pictureButtons);
    panel->addWidget(options);

    auto* progress = new QProgressBar;
    // QProgressBar's default range is 0–100, so the bar shows 65%.
    progress->setValue(65);
    panel->addWidget(progress);
    panel->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new QPushButton(texts::ButtonOpenPhoto));
    // A disabled button and a default button stand beside a plain one, showing all three looks of
    // the skin together.
    auto* disabled = new QPushButton(texts::ButtonIgnore);
    disabled->setEnabled(false);
    buttons->addWidget(disabled);
    auto* next = new QPushButton(texts::ButtonNext);
    next->setDefault(true);
    buttons->addWidget(next);
    panel->addLayout(buttons);
    auto* panelWidget = new QWidget;
    panelWidget->setLayout(panel);
    panelWidget->setFixedWidth(400);
    row->addWidget(panelWidget);
    tabs->addTab(pageWidget, QString::fromUtf8(page));
  }
  window->setCentralWidget(tabs);
  window->statusBar()->addWidget(new QLabel(QStringLiteral("Паспорт РФ 35×45 мм")));
  window->statusBar()->addWidget(new QLabel(QStringLiteral("600 dpi")));
  return window;
}

// The editor's toolbar as the main window makes it: raised buttons with
// 32-pixel pictures, most disabled until their commands exist, beside the
// same buttons enabled so the two looks can be compared.
std::unique_ptr<QWidget> SampleToolbar() {
  // Each button asks the desktop theme for an icon by name. If the theme has none,
  // QIcon::fromTheme returns the style's standard icon given as fallback.
  struct Spec {
    const char* themeIcon;
    QStyle::StandardPixmap fallback;
  };
  const Spec specs[] = {
      {"document-open", QStyle::SP_DialogOpenButton},           {"document-save", QStyle::SP_DialogSaveButton},
      {"document-print", QStyle::SP_FileDialogContentsView},    {"document-open-recent", QStyle::SP_FileDialogListView},
      {"dialog-information", QStyle::SP_MessageBoxInformation}, {"preferences-desktop-theme", QStyle::SP_DesktopIcon},
      {"help-contents", QStyle::SP_DialogHelpButton},           {"media-playback-start", QStyle::SP_MediaPlay},
  };
  auto bar = std::make_unique<QWidget>();
  bar->setObjectName(QStringLiteral("PanelTop"));
  auto* rows = new QVBoxLayout(bar.get());
  // The first row has every button enabled. In the second row only indices 0 and 5 are enabled, so
  // the enabled and disabled pictures of the same icons sit one above the other.
  for (const bool allEnabled : {true, false}) {
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    int i = 0;
    for (const Spec& spec : specs) {
      auto* button = new QToolButton;
      button->setAutoRaise(true);
      button->setIcon(QIcon::fromTheme(QLatin1String(spec.themeIcon), bar->style()->standardIcon(spec.fallback)));
      button->setIconSize(QSize(32, 32));
      button->setFixedSize(48, 48);
      // Below: only the first and the skins' button work, as in the editor.
      button->setEnabled(allEnabled || i == 0 || i == 5);
      row->addWidget(button);
      ++i;
    }
    row->addStretch(1);
    rows->addLayout(row);
  }
  // This is only a starting size: eight 48-pixel buttons with 4-pixel spacing already need 8×48 +
  // 7×4 = 412 pixels plus margins.
  bar->resize(480, 120);
  return bar;
}

// Shows the widget and runs pending events so that layout and painting happen before the grab. The
// save takes its format from the ".png" suffix. The widget is hidden again afterwards, and a
// failed write is reported on stderr and returns false.
bool Save(QWidget* widget, const QString& file) {
  widget->show();
  QApplication::processEvents();
  const bool ok = widget->grab().save(file);
  widget->hide();
  if (!ok) QTextStream(stderr) << "cannot write " << file << "\n";
  return ok;
}

}  // namespace

// The offscreen platform's notes about window hints say nothing useful here.
void QuietHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
  // Only messages containing these two phrases are dropped. Every other message goes to stderr,
  // and a fatal one still aborts.
  if (message.contains(QLatin1String("propagateSizeHints")) || message.contains(QLatin1String("XDG_RUNTIME_DIR")))
    return;
  QTextStream(stderr) << message << "\n";
  if (type == QtFatalMsg) abort();
}

int main(int argc, char** argv) {
  // The handler is installed before QApplication exists, so messages from platform start-up pass
  // through it as well.
  qInstallMessageHandler(QuietHandler);
  QApplication app(argc, argv);
  idsnap::KeepCNumbersForCLibraries();
  // With a Russian default locale, widgets that format through the default QLocale use Russian
  // conventions, such as a decimal comma.
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  // Fusion is set explicitly so the shots do not depend on the host's native style.
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  const QStringList args = app.arguments();
  // arguments() includes the program name, so exactly one folder argument gives a size of 2.
  if (args.size() != 2) {
    QTextStream(stderr) << "usage: QT_QPA_PLATFORM=offscreen idsnap_screenshots <output folder>\n";
    return 2;
  }
  // Files are named by plain concatenation, as in folder/ + skin + "_editor.png", so the slash
  // must already be there.
  const QString out = WithTrailingSlash(args[1]);
  // mkpath also returns true when the folder already exists, so only a real failure stops the run.
  if (!QDir().mkpath(out)) {
    QTextStream(stderr) << "cannot create " << out << "\n";
    return 1;
  }
  // The help windows take their pictures from the built program folder.
  PathsOverride paths(QStringLiteral(IDSNAP_PROGRAM_DIR), QString(), QString(), QString());
  const QImage picture = SamplePicture();
  SkinComponent skins;
  skins.SetSkinDirectory(QStringLiteral(IDSNAP_PROGRAM_DIR) + QStringLiteral("/Skins"));
  // The component is made active once, before the loop switches it from skin to skin.
  skins.SetActive(true);

  int failures = 0;
  // Each skin gets its own set of files. A skin that fails to load counts as one failure and is
  // skipped, and the remaining skins still run.
  for (const QString& skin : TAppSkinManager::SkinNames()) {
    if (!skins.SetSkinName(skin)) {
      QTextStream(stderr) << "skin " << skin << " did not load from " << skins.SkinDirectory() << "\n";
      ++failures;
      continue;
    }
    const QString prefix = out + skin + QLatin1Char('_');
    // Each file that cannot be written adds one to failures, so the exit code reflects every
    // missing picture.
    auto shoot = [&](QWidget* widget, const QString& name) {
      failures += Save(widget, prefix + name + ".png") ? 0 : 1;
    };

    // All widgets are built inside the loop, so each skin's shots come from fresh widgets that are
    // destroyed at the end of the pass.
    auto window = SampleWindow(picture);
    shoot(window.get(), QStringLiteral("editor"));

    auto toolbar = SampleToolbar();
    shoot(toolbar.get(), QStringLiteral("toolbar"));

    TFormYesNo yesNo;
    yesNo.setWindowTitle(texts::ProgramName);
    yesNo.SetMessage(texts::AskResetSheet);
    shoot(&yesNo, QStringLiteral("yes_no"));

    TFormConfirm confirm;
    confirm.Setup(texts::ProgramName, QStringLiteral("Площадь лица не соответствует формату. Исправить разметку?"),
                  texts::ButtonFixMarkup, texts::ButtonIgnore, QString());
    shoot(&confirm, QStringLiteral("confirm"));

    TFormFinalSave finalSave;
    shoot(&finalSave, QStringLiteral("final_save"));

    TEditForm edit;
    // The text "secret" is shown in the edit form's field as sample content.
    edit.Prepare(texts::PasswordRequest, texts::PasswordFunctionLocked, QStringLiteral("secret"), true);
    shoot(&edit, QStringLiteral("edit_password"));

    TFormSavePreset preset;
    shoot(&preset, QStringLiteral("save_preset"));

    TFormProgress progress;
    progress.setWindowTitle(QStringLiteral("Печать блоков"));
    progress.LabelText->setText(QStringLiteral("Подготовка страниц для печати..."));
    // Position 40 gives the progress form a partly filled bar in the shot.
    progress.SetPosition(40);
    shoot(&progress, QStringLiteral("progress"));

    TFormAbout about;
    shoot(&about, QStringLiteral("about"));

    TFormFullScreen full(picture);
    // WindowNoState with a fixed 800×500 size keeps the full-screen form an ordinary window, so
    // the grab has a bounded size.
    full.setWindowState(Qt::WindowNoState);
    full.resize(800, 500);
    shoot(&full, QStringLiteral("full_screen"));

    TFormInfoLayout infoLayout;
    shoot(&infoLayout, QStringLiteral("info_layout"));

    TFormInstruction instruction;
    shoot(&instruction, QStringLiteral("instruction"));
  }
  // One line sums up the run. Any failure makes the exit code 1.
  QTextStream(stdout) << "pictures in " << out << (failures ? " with failures" : "") << "\n";
  return failures == 0 ? 0 : 1;
}
