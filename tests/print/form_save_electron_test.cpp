/*
 * Tests the saving of an electronic photo copy, first through SaveElectronFile alone and then
 * through the TFormSaveElectron window. SaveElectronFile writes the encoded bytes, then one order
 * and one journal record, adds the chosen format's extension to a bare name and records nothing
 * when the write fails. The window runs its size search when shown, with SizedEncoder giving files
 * of a set size, saves through the file chooser and keeps its limits between openings only when
 * asked to.
 */
#include "print/ui/form_save_electron.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

#include "fakes.h"
#include "foundation/application_settings.h"
#include "foundation/failure_texts.h"
#include "foundation/settings_store.h"
#include "foundation/ui/spin_edits.h"
#include "journal/log_manager.h"
#include "journal/orders_manager.h"
#include "print/actions_print.h"
#include "print/electron_search.h"
#include "small_screen.h"
#include "test_support.h"

namespace idsnap::print {
namespace {

// Every Encode gives kb × 1024 bytes, filled with 'j' for JPEG and 'p' otherwise, whatever the
// bitmap; kb = 100 reads as 100 KB in the window, and calls counts the encodings.
class SizedEncoder : public ElectronEncoder {
 public:
  int kb = 100;
  EncodeResult Encode(const Bitmap32&, const EncodeRequest& r) override {
    ++calls;
    return {QByteArray(kb * 1024, r.Format == EncodedFormat::Jpeg ? 'j' : 'p'), {}};
  }
  int calls = 0;
};

// Orders and journal each get their own folder and out takes the saved files; the tests read
// results back through new managers on the same folders, so only what reached disk counts.
class ElectronCopyTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ASSERT_TRUE(QDir().mkpath(TempPath("Stat")));
    ASSERT_TRUE(QDir().mkpath(TempPath("Log")));
    ASSERT_TRUE(QDir().mkpath(TempPath("out")));
    orders_ = std::make_unique<TOrdersManager>(TempPath("Stat"));
    log_ = std::make_unique<TLogManager>(TempPath("Log"));
  }
  // A request at price 150 whose order info sets the formats text, which the saved order must
  // carry unchanged.
  ElectronSaveRequest Save(const QString& name) {
    ElectronSaveRequest r;
    r.FileName = name;
    r.Stream = "bytes";
    r.Price = 150;
    r.SetOrderInfo = [](TOrderRecord* o) { o->Formats = "3x4\r\n"; };
    r.Orders = orders_.get();
    r.Log = log_.get();
    return r;
  }
  int OrderCount() {
    TOrdersManager m(TempPath("Stat"));
    m.LoadAllOrders();
    return int(m.List().size());
  }
  std::vector<LogKind> LogKinds() {
    TLogManager m(TempPath("Log"));
    m.LoadAllRecords();
    std::vector<LogKind> kinds;
    for (const auto& r : m.List()) kinds.push_back(r->IdAction);
    return kinds;
  }
  // A 413 × 531 grey bitmap for a 35 × 45 mm format; the window's result of 827 × 1063 pixels is
  // that format at 600 dpi (35 / 25.4 × 600 ≈ 826.8, 45 / 25.4 × 600 ≈ 1063.0).
  SaveElectronSources Sources() {
    SaveElectronSources s;
    s.ElectronBitmap = Bitmap32(413, 531);
    s.ElectronBitmap.Clear(0xFF808080u);
    s.Format.Units = unMm;
    s.Format.W = 35;
    s.Format.H = 45;
    s.SourceFileName = "/photos/ivanov.jpg";
    s.PriceSavePhoto = 150;
    s.Orders = orders_.get();
    s.Log = log_.get();
    return s;
  }
  std::unique_ptr<TOrdersManager> orders_;
  std::unique_ptr<TLogManager> log_;
};

// The file holds exactly the stream, and one order of one copy at 150 follows, with a single
// ElectronicCopy journal record.
TEST_F(ElectronCopyTest, SavingWritesTheFileThenOneOrderAndOneRecord) {
  const ElectronSaveResult r = SaveElectronFile(Save(TempPath("out/p1.jpg")));
  ASSERT_TRUE(r.Ok());
  QFile f(TempPath("out/p1.jpg"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ("bytes", f.readAll());
  TOrdersManager m(TempPath("Stat"));
  m.LoadAllOrders();
  ASSERT_EQ(1u, m.List().size());
  const TOrderRecord& o = *m.List().front();
  EXPECT_EQ(idaSavePhoto, o.IdAction);
  EXPECT_EQ(1, o.CopyCount);
  EXPECT_EQ(150, o.TotalPrice);
  EXPECT_EQ(PriceText(150), o.PhotosPrice);
  EXPECT_EQ("3x4\r\n", o.Formats);
  EXPECT_EQ(std::vector<LogKind>{LogKind::ElectronicCopy}, LogKinds());
}

// With no Format set the request gives .jpg.
TEST_F(ElectronCopyTest, NameWithoutExtensionGetsTheEncodedOnes) {
  ElectronSaveRequest jpeg = Save(TempPath("out/a"));
  EXPECT_EQ(TempPath("out/a.jpg"), SaveElectronFile(jpeg).FileName);
  ElectronSaveRequest png = Save(TempPath("out/b"));
  png.Format = EncodedFormat::Png;
  EXPECT_EQ(TempPath("out/b.png"), SaveElectronFile(png).FileName);
  EXPECT_TRUE(QFile::exists(TempPath("out/a.jpg")));
  EXPECT_TRUE(QFile::exists(TempPath("out/b.png")));
}

// The missing folder makes the write fail with the unavailable text for the path, and no order or
// record is written after it.
TEST_F(ElectronCopyTest, FailedWriteRecordsNothing) {
  const ElectronSaveResult r = SaveElectronFile(Save(TempPath("missing/folder/p.jpg")));
  EXPECT_FALSE(r.Ok());
  EXPECT_EQ(WriteFailureText(WriteFailure::Unavailable, TempPath("missing/folder/p.jpg")), r.Error);
  EXPECT_EQ(0, OrderCount());
  EXPECT_TRUE(LogKinds().empty());
}

// Before show no search has run, so nothing can be saved; showing the window runs the search at
// once.
TEST_F(ElectronCopyTest, WindowSearchesOnShowAndSavesThroughTheChooser) {
  test::ScopedPrompts prompts;
  SettingsStore store(TempPath("config"));
  SizedEncoder enc;
  TFormSaveElectron form(Sources(), store, &enc);
  EXPECT_EQ("Сохранение фото", form.windowTitle());
  EXPECT_EQ("мм", form.LabelFormatUnits()->text());
  EXPECT_EQ(3, form.ComboBoxDPI()->currentIndex());
  // The mode the search takes is the one shown checked, with its page.
  EXPECT_TRUE(form.ButtonPageFormat()->isChecked());
  EXPECT_FALSE(form.ButtonPagePixels()->isChecked());
  EXPECT_EQ(0, form.PageControl()->currentIndex());
  EXPECT_TRUE(form.RadioButtonJPEG()->isChecked());
  EXPECT_EQ("Не рассчитано", form.LabelWxH()->text());
  EXPECT_FALSE(form.BtnSave()->isEnabled());
  form.show();
  EXPECT_TRUE(form.BtnSave()->isEnabled());
  EXPECT_EQ("827 x 1063 пикселей", form.LabelWxH()->text());
  EXPECT_EQ("100 КБ", form.LabelFSizekb()->text());
  EXPECT_TRUE(prompts.messages.empty());

  prompts.fileAnswers.push_back({true, {TempPath("out/photo")}, {}});
  // The chooser is answered with a bare name; the final save gets .jpg added and makes one order.
  form.BtnSave()->click();
  ASSERT_EQ(1u, prompts.choosers.size());
  EXPECT_EQ("pivanov", prompts.choosers[0].request.fileName);
  EXPECT_EQ("jpg", prompts.choosers[0].request.defaultSuffix);
  EXPECT_EQ(std::vector<QString>{TempPath("out/photo.jpg")}, prompts.finalSaves);
  EXPECT_EQ(1, OrderCount());

  // A PNG that never fits: the button goes off with the message.
  enc.kb = 260;
  // SizedEncoder's size never changes with the search's tries, so 260 KB stays over the limit and
  // the search fails while the label keeps the last dimensions.
  form.RadioButtonPNG()->click();
  form.BtnUpdate()->click();
  EXPECT_FALSE(form.BtnSave()->isEnabled());
  ASSERT_EQ(1u, prompts.messages.size());
  EXPECT_EQ("Не удалось сгенерировать изображение под указанные параметры формата", prompts.messages[0].text);
  EXPECT_EQ("827 x 1063 пикселей", form.LabelWxH()->text());  // the previous result stays
  // Calling the handler directly, past the disabled button, shows that the failed search left
  // nothing to save.
  form.BtnSaveClick();
  EXPECT_EQ("Нет данных для сохранения. Выберите параметры и нажмите кнопку \"обновить\"",
            prompts.messages.back().text);
}

// Closing with reject stores E_Saved as the box stands; the limits and modes are written only when
// the box is ticked, and the third window reads all of them back.
TEST_F(ElectronCopyTest, LimitsAreKeptOnlyWhenAskedTo) {
  test::ScopedPrompts prompts;
  SettingsStore store(TempPath("config"));
  SizedEncoder enc;
  {
    TFormSaveElectron form(Sources(), store, &enc);
    form.ButtonPagePixels()->setChecked(true);
    EXPECT_EQ(1, form.PageControl()->currentIndex());
    form.VNFileEdit2()->SetValue(500);
    form.reject();  // not ticked: only E_Saved
  }
  EXPECT_EQ(false, store.ReadBool(QString(kProductKey), "E_Saved"));
  EXPECT_FALSE(store.ReadInteger(QString(kProductKey), "E_MaxFile").has_value());
  {
    TFormSaveElectron form(Sources(), store, &enc);
    // The unticked first window wrote no limit, so the default 240 comes back.
    EXPECT_EQ(240, form.VNFileEdit2()->Value());
    form.ButtonPagePixels()->setChecked(true);
    form.RadioButtonPNG()->setChecked(true);
    form.VNFileEdit2()->SetValue(500);
    form.ComboBoxDPI()->setCurrentIndex(1);
    form.CheckBoxSaveParam()->setChecked(true);
    form.reject();
  }
  TFormSaveElectron form(Sources(), store, &enc);
  EXPECT_TRUE(form.CheckBoxSaveParam()->isChecked());
  EXPECT_TRUE(form.ButtonPagePixels()->isChecked());
  EXPECT_TRUE(form.RadioButtonPNG()->isChecked());
  EXPECT_EQ(500, form.VNFileEdit2()->Value());
  EXPECT_EQ(1, form.ComboBoxDPI()->currentIndex());
}

TEST_F(ElectronCopyTest, WindowFitsASmallScreen) {
  test::ScopedPrompts prompts;
  SettingsStore store(TempPath("config"));
  SizedEncoder enc;
  TFormSaveElectron form(Sources(), store, &enc);
  EXPECT_EQ(idsnap::test::SmallScreenFaults(form), "");
}

}  // namespace
}  // namespace idsnap::print
