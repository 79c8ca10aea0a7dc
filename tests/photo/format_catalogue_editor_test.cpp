// The catalogue editor driven as a user would: limits, linked fields, units,
// the list buttons, the preview's errors and saving.
#include "photo/ui/format_catalogue_editor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include "fakes.h"
#include "foundation/data_files.h"
#include "foundation/failure_texts.h"
#include "foundation/paths.h"
#include "journal/log_manager.h"
#include "small_screen.h"
#include "test_support.h"

namespace idsnap {
namespace {

const QString kBuiltProgramDir = QStringLiteral(IDSNAP_BUILT_PROGRAM_DIR "/");

class RecordingEditorHost : public FormatsEditorHost {
 public:
  QString country = QStringLiteral("Россия");
  QString formatName;
  QString data;
  int reloads = 0;
  std::optional<TFormatInfo> format;
  std::unique_ptr<TLogManager> log;

  QString ActiveCountry() const override { return country; }
  QString CurrentFormatName() const override { return formatName; }
  QString DataFolder() const override { return data; }
  void UpdateFormatManager() override { ++reloads; }
  void SetActiveCountry(const QString& c) override { country = c; }
  void SetCurrentFormat(const TFormatInfo& f) override { format = f; }
  TLogManager* LogManager() override { return log.get(); }
};

std::unique_ptr<TFormatInfo> Format(const QString& name, const QString& category) {
  auto f = std::make_unique<TFormatInfo>();
  f->Name = name;
  f->Category = category;
  return f;
}

class FormatCatalogueEditorTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    const QString samples = TempPath("program") + "/Res/Samples/";
    ASSERT_TRUE(QDir().mkpath(samples));
    for (const QString& name : QDir(kBuiltProgramDir + "Res/Samples").entryList({"00?*.jpg"}, QDir::Files))
      ASSERT_TRUE(QFile::copy(kBuiltProgramDir + "Res/Samples/" + name, samples + name));
    host_.data = TempPath("data/");
    ASSERT_TRUE(QDir().mkpath(host_.data));
    host_.log = std::make_unique<TLogManager>(TempPath("log/"));
    TFormatManager catalogue;
    for (const char* name : {"Паспорт РФ", "Виза", "Права"}) catalogue.AddFormat(Format(name, "Россия"));
    catalogue.AddFormat(Format("Паспорт Украины", "Украина"));
    ASSERT_TRUE(catalogue.SaveToFolder(host_.data));
    host_.formatName = "Виза";
  }
  // Key by key, Cyrillic too (QTest::keyClicks takes ASCII only).
  static void Type(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    if (text.isEmpty()) QTest::keyClick(edit, Qt::Key_Backspace);
    for (const QChar c : text) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QApplication::sendEvent(edit, &press);
    }
  }
  // Adds a format to the stored catalogue; returns its identity.
  int32_t Store(std::unique_ptr<TFormatInfo> format) {
    TFormatManager catalogue;
    catalogue.LoadFromFolder(host_.data, kFormatsFileName);
    const int32_t id = catalogue.AddFormat(std::move(format))->Id;
    EXPECT_TRUE(catalogue.SaveToFolder(host_.data));
    return id;
  }
  RecordingEditorHost host_;
  test::ScopedPrompts prompts_;
};

TEST_F(FormatCatalogueEditorTest, OpensOnTheMainWindowsFormatAndCountry) {
  TFormFormats editor(host_, nullptr, TFormFormats::Page::More);
  EXPECT_EQ(editor.ComboBoxCountry->currentText(), "Россия");
  EXPECT_EQ(editor.ListFormats->count(), 3);
  EXPECT_EQ(editor.ListFormats->currentItem()->text(), "Виза");
  EXPECT_EQ(editor.EditW->text(), "35");
  EXPECT_EQ(editor.EditHeadSize->text(), "34");  // 45 - 4 - 7
  EXPECT_EQ(editor.PageControl->currentIndex(), 2);
  EXPECT_EQ(editor.StringGridPrice->rowCount(), 29);
  EXPECT_EQ(editor.StringGridPrice->currentRow(), 3);  // four photos a set
  EXPECT_EQ(editor.StringGridPrice->item(3, 0)->text(), "4");
  EXPECT_EQ(editor.StringGridPrice->item(3, 1)->text(), "0,00");
  EXPECT_EQ(editor.StringGridPrice->item(3, 1)->background().color(), QColor(142, 206, 243));
  EXPECT_FALSE(editor.ImagePreview->pixmap().isNull());
  EXPECT_TRUE(editor.LabelErrors->isHidden());
  editor.ComboBoxCountry->setCurrentIndex(1);
  EXPECT_EQ(editor.ListFormats->count(), 1);
  EXPECT_EQ(editor.ListFormats->currentRow(), 0);
}

TEST_F(FormatCatalogueEditorTest, LimitsAndLinkedFields) {
  TFormFormats editor(host_);
  editor.show();
  TFormatInfo* visa = editor.SelectedFormat();
  ASSERT_TRUE(visa);
  Type(editor.EditBorderTop, "40");
  EXPECT_EQ(visa->BorderTop, 31.5f);              // 0.7 × 45
  EXPECT_EQ(editor.EditHeadSize->text(), "6,5");  // clamp(45 - 31.5 - 7, 1 … 38)
  Type(editor.EditBorderTop, "4");
  Type(editor.EditHeadSize, "30");  // the bottom margin follows
  EXPECT_EQ(visa->BorderBottom, 11.0f);
  EXPECT_TRUE(editor.Modified());

  editor.CheckBoxFaceSize->setChecked(true);
  editor.EditFaceSize2->setValue(70);
  editor.EditFaceSize1->setValue(80);
  EXPECT_EQ(visa->FaceSizeMin, 70.0f);
  EXPECT_EQ(visa->FaceSizeMax, 70.0f);

  // Digits and one separator; "." becomes the locale's ",". Millimetres
  // take tenths, inches hundredths, pixels whole numbers.
  Type(editor.EditW, "3a5.5.x5");
  EXPECT_EQ(editor.EditW->text(), "35,5");
  EXPECT_EQ(visa->W, 35.5f);
  editor.ComboBoxUnits1->setCurrentIndex(1);
  Type(editor.EditW, "1,385");
  EXPECT_EQ(editor.EditW->text(), "1,38");
  editor.ComboBoxUnits1->setCurrentIndex(2);
  Type(editor.EditW, "413,5");
  EXPECT_EQ(editor.EditW->text(), "4135");
  // A price that is no number reads 0.
  editor.StringGridPrice->item(0, 1)->setText("12,5");
  editor.StringGridPrice->item(1, 1)->setText("abc");
  EXPECT_EQ(visa->PriceArray[0], 12.5f);
  EXPECT_EQ(visa->PriceArray[1], 0.0f);
}

// Any edit once rounded every length to what its field showed (4.5 and 8.5 mm
// margins and a 6.5 mm corner were saved as 5, 9 and 7) and made a percent
// format pixels: what the user did not change stays exactly as stored.
TEST_F(FormatCatalogueEditorTest, AnEditKeepsEveryValueTheUserDidNotChange) {
  const struct {
    TUnits units;
    float size, top;
    const char* topShown;
    const char* unit;
    const char* bottomTyped;
    float bottom;
  } cases[] = {{unMm, 45, 4.5f, "4,5", "мм", "9", 9},
               {unInch, 2, 0.24f, "0,24", "дюймы", "0,5", 0.5f},
               {unPercent, 100, 4.5f, "4,5", "%", "9", 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.units));
    host_.formatName = QString("Сложный %1").arg(int(c.units));
    auto stored = Format(host_.formatName, "Россия");
    stored->Units = c.units;
    stored->W = stored->H = c.size;
    stored->BorderTop = c.top;
    stored->BorderBottom = 8.5f;
    stored->FrontSize = 12.34f;
    stored->CornerType = 1;
    stored->CornerW = 6.5f;
    stored->CornerH = 6.25f;
    stored->LayoutType = TLayoutType(7);  // a kind the window has no item for
    stored->FaceSizeMin = 72.5f;
    stored->FaceSizeMax = 81.5f;
    stored->EyesDistanceMin = 3.33f;
    stored->PriceArray = {12.345f, 0.5f};
    Store(std::move(stored));
    TFormFormats editor(host_);
    editor.show();
    TFormatInfo* format = editor.SelectedFormat();
    ASSERT_TRUE(format);
    TFormatInfo expected = *format;
    EXPECT_EQ(editor.EditBorderTop->text(), c.topShown);
    EXPECT_EQ(editor.LabelEyeUnits->text(), c.unit);
    EXPECT_EQ(editor.ComboBoxUnits1->currentIndex() < 0, c.units == unPercent);
    if (c.units == unPercent) {
      EXPECT_EQ(editor.ComboBoxUnits1->placeholderText(), "%");
    }

    Type(editor.EditName, "Другое имя");
    editor.CheckBoxGray->setChecked(true);
    editor.StringGridPrice->item(2, 1)->setText("7");
    expected.Name = "Другое имя";
    expected.Grayscale = true;
    expected.PriceArray.resize(29);
    expected.PriceArray[2] = 7;
    EXPECT_EQ(*format, expected);

    Type(editor.EditBorderBottom, c.bottomTyped);  // the field the user changed is stored
    expected.BorderBottom = c.bottom;
    EXPECT_EQ(*format, expected);
  }
}

// Clearing the height to type a new one once set both margins and the face
// part to 0 for good: a field being typed changes no other, and "Сохранить"
// refuses an empty or wrong field by name.
TEST_F(FormatCatalogueEditorTest, AFieldBeingTypedResetsNoOtherAndAWrongOneIsRefusedAtSave) {
  TFormFormats editor(host_);
  editor.show();
  TFormatInfo* visa = editor.SelectedFormat();
  ASSERT_TRUE(visa);
  const TFormatInfo before = *visa;
  Type(editor.EditH, "");
  Type(editor.EditH, "5");  // on the way to 50
  EXPECT_EQ(visa->H, 5.0f);
  EXPECT_EQ(visa->BorderTop, before.BorderTop);
  EXPECT_EQ(visa->BorderBottom, before.BorderBottom);
  EXPECT_EQ(visa->FrontSize, before.FrontSize);
  Type(editor.EditH, "50");
  Type(editor.EditW, "");  // leaving the height bounds what depends on it
  EXPECT_EQ(visa->H, 50.0f);
  EXPECT_EQ(visa->BorderTop, before.BorderTop);
  EXPECT_EQ(visa->W, before.W);

  const auto read = [this] {
    QFile file(host_.data + kFormatsFileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  const QByteArray saved = read();
  const struct {
    QLineEdit* TFormFormats::*field;
    const char* text;
    const char* name;
  } refused[] = {{&TFormFormats::EditW, "", "Ширина"},
                 {&TFormFormats::EditH, "0", "Высота"},
                 {&TFormFormats::EditBorderTop, "", "Верхнее поле"}};
  for (const auto& r : refused) {
    SCOPED_TRACE(r.name);
    prompts_.messages.clear();
    Type(editor.*r.field, r.text);
    EXPECT_FALSE(editor.SaveFormats());
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0].text, kMsgFieldRefused.arg(r.name));
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(read(), saved);
    EXPECT_EQ(host_.reloads, 0);
    Type(editor.*r.field, "20");
  }
  EXPECT_TRUE(editor.SaveFormats());
}

// The box once held "Россия" and "Украина" only, so most of the catalogue
// could not be edited and a save fell back to "Россия".
TEST_F(FormatCatalogueEditorTest, TheCountryBoxListsTheCatalogueAndSavingTakesTheChosenCountry) {
  auto passport = Format("Паспорт", "США");
  passport->Units = unInch;
  passport->W = passport->H = 2;
  Store(std::move(passport));
  Store(Format("Виза", "США"));
  host_.country = "США";
  host_.formatName = "Паспорт";
  {
    TFormFormats editor(host_);
    QStringList countries;
    for (int i = 0; i < editor.ComboBoxCountry->count(); ++i) countries << editor.ComboBoxCountry->itemText(i);
    EXPECT_EQ(countries, (QStringList{"Россия", "США", "Украина"}));
    EXPECT_EQ(editor.ComboBoxCountry->currentText(), "США");
    EXPECT_EQ(editor.ListFormats->count(), 2);
    EXPECT_EQ(editor.ListFormats->currentItem()->text(), "Паспорт");
    EXPECT_EQ(editor.EditW->text(), "2,00");
    editor.ComboBoxCountry->setCurrentIndex(2);
    EXPECT_EQ(editor.ListFormats->count(), 1);
    editor.ComboBoxCountry->setCurrentIndex(1);
    editor.ListFormats->setCurrentRow(0);
    EXPECT_TRUE(editor.SaveFormats());
    EXPECT_EQ(host_.country, "США");
    ASSERT_TRUE(host_.format);
    EXPECT_EQ(host_.format->Name, "Паспорт");
  }
  // A country of no format opens as typed; a new one may be typed.
  host_.country = "Беларусь";
  TFormFormats editor(host_);
  editor.show();
  EXPECT_EQ(editor.ComboBoxCountry->currentText(), "Беларусь");
  EXPECT_EQ(editor.ListFormats->count(), 0);
  Type(editor.ComboBoxCountry->lineEdit(), "Казахстан");
  EXPECT_EQ(editor.ListFormats->count(), 0);
  editor.ButtonAdd->click();
  ASSERT_TRUE(editor.SelectedFormat());
  EXPECT_EQ(editor.SelectedFormat()->Category, "Казахстан");
  EXPECT_TRUE(editor.SaveFormats());
  EXPECT_EQ(host_.country, "Казахстан");
  EXPECT_EQ(host_.format->Category, "Казахстан");
}

TEST_F(FormatCatalogueEditorTest, InchesShowTwoDecimalsAndConvertTheEyeLimits) {
  TFormFormats editor(host_);
  TFormatInfo* visa = editor.SelectedFormat();
  visa->EyesDistanceMin = 25.4f;
  visa->EyesDistanceMax = 35;
  editor.FormatToComponents();
  editor.ComboBoxUnits2->setCurrentIndex(1);
  EXPECT_EQ(editor.ComboBoxUnits1->currentIndex(), 1);
  EXPECT_EQ(editor.EditW->text(), "1,38");
  EXPECT_EQ(editor.EditH->text(), "1,77");
  EXPECT_EQ(editor.EditEyeDist1->text(), "1,00");
  EXPECT_EQ(editor.LabelEyeUnits->text(), "дюймы");
  EXPECT_EQ(visa->Units, unInch);
  EXPECT_NEAR(visa->EyesDistanceMin, 1.0, 1e-6);
}

// A percent format switched to another unit once went through the inch
// conversion (50 % became 1270 mm): a percentage has no size on paper, so
// the numbers stay and the user is told once to enter them anew.
TEST_F(FormatCatalogueEditorTest, APercentFormatKeepsItsNumbersInTheNewUnit) {
  for (const TUnits to : {unMm, unInch, unPixels}) {
    SCOPED_TRACE(int(to));
    host_.formatName = QString("Доля %1").arg(int(to));
    auto stored = Format(host_.formatName, "Россия");
    stored->Units = unPercent;
    stored->W = 50;
    stored->H = 60;
    stored->BorderTop = 5;
    stored->BorderBottom = 10;
    stored->FrontSize = 40;
    stored->CornerW = 6.5f;
    Store(std::move(stored));
    TFormFormats editor(host_);
    editor.show();
    TFormatInfo* format = editor.SelectedFormat();
    ASSERT_TRUE(format);
    TFormatInfo expected = *format;
    expected.Units = to;
    prompts_.messages.clear();
    editor.ComboBoxUnits2->setCurrentIndex(int(to));
    EXPECT_EQ(*format, expected);
    EXPECT_EQ(editor.ComboBoxUnits1->currentIndex(), int(to));
    const std::pair<QLineEdit*, double> shown[] = {{editor.EditW, 50}, {editor.EditH, 60}, {editor.EditBorderTop, 5}};
    for (const auto& [field, value] : shown)
      EXPECT_EQ(QString(field->text()).replace(',', '.').toDouble(), value) << field->objectName().toStdString();
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0].text, kMsgPercentNotConverted);
    EXPECT_TRUE(editor.Modified());

    // Between units with a size on paper the numbers are converted, silently.
    if (to != unMm) continue;
    editor.ComboBoxUnits1->setCurrentIndex(int(unInch));
    EXPECT_NEAR(format->W, 50 / 25.4, 1e-5);
    EXPECT_NEAR(format->BorderTop, 5 / 25.4, 1e-5);
    EXPECT_EQ(editor.EditW->text(), "1,97");
    EXPECT_EQ(prompts_.messages.size(), 1u);
  }
}

TEST_F(FormatCatalogueEditorTest, AddDuplicateAndDelete) {
  TFormFormats editor(host_);
  editor.ListFormats->setCurrentRow(2);
  editor.ButtonDuplicate->click();
  ASSERT_EQ(editor.ListFormats->count(), 4);
  EXPECT_EQ(editor.ListFormats->item(2)->text(), editor.ListFormats->item(3)->text());
  EXPECT_EQ(editor.ListFormats->currentRow(), 3);
  EXPECT_NE(editor.FormatsManager().GetFormatIDx(2)->Id, editor.FormatsManager().GetFormatIDx(3)->Id);

  editor.ButtonAdd->click();
  EXPECT_EQ(editor.ListFormats->currentItem()->text(), "Новый формат");
  EXPECT_EQ(editor.SelectedFormat()->Category, "Россия");

  editor.ListFormats->setCurrentRow(1);
  prompts_.messageAnswers = {MsgResult::No, MsgResult::Yes};
  editor.ButtonDelete->click();
  EXPECT_EQ(editor.ListFormats->count(), 5);
  editor.ButtonDelete->click();
  EXPECT_EQ(editor.ListFormats->count(), 4);
  EXPECT_EQ(editor.ListFormats->currentRow(), 1);
  EXPECT_EQ(prompts_.messages.at(0).text, "Удалить выбранный формат?");
}

TEST_F(FormatCatalogueEditorTest, APreviewThatCannotBeCutShowsTheErrors) {
  TFormFormats editor(host_);
  // Margins that leave no room for the head.
  editor.EditBorderBottom->setText("31,5");
  editor.EditBorderTop->setText("31,5");
  editor.CheckBoxGray->setChecked(true);  // a change that redraws the preview
  EXPECT_TRUE(editor.ImagePreview->pixmap().isNull());
  EXPECT_FALSE(editor.LabelErrors->isHidden());
  EXPECT_TRUE(editor.LabelErrors->text().contains("ECropError"));
  editor.EditBorderTop->setText("4");
  editor.CheckBoxGray->setChecked(false);
  EXPECT_TRUE(editor.LabelErrors->isHidden());
}

TEST_F(FormatCatalogueEditorTest, SavingWritesSortedJournalsAndHandsOverTheFormat) {
  TFormFormats editor(host_);
  editor.EditName->setText("Аа виза");
  emit editor.EditName->textEdited("Аа виза");
  editor.ButtonSave->click();
  EXPECT_EQ(editor.result(), QDialog::Accepted);
  TFormatManager saved;
  saved.LoadFromFolder(host_.data, kFormatsFileName);
  EXPECT_EQ(saved.GetFormatIDx(0)->Name, "Аа виза");
  EXPECT_EQ(host_.reloads, 1);
  ASSERT_TRUE(host_.format);
  EXPECT_EQ(host_.format->Name, "Аа виза");
  EXPECT_EQ(host_.country, "Россия");
}

TEST_F(FormatCatalogueEditorTest, SavingWithNothingSelectedStillWritesButLeavesTheFormat) {
  host_.formatName = "нет такого";
  TFormFormats editor(host_);
  EXPECT_EQ(editor.SelectedFormat(), nullptr);
  EXPECT_TRUE(editor.LabelNoSelection->isVisibleTo(&editor));
  QFile::remove(host_.data + kFormatsFileName);
  EXPECT_TRUE(editor.SaveFormats());
  EXPECT_TRUE(QFile::exists(host_.data + kFormatsFileName));
  EXPECT_FALSE(host_.format);
}

TEST_F(FormatCatalogueEditorTest, AFailedSaveIsSaidAndKeepsTheWindowOpen) {
  TFormFormats editor(host_);
  editor.show();
  ASSERT_TRUE(QDir().mkpath(TempPath("data")));
  const QString folders[] = {TempPath("gone/") /* no such folder */, TempPath("data/") /* a refused write */};
  for (const QString& folder : folders) {
    SCOPED_TRACE(folder.toStdString());
    prompts_.messages.clear();
    host_.data = folder;
    test::ScopedSaveCommit commit;
    commit.refused << QFileInfo(folder + kFormatsFileName).absoluteFilePath();
    EXPECT_FALSE(editor.SaveFormats());
    ASSERT_EQ(prompts_.messages.size(), 1u) << "one message, naming the file, its folder and the cause";
    // The folder gone, or the refusal's cause (EACCES).
    const WriteFailure cause = QFileInfo(folder).isDir() ? WriteFailure::NoRights : WriteFailure::Unavailable;
    EXPECT_EQ(prompts_.messages[0].text, WriteFailureText(cause, folder + kFormatsFileName));
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(host_.reloads, 0);
    EXPECT_FALSE(host_.format);
  }
}

TEST_F(FormatCatalogueEditorTest, CloseBoxAsksAfterAChangeAndCancelDoesNot) {
  TFormFormats editor(host_);
  editor.show();
  Type(editor.EditW, "30");
  prompts_.messageAnswers = {MsgResult::Cancel};
  editor.close();
  EXPECT_TRUE(editor.isVisible());
  EXPECT_EQ(prompts_.messages.at(0).text, "Сохранить внесенные изменения в форматы?");
  editor.ButtonCancel->click();
  EXPECT_EQ(editor.result(), kFormatsEditorCancelled);
  EXPECT_EQ(prompts_.messages.size(), 1u);
}

TEST_F(FormatCatalogueEditorTest, EveryPageFitsASmallScreen) {
  for (const TFormFormats::Page page :
       {TFormFormats::Page::Main, TFormFormats::Page::Corner, TFormFormats::Page::More}) {
    SCOPED_TRACE(int(page));
    TFormFormats editor(host_, nullptr, page);
    EXPECT_EQ(test::SmallScreenFaults(editor), "");
  }
}

}  // namespace
}  // namespace idsnap
