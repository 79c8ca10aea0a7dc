/*
 * Tests the skin system. It covers the table of skin names, loading .qss sheets (refusing
 * unreadable ones and replacing %SKINS%), and how particular widgets render under each skin. It
 * also covers SkinComponent with TAppSkinManager, which apply a sheet to a target widget and keep
 * the chosen name in the settings store. Finally it covers TranslateForm, which sets widget texts
 * from a loaded language table by object name. Rendering tests grab widgets into images and
 * measure pixels. Manager tests run in a temporary config root with the sheets copied into
 * SkinsFolder().
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include "foundation/application_settings.h"
#include "foundation/settings_store.h"
#include "foundation/ui/skin_manager.h"
#include "foundation/ui/translate_form.h"
#include "foundation/user_texts.h"
#include "test_support.h"

namespace idsnap {
namespace {

// The sheets as the repository holds them (the build copies them).
QString SourceSkinsDir() { return QStringLiteral(IDSNAP_SOURCE_DIR "/data/skins/"); }

// Warnings Qt prints while it parses a sheet.
QStringList* gWarnings = nullptr;
// Keeps every non-debug message while gWarnings points to a list; ParseWarnings sets it only for
// its own duration.
void CollectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (gWarnings && type != QtDebugMsg) gWarnings->append(message);
}

// The sheet is set on a small widget tree, then each child is polished and the widget is painted
// by grab(). The rules are thus applied to real widgets, and any warning reaches the collector.
// The previous handler is restored afterwards.
QStringList ParseWarnings(const QString& sheet) {
  QStringList warnings;
  gWarnings = &warnings;
  const QtMessageHandler previous = qInstallMessageHandler(CollectWarnings);
  {
    QWidget widget;
    auto* layout = new QVBoxLayout(&widget);
    layout->addWidget(new QPushButton("OK"));
    layout->addWidget(new QLineEdit("text"));
    widget.setStyleSheet(sheet);
    widget.ensurePolished();
    for (QWidget* child : widget.findChildren<QWidget*>()) child->ensurePolished();
    widget.grab();
  }
  qInstallMessageHandler(previous);
  gWarnings = nullptr;
  return warnings;
}

TEST(Skins, TableKeepsNamesOrderAndEverySheetParses) {
  // The order matters: TAppSkinManager's SkinIndex counts into this list.
  const QStringList expected = {"Lucky", "Neutral", "Elegant", "OfficeBlack", "Vienna", "OfficeBlue", "Leopard"};
  EXPECT_EQ(TAppSkinManager::SkinNames(), expected);

  // An unterminated rule must yield a warning, proving that the collector catches parse problems
  // at all.
  ASSERT_FALSE(ParseWarnings("QPushButton { color: red; ").isEmpty()) << "the detector itself";
  // Captures the path inside each url(...), which after loading must name an existing file.
  static const QRegularExpression urls(QStringLiteral("url\\(([^)]*)\\)"));
  for (const QString& name : expected) {
    SCOPED_TRACE(name.toStdString());
    const QString path = SourceSkinsDir() + name + ".qss";
    ASSERT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
    const std::optional<QString> sheet = LoadSkinSheet(path);
    ASSERT_TRUE(sheet.has_value());
    // Loading replaces %SKINS% with the sheet's folder, as UnreadableSheetsAreRefused shows.
    EXPECT_FALSE(sheet->contains("%SKINS%"));
    for (auto it = urls.globalMatch(*sheet); it.hasNext();) {
      const QString file = it.next().captured(1);
      EXPECT_TRUE(QFileInfo(file).isFile()) << "missing picture " << file.toStdString();
    }
    EXPECT_EQ(ParseWarnings(*sheet), QStringList());

    // The built-in copy from resources must point its pictures into the resource icon folder.
    const std::optional<QString> internal = LoadSkinSheet(":/idsnap/skins/" + name + ".qss");
    ASSERT_TRUE(internal.has_value()) << "built-in copy";
    EXPECT_TRUE(internal->contains(":/idsnap/skins/icons/"));
  }
}

// The "face not detected" notice lies over the photo: every skin gives it a
// fill of its own and dark text (the skins' transparent label rule would
// otherwise let the photo show through it).
TEST(Skins, TheFaceNoticeIsReadableOverAPhoto) {
  for (const QString& name : TAppSkinManager::SkinNames()) {
    SCOPED_TRACE(name.toStdString());
    const std::optional<QString> sheet = LoadSkinSheet(SourceSkinsDir() + name + ".qss");
    ASSERT_TRUE(sheet.has_value());
    QWidget photo;
    photo.resize(200, 100);
    // The photo is painted black, so any transparency in the notice would darken the sampled
    // pixel.
    photo.setStyleSheet(*sheet + "\nQWidget#Photo { background-color: #000000; }");
    photo.setObjectName("Photo");
    auto* notice = new QLabel("Лицо не найдено", &photo);
    notice->setObjectName("PanelNotFaceDetect");
    notice->setAutoFillBackground(true);
    notice->setGeometry(20, 20, 160, 60);
    photo.ensurePolished();
    notice->ensurePolished();
    const QImage shot = photo.grab().toImage();
    // (25,25) lies inside the notice, which covers 20..180 by 20..80.
    const QColor fill = shot.pixelColor(25, 25);
    EXPECT_GT(fill.lightness(), 180) << "the photo shows through the notice";
    EXPECT_LT(notice->palette().color(QPalette::WindowText).lightness(), 90);
  }
}

// A coloured toolbar picture: a red disc with a blue bar.
QIcon ToolbarIcon() {
  QPixmap picture(32, 32);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(220, 40, 30));
  p.drawEllipse(QRectF(2, 2, 28, 28));
  p.setBrush(QColor(30, 60, 220));
  p.drawRect(QRectF(8, 13, 16, 6));
  p.end();
  return QIcon(picture);
}

// How far the button's picture stands out: the mean colour distance of its
// middle from the button's own fill, and the mean saturation there.
struct Look {
  double contrast = 0;
  double saturation = 0;
};
// Contrast is the mean over the rectangle of the summed absolute RGB differences from the fill
// pixel, from 0 to 765. Saturation is the mean HSV saturation, from 0 to 255. The rectangle must
// not be empty, or the means divide by zero.
Look LookOf(const QImage& shot, QRect icon, QPoint fillAt) {
  const QColor fill = shot.pixelColor(fillAt);
  Look look;
  int n = 0;
  for (int y = icon.top(); y < icon.top() + icon.height(); ++y)
    for (int x = icon.left(); x < icon.left() + icon.width(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      look.contrast +=
          std::abs(c.red() - fill.red()) + std::abs(c.green() - fill.green()) + std::abs(c.blue() - fill.blue());
      look.saturation += c.hsvSaturation();
      ++n;
    }
  look.contrast /= n;
  look.saturation /= n;
  return look;
}

// The toolbar's buttons as the main window makes them: raised only under the
// pointer, a 32-pixel picture on a 48-pixel button; once with a coloured
// picture, once with the style's own grey one the toolbar falls back to. In
// every skin the disabled picture loses its colour and most of its contrast
// with the button (disabled pictures come from the application's style, so
// the skin goes to the application here).
TEST(Skins, DisabledToolbarButtonsLookDisabled) {
  // Activating a skin changes the application style, so the old style is restored at the end.
  const QString previousStyle = QApplication::style()->name();
  SkinComponent skins;
  skins.SetSkinDirectory(SourceSkinsDir());
  skins.SetActive(true);
  for (const QString& name : TAppSkinManager::SkinNames()) {
    ASSERT_TRUE(skins.SetSkinName(name));
    for (const bool coloured : {true, false}) {
      SCOPED_TRACE(name.toStdString() + (coloured ? " coloured" : " grey"));
      QWidget bar;
      bar.resize(120, 56);
      QToolButton* buttons[2];
      for (int i = 0; i < 2; ++i) {
        buttons[i] = new QToolButton(&bar);
        buttons[i]->setAutoRaise(true);
        buttons[i]->setIcon(coloured ? ToolbarIcon() : bar.style()->standardIcon(QStyle::SP_DialogSaveButton));
        buttons[i]->setIconSize(QSize(32, 32));
        // Two 48-pixel buttons start at x=4 and x=56, each with its 32-pixel picture centred 8
        // pixels in.
        buttons[i]->setGeometry(4 + i * 52, 4, 48, 48);
      }
      buttons[1]->setEnabled(false);
      const QImage shot = bar.grab().toImage();
      // The central 24x24 of each picture is measured, e.g. 16..40 for the first button. The fill
      // is sampled at x=8, inside the button but left of the picture, which starts at x=12.
      const Look enabled = LookOf(shot, QRect(4 + 12, 4 + 12, 24, 24), QPoint(4 + 4, 4 + 24));
      const Look disabled = LookOf(shot, QRect(56 + 12, 4 + 12, 24, 24), QPoint(56 + 4, 4 + 24));
      // The disabled picture must keep under 60% of the enabled contrast and, when coloured, under
      // 30% of its saturation.
      EXPECT_LT(disabled.contrast, enabled.contrast * 0.6) << "the picture stands out like an enabled one";
      if (coloured) {
        EXPECT_LT(disabled.saturation, enabled.saturation * 0.3) << "the picture keeps its colours";
      }
    }
  }
  skins.SetActive(false);
  QApplication::setStyle(QStyleFactory::create(previousStyle));
}

TEST(Skins, UnreadableSheetsAreRefused) {
  QTemporaryDir dir;
  auto write = [&](const QString& name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
  };
  EXPECT_FALSE(LoadSkinSheet(dir.filePath("missing.qss")).has_value());
  // 2 << 20 is 2 MiB of spaces; the sheet is refused as too large.
  EXPECT_FALSE(LoadSkinSheet(write("big.qss", QByteArray(2 << 20, ' '))).has_value());
  // A lone 0xE9 byte is not valid UTF-8, so a sheet that is not UTF-8 is refused.
  EXPECT_FALSE(LoadSkinSheet(write("latin.qss", "QWidget { color: \xE9; }")).has_value());
  EXPECT_FALSE(LoadSkinSheet(write("nul.qss", QByteArray("QWidget {}\0", 11))).has_value());
  // %SKINS% becomes the sheet's folder path without a trailing separator.
  EXPECT_EQ(LoadSkinSheet(write("ok.qss", "QLabel { image: url(%SKINS%/a.svg); }")),
            QString("QLabel { image: url(" + dir.path() + "/a.svg); }"));
}

class SkinManagerTest : public test::TempDirTest {
 protected:
  // Copies every sheet into the temporary SkinsFolder() so the manager finds the files, then
  // attaches and activates the component.
  void SetUp() override {
    TempDirTest::SetUp();
    ASSERT_TRUE(QDir().mkpath(SkinsFolder()));
    for (const QString& name : TAppSkinManager::SkinNames())
      ASSERT_TRUE(QFile::copy(SourceSkinsDir() + name + ".qss", SkinsFolder() + name + ".qss"));
    skins_.SetTarget(&target_);
    skins_.SetActive(true);
  }
  QString StoredSkin() { return SettingsStore::Instance().ReadString(kProductKey, "Skin").value_or("<none>"); }

  QWidget target_;
  SkinComponent skins_;
};

TEST_F(SkinManagerTest, IndexFollowsTheSkinAndTheChoicePersists) {
  // Constructing the manager applies the built-in default to the target.
  TAppSkinManager app(kCompanyName, &skins_, kProductName);
  EXPECT_EQ(skins_.SkinName(), "Lucky (internal)") << "the built-in default";
  EXPECT_EQ(app.SkinIndex(), 0);
  EXPECT_FALSE(target_.styleSheet().isEmpty());

  // Both indexes fall outside the 7 skins and are ignored.
  app.SetSkinIndex(9);
  app.SetSkinIndex(-1);
  EXPECT_EQ(skins_.SkinName(), "Lucky (internal)") << "indexes outside the list are ignored";

  app.SetSkinIndex(3);
  EXPECT_EQ(skins_.SkinName(), "OfficeBlack");
  EXPECT_EQ(app.SkinIndex(), 3);
  EXPECT_EQ(target_.styleSheet(), skins_.StyleSheet());
  // The " (Internal)" suffix and letter case are ignored when the name is mapped back to an index.
  EXPECT_TRUE(skins_.SetSkinName("VIENNA (Internal)"));
  EXPECT_EQ(app.SkinIndex(), 4) << "names compare ignoring case";

  app.SetSkinIndex(6);
  // SaveSkin stores the bare name without any suffix.
  app.SaveSkin();
  EXPECT_EQ(StoredSkin(), "Leopard");

  SkinComponent next;
  next.SetTarget(&target_);
  // A second manager restores the stored choice through LoadSkin.
  TAppSkinManager nextApp(kCompanyName, &next, kProductName);
  nextApp.LoadSkin();
  EXPECT_EQ(next.SkinName(), "Leopard");
  EXPECT_EQ(nextApp.SkinIndex(), 6);

  // Deactivating clears the target's sheet.
  skins_.SetActive(false);
  EXPECT_TRUE(target_.styleSheet().isEmpty());
}

TEST_F(SkinManagerTest, StoredSkinWithoutItsFileLeavesTheDefault) {
  // A stored name whose file was removed, an unknown name, a path-like name and an empty name all
  // leave the built-in default.
  for (const QString& stored : {QString("Neutral"), QString("Nonexistent"), QString("../Skins/Neutral"), QString()}) {
    SCOPED_TRACE(stored.toStdString());
    ASSERT_TRUE(SettingsStore::Instance().WriteString(kProductKey, "Skin", stored));
    if (stored == "Neutral") QFile::remove(SkinsFolder() + "Neutral.qss");
    SkinComponent skins;
    TAppSkinManager app(kCompanyName, &skins, kProductName);
    app.LoadSkin();
    EXPECT_EQ(skins.SkinName(), "Lucky (internal)");
  }
  SkinComponent skins;
  // Neutral.qss was removed in the loop's first pass.
  EXPECT_FALSE(skins.SetSkinName("Neutral")) << "its file is gone";
  EXPECT_EQ(skins.SkinName(), "Lucky (internal)");
}

class TranslateFormTest : public ::testing::Test {
 protected:
  // Object names here are what the language table's keys refer to.
  void SetUp() override {
    form_.setObjectName("FormDemo");
    form_.setWindowTitle("Окно");
    auto* layout = new QVBoxLayout(&form_);
    button_ = new QPushButton("Закрыть");
    button_->setObjectName("ButtonClose");
    edit_ = new QLineEdit("текст");
    edit_->setObjectName("EditName");
    combo_ = new QComboBox;
    combo_->setObjectName("ComboUnits");
    combo_->addItems({"мм", "дюйм", "пикс"});
    memo_ = new QPlainTextEdit("первая\nвторая");
    memo_->setObjectName("MemoInfo");
    tabs_ = new QTabWidget;
    tabs_->setObjectName("Pages");
    auto* page = new QWidget;
    page->setObjectName("PagePrint");
    tabs_->addTab(page, "Печать");
    status_ = new QStatusBar;
    status_->setObjectName("StatusBar");
    status_->addWidget(new QLabel("готово"));
    for (QWidget* w : {static_cast<QWidget*>(button_), static_cast<QWidget*>(edit_), static_cast<QWidget*>(combo_),
                       static_cast<QWidget*>(memo_), static_cast<QWidget*>(tabs_), static_cast<QWidget*>(status_)})
      layout->addWidget(w);
  }
  // Clears the shared language table so the next test starts without one.
  void TearDown() override { SetLanguageTable(nullptr); }

  QWidget form_;
  QPushButton* button_;
  QLineEdit* edit_;
  QComboBox* combo_;
  QPlainTextEdit* memo_;
  QTabWidget* tabs_;
  QStatusBar* status_;
};

TEST_F(TranslateFormTest, WithoutATableNothingChanges) {
  ASSERT_EQ(LanguageTable(), nullptr);
  TranslateForm(&form_);
  EXPECT_EQ(form_.windowTitle(), "Окно");
  EXPECT_EQ(button_->text(), "Закрыть");
  EXPECT_EQ(edit_->text(), "текст");
  EXPECT_EQ(texts::GetConstFive(), 5);
}

TEST_F(TranslateFormTest, TableTextsReachEveryKindOfProperty) {
  auto table = std::make_unique<LanguageTexts>();
  QTemporaryDir dir;
  QFile file(dir.filePath("en.lng"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The file starts with a UTF-8 BOM and a comment line. Its [formdemo] section matches FormDemo
  // ignoring case and is the section used when none is named. Caption, Hint, TextHint, Text,
  // items[n], lines[n] and panels[n].text map to the widgets' matching properties.
  file.write(
      "\xEF\xBB\xBF; English\r\n[formdemo]\r\n"
      "FormDemo.Caption= Window \r\n"
      "FormDemo.ButtonClose.Caption=Close||now\r\n"
      "FormDemo.ButtonClose.Hint=Closes the window\r\n"
      "FormDemo.EditName.Text=text\r\n"
      "FormDemo.EditName.TextHint=Name\r\n"
      "FormDemo.EditName.Caption=not for edits\r\n"
      "FormDemo.ComboUnits.items[1]=inch\r\n"
      "FormDemo.MemoInfo.lines[0]=fsdef\r\n"
      "FormDemo.MemoInfo.lines[1]=second\r\n"
      "FormDemo.PagePrint.Caption=Print\r\n"
      "FormDemo.StatusBar.panels[0].text=ready\r\n"
      "FormDemo.ComboUnits.items[2]=   \r\n"
      "[Other]\r\nFormDemo.Caption=Other\r\n");
  file.close();
  ASSERT_TRUE(table->LoadFromFile(file.fileName()));
  SetLanguageTable(std::move(table));

  TranslateForm(&form_);
  // Values are trimmed, so " Window " becomes "Window".
  EXPECT_EQ(form_.windowTitle(), "Window") << "trimmed";
  EXPECT_EQ(button_->text(), "Close\nnow") << "\"||\" is a line break";
  EXPECT_EQ(button_->toolTip(), "Closes the window");
  // An edit takes Text and ignores Caption.
  EXPECT_EQ(edit_->text(), "text");
  EXPECT_EQ(edit_->placeholderText(), "Name");
  EXPECT_EQ(combo_->itemText(0), "мм");
  EXPECT_EQ(combo_->itemText(1), "inch");
  // A value that is blank after trimming leaves the item as it was.
  EXPECT_EQ(combo_->itemText(2), "пикс") << "an empty text leaves the item";
  EXPECT_EQ(memo_->toPlainText(), "первая\nsecond") << "fsdef keeps the line";
  EXPECT_EQ(tabs_->tabText(0), "Print");
  EXPECT_EQ(status_->findChild<QLabel*>()->text(), "ready");

  // An explicit section name selects [Other] instead of the form's own section.
  TranslateForm(&form_, "Other");
  EXPECT_EQ(form_.windowTitle(), "Other") << "an explicit section";
}

}  // namespace
}  // namespace idsnap
