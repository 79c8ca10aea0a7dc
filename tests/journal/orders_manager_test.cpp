/*
 * Tests how order records are stored and read back. A single order is saved as a named-element
 * container file and loaded again. Orders are appended to numbered .stat week files in the app's
 * statistics folder and reloaded through TOrdersManager, which also repairs or sets aside damaged
 * files and deletes records. TStatisticManager filters the loaded orders and log records by whole
 * days. A scoped fake clock fixes "now" in each test, and TwoPhotos builds the same two-photo
 * order every time, so each check compares against known field values.
 */
#include "journal/orders_manager.h"

#include <QFileInfo>

#include "fakes.h"
#include "foundation/app_data_manager.h"
#include "foundation/project_file.h"
#include "week_fixtures.h"

namespace idsnap {
namespace {

using test::At;
using test::ReadBytes;
using test::WriteBytes;

// Fixture that gives each test the statistics folder resolved by the app data manager;
// TOrdersManager writes its .stat week files there.
class OrdersManagerTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    TAppDataManager data("Idsnap");
    // The resolved path ends in a separator, so file names are joined by plain concatenation, as
    // in folder_ + "0001.stat".
    folder_ = data.AddPath("Data\\Stat\\");
  }

  // An order of two photos as the print page makes it.
  static TOrderRecord TwoPhotos(const QDateTime& when) {
    TOrderRecord r;
    r.AddPhoto("/photos/a.jpg", QString::fromUtf8("Паспорт РФ"), "2", "150");
    r.AddPhoto("/photos/b.jpg", "Visa", "4", "150,25");
    r.IdAction = idaPrint;
    r.PageFormat = " A4 ";
    r.CopyCount = 2;
    // Replaces the 300.25 that the two AddPhoto calls summed (150 + 150,25), so later checks see
    // this total.
    r.TotalPrice = 600.5;
    // Set last because AddPhoto stamps DateTime with the clock's current time.
    r.DateTime = when;
    return r;
  }

  QString folder_;
};

TEST(OrderRecord, AddPhotoAppendsLinesAndAddsOnlyPricesThatAreNumbers) {
  test::ScopedClock clock(At(2024, 3, 5, 14, 20, 0));
  TOrderRecord r;
  EXPECT_EQ(r.CopyCount, 1);
  // The clock moves five seconds after construction, so the expected 14:20:05 shows that DateTime
  // comes from AddPhoto and not from the constructor.
  clock.Advance(5000);
  const char* prices[] = {"150", "abc", "12,5", " 7 ", ""};
  for (const char* p : prices) r.AddPhoto("f", "m", "1", p);
  // Every price is kept as text followed by CRLF, whether it is a number or not.
  EXPECT_EQ(r.PhotosPrice, "150\r\nabc\r\n12,5\r\n 7 \r\n\r\n");
  EXPECT_EQ(r.Files, QString("f\r\n").repeated(5));
  // Only numeric prices are summed: 150 + 12.5 + 7 = 169.5. "abc" and the blank price add nothing,
  // and the spaces around 7 do not stop it from counting.
  EXPECT_DOUBLE_EQ(r.TotalPrice, 169.5);  // the locale of the tests reads ","
  EXPECT_EQ(r.DateTime, At(2024, 3, 5, 14, 20, 5));
}

TEST_F(OrdersManagerTest, OrderRecordFileIsAPlainContainerThatRoundTrips) {
  const TOrderRecord saved = TwoPhotos(At(2024, 3, 5, 14, 20, 10));
  const QString path = TempPath("block.rec");
  // The record file is a project-file container, so TProjectFile can open it and list its elements
  // in the order they were written.
  saved.SaveToFile(path);

  TProjectFile file;
  file.SetFileName(path);
  file.OpenFile(true);
  ASSERT_TRUE(file.GetRoot());
  EXPECT_EQ(file.GetRoot()->Name(), "OrderRecord");
  QStringList names;
  for (const auto& e : file.GetRoot()->Elements()) names << e->Name();
  EXPECT_EQ(names, (QStringList{"Date", "IdAction", "Files", "Formats", "PhotosCount", "PhotosPrice", "PageFormat",
                                "CopyCount", "TotalPrice"}));
  // Date is written as day.month.year with no zero padding, and TotalPrice uses a decimal comma.
  EXPECT_EQ(file.ReadString(nullptr, u"Date", {}), "5.3.2024 14:20:10");
  EXPECT_EQ(file.ReadString(nullptr, u"TotalPrice", {}), "600,5");

  TOrderRecord loaded;
  loaded.LoadFromFile(path);
  // After this round trip the CRLF that AddPhoto leaves after the last file is gone; the week-file
  // path below keeps it.
  EXPECT_EQ(loaded.Files, "/photos/a.jpg\r\n/photos/b.jpg");
  EXPECT_EQ(loaded.Formats, QString::fromUtf8("Паспорт РФ\r\nVisa"));
  EXPECT_EQ(loaded.PhotosCount, "2\r\n4");
  EXPECT_EQ(loaded.PhotosPrice, "150\r\n150,25");
  EXPECT_EQ(loaded.PageFormat, " A4 ") << "the page format is not trimmed";
  EXPECT_EQ(loaded.IdAction, idaPrint);
  EXPECT_EQ(loaded.CopyCount, 2);
  EXPECT_DOUBLE_EQ(loaded.TotalPrice, 600.5);
  EXPECT_EQ(loaded.DateTime, At(2024, 3, 5, 0, 0, 0)) << "the container's date reader keeps the day";

  // A missing or damaged file leaves the record as it was.
  for (const QString& bad : {TempPath("missing.rec"), TempPath("damaged.rec")}) {
    if (bad.endsWith("damaged.rec")) WriteBytes(bad, "garbage that is no container");
    TOrderRecord kept = TwoPhotos(At(2024, 1, 2));
    kept.LoadFromFile(bad);
    EXPECT_EQ(kept.Files, "/photos/a.jpg\r\n/photos/b.jpg\r\n");
    EXPECT_EQ(kept.DateTime, At(2024, 1, 2));
  }
}

TEST_F(OrdersManagerTest, OrdersGoToWeekFilesDatedByTheOrderAndStampedByNow) {
  const QDateTime now = At(2024, 5, 20, 9, 0, 0);
  test::ScopedClock clock(now);
  TOrdersManager orders(folder_);
  // With no week files yet, the next file name is 0001.stat.
  EXPECT_EQ(orders.FindXML(), folder_ + "0001.stat");
  // A null record writes nothing, not even an empty file.
  orders.AddRecord(nullptr);
  EXPECT_TRUE(test::FileNames(folder_).isEmpty());

  const TOrderRecord order = TwoPhotos(At(2024, 3, 5, 14, 20, 10));
  orders.AddRecord(&order);
  ASSERT_EQ(test::FileNames(folder_), QStringList{"0001.stat"});
  const WeekFileContent content = DecodeWeekFile(ReadBytes(folder_ + "0001.stat"));
  EXPECT_EQ(content.Shape, WeekFileShape::Sound);
  // The stamp behind the container is the clock's time at writing, not the order's date.
  EXPECT_EQ(content.Stamp, now);
  // <DT> holds the order's DOS date-time as a signed 32-bit number, and idaPrint is written as 1
  // in <AC>.
  EXPECT_TRUE(content.Xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-16\"?><Stats><Record><DT>" +
                                     QString::number(qint32(DateTimeToFileDate(order.DateTime))) +
                                     "</DT><AC>1</AC><FL>/photos/a.jpg\r\n"));
  EXPECT_TRUE(content.Xml.endsWith("<PF> A4 </PF><CC>2</CC><TP>600,5</TP></Record></Stats>"));

  orders.LoadAllOrders();
  ASSERT_EQ(orders.List().size(), 1u);
  const TOrderRecord& back = *orders.List()[0];
  EXPECT_EQ(back.DateTime, order.DateTime);
  EXPECT_EQ(back.IdAction, idaPrint);
  EXPECT_EQ(back.Files, order.Files) << "line ends stay in the week file";
  EXPECT_EQ(back.Formats, order.Formats);
  EXPECT_EQ(back.PhotosCount, order.PhotosCount);
  EXPECT_EQ(back.PhotosPrice, order.PhotosPrice);
  EXPECT_EQ(back.PageFormat, order.PageFormat);
  EXPECT_EQ(back.CopyCount, 2);
  EXPECT_DOUBLE_EQ(back.TotalPrice, 600.5);
  EXPECT_EQ(back.IndexInXML, 0);
  // A loaded record remembers its week file and its position in it; RemoveRecords relies on both.
  EXPECT_EQ(back.FileNameXML, folder_ + "0001.stat");
}

TEST_F(OrdersManagerTest, LoadingRepairsStamplessFilesSetsAsideBadOnesAndDeletes) {
  test::ScopedClock clock;
  TOrdersManager orders(folder_);
  // The last two moments fall in the same week, so four orders make three files.
  const QDateTime weeks[] = {At(2024, 5, 6), At(2024, 5, 13), At(2024, 5, 20), At(2024, 5, 20, 13, 0, 0)};
  for (const QDateTime& w : weeks) {
    clock.Set(w);
    TOrderRecord r = TwoPhotos(w);
    orders.AddRecord(&r);
  }
  ASSERT_EQ(test::FileNames(folder_), (QStringList{"0001.stat", "0002.stat", "0003.stat"}));
  WriteBytes(folder_ + "0001.stat", ReadBytes(folder_ + "0001.stat").chopped(4));  // the stamp was never appended
  WriteBytes(folder_ + "0002.stat", QByteArray(64, '\x01'));

  clock.Set(At(2024, 5, 21));
  // Loading appends the missing stamp to 0001.stat and renames 0002.stat to .bad, which drops its
  // only order; three of the four orders remain.
  orders.LoadAllOrders();
  ASSERT_EQ(orders.List().size(), 3u);
  EXPECT_EQ(orders.List()[0]->DateTime, weeks[0]);
  EXPECT_EQ(orders.List()[2]->DateTime, weeks[3]);
  EXPECT_EQ(test::FileNames(folder_), (QStringList{"0001.stat", "0002.stat.bad", "0003.stat"}));
  EXPECT_EQ(DecodeWeekFile(ReadBytes(folder_ + "0001.stat")).Shape, WeekFileShape::Sound);

  // Deletes weeks[0], alone in 0001.stat, and weeks[2], first in 0003.stat. RemoveRecords sets
  // each entry it handled to null.
  TOrderDynArray doomed{orders.List()[0].get(), orders.List()[1].get()};
  orders.RemoveRecords(doomed);
  EXPECT_EQ(doomed, TOrderDynArray(2, nullptr));
  orders.LoadAllOrders();
  ASSERT_EQ(orders.List().size(), 1u);
  EXPECT_EQ(orders.List()[0]->DateTime, weeks[3]);
  // weeks[3] moves from position 1 to 0 once the record before it is deleted.
  EXPECT_EQ(orders.List()[0]->IndexInXML, 0);
}

TEST_F(OrdersManagerTest, StatisticsFilterWholeDaysAndFindTheEarliestDate) {
  const QDateTime now = At(2024, 3, 20, 10, 0, 0);
  test::ScopedClock clock(now);
  TOrdersManager orders(folder_);
  TLogManager log(TempPath("log"));
  // With nothing loaded, the earliest date falls back to the current time.
  EXPECT_EQ(TStatisticManager(&orders, &log).GetMinDate(), now);
  EXPECT_TRUE(TStatisticManager(nullptr, nullptr).GetOrders(At(2000, 1, 1), now).empty());

  // Two orders fall on 5 March, and one lies just outside on each side.
  for (const QDateTime& when :
       {At(2024, 3, 4, 23, 59, 58), At(2024, 3, 5, 0, 0, 0), At(2024, 3, 5, 23, 59, 58), At(2024, 3, 6, 0, 0, 0)}) {
    TOrderRecord r = TwoPhotos(when);
    orders.AddRecord(&r);
  }
  QDir().mkpath(TempPath("log"));
  clock.Set(At(2024, 3, 5, 18, 0, 0));
  log.AddRecord(LogKind::PrintSheet, "x");
  clock.Set(At(2024, 3, 1, 8, 0, 0));
  log.AddRecord(LogKind::PrintSheet, "y");
  clock.Set(now);
  orders.LoadAllOrders();
  log.LoadAllRecords();

  const TStatisticManager stats(&orders, &log);
  // Both bounds name the same day and the upper bound covers that whole day, so 23:59:58 on 5
  // March is in and 00:00 on 6 March is out.
  const TOrderDynArray day = stats.GetOrders(At(2024, 3, 5, 0, 0, 0), At(2024, 3, 5, 0, 0, 0));
  ASSERT_EQ(day.size(), 2u);
  EXPECT_EQ(day[0]->DateTime, At(2024, 3, 5, 0, 0, 0));
  EXPECT_EQ(day[1]->DateTime, At(2024, 3, 5, 23, 59, 58));
  const TLogDynArray logDay = stats.GetLogRecords(At(2024, 3, 5, 0, 0, 0), At(2024, 3, 5, 0, 0, 0));
  ASSERT_EQ(logDay.size(), 1u);
  EXPECT_EQ(logDay[0]->Msg, "x");
  // The log record of 1 March is earlier than every order, so the minimum is taken across both
  // managers.
  EXPECT_EQ(stats.GetMinDate(), At(2024, 3, 1, 8, 0, 0));
}

}  // namespace
}  // namespace idsnap
