// The template windows and the advertising block designer, driven as a user
// would.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "fakes.h"
#include "foundation/data_files.h"
#include "foundation/ui/layered_image_view.h"
#include "journal/log_manager.h"
#include "print/ads_design.h"
#include "print/template_list.h"
#include "print/ui/ads_window.h"
#include "print/ui/template_windows.h"
#include "small_screen.h"
#include "test_support.h"

namespace idsnap::print {
namespace {

class TemplateWindowsTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // The Russian locale makes window titles, entry texts and messages compare against the Russian
    // strings below; TearDown sets the C locale back so later tests start from the default.
    folder_ = TempPath(QStringLiteral("Templates/"));
    ASSERT_TRUE(QDir().mkpath(folder_));
    list_ = std::make_unique<TTemplateList>(folder_);
    // Each stem is used as the template's Preview, and the preview files are named by appending
    // the size suffixes to it inside the Templates folder.
    const char* stems[] = {"AAAAAAAAAAAAAAA", "BBBBBBBBBBBBBBB", "CCCCCCCCCCCCCCC"};
    for (int i = 0; i < 3; ++i) {
      TTemplate t;
      t.TemplateName = QStringLiteral("Шаблон %1").arg(i + 1);
      t.Preview = QLatin1String(stems[i]);
      // Only the second template is landscape, which gives its list entry the taller row height
      // checked in the first test.
      t.PageFormat.IsLandscape = i == 1;
      for (int k = 0; k < 4; ++k) {
        TTemplatePhotos slot;
        // k % (i + 1) spreads the four slots over i + 1 formats: the first template uses format 0
        // only, the second alternates 0 and 1, and the third cycles 0, 1, 2, 0.
        slot.PhotoFormat.Id = k % (i + 1);
        slot.PhotoFormat.Name = QStringLiteral("Формат %1").arg(k % (i + 1));
        t.TemplatePhotos.push_back(slot);
      }
      list_->Templates.push_back(t);
      // Each template gets a small 113 × 160 and a big 724 × 1024 preview on disk, filled with a
      // colour that differs per template, so the window has real files to load.
      QImage small(113, 160, QImage::Format_RGB32);
      small.fill(QColor(40 * i, 100, 200));
      ASSERT_TRUE(small.save(folder_ + t.Preview + kSmallPreviewSuffix));
      QImage big(724, 1024, QImage::Format_RGB32);
      big.fill(QColor(40 * i, 100, 200));
      ASSERT_TRUE(big.save(folder_ + t.Preview + kBigPreviewSuffix));
    }
    // The format summaries are built only after all three templates are in the list.
    list_->FillTemplateFormatInfo();
  }
  void TearDown() override {
    QLocale::setDefault(QLocale::c());
    TempDirTest::TearDown();
  }
  QString folder_;
  std::unique_ptr<TTemplateList> list_;
  // While it lives, prompts_ records every message box and answers it from messageAnswers, so no
  // dialog waits for a user.
  test::ScopedPrompts prompts_;
};

TEST_F(TemplateWindowsTest, TheListShowsEntriesPreviewsAndTheAppliedOne) {
  // Row 0 holds the entry for no template, so the applied index 1 becomes row 2, as checked below.
  TFormPrintTemplates window(*list_, 1, QStringLiteral("Шаблон 2"));
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Шаблоны печати"));
  QListWidget* entries = window.ListBoxTemplates();
  ASSERT_EQ(entries->count(), 4);
  EXPECT_EQ(entries->item(0)->text(), QStringLiteral("Без шаблона"));
  EXPECT_EQ(entries->currentRow(), 2);
  EXPECT_TRUE(window.BtnDeleteTemplate()->isEnabled());
  window.show();
  // The viewport has its real width only once the window is shown.
  const int w = entries->viewport()->width();
  // Item 1 is the portrait first template and item 2 the landscape second one, so their heights
  // differ.
  EXPECT_EQ(entries->visualItemRect(entries->item(1)).height(), TFormPrintTemplates::kEntryHeight);
  EXPECT_EQ(entries->visualItemRect(entries->item(2)).height(), TFormPrintTemplates::kLandscapeEntryHeight);
  EXPECT_GT(w, 0);
  // Only the three templates get previews; the entry for no template has none.
  ASSERT_EQ(window.Previews().size(), 3u);
  EXPECT_TRUE(window.Previews()[0].has_value());

  // The big preview after the timer; the first entry shows the panel.
  EXPECT_TRUE(window.TimerSeeBigPreview()->isActive());
  // The timer's slot is called directly, so the test does not wait for the interval.
  window.TimerSeeBigPreviewTimer();
  EXPECT_FALSE(window.PanelEmptyTemplate()->isVisible());
  EXPECT_FALSE(window.ImagePreview()->pixmap().isNull());
  // On row 0 deleting is disabled, and the big preview gives way to the empty-template panel.
  entries->setCurrentRow(0);
  EXPECT_FALSE(window.BtnDeleteTemplate()->isEnabled());
  window.TimerSeeBigPreviewTimer();
  EXPECT_TRUE(window.PanelEmptyTemplate()->isVisible());

  // A name that changed: the first entry.
  TFormPrintTemplates renamed(*list_, 1, QStringLiteral("Другой"));
  EXPECT_EQ(renamed.ListBoxTemplates()->currentRow(), 0);

  // Row 3 is template index 2: TemplateNum is the row minus one, and TemplateName is taken from
  // that template.
  entries->setCurrentRow(3);
  window.BtnApply()->click();
  EXPECT_EQ(window.result(), QDialog::Accepted);
  EXPECT_EQ(window.TemplateNum(), 2);
  EXPECT_EQ(window.TemplateName(), QStringLiteral("Шаблон 3"));
}

TEST_F(TemplateWindowsTest, DeletingAsksSavesAndTellsTheSheet) {
  TFormPrintTemplates window(*list_, 2, QStringLiteral("Шаблон 3"));
  std::vector<int> deleted;
  window.OnTemplateDeleted = [&](int i) { deleted.push_back(i); };
  QListWidget* entries = window.ListBoxTemplates();

  // The button is disabled on row 0, so its slot is called directly; it only reports that the
  // entry cannot be deleted.
  entries->setCurrentRow(0);
  window.BtnDeleteTemplateClick();
  EXPECT_EQ(prompts_.messages.back().text, kMsgTemplateDefaultUndeletable);

  entries->setCurrentRow(1);
  // Answering No to the confirmation leaves all three templates in the list.
  prompts_.messageAnswers = {MsgResult::No};
  window.BtnDeleteTemplate()->click();
  EXPECT_EQ(prompts_.messages.back().text, QStringLiteral("Удалить выбранный шаблон из списка?"));
  EXPECT_EQ(list_->TemplateCount(), 3);

  // The close picture of the selected entry deletes too.
  window.resize(900, 700);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, idsnap::test::kHangMs));
  // The entry's rectangle is narrowed by 5 pixels on the left, 15 at the top and 10 on the right
  // before CloseSpot gives the close picture's area, whose centre is clicked.
  const QRect entry = entries->visualItemRect(entries->item(1)).adjusted(5, 15, -10, 0);
  const QPoint spot = TFormPrintTemplates::CloseSpot(entry).center();
  prompts_.messageAnswers = {MsgResult::Yes};
  // From elsewhere: a move to where the pointer already is (a run before
  // this one in the same program) is no move at all.
  QTest::mouseMove(entries->viewport(), spot + QPoint(0, entries->viewport()->height()));
  QTest::mouseMove(entries->viewport(), spot);
  // Hovering over the close picture switches the pointer to a hand, showing that the spot is live
  // before the click.
  EXPECT_EQ(entries->viewport()->cursor().shape(), Qt::PointingHandCursor);
  QTest::mouseClick(entries->viewport(), Qt::LeftButton, {}, spot);
  // Answering Yes removes template 0, which was row 1. The callback gets the list index 0, the
  // small preview file of its stem is deleted, and row 1 now shows the former second template.
  ASSERT_EQ(list_->TemplateCount(), 2);
  EXPECT_EQ(deleted, std::vector<int>{0});
  EXPECT_EQ(list_->Templates[0].TemplateName, QStringLiteral("Шаблон 2"));
  EXPECT_FALSE(QFile::exists(folder_ + "AAAAAAAAAAAAAAA_small.png"));
  EXPECT_EQ(entries->count(), 3);
  EXPECT_EQ(entries->currentRow(), 1);
  // A fresh list read from the stored file proves that the deletion was written to disk.
  TTemplateList stored(folder_);
  ASSERT_EQ(stored.LoadTemplates(list_->TemplatesFileName()), FileOutcome::Done);
  EXPECT_EQ(stored.TemplateCount(), 2);
}

TEST_F(TemplateWindowsTest, TheSaveWindowRefusesBlankAndTakenNames) {
  // The second argument fills the name field in advance.
  TFormSaveTemplate window(*list_, QStringLiteral("Бумага A4"));
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Сохранить шаблон"));
  EXPECT_EQ(window.EditName()->text(), QStringLiteral("Бумага A4"));
  // A name of spaces only counts as blank and is refused.
  window.EditName()->setText(QStringLiteral("   "));
  window.ButtonSave()->click();
  EXPECT_EQ(prompts_.messages.back().text, kMsgTemplateNameEmpty);
  EXPECT_NE(window.result(), QDialog::Accepted);
  // An existing name with the same letter case is refused with an information icon.
  window.EditName()->setText(QStringLiteral("Шаблон 1"));
  window.ButtonSave()->click();
  EXPECT_EQ(prompts_.messages.back().text, kMsgTemplateNameTaken);
  EXPECT_EQ(prompts_.messages.back().flags.icon, MsgIcon::Information);
  EXPECT_NE(window.result(), QDialog::Accepted);
  // Names compare with letter case and after trimming, so this name is accepted and stored without
  // its spaces.
  window.EditName()->setText(QStringLiteral(" шаблон 1 "));
  window.ButtonSave()->click();
  EXPECT_EQ(window.result(), QDialog::Accepted);
  EXPECT_EQ(window.Name(), QStringLiteral("шаблон 1"));
}

// --- The designer ---------------------------------------------------------------------------

class AdsWindowTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    data_ = TempPath(QStringLiteral("data/"));
    ASSERT_TRUE(QDir().mkpath(data_ + "Data"));
    ASSERT_TRUE(QDir().mkpath(TempPath("log")));
    // The journal lives in its own temporary folder; Records reloads it from disk each time, so it
    // counts what was actually written.
    log_ = std::make_unique<TLogManager>(TempPath("log") + "/");
  }
  void TearDown() override {
    QLocale::setDefault(QLocale::c());
    TempDirTest::TearDown();
  }
  QString File() const { return data_ + kAdsFile; }
  int Records() {
    log_->LoadAllRecords();
    return int(log_->List().size());
  }

  QString data_;
  std::unique_ptr<TLogManager> log_;
  test::ScopedPrompts prompts_;
  // The fixed clock makes %date% and %time% expand to known text in the text layer.
  test::ScopedClock clock_{QDateTime(QDate(2026, 12, 13), QTime(15, 42, 10))};
};

TEST_F(AdsWindowTest, DefaultsLayoutsAndTheDateInTheCanvas) {
  // The program folder passed here holds no default logo, so the info label asking for one stays
  // visible.
  TFormAds window(File(), TempPath("program/"), log_.get());
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Настройка рекламного блока"));
  EXPECT_TRUE(window.ButtonAlign(1)->isChecked());
  // The default proportion 5:1 gives a canvas of 1600 × 320.
  EXPECT_EQ(window.ComboBoxProportions()->currentText(), QStringLiteral("5:1"));
  EXPECT_EQ(window.Canvas().Size(), QSize(1600, 320));
  EXPECT_TRUE(window.MemoText()->toPlainText().contains(QStringLiteral("%date%")));
  EXPECT_TRUE(window.TextLayer()->Text.contains(QStringLiteral("13.12.2026")));
  EXPECT_TRUE(window.ButtonBold()->isChecked());
  EXPECT_TRUE(window.ButtonTextAlign(2)->isChecked());
  // The default logo is missing here: the label asks for one.
  EXPECT_FALSE(window.LabelInfo()->isHidden());
  EXPECT_FALSE(window.ButtonDelImage()->isEnabled());

  // A hand-made place is dropped by another proportion or layout.
  window.TextLayer()->SetLocation(QRectF(10, 10, 100, 50));
  window.ComboBoxProportions()->setCurrentIndex(0);
  EXPECT_EQ(window.Canvas().Size(), QSize(1600, 1600));
  EXPECT_NE(window.TextLayer()->Location(), QRectF(10, 10, 100, 50));
  window.ButtonAlign(3)->click();
  // Layout 3 on the square canvas puts the logo inside 80-pixel margins, with its bottom at 800,
  // half of 1600.
  EXPECT_EQ(window.LogoLayer()->Location(), QRectF(QPointF(80, 80), QPointF(1520, 800)));

  // Pasting item 3 appends " %date% %time%" to the text. The layer shows them expanded, the time
  // as hours and minutes.
  window.ItemPasteClick(3);
  EXPECT_TRUE(window.MemoText()->toPlainText().endsWith(QStringLiteral(" %date% %time%")));
  EXPECT_TRUE(window.TextLayer()->Text.endsWith(QStringLiteral(" 13.12.2026 15:42")));
}

TEST_F(AdsWindowTest, SizesColourAndStyle) {
  TFormAds window(File(), TempPath("program/"), log_.get());
  // One step up gives 52 points; twenty steps down stop at 8 points instead of going lower.
  window.ButtonSize1Click();
  EXPECT_EQ(window.TextFont().pointSize(), 52);
  for (int i = 0; i < 20; ++i) window.ButtonSize2Click();
  EXPECT_EQ(window.TextFont().pointSize(), 8);
  // The first colour answer picks blue and the second, nullopt, cancels. The dialog opens on the
  // current colour, which is orange (255, 128, 0) by default.
  prompts_.colorAnswers = {QColor(0, 0, 255), std::nullopt};
  window.findChild<QToolButton*>(QStringLiteral("ButtonColor"))->click();
  EXPECT_EQ(window.TextColor(), QColor(0, 0, 255));
  EXPECT_EQ(prompts_.colorDialogs.front(), QColor(255, 128, 0));
  window.findChild<QToolButton*>(QStringLiteral("ButtonColor"))->click();
  EXPECT_EQ(window.TextColor(), QColor(0, 0, 255)) << "a cancelled dialog keeps the colour";
  window.ButtonItalic()->click();
  // Alignment button 3 sets taRightJustify both on the window and on the text layer it draws.
  window.ButtonTextAlign(3)->click();
  EXPECT_FALSE(window.TextFont().italic());
  EXPECT_EQ(window.TextAlign(), taRightJustify);
  EXPECT_EQ(window.TextLayer()->Align, taRightJustify);
}

TEST_F(AdsWindowTest, SavingWritesTheDesignAndJournalsOnlyASave) {
  {
    TFormAds window(File(), TempPath("program/"), log_.get());
    // Proportion index 2 is stored unchanged as Props.
    window.ComboBoxProportions()->setCurrentIndex(2);
    // The line break typed as \n is stored as \r\n, as the check on stored.Text shows.
    window.MemoText()->setPlainText(QStringLiteral("Студия\n%date%"));
    window.ButtonSave()->click();
    EXPECT_EQ(window.result(), QDialog::Accepted);
  }
  // Only the save adds a journal record, of kind AdsBlock; opening and editing add none.
  EXPECT_EQ(Records(), 1);
  EXPECT_EQ(log_->List()[0]->IdAction, LogKind::AdsBlock);
  const AdsDesign stored = AdsDesign::Load(File(), QString(), QString());
  EXPECT_EQ(stored.Props, 2);
  EXPECT_EQ(stored.Text, QStringLiteral("Студия\r\n%date%"));

  // A folder where the file should be: one message naming the file and its
  // folder, no record, still open.
  QFile::remove(File());
  // A directory is made at the file's path so that the write must fail.
  ASSERT_TRUE(QDir().mkpath(File()));
  TFormAds window(File(), TempPath("program/"), log_.get());
  const size_t before = prompts_.messages.size();
  window.ButtonSave()->click();
  // Exactly one message is shown, and the window stays open without a new record.
  ASSERT_EQ(prompts_.messages.size(), before + 1);
  EXPECT_EQ(prompts_.messages.back().text, FileNotWrittenText(File()));
  EXPECT_NE(window.result(), QDialog::Accepted);
  EXPECT_EQ(Records(), 1);
}

TEST_F(AdsWindowTest, ALogoFromTheOpenDialog) {
  QImage logo(200, 100, QImage::Format_RGB32);
  logo.fill(Qt::red);
  ASSERT_TRUE(logo.save(TempPath("logo.png")));
  TFormAds window(File(), TempPath("program/"), log_.get());
  // The file dialog's answer is accepted with the saved red logo.
  prompts_.fileAnswers = {FileChoice{true, {TempPath("logo.png")}, {}}};
  window.ButtonAddImage()->click();
  // With a logo in place, the add button's caption changes, deleting is enabled and the info label
  // hides.
  EXPECT_EQ(window.ButtonAddImage()->text(), QStringLiteral("Изменить"));
  EXPECT_TRUE(window.ButtonDelImage()->isEnabled());
  EXPECT_TRUE(window.LabelInfo()->isHidden());
  const QImage block = window.SaveToBitmap();
  EXPECT_EQ(block.size(), QSize(1600, 320));
  // Pixel (274, 160) lies inside the logo's area in the default 5:1 layout: red with the logo, the
  // white background once it is deleted.
  EXPECT_EQ(block.pixel(274, 160), qRgb(255, 0, 0));
  window.ButtonDelImage()->click();
  EXPECT_EQ(window.ButtonAddImage()->text(), QStringLiteral("Добавить"));
  EXPECT_EQ(window.SaveToBitmap().pixel(274, 160), qRgb(255, 255, 255));
}

TEST_F(TemplateWindowsTest, BothWindowsFitASmallScreen) {
  TFormPrintTemplates templates(*list_, 1, QStringLiteral("Шаблон 2"));
  // An empty fault text means the window passed every small-screen check.
  EXPECT_EQ(idsnap::test::SmallScreenFaults(templates), "");
  TFormSaveTemplate save(*list_, QStringLiteral("Бумага A4"));
  EXPECT_EQ(idsnap::test::SmallScreenFaults(save), "");
}

TEST_F(AdsWindowTest, FitsASmallScreen) {
  TFormAds window(File(), TempPath("program/"), log_.get());
  EXPECT_EQ(idsnap::test::SmallScreenFaults(window), "");
}

}  // namespace
}  // namespace idsnap::print
