/*
 * Tests the format picker and its helpers. BuildPickerList turns the manager's formats, the active
 * country, a search text and the recent limit into rows grouped under headers. ChooseMainFormat
 * and ChooseSheetFormat apply a choice to the main window or to a print sheet. TFormSelectFormats
 * is the popup that shows those rows and routes typing and clicks, and TFormTypeDocs is the
 * document-type balloon. FakeHost stands in for both host interfaces and records calls in order,
 * so tests check the sequence as well as the effect. The fixture seeds four formats in two
 * countries plus two recents, the military ID newest.
 */
#include "photo/ui/format_picker.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QToolButton>

#include "fakes.h"
#include "foundation/application_settings.h"
#include "test_support.h"

namespace idsnap {
namespace {

// The main window and the print page as the picker sees them: every call is
// recorded in order.
class FakeHost : public FormatPickerHost, public PrintPageFormatHost {
 public:
  // Owns the formats. `format` is the main window's current format, which ChooseMainFormat
  // overwrites.
  TFormatManager manager;
  TFormatInfo format;
  QString country = QStringLiteral("Россия");
  TCropStep step = csDoBegin;
  QStringList calls;
  std::vector<TFormatInfo> sheetFormats;

  TFormatManager& FormatManager() override { return manager; }
  QString ActiveCountry() const override { return country; }
  TFormatInfo& Format() override { return format; }
  void UpdateFormat() override { calls << "UpdateFormat"; }
  TCropStep CropStep() const override { return step; }
  void SetModifiedProject() override { calls << "Modified"; }
  void FocusProjectPages() override { calls << "Focus"; }
  void ClearPrintView() override { calls << "ClearPrintView"; }
  // Copies each format sent to the sheet, so tests can compare it after the original changes.
  void ChangeImageFormat(const TFormatInfo& f) override {
    calls << "ChangeImageFormat";
    sheetFormats.push_back(f);
  }

  // Returns the manager-owned pointer, which stays valid while the manager keeps the format.
  TFormatInfo* Add(const QString& name, const QString& category) {
    auto f = std::make_unique<TFormatInfo>();
    f->Name = name;
    f->Category = category;
    return manager.AddFormat(std::move(f));
  }
};

// One row in a compact form: "[header] name" or "name"; recent rows end in " *".
QStringList Describe(const PickerList& list) {
  QStringList rows;
  for (const PickerRow& r : list.Rows)
    rows << (r.Header.isEmpty() ? QString() : "[" + r.Header + "] ") + r.Name + (r.Recent ? " *" : "");
  return rows;
}

class FormatPickerTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // The limit is set before the recents are added so both fit. TearDown restores the settings.
    ApplicationSettings().MaxRecentsCount = 5;
    passport = host.Add("Паспорт РФ", "Россия");
    military = host.Add("Военный билет", "Россия");
    visa = host.Add("Виза в Россию", "Россия");
    schengen = host.Add("Шенгенская виза", "Германия");
    // Added in this order, the military ID comes out first and the Schengen visa second, because
    // newest goes first.
    host.manager.AddRecentFormat(schengen);
    host.manager.AddRecentFormat(military);
  }
  void TearDown() override {
    ResetApplicationSettings();
    TempDirTest::TearDown();
  }

  FakeHost host;
  TFormatInfo* passport = nullptr;
  TFormatInfo* military = nullptr;
  TFormatInfo* visa = nullptr;
  TFormatInfo* schengen = nullptr;
};

TEST_F(FormatPickerTest, ListIsRecentsThenTheCountryOrTheSearchHits) {
  struct Case {
    const char* what;
    QString country, search;
    int maxRecents;
    QStringList rows;
  };
  // The cases run in order. Recents lead and may belong to another country. Blanks count as no
  // search. A limit of 0 removes the recent group. A search shows only the country's hits under
  // their own header, with no recents. An unknown country still shows recents.
  const std::vector<Case> cases = {
      {"recents first, another country's included",
       "Россия",
       "",
       5,
       {"[Недавние] Военный билет *", "Шенгенская виза *", "[Россия] Паспорт РФ", "Военный билет", "Виза в Россию"}},
      {"blanks only count as no search",
       "Россия",
       "   ",
       5,
       {"[Недавние] Военный билет *", "Шенгенская виза *", "[Россия] Паспорт РФ", "Военный билет", "Виза в Россию"}},
      {"no recent part when recents are off",
       "Россия",
       "",
       0,
       {"[Россия] Паспорт РФ", "Военный билет", "Виза в Россию"}},
      {"a search lists the country's hits only", "Россия", " ВИЗ", 5, {"[Результаты поиска] Виза в Россию"}},
      {"a search without hits", "Россия", "загранпаспорт", 5, {}},
      {"a country without formats still shows recents",
       "Франция",
       "",
       5,
       {"[Недавние] Военный билет *", "Шенгенская виза *"}},
      {"nothing at all", "Франция", "", 0, {}},
  };
  for (const Case& c : cases) {
    const PickerList list = BuildPickerList(host.manager, c.country, c.search, c.maxRecents);
    EXPECT_EQ(Describe(list), c.rows) << c.what;
    // NotFound must be set exactly when there are no rows.
    EXPECT_EQ(list.NotFound, c.rows.isEmpty()) << c.what;
  }
  const PickerList list = BuildPickerList(host.manager, "Россия", "", 5);
  // Rows point at the manager's own objects. Rows[2] is the first row of the Russian group and
  // carries a header and a format at once.
  EXPECT_EQ(list.Rows[1].Format, schengen);
  EXPECT_EQ(list.Rows[2].Format, passport);
}

// A format of another country once met a bare "(Не найдено)": the cover
// says which country is chosen, where the format is and where to switch.
TEST_F(FormatPickerTest, ASearchThatOnlyAnotherCountryAnswersSaysSo) {
  host.Add("Шенгенская виза", "Франция");
  const struct {
    const char* search;
    QString cover;
  } cases[] = {
      {"шенген", kPickerNotFound + "\n\n" + kPickerOtherCountries.arg("Россия", "Германия, Франция")},
      {"загранпаспорт", kPickerNotFound},
  };
  for (const auto& c : cases) {
    const PickerList list = BuildPickerList(host.manager, "Россия", c.search, 5);
    EXPECT_TRUE(list.NotFound) << c.search;
    EXPECT_EQ(list.NotFoundText, c.cover) << c.search;
  }
  TFormSelectFormats picker(host, host);
  picker.Popup(PickerSender::MainForm, QPoint(10, 10));
  // Changing the search text after Popup rebuilds the list, so the label shows at once.
  picker.SearchEdit()->setText("шенген");
  EXPECT_TRUE(picker.NotFoundLabel()->isVisibleTo(&picker));
  EXPECT_TRUE(picker.NotFoundLabel()->text().contains("Выбрана страна \"Россия\""));

  // Past three countries the list is cut short, and the sentence ends with
  // one full stop, not the abbreviation's and its own.
  for (const char* country : {"Австрия", "Бельгия", "Италия"}) host.Add("Шенгенская виза", country);
  const QString cover = BuildPickerList(host.manager, "Россия", "шенген", 5).NotFoundText;
  EXPECT_TRUE(cover.contains(
      "Такой формат есть в стране: Германия, Франция, Австрия и др.\nСтрану можно сменить в редакторе форматов"))
      << cover.toStdString();
  EXPECT_FALSE(cover.contains("..")) << cover.toStdString();
}

TEST_F(FormatPickerTest, MainWindowChoiceAppliesTheFormat) {
  // At csFinish the sequence is focus, update, mark modified, then clear the print view. The
  // choice is copied into the host's format and heads the recent list.
  host.step = csFinish;
  ChooseMainFormat(host, host, visa);
  EXPECT_EQ(host.format, *visa);
  EXPECT_EQ(host.manager.RecentFormats().front().Format, visa);
  EXPECT_EQ(host.calls, (QStringList{"Focus", "UpdateFormat", "Modified", "ClearPrintView"}));

  // Before the markup is finished the project is not modified; no entry only
  // moves the focus.
  host.calls.clear();
  // Before the markup is finished, the modified mark is skipped. A null choice only moves focus
  // and leaves the format from the previous call, the passport.
  host.step = csEyeLeft;
  ChooseMainFormat(host, host, passport);
  EXPECT_EQ(host.calls, (QStringList{"Focus", "UpdateFormat", "ClearPrintView"}));
  host.calls.clear();
  ChooseMainFormat(host, host, nullptr);
  EXPECT_EQ(host.calls, QStringList{"Focus"});
  EXPECT_EQ(host.format, *passport);
}

TEST_F(FormatPickerTest, SheetChoiceAsksOnlyWhenThePaperDiffers) {
  test::ScopedPrompts prompts;
  test::ScopedBusyCursor cursor;
  // Glossy on the host against matt on the visa makes the papers differ, which triggers the yes/no
  // question.
  host.format.PaperType = ptGlaynez;
  visa->PaperType = psMatt;

  prompts.messageAnswers = {MsgResult::No};
  // Declining returns false and makes no host call at all.
  EXPECT_FALSE(ChooseSheetFormat(host, host, *visa));
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text, kAskPaperMismatch);
  EXPECT_EQ(prompts.messages[0].flags.buttons, MsgButtons::YesNo);
  EXPECT_EQ(prompts.messages[0].flags.icon, MsgIcon::Question);
  EXPECT_TRUE(host.calls.isEmpty());

  prompts.messageAnswers = {MsgResult::Yes};
  // Accepting sends a copy to the sheet, marks the project modified and begins the busy cursor
  // once.
  EXPECT_TRUE(ChooseSheetFormat(host, host, *visa));
  EXPECT_EQ(host.calls, (QStringList{"ChangeImageFormat", "Modified"}));
  ASSERT_EQ(host.sheetFormats.size(), 1u);
  EXPECT_EQ(host.sheetFormats[0], *visa);
  EXPECT_EQ(cursor.begins, 1);

  // Same paper: no question.
  EXPECT_TRUE(ChooseSheetFormat(host, host, *passport));
  EXPECT_EQ(prompts.messages.size(), 2u);
  EXPECT_EQ(host.sheetFormats.size(), 2u);
  // The main window's format and the recent list are not the sheet's business.
  EXPECT_EQ(host.manager.RecentFormats().front().Format, military);
}

// Sends only a key press. The text argument carries the typed character, which the list passes on
// to the search box.
void SendKey(QWidget* widget, int key, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(widget, &press);
}

TEST_F(FormatPickerTest, WindowShowsSearchesAndChooses) {
  // `Assing` copies the passport in as the main format, so the popup should select it.
  host.format.Assing(passport);
  TFormSelectFormats picker(host, host);
  EXPECT_EQ(picker.size(), QSize(230, 420));
  EXPECT_EQ(picker.SearchEdit()->placeholderText(), QStringLiteral("Поиск..."));
  picker.SearchEdit()->setText("old text");
  // Popup clears any earlier search. The five rows are the two recents plus the three Russian
  // formats.
  picker.Popup(PickerSender::MainForm, QPoint(10, 10));
  EXPECT_TRUE(picker.SearchEdit()->text().isEmpty());
  ASSERT_EQ(picker.ListFormats()->count(), 5);
  EXPECT_FALSE(picker.NotFoundLabel()->isVisibleTo(&picker));
  // The current format is selected; header rows are twice as high.
  ASSERT_NE(picker.SelectedRow(), nullptr);
  EXPECT_EQ(picker.SelectedRow()->Format, passport);
  EXPECT_EQ(picker.ListFormats()->visualItemRect(picker.ListFormats()->item(0)).height(), 48);
  EXPECT_EQ(picker.ListFormats()->visualItemRect(picker.ListFormats()->item(1)).height(), 24);

  // Typing into the list goes to the search box.
  for (QChar c : QStringLiteral("зз")) SendKey(picker.ListFormats(), Qt::Key_unknown, QString(c));
  EXPECT_EQ(picker.SearchEdit()->text(), QStringLiteral("зз"));
  EXPECT_EQ(picker.ListFormats()->count(), 0);
  EXPECT_TRUE(picker.NotFoundLabel()->isVisibleTo(&picker));
  EXPECT_EQ(picker.NotFoundLabel()->text(), QStringLiteral("(Не найдено)"));
  // Two backspaces delete both typed letters. "виза" then finds only the Russian visa, because the
  // Schengen visa belongs to Germany.
  SendKey(picker.ListFormats(), Qt::Key_Backspace, QString());
  SendKey(picker.ListFormats(), Qt::Key_Backspace, QString());
  picker.SearchEdit()->setText(QStringLiteral("виза"));
  ASSERT_EQ(picker.ListFormats()->count(), 1);

  // A click on the entry chooses it and closes the picker.
  QListWidget* list = picker.ListFormats();
  // A press and release at the row's centre on the viewport act as a real click, which chooses the
  // format and closes the popup.
  const QPoint at = list->visualItemRect(list->item(0)).center();
  QMouseEvent press(QEvent::MouseButtonPress, at, list->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, list->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &release);
  EXPECT_EQ(host.format, *visa);
  EXPECT_EQ(host.manager.RecentFormats().front().Format, visa);
  EXPECT_FALSE(picker.isVisible());
}

TEST_F(FormatPickerTest, PrintPagePickerStaysOpenWhenTheUserDeclines) {
  test::ScopedPrompts prompts;
  prompts.messageAnswers = {MsgResult::No};
  visa->PaperType = psMatt;
  TFormSelectFormats picker(host, host);
  // Row 4 is the visa: two recent rows plus three Russian rows, counted from 0. Its matt paper
  // brings the question, and declining keeps the popup open with nothing sent.
  picker.Popup(PickerSender::ActionsPrint, QPoint(0, 0));
  picker.ListFormats()->setCurrentRow(4);  // "Виза в Россию"
  picker.ListFormatsClick();
  EXPECT_EQ(prompts.messages.size(), 1u);
  EXPECT_TRUE(picker.isVisible());
  EXPECT_TRUE(host.sheetFormats.empty());

  // Row 2 is the passport's row, which also carries the Russian header. Its paper matches, so it
  // is sent without a question and the popup closes.
  picker.ListFormats()->setCurrentRow(2);  // "Паспорт РФ", same paper
  picker.ListFormatsClick();
  EXPECT_FALSE(picker.isVisible());
  ASSERT_EQ(host.sheetFormats.size(), 1u);
  EXPECT_EQ(host.sheetFormats[0].Id, passport->Id);
}

class FakeTypeDocsHost : public TypeDocsHost {
 public:
  // `icon` is the stored ordinal the balloon reads; `set` records each ordinal it stores.
  int32_t icon = 3;
  std::vector<int32_t> set;
  int32_t IconIndex() const override { return icon; }
  void SetIconIndex(int32_t index) override { set.push_back(index); }
};

TEST_F(FormatPickerTest, DocumentTypeBalloon) {
  const QStringList hints = {"Обычный формат", "Паспорт", "Водительское удостоверение", "Виза"};
  // Hints and icons exist for ordinals 0..3. Outside that range, both the hint and the icon come
  // back empty.
  for (int i = 0; i < kDocumentTypeCount; ++i) {
    EXPECT_EQ(DocumentTypeHint(i), hints[i]);
    // The program folder of the test has no pictures: the built-in ones draw.
    EXPECT_FALSE(DocumentTypeIcon(i, QSize(40, 32)).isNull()) << i;
  }
  for (int outside : {-1, 4, 1000}) {
    EXPECT_TRUE(DocumentTypeHint(outside).isEmpty());
    EXPECT_TRUE(DocumentTypeIcon(outside, QSize(40, 32)).isNull());
  }

  FakeTypeDocsHost docsHost;
  TFormTypeDocs balloon(docsHost);
  EXPECT_EQ(balloon.size(), QSize(130, 117));
  // Only buttons 0..3 exist. UpdateSelectFormat focuses the button for the stored ordinal 3, and a
  // click on button 1 stores 1 and hides the balloon.
  EXPECT_EQ(balloon.Button(4), nullptr);
  balloon.show();
  balloon.UpdateSelectFormat();
  EXPECT_EQ(balloon.focusWidget(), balloon.Button(3));
  EXPECT_EQ(balloon.Button(2)->toolTip(), QStringLiteral("Водительское удостоверение"));
  balloon.Button(1)->click();
  EXPECT_EQ(docsHost.set, std::vector<int32_t>{1});
  EXPECT_FALSE(balloon.isVisible());
  docsHost.icon = 99;  // a stored ordinal outside the types focuses nothing
  balloon.UpdateSelectFormat();
}

}  // namespace
}  // namespace idsnap
