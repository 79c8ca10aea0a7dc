// The main window's settings items and the function lock over the commands
// it guards.
#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QDialog>
#include <QImage>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <optional>

#include "foundation/pass_lock.h"
#include "foundation/paths.h"
#include "foundation/ui/form_pass.h"
#include "foundation/ui/form_settings.h"
#include "foundation/ui/gauge.h"
#include "main_window_fixture.h"
#include "photo/ui/form_calibration.h"

namespace idsnap::test {
namespace {

// Closes every modal window as soon as it is up and remembers its class (the
// catalogue editor by its object name: its class has no meta-object), so
// a command that opens one when it must not never hangs the test.
class ModalCloser : public QObject {
 public:
  ModalCloser() {
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, [this] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      if (onOpen) onOpen(*dialog);
      opened << (dialog->objectName() == "FormFormats"
                     ? QStringLiteral("TFormFormats")
                     : QString::fromLatin1(dialog->metaObject()->className()).section("::", -1));
      if (dialog->isVisible()) dialog->reject();
    });
    timer_.start();
  }
  QStringList opened;
  std::function<void(QDialog&)> onOpen;

 private:
  QTimer timer_;
};

using MainFormSettingsTest = MainWindowTest;

// Every command of a closed function asks for the password first: refused,
// nothing opens; given, the command goes on.
TEST_F(MainFormSettingsTest, ClosedFunctionsAskForThePassword) {
  OpenAndMark();
  ASSERT_TRUE(ChangePassword("", "secret"));
  StorePassFunctions("EEEEEEEE");
  struct Case {
    const char* what;
    std::function<void()> run;
    QString opens;  // the window the command opens; empty: the save chooser
  };
  auto trigger = [this](const char* name) {
    return [this, name] {
      QAction* action = form->findChild<QAction*>(QLatin1String(name));
      ASSERT_TRUE(action) << name;
      action->trigger();
    };
  };
  const Case cases[] = {
      {"statistics (1)", trigger("ItemStatistic1"), "TFormStatictic"},
      {"format editor (2)", trigger("ItemFormatEditor"), "TFormFormats"},
      {"paper catalogue (3)", [this] { form->ButtonPageCatalogClick(); }, "TFormPageCatalog"},
      {"settings (4)", trigger("ItemSettings1"), "TFormSettings"},
      {"save to file (6)", [this] { form->SaveProjectImage(-1); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ModalCloser closer;
    prompts.edits.clear();
    prompts.choosers.clear();
    prompts.editAnswers = {std::nullopt};
    c.run();
    Settle();
    EXPECT_EQ(prompts.edits.size(), 1u);
    EXPECT_TRUE(closer.opened.isEmpty()) << closer.opened.join(",").toStdString();
    EXPECT_TRUE(prompts.choosers.empty());

    prompts.editAnswers = {QString("secret")};
    c.run();
    Settle();
    EXPECT_EQ(prompts.edits.size(), 2u);
    if (c.opens.isEmpty())
      EXPECT_EQ(prompts.choosers.size(), 1u);
    else
      EXPECT_EQ(closer.opened, QStringList{c.opens});
  }
}

// The outside editor, disc and block commands: refused, they show and write
// nothing; given, they go on to their first question or window.
TEST_F(MainFormSettingsTest, ClosedOutputFunctionsAskForThePassword) {
  OpenAndMark();
  ASSERT_TRUE(ChangePassword("", "secret"));
  StorePassFunctions("EEEEEEEE");
  auto click = [this](const char* name) {
    return [this, name] {
      auto* button = form->findChild<QPushButton*>(QLatin1String(name));
      ASSERT_TRUE(button) << name;
      button->click();
    };
  };
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"outside editor (5)", click("ButtonEditor6")},
      {"disc (7)", click("ButtonBurnPage")},
      {"save a block (8)", [this] { form->ItemExPrintOpenClick(); }},
      {"print blocks (8)", [this] { form->ItemExPrintSaveClick(); }},
  };
  for (const auto& [what, run] : cases) {
    SCOPED_TRACE(what);
    ModalCloser closer;
    prompts.edits.clear();
    prompts.messages.clear();
    prompts.choosers.clear();
    prompts.editAnswers = {std::nullopt};
    run();
    Settle();
    EXPECT_EQ(prompts.edits.size(), 1u);
    EXPECT_TRUE(closer.opened.isEmpty()) << closer.opened.join(",").toStdString();
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_TRUE(prompts.choosers.empty());

    prompts.editAnswers = {QString("secret")};
    prompts.messageAnswers = {MsgResult::No};
    run();
    Settle();
    EXPECT_EQ(prompts.edits.size(), 2u);
    EXPECT_GE(prompts.messages.size() + closer.opened.size() + prompts.choosers.size(), 1u);
  }
}

TEST_F(MainFormSettingsTest, NoPasswordMeansNoQuestion) {
  StorePassFunctions("EEEEEEEE");
  ModalCloser closer;
  form->findChild<QAction*>("ItemSettings3")->trigger();
  Settle();
  EXPECT_TRUE(prompts.edits.empty());
  EXPECT_EQ(closer.opened, QStringList{"TFormSettings"});
}

// The statistics offer comes once: No stores the empty password, Yes opens
// the password window.
TEST_F(MainFormSettingsTest, StatisticsOfferIsMadeOnce) {
  QAction* item = form->findChild<QAction*>("ItemStatistic1");
  ASSERT_TRUE(item);
  {
    ModalCloser closer;
    prompts.messageAnswers = {MsgResult::Yes};
    item->trigger();
    Settle();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(closer.opened, (QStringList{"TFormPass", "TFormStatictic"}));
    EXPECT_TRUE(IsPasswordNeverStored());  // the password window was cancelled
  }
  {
    ModalCloser closer;
    prompts.messageAnswers = {MsgResult::No};
    item->trigger();
    Settle();
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(closer.opened, QStringList{"TFormStatictic"});
    EXPECT_FALSE(IsPasswordNeverStored());
    EXPECT_FALSE(IsPasswordSet());
  }
  ModalCloser closer;
  item->trigger();
  Settle();
  EXPECT_EQ(prompts.messages.size(), 2u);
  EXPECT_TRUE(prompts.edits.empty());
  EXPECT_EQ(closer.opened, QStringList{"TFormStatictic"});
}

// Each item opens its page; "Установить цены" saves and goes on to the
// catalogue editor; "Сохранить" writes the journal record.
TEST_F(MainFormSettingsTest, ItemsOpenTheirPagesAndPricesGoOnToTheCatalogue) {
  const struct {
    const char* item;
    int page;
  } cases[] = {{"ItemSettings1", 0}, {"ItemSettings2", 2}, {"ItemSettings3", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    ModalCloser closer;
    int page = -1;
    closer.onOpen = [&](QDialog& dialog) {
      if (auto* settings = qobject_cast<TFormSettings*>(&dialog)) page = settings->PageControl->currentIndex();
    };
    form->findChild<QAction*>(QLatin1String(c.item))->trigger();
    Settle();
    EXPECT_EQ(page, c.page);
  }
  EXPECT_EQ(form->findChild<QAction*>("ItemSettings1")->shortcut(), QKeySequence("Ctrl+Q"));

  ModalCloser closer;
  closer.onOpen = [](QDialog& dialog) {
    if (auto* settings = qobject_cast<TFormSettings*>(&dialog)) settings->ButtonSetPrices->click();
  };
  form->findChild<QAction*>("ItemSettings2")->trigger();
  Settle();
  EXPECT_EQ(closer.opened, (QStringList{"TFormSettings", "TFormFormats"}));
  const auto journal = Journal(LogKind::Settings);
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].Msg, "Сохранение изменений в окне настроек.");
}

// The calibration item opens its window; an applied change reaches the
// project for the photos loaded next.
TEST_F(MainFormSettingsTest, CalibrationItemAppliesToTheProject) {
  QAction* item = form->findChild<QAction*>("ItemCalibration");
  ASSERT_TRUE(item);
  EXPECT_EQ(item->shortcut(), QKeySequence("Ctrl+K"));
  ModalCloser closer;
  closer.onOpen = [](QDialog& dialog) {
    if (auto* calibration = qobject_cast<TFormCalibration*>(&dialog)) {
      calibration->GaugeGamma->SetProgress(80);
      calibration->ButtonApply->click();
    }
  };
  item->trigger();
  Settle();
  EXPECT_EQ(closer.opened, QStringList{"TFormCalibration"});
  EXPECT_EQ(Project().CalibrationParams().Gamma, 80);
  ASSERT_EQ(Journal(LogKind::Calibration).size(), 1u);
}

// The format reset puts the program's database in place of the user's in one
// step and forgets the recent formats; without the program's copy the
// user's database stays.
TEST_F(MainFormSettingsTest, FormatResetReplacesTheDatabaseWhole) {
  const QString data = Ctx().DataFolder();
  const QString program = WithTrailingSlash(Paths::ProgramDir()) + "Data/Formats.data";
  QFile programFile(program);
  ASSERT_TRUE(programFile.open(QIODevice::ReadOnly));
  const QByteArray shipped = programFile.readAll();
  programFile.close();
  auto write = [](const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  };
  auto read = [](const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("missing");
  };
  auto reset = [this] {
    ModalCloser closer;
    closer.onOpen = [](QDialog& dialog) {
      if (auto* settings = qobject_cast<TFormSettings*>(&dialog))
        settings->ApplyReset({false, false, false, true, false});
    };
    form->findChild<QAction*>("ItemSettings1")->trigger();
    Settle();
  };

  ASSERT_TRUE(QFile::remove(program));
  write(data + "Formats.data", "user's own");
  write(data + "RecentsId.data", "7\r\n");
  Ctx().FormatManager->LoadRecents(data);  // the list the program holds
  reset();
  EXPECT_EQ(read(data + "Formats.data"), "user's own");
  EXPECT_EQ(read(data + "RecentsId.data"), "7\r\n");

  write(program, shipped);
  Ctx().ActiveCountry = "Украина";
  reset();
  EXPECT_EQ(read(data + "Formats.data"), shipped);
  EXPECT_FALSE(QFile::exists(data + "RecentsId.data"));
  EXPECT_EQ(Ctx().ActiveCountry, "Россия");
  EXPECT_EQ(prompts.messages.back().text, kMsgSettingsReset);
}

// Unticking auto-rotation in the window makes the next photo keep its
// stored orientation.
TEST_F(MainFormSettingsTest, AutoRotationOffKeepsOrientationSix) {
  QImage wide(60, 40, QImage::Format_RGB32);
  wide.fill(Qt::darkCyan);
  QByteArray jpeg;
  {
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(wide.save(&buffer, "JPG"));
  }
  const QString turned = TempPath("turned.jpg");
  QFile file(turned);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(JpegWithExif(jpeg, 6));
  file.close();

  ASSERT_EQ(form->OpenFile(turned), OpenFileResult::Loaded);
  EXPECT_EQ(Project().SrcBitmap().Height(), 60);  // turned upright

  ModalCloser closer;
  closer.onOpen = [](QDialog& dialog) {
    if (auto* settings = qobject_cast<TFormSettings*>(&dialog)) {
      settings->sCheckAutoRotatePhoto->setChecked(false);
      settings->ButtonSave->click();
    }
  };
  form->findChild<QAction*>("ItemSettings1")->trigger();
  Settle();
  EXPECT_FALSE(ApplicationSettings().AutoRotatePhoto);
  ASSERT_EQ(form->OpenFile(turned), OpenFileResult::Loaded);
  EXPECT_EQ(Project().SrcBitmap().Height(), 40);
  EXPECT_EQ(Project().SrcBitmap().Width(), 60);
}

// The settings window's "big icons" box says what the toolbar shows, and
// saving it shows what it says.
TEST_F(MainFormSettingsTest, BigIconsBoxFollowsTheToolbar) {
  for (const bool bigIcons : {false, true}) {
    SCOPED_TRACE(bigIcons ? "big icons" : "small icons");
    form->SetLargePanelSize(!bigIcons);
    std::optional<bool> ticked;
    ModalCloser closer;
    closer.onOpen = [&](QDialog& dialog) {
      if (auto* settings = qobject_cast<TFormSettings*>(&dialog)) {
        ticked = settings->CheckBoxPanelSize->isChecked();
        settings->CheckBoxPanelSize->setChecked(!*ticked);
        settings->ButtonSave->click();
      }
    };
    form->findChild<QAction*>("ItemSettings1")->trigger();
    Settle();
    ASSERT_TRUE(ticked.has_value());
    EXPECT_EQ(*ticked, bigIcons);
    EXPECT_EQ(form->PanelButton(pbOpen)->iconSize(), bigIcons ? QSize(32, 32) : QSize(48, 48));
  }
}

}  // namespace
}  // namespace idsnap::test
