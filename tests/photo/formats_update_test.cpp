// The formats update: which downloaded formats are offered, how they are
// taken over, and the window against a server in this process.
#include "photo/formats_update.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "foundation/application_settings.h"
#include "foundation/checksums.h"
#include "foundation/user_texts.h"
#include "loopback_http_server.h"
#include "photo/ui/update_formats_dialog.h"
#include "small_screen.h"
#include "test_support.h"

namespace idsnap {
namespace {

using test::LoopbackHttpServer;

// Only the name and category are set; all other fields keep their TFormatInfo defaults, so two
// formats built here compare equal unless a test changes one.
std::unique_ptr<TFormatInfo> Format(const QString& name, const QString& category) {
  auto f = std::make_unique<TFormatInfo>();
  f->Name = name;
  f->Category = category;
  return f;
}

// Gives an empty array when the file cannot be opened.
QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class FormatsUpdateTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    data_ = TempPath("data/");
    ASSERT_TRUE(QDir().mkpath(data_));
    // The user's catalogue holds three Russian formats; data_ is the folder where downloads are
    // stored.
    user_.AddFormat(Format("Паспорт", "Россия"));
    user_.AddFormat(Format("Виза", "Россия"));
    user_.AddFormat(Format("Свой", "Россия"));  // only the studio has it
  }
  // The maker's catalogue: the user's first two, changed by `change`, and more.
  QByteArray MakerFile(const std::function<void(TFormatManager&)>& change) {
    TFormatManager maker;
    maker.AddFormat(Format("Паспорт", "Россия"));
    maker.AddFormat(Format("Виза", "Россия"));
    if (change) change(maker);
    const QString folder = TempPath("maker/");
    QDir().mkpath(folder);
    // The bytes saved by SaveToFolder are what the tests serve or store as the download.
    EXPECT_TRUE(maker.SaveToFolder(folder));
    return ReadBytes(folder + kFormatsFileName);
  }
  FormatOffers Offers(const QByteArray& body) {
    // Offers follows the update's own path: store the body under kNewFormatsFileName (an empty
    // string means success), load it back, then compare it with the user's catalogue.
    EXPECT_EQ(StoreDownloadedFormats(body, data_), "");
    TFormatManager download;
    download.LoadFromFolder(data_, kNewFormatsFileName);
    return GetUPGRADEFormatFileInfo(user_, download);
  }
  QString data_;
  TFormatManager user_;
};

// Formats are matched by name and category, with case mattering: "виза" and the Ukrainian passport
// count as new, not changed. Prices, photo count and icon are never a change; a limit's values
// count only when its check is on in the download, and switching a check on with unchanged values
// is not a change.
TEST_F(FormatsUpdateTest, OfferTable) {
  struct Case {
    const char* what;
    std::function<void(TFormatManager&)> change;
    size_t changed, added;
  } cases[] = {
      {"identical", nullptr, 0, 0},
      {"another country's name", [](TFormatManager& m) { m.AddFormat(Format("Паспорт", "Украина")); }, 0, 1},
      {"prices, count and icon only",
       [](TFormatManager& m) {
         m.GetFormatIDx(0)->PriceArray[0] = 99;
         m.GetFormatIDx(0)->PhotoCount = 6;
         m.GetFormatIDx(0)->IconIndex = 3;
       },
       0, 0},
      {"eye limits, check off on both", [](TFormatManager& m) { m.GetFormatIDx(0)->EyesDistanceMin = 1; }, 0, 0},
      {"eye limits, check on",
       [](TFormatManager& m) {
         m.GetFormatIDx(0)->EyesDistanceEnabled = true;
         m.GetFormatIDx(0)->EyesDistanceMin = 1;
       },
       1, 0},
      {"check turned on alone", [](TFormatManager& m) { m.GetFormatIDx(0)->FaceSizeEnabled = true; }, 0, 0},
      {"width", [](TFormatManager& m) { m.GetFormatIDx(1)->W = 30; }, 1, 0},
      {"name case", [](TFormatManager& m) { m.GetFormatIDx(1)->Name = "виза"; }, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FormatOffers offers = Offers(MakerFile(c.change));
    EXPECT_EQ(offers.Changed.size(), c.changed);
    EXPECT_EQ(offers.New.size(), c.added);
  }
  // A user catalogue with no formats gets no offers, not even for a format it lacks.
  TFormatManager empty;
  TFormatManager download;
  download.AddFormat(Format("X", "Y"));
  EXPECT_TRUE(GetUPGRADEFormatFileInfo(empty, download).IsEmpty());
}

TEST_F(FormatsUpdateTest, ApplyReplacesFieldsButKeepsTheLocalIdAndTheStudiosFormats) {
  TFormatManager download;
  auto changed = Format("Паспорт", "Россия");
  changed->W = 30;
  changed->PriceArray[0] = 150;
  TFormatInfo* source = download.AddFormat(std::move(changed));
  // The downloaded passport carries the Id of the user's visa; taking it over must keep the
  // passport's own local Id.
  source->Id = user_.GetFormatIDx(1)->Id;  // the maker's Id is another local format's
  download.AddFormat(Format("Новый", "Россия"));
  const int32_t passportId = user_.GetFormatIDx(0)->Id;
  const TFormatInfo own = *user_.GetFormatIDx(2);

  // Changed and new formats are chosen by name and category pairs; the studio's own third format
  // stays untouched and the new one is appended with a non-zero Id.
  ApplyFormatChanges(user_, download, {{"Паспорт", "Россия"}}, {{"Новый", "Россия"}});
  ASSERT_EQ(user_.GetCountFormats(), 4);
  EXPECT_EQ(user_.GetFormatIDx(0)->Id, passportId);
  EXPECT_EQ(user_.GetFormatIDx(0)->W, 30.0f);
  EXPECT_EQ(user_.GetFormatIDx(0)->PriceArray[0], 150.0f);
  EXPECT_EQ(*user_.GetFormatIDx(2), own);
  EXPECT_EQ(user_.GetFormatIDx(3)->Name, "Новый");
  EXPECT_NE(user_.GetFormatIDx(3)->Id, 0);
}

TEST_F(FormatsUpdateTest, ABadDownloadLeavesTheLastOneAlone) {
  const QByteArray good = MakerFile(nullptr);
  ASSERT_EQ(StoreDownloadedFormats(good, data_), "");
  // A half file, an HTML page and an empty body each return an error and leave the earlier
  // download byte for byte; afterwards the folder holds only that one file, with no leftover
  // temporary file.
  for (const QByteArray& bad : {good.left(good.size() / 2), QByteArray("<html>nope</html>"), QByteArray()}) {
    EXPECT_NE(StoreDownloadedFormats(bad, data_), "");
    EXPECT_EQ(ReadBytes(data_ + kNewFormatsFileName), good);
  }
  EXPECT_EQ(QDir(data_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({kNewFormatsFileName}));
}

class FormatsUpdateWindowTest : public FormatsUpdateTest {
 protected:
  void SetUp() override {
    FormatsUpdateTest::SetUp();
    // The window needs the user's catalogue saved in data_ as well as held in memory.
    ASSERT_TRUE(user_.SaveToFolder(data_));
  }
  // Runs the window's download to its answer.
  void Run(TFormUpdateFormat& window) {
    // FormActivate starts the download without showing the window; the wait fails the test after
    // kHangMs if the fetcher never goes idle.
    window.FormActivate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Fetcher().IsRunning(); }, test::kHangMs));
  }
  LoopbackHttpServer server_;
  // Declared after server_, so the server already exists when its base URL is read; for the
  // fixture's lifetime, site addresses point at this local server.
  texts::SiteUrlOverride site_{server_.BaseUrl()};
  QWidget owner_;
};

// In automatic mode the window shows itself only when the download offers something, here the
// changed passport, listed and ticked; the CRC32 of the stored download is saved under
// kCRCFormatsValue. A second run of the same download stays hidden because the CRC matches; after
// the CRC is reset to "0", an unchanged catalogue still stays hidden because nothing is offered.
TEST_F(FormatsUpdateWindowTest, AutomaticModeOpensOnlyForSomethingNewAndOnlyOnce) {
  const QByteArray body = MakerFile([](TFormatManager& m) { m.GetFormatIDx(0)->H = 50; });
  server_.SetBody(texts::FileFormatsDatabase, body);
  {
    TFormUpdateFormat window(&owner_, user_, data_);
    Run(window);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.MainPanelShown());
    EXPECT_EQ(window.CHListChangedFormats->count(), 1);
    EXPECT_EQ(window.CHListChangedFormats->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(ReadProductString(kCRCFormatsValue), QString::number(FileCRC32(data_ + kNewFormatsFileName)));
    window.close();
  }
  TFormUpdateFormat again(&owner_, user_, data_);
  Run(again);
  EXPECT_FALSE(again.isVisible());  // the same download as last time

  WriteProductString("0", kCRCFormatsValue);
  server_.SetBody(texts::FileFormatsDatabase, MakerFile(nullptr));
  TFormUpdateFormat unchanged(&owner_, user_, data_);
  Run(unchanged);
  EXPECT_FALSE(unchanged.isVisible());
}

TEST_F(FormatsUpdateWindowTest, FailuresAreSilentAutomaticallyAndSaidWhenShown) {
  const QString crc = ReadProductString(kCRCFormatsValue);
  // Neither a 404 nor a truncated body shows the hidden window; the shown window reports the
  // failure, and in both cases the stored CRC is unchanged and no download file is left.
  for (const LoopbackHttpServer::Route& route :
       {LoopbackHttpServer::Route{404, ""}, LoopbackHttpServer::Route{200, "truncated <DataBase"}}) {
    server_.SetRoute(texts::FileFormatsDatabase, route);
    TFormUpdateFormat hidden(&owner_, user_, data_);
    Run(hidden);
    EXPECT_FALSE(hidden.isVisible());
    TFormUpdateFormat shown(&owner_, user_, data_);
    shown.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.Fetcher().IsRunning(); }, test::kHangMs));
    EXPECT_EQ(shown.InfoLabel->text(), "Не удалось проверить обновления...");
    EXPECT_EQ(ReadProductString(kCRCFormatsValue), crc);
    EXPECT_FALSE(QFile::exists(data_ + kNewFormatsFileName));
  }
}

TEST_F(FormatsUpdateWindowTest, UpdatingTakesOverTheTickedEntries) {
  server_.SetBody(texts::FileFormatsDatabase, MakerFile([](TFormatManager& m) {
                    m.GetFormatIDx(0)->H = 50;
                    m.AddFormat(Format("Новый", "Россия"));
                  }));
  TFormUpdateFormat window(&owner_, user_, data_);
  window.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.MainPanelShown(); }, test::kHangMs));
  // With the only change unticked, Update takes over just the new format: four formats are saved,
  // the passport keeps its old H of 45, and the window stays open still offering the unticked
  // change. Ticking it and updating again accepts the dialog.
  window.CHListChangedFormats->item(0)->setCheckState(Qt::Unchecked);
  window.ButtonUpdate->click();
  EXPECT_EQ(window.ButtonCancel->text(), "Закрыть");  // the unticked change is still offered
  EXPECT_EQ(window.CHListNewFormats->count(), 0);
  EXPECT_EQ(window.CHListChangedFormats->count(), 1);
  TFormatManager saved;
  saved.LoadFromFolder(data_, kFormatsFileName);
  EXPECT_EQ(saved.GetCountFormats(), 4);
  EXPECT_EQ(user_.GetCountFormats(), 4);
  EXPECT_EQ(saved.GetFormatIDx(0)->H, 45.0f);
  window.CHListChangedFormats->item(0)->setCheckState(Qt::Checked);
  window.ButtonUpdate->click();
  EXPECT_EQ(window.result(), QDialog::Accepted);
  EXPECT_EQ(user_.GetFormatIDx(0)->H, 50.0f);
}

TEST_F(FormatsUpdateWindowTest, ClosingTheLoadingPanelDropsTheAnswer) {
  LoopbackHttpServer::Route slow{200, MakerFile([](TFormatManager& m) { m.GetFormatIDx(0)->H = 50; })};
  // The 200 ms delay lets the Close click land while the loading panel is still up.
  slow.delayMs = 200;
  server_.SetRoute(texts::FileFormatsDatabase, slow);
  TFormUpdateFormat window(&owner_, user_, data_);
  window.show();
  window.ButtonClose->click();
  // Whatever is still under way has ended, its answer heard or dropped.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Fetcher().IsRunning(); }, test::kHangMs));
  EXPECT_FALSE(window.MainPanelShown());
  EXPECT_FALSE(QFile::exists(data_ + kNewFormatsFileName));
}

TEST_F(FormatsUpdateWindowTest, FitsASmallScreenWithTheChangedFormatsShown) {
  const QByteArray body = MakerFile([](TFormatManager& m) { m.GetFormatIDx(0)->H = 50; });
  server_.SetBody(texts::FileFormatsDatabase, body);
  TFormUpdateFormat window(&owner_, user_, data_);
  Run(window);
  ASSERT_TRUE(window.MainPanelShown());
  // SmallScreenFaults returns an empty string when the window fits the small screen.
  EXPECT_EQ(test::SmallScreenFaults(window), "");
}

}  // namespace
}  // namespace idsnap
