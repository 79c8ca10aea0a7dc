// The paper format windows: the checks before saving, the preview shape, the
// catalogue's editing of its own copy and the picker under a paper button.
#include "print/ui/paper_windows.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "fakes.h"
#include "foundation/ui/spin_edits.h"
#include "journal/log_manager.h"
#include "print/paper_catalog.h"
#include "small_screen.h"
#include "test_support.h"

namespace idsnap::print {
namespace {

// The left and right margins are zeroed, so the margin cases vary only the top and bottom.
TPageFormat Paper(const QString& name, TUnits units, float w, float h, float top = 0, float bottom = 0) {
  TPageFormat f;
  f.Name = name;
  f.Units = units;
  f.Width = w;
  f.Height = h;
  f.BorderTop = top;
  f.BorderBottom = bottom;
  f.BorderLeft = f.BorderRight = 0;
  return f;
}

TEST(PaperChecksTest, SizesAndMarginsByUnit) {
  struct Case {
    TPageFormat paper;
    QString message;  // empty: passes
  };
  // Millimetres pass from 50 to 430; on a 100 mm sheet, margins of 25 and 25 pass where 26 and 25
  // fail. Inches fail at 1.9 and 17.5. Pixels fail only above 10157, and there 1 × 1 with margins
  // of 50 still passes. NaN counts as too large in pixels but as too small in millimetres. A name
  // of blanks is refused.
  const Case cases[] = {
      {Paper("A", unMm, 49, 100), kPaperTooSmall.arg("A")},
      {Paper("A", unMm, 50, 50), {}},
      {Paper("A", unMm, 430, 430), {}},
      {Paper("A", unMm, 431, 200), kPaperTooLarge.arg("A")},
      {Paper("A", unMm, 100, 100, 25, 25), {}},
      {Paper("A", unMm, 100, 100, 26, 25), kPaperMarginsTooLarge.arg("A")},
      {Paper("A", unInch, 1.9f, 5), kPaperTooSmall.arg("A")},
      {Paper("A", unInch, 17, 17), {}},
      {Paper("A", unInch, 17.5f, 5), kPaperTooLarge.arg("A")},
      {Paper("A", unPixels, 1, 1, 50, 50), {}},
      {Paper("A", unPixels, 10157, 10157), {}},  // 430 mm at 600 dpi
      {Paper("A", unPixels, 10158, 100), kPaperTooLargePixels.arg("A")},
      {Paper("A", unPixels, 100, 30000), kPaperTooLargePixels.arg("A")},
      {Paper("A", unPixels, std::numeric_limits<float>::quiet_NaN(), 100), kPaperTooLargePixels.arg("A")},
      {Paper("  ", unMm, 100, 100), kPaperBadName},
      {Paper("A", unMm, std::numeric_limits<float>::quiet_NaN(), 100), kPaperTooSmall.arg("A")},
  };
  for (const Case& c : cases) {
    TPageManager list;
    list.AddFormat()->Assign(&c.paper);
    // Each case is alone in its list. The result is empty when every format passes; otherwise it
    // carries the message and the index.
    const auto problem = CheckPaperFormats(list);
    EXPECT_EQ(problem ? problem->message : QString(), c.message) << c.paper.Width << " " << c.paper.Height;
  }
  // The first failing format in list order is named.
  TPageManager list;
  for (const TPageFormat& f : {Paper("ok", unMm, 100, 100), Paper("", unMm, 10, 10), Paper("B", unMm, 10, 10)})
    list.AddFormat()->Assign(&f);
  ASSERT_TRUE(CheckPaperFormats(list));
  // The nameless entry at index 1 is reported even though the third entry, 10 mm wide, fails too.
  EXPECT_EQ(CheckPaperFormats(list)->index, 1);
}

TEST(PaperChecksTest, PreviewShapeAndPickerHeight) {
  const QRect client(0, 0, 216, 232);  // a 200-pixel square inside
  // A 210 × 297 portrait fills the 200-pixel height, about 141 wide, centred on x = 108. Landscape
  // fills the width, and a 10 × 10 client is too small for any preview.
  const QRect portrait = PaperPreviewRect(client, 210, 297, false);
  EXPECT_EQ(portrait.height(), 200);
  EXPECT_NEAR(portrait.width(), 200 * 210 / 297.0, 1);
  EXPECT_NEAR(portrait.left() + portrait.width() / 2.0, 108, 1);
  const QRect landscape = PaperPreviewRect(client, 210, 297, true);
  EXPECT_EQ(landscape.width(), 200);
  EXPECT_TRUE(PaperPreviewRect(QRect(0, 0, 10, 10), 210, 297, false).isEmpty());
  // 3 rows give 3 × 24 + 18 = 90, but 40 rows are capped at 375 instead of 978.
  EXPECT_EQ(PaperPickerHeight(0), 18);
  EXPECT_EQ(PaperPickerHeight(3), 90);
  EXPECT_EQ(PaperPickerHeight(40), 375);
}

class PaperWindowsTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    QLocale::setDefault(QLocale(QLocale::Russian));
    // Three formats, so the catalogue and picker tests have indexes 0 to 2 to work with.
    for (const TPageFormat& f : {Paper("Лист 9x12 см", unMm, 89, 127), Paper("Лист 10x15 см", unMm, 102, 152),
                                 Paper("Бумага A4", unMm, 210, 297)})
      main.AddFormat()->Assign(&f);
  }
  void TearDown() override {
    QLocale::setDefault(QLocale::c());
    TempDirTest::TearDown();
  }
  TPageManager main;
  test::ScopedPrompts prompts;
};

TEST_F(PaperWindowsTest, TheCatalogueEditsItsCopyAndSavesOnlyWhatPasses) {
  const QString data = TempPath("data") + "/";
  ASSERT_TRUE(QDir().mkpath(data));
  ASSERT_TRUE(QDir().mkpath(TempPath("log")));
  TLogManager log(TempPath("log") + "/");
  // The catalogue edits its own copy of main, starting at index 1; main changes only after a save
  // that passes the checks.
  TFormPageCatalog catalogue(main, 1, data, &log);
  EXPECT_EQ(catalogue.ListFormats()->count(), 3);
  EXPECT_EQ(catalogue.SelectedIndex(), 1);
  EXPECT_EQ(catalogue.EditName()->text(), QStringLiteral("Лист 10x15 см"));

  // Editing changes the copy only; the list shows the new name.
  catalogue.EditName()->setText(QStringLiteral("Лист 10x15"));
  catalogue.EditW()->SetValue(49);
  EXPECT_EQ(catalogue.ListFormats()->item(1)->text(), QStringLiteral("Лист 10x15"));
  EXPECT_EQ(main.GetFormat(1)->Name, QStringLiteral("Лист 10x15 см"));
  EXPECT_FLOAT_EQ(catalogue.PageManager().GetFormat(1)->Width, 49);

  // Inches: the numbers stay, both unit lists follow, two decimals.
  catalogue.ComboBoxUnits(2)->setCurrentIndex(unInch);
  // Changing one unit list moves the other one too, and the width keeps the number 49 rather than
  // converting it.
  EXPECT_EQ(catalogue.ComboBoxUnits(1)->currentIndex(), int(unInch));
  EXPECT_EQ(catalogue.PageManager().GetFormat(1)->Units, unInch);
  EXPECT_FLOAT_EQ(catalogue.PageManager().GetFormat(1)->Width, 49);
  EXPECT_EQ(catalogue.EditW()->DecimalPlaces(), 2);
  catalogue.ComboBoxUnits(1)->setCurrentIndex(unMm);

  // A failing format is selected and named; nothing is saved.
  catalogue.SelectIndex(0);
  catalogue.ButtonSave()->click();
  EXPECT_EQ(prompts.messages.back().text, kPaperTooSmall.arg(QStringLiteral("Лист 10x15")));
  // The 49 mm width of index 1 is too small, so the selection moves from 0 to the failing format.
  EXPECT_EQ(catalogue.SelectedIndex(), 1);
  EXPECT_FALSE(QFile::exists(data + kPageFormatsFile));

  // Add, then delete after the question (No keeps it).
  catalogue.EditW()->SetValue(102);
  catalogue.ButtonAddClick();
  EXPECT_EQ(catalogue.SelectedIndex(), 3);
  EXPECT_EQ(catalogue.EditName()->text(), kPaperNewFormatName);
  // The first delete is answered No, the second Yes.
  prompts.messageAnswers = {MsgResult::No, MsgResult::Yes};
  catalogue.ButtonDel()->click();
  EXPECT_EQ(catalogue.ListFormats()->count(), 4);
  catalogue.ButtonDel()->click();
  EXPECT_EQ(prompts.messages.back().text, kPaperAskDelete);
  EXPECT_EQ(catalogue.ListFormats()->count(), 3);
  EXPECT_EQ(catalogue.SelectedIndex(), 2) << "the last entry when the deleted one was last";

  catalogue.ButtonSave()->click();
  // The save passed: the dialog is accepted, main takes the new name, the file holds three
  // formats, and one PaperEditor record is logged.
  EXPECT_EQ(catalogue.result(), QDialog::Accepted);
  EXPECT_EQ(main.GetFormat(1)->Name, QStringLiteral("Лист 10x15"));
  TPageManager stored;
  EXPECT_EQ(stored.LoadFromFile(data + kPageFormatsFile), FileOutcome::Done);
  EXPECT_EQ(stored.GetCount(), 3);
  log.LoadAllRecords();
  ASSERT_EQ(log.List().size(), 1u);
  EXPECT_EQ(log.List()[0]->IdAction, LogKind::PaperEditor);
}

TEST_F(PaperWindowsTest, TheLastFormatCannotBeDeleted) {
  TPageManager one;
  one.AddFormat()->Name = QStringLiteral("Один");
  TFormPageCatalog catalogue(one, 5, QString(), nullptr);
  EXPECT_EQ(catalogue.SelectedIndex(), 0) << "an index outside the list selects the first";
  EXPECT_FALSE(catalogue.ButtonDel()->isEnabled());
  TPageManager none;
  // An empty list selects nothing and cannot be saved.
  TFormPageCatalog empty(none, 0, QString(), nullptr);
  EXPECT_EQ(empty.SelectedIndex(), -1);
  EXPECT_FALSE(empty.ButtonSave()->isEnabled());
}

class RecordingSender : public PaperFormatSender {
 public:
  int PaperIndex() const override { return index; }
  QString PaperCaption() const override { return caption; }
  void PaperChosen(int i) override { chosen.push_back(i); }
  int index = 0;
  QString caption;
  std::vector<int> chosen;
};

TEST_F(PaperWindowsTest, ThePickerSelectsTheSendersPaperAndTellsItThePick) {
  TFormPageFormats picker;
  RecordingSender sender;
  sender.index = 2;
  picker.Popup(&sender, &main, QPoint(10, 20));
  EXPECT_TRUE(picker.isVisible());
  // The height matches PaperPickerHeight(3): 3 rows × 24 + 18.
  EXPECT_EQ(picker.height(), 3 * 24 + 18);
  EXPECT_EQ(picker.width(), 230);
  EXPECT_EQ(picker.ListFormats()->currentRow(), 2);
  // A click hides the picker and reports the index to the sender.
  picker.ListFormatsClick(0);
  EXPECT_FALSE(picker.isVisible());
  EXPECT_EQ(sender.chosen, std::vector<int>{0});

  // A paper number outside the list: the entry named as the button is.
  sender.index = 9;
  sender.caption = QStringLiteral("Лист 10x15 см");
  picker.Popup(&sender, &main, QPoint(10, 20));
  // Falls back to the entry whose name matches the sender's caption.
  EXPECT_EQ(picker.ListFormats()->currentRow(), 1);
  picker.hide();
}

TEST_F(PaperWindowsTest, TheCatalogueFitsASmallScreen) {
  TFormPageCatalog catalogue(main, 1, TempPath("data") + "/", nullptr);
  // An empty string means no layout fault was found on the small screen.
  EXPECT_EQ(idsnap::test::SmallScreenFaults(catalogue), "");
}

}  // namespace
}  // namespace idsnap::print
