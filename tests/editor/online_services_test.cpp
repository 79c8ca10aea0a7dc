// The update check, the review request and the maker's news: the rules on
// their own, and the windows against a server in this process.
#include "editor/online_services.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QBuffer>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include "editor/ui/online_windows.h"
#include "fakes.h"
#include "foundation/application_settings.h"
#include "foundation/user_texts.h"
#include "loopback_http_server.h"
#include "picture_bytes.h"
#include "small_screen.h"
#include "test_support.h"

namespace idsnap {
namespace {

using test::LoopbackHttpServer;

QByteArray Utf16File(const QString& text) { return QByteArray("\xFF\xFE", 2) + test::Utf16LE(text); }

class OnlineServicesTest : public test::TempDirTest {
 protected:
  SettingsStore& Store() { return SettingsStore::Instance(); }
  std::optional<double> Stored(const QString& name) { return Store().ReadDouble(kProductKey, name); }
  test::ScopedClock clock_{QDateTime(QDate(2024, 3, 15), QTime(10, 30))};
  test::ScopedDesktop desktop_;
};

// Days are a floating count from the zero day, with the time of day as the fraction, so noon two
// days past it reads 2.5. WholeDaysSince gives the whole days between a stored count and a moment,
// taken as a distance either way. Four days back at 23:59 is 4. For five days ahead at 01:00 the
// gap is about 4.96 days, which is truncated to 4.
TEST_F(OnlineServicesTest, DatesCountDaysSinceTheLastDayOf1899) {
  EXPECT_EQ(DateTimeToDays(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
  EXPECT_EQ(DateTimeToDays(QDateTime(QDate(1900, 1, 1), QTime(12, 0))), 2.5);
  EXPECT_EQ(TodayDays(), 45366.0);  // 15.03.2024
  EXPECT_EQ(WholeDaysSince(45366.0 - 4, QDateTime(QDate(2024, 3, 15), QTime(23, 59))), 4);
  EXPECT_EQ(WholeDaysSince(45366.0 + 5, QDateTime(QDate(2024, 3, 15), QTime(1, 0))), 4);  // a date ahead counts too
}

// The leading FF FE mark is taken off and the rest is read as UTF-16LE. A trailing byte that
// cannot complete a 16-bit unit is dropped. A single byte, too short even for the mark, decodes to
// an empty string.
TEST_F(OnlineServicesTest, UpdateFileDecodesAsUtf16AfterTheMark) {
  EXPECT_EQ(DecodeUtf16Body(Utf16File("8.26\r\nx")), "8.26\r\nx");
  EXPECT_EQ(DecodeUtf16Body(Utf16File("ab") + 'c'), "ab");  // odd byte dropped
  EXPECT_EQ(DecodeUtf16Body("\xFF"), "");
}

// The table pins the parse. The first line is the version, read with either decimal sign and
// compared by value, so 8.250 equals the 8.25 this build counts as latest. Text that is not a
// number reads as Latest. A file of only two lines reads as Latest even under a higher version.
// News are the lines from the third on, and at most five are kept. In this table only the empty
// text fails.
TEST_F(OnlineServicesTest, VersionTable) {
  struct Case {
    QString text;
    UpdateOutcome outcome;
    int news;
  } cases[] = {
      {"8.25\r\n\r\nnews", UpdateOutcome::Latest, 0},
      {"8.26\r\n\r\nnews", UpdateOutcome::Newer, 1},
      {"8,26\r\n\r\nnews", UpdateOutcome::Newer, 1},
      {"8.250\r\n\r\nnews", UpdateOutcome::Latest, 0},
      {"9\r\n\r\nnews", UpdateOutcome::Newer, 1},
      {"abc\r\n\r\nnews", UpdateOutcome::Latest, 0},
      {"9\r\nx", UpdateOutcome::Latest, 0},
      {"9\r\nx\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6", UpdateOutcome::Newer, 5},
      {"", UpdateOutcome::Failed, 0},
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE adds the input text to any failure message, so a failing row can be told from
    // the others.
    SCOPED_TRACE(c.text.toStdString());
    const UpdateAnswer answer = ParseUpdateText(c.text);
    EXPECT_EQ(answer.outcome, c.outcome);
    EXPECT_EQ(answer.news.size(), c.news);
  }
  // The cap keeps the first five news lines in their order and drops the sixth.
  EXPECT_EQ(ParseUpdateText("9\r\nx\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6").news, QStringList({"1", "2", "3", "4", "5"}));
}

// The automatic check against the server: days 4 and 5, failures, cancel.
class UpdateCheckTest : public OnlineServicesTest {
 protected:
  // Runs the automatic check and waits for its answer; the window or null.
  TFormUpdate* RunAuto(bool* ran) {
    *ran = CheckForUpdatesAuto(&owner_, current_, Store());
    // CheckForUpdatesAuto returns false when no check is due, and then no window exists to wait
    // for.
    if (*ran) {
      // The window's Tag stays 0 until an answer or a failure has been shown, so a nonzero Tag
      // means the fetch has ended. kHangMs bounds the wait, so a hung server fails the test
      // instead of hanging it.
      EXPECT_TRUE(QTest::qWaitFor([&] { return current_->Tag() != 0; }, test::kHangMs));
    }
    // current_ is a QPointer, so this gives null if the window has already been deleted.
    return current_.data();
  }
  LoopbackHttpServer server_;
  // Points the site's base URL at the in-process server for the fixture's lifetime. It must be
  // declared after server_, which has to exist first.
  texts::SiteUrlOverride site_{server_.BaseUrl()};
  QWidget owner_;
  // Receives the window that each automatic check creates, and is read back by RunAuto.
  QPointer<TFormUpdate> current_;
};

// A 500 answer fails silently and stores no check date, so the next start tries again. A Latest
// answer stores the day count of the pinned day. At 23:00 four days later the check is not due.
// Just after midnight on the fifth day it runs again and finds the newer version.
TEST_F(UpdateCheckTest, RunsEveryFiveDaysAndOnlyASuccessCounts) {
  server_.SetRoute(texts::PageUpdates, {500, "x"});
  bool ran = false;
  TFormUpdate* window = RunAuto(&ran);
  ASSERT_TRUE(ran);
  EXPECT_EQ(window->Tag(), int(UpdateOutcome::Failed));
  // In the automatic mode Failed and Latest keep the window hidden; only Newer shows it.
  EXPECT_FALSE(window->isVisible());  // silent in the automatic mode
  EXPECT_FALSE(Stored(kCheckUpdatesValue).has_value());

  server_.SetBody(texts::PageUpdates, Utf16File("8.25\r\n\r\nx"));
  window = RunAuto(&ran);
  ASSERT_TRUE(ran);
  EXPECT_EQ(window->Tag(), int(UpdateOutcome::Latest));
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(Stored(kCheckUpdatesValue), 45366.0);

  clock_.Set(QDateTime(QDate(2024, 3, 19), QTime(23, 0)));  // day 4
  EXPECT_FALSE(CheckForUpdatesAuto(&owner_, current_, Store()));
  clock_.Set(QDateTime(QDate(2024, 3, 20), QTime(0, 1)));  // day 5
  // The second news line carries markup so the test can prove it is shown literally: plain text,
  // with a bullet put before each line.
  server_.SetBody(texts::PageUpdates, Utf16File("8.26\r\n\r\nFaster\r\n<b>x</b>"));
  window = RunAuto(&ran);
  ASSERT_TRUE(ran);
  EXPECT_EQ(window->Tag(), int(UpdateOutcome::Newer));
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->LabelVersion->text(), "8.26");
  EXPECT_EQ(window->Labels[0]->text(), "• Faster");
  EXPECT_EQ(window->Labels[1]->text(), "• <b>x</b>");
  EXPECT_EQ(window->Labels[1]->textFormat(), Qt::PlainText);
  // Once a newer version is known, the panel with the news shows and the checking panel is hidden.
  EXPECT_TRUE(window->PanelClient->isVisibleTo(window));
  EXPECT_FALSE(window->PanelCheck->isVisibleTo(window));
  // ButtonMiddle opens the download page on the overridden site. The scoped desktop records the
  // URL instead of opening it.
  window->ButtonMiddle->click();
  ASSERT_EQ(desktop_.opened.size(), 1u);
  EXPECT_EQ(desktop_.opened[0].toString(), server_.BaseUrl() + "download2.php");
  window->close();
}

// The 300 ms delay keeps the request in flight while Cancel is clicked. After the fetcher stops,
// Tag stays 0 and no check date is stored. A result handed to ShowResult after the cancel is
// ignored as well.
TEST_F(UpdateCheckTest, CancelDropsALateAnswer) {
  LoopbackHttpServer::Route slow{200, Utf16File("9\r\n\r\nx")};
  slow.delayMs = 300;
  server_.SetRoute(texts::PageUpdates, slow);
  TFormUpdate window(&owner_, Store());
  window.FormActivate();
  EXPECT_EQ(window.ButtonCancel->text(), "Отмена");
  window.ButtonCancel->click();
  // Whatever is still under way has ended, its answer heard or dropped.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Fetcher().IsRunning(); }, test::kHangMs));
  EXPECT_EQ(window.Tag(), 0);
  window.ShowResult({true, Utf16File("9\r\n\r\nx"), {}});  // even a delivered answer is dropped
  EXPECT_EQ(window.Tag(), 0);
  EXPECT_FALSE(Stored(kCheckUpdatesValue).has_value());
}

// Both bodies are malformed and must give an answer other than Failed. The byte count decides
// which one. The unmarked ASCII file is 14 bytes and yields no newer version, so it reads as
// Latest. The marked file with one stray byte is 15 bytes; it loses that byte and reads as version
// 9, which is Newer.
TEST_F(UpdateCheckTest, OddOrForeignFilesReadAsTheLatestVersion) {
  for (const QByteArray& body : {QByteArray("8.26\r\n\r\nnews\r\n"), Utf16File("9\r\n\r\nx") + 'z'}) {
    TFormUpdate window(&owner_, Store());
    window.ShowResult({true, body, {}});
    EXPECT_NE(window.Tag(), int(UpdateOutcome::Failed));
    EXPECT_EQ(window.Tag(), body.size() % 2 ? int(UpdateOutcome::Newer) : int(UpdateOutcome::Latest));
  }
  TFormUpdate failed(&owner_, Store());
  // A failed fetch shows the failure text and changes the button's caption from cancel to close.
  failed.ShowResult({false, {}, "HTTP 404"});
  EXPECT_EQ(failed.LabelCheck->text(), "Не удалось проверить обновления...");
  EXPECT_EQ(failed.ButtonCancel->text(), "Закрыть");
}

// Traced by days since first start. The first start stores the date. The request shows on day 5
// but not at day 4. Ten days after that showing it stays hidden, and at fifteen days it shows
// again. Once the box is ticked it never shows again. The final check proves the stored date is
// that of the ticked showing, 61 days before the last step's day, left unchanged by the later
// step.
TEST_F(OnlineServicesTest, ReviewSchedule) {
  int shown = 0;
  bool tick = false;
  // The callback counts its calls and returns the tick that, once set, stops any later request.
  const auto show = [&] {
    ++shown;
    return tick;
  };
  struct Step {
    QDate day;
    bool shows;
    bool tickNoShow;
  } steps[] = {
      {QDate(2024, 3, 15), false, false},  // first start: the date is stored
      {QDate(2024, 3, 19), false, false},  // day 4
      {QDate(2024, 3, 20), true, false},   // day 5
      {QDate(2024, 3, 30), false, false},  // 10 days after
      {QDate(2024, 4, 4), true, true},     // 15 days after; ticked
      {QDate(2024, 6, 4), false, false},   // never again
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.day.toString().toStdString());
    clock_.Set(QDateTime(s.day, QTime(9, 0)));
    tick = s.tickNoShow;
    const int before = shown;
    EXPECT_EQ(ShowReviewRequest(Store(), show), s.shows);
    EXPECT_EQ(shown - before, s.shows ? 1 : 0);
  }
  EXPECT_EQ(Stored("LastReviewDate"), TodayDays() - 61);
}

// The first button accepts the dialog and opens the review page. The second opens the feature
// page. Both go through the recorded desktop, in that order.
TEST_F(OnlineServicesTest, ReviewWindowOpensItsPages) {
  texts::SiteUrlOverride site("http://site.invalid/");
  TFormReview window(nullptr);
  window.ButtonReview1->click();
  EXPECT_EQ(window.result(), QDialog::Accepted);
  window.ButtonReview2->click();
  ASSERT_EQ(desktop_.opened.size(), 2u);
  EXPECT_EQ(desktop_.opened[0].toString(), "http://site.invalid/review.php");
  EXPECT_EQ(desktop_.opened[1].toString(), "http://site.invalid/feature.php");
}

// With nothing stored the fetch is due, and the due call starts the count. A day and a half later
// it is not due; two calendar days later it is. Once the state is written with the wish off, the
// fetch is never due, even weeks later, and the last shown id still reads back.
TEST_F(OnlineServicesTest, NewsEveryTwoDaysWhileWanted) {
  EXPECT_TRUE(NewsFetchDue(Store()));
  clock_.Set(QDateTime(QDate(2024, 3, 16), QTime(23, 0)));
  EXPECT_FALSE(NewsFetchDue(Store()));
  clock_.Set(QDateTime(QDate(2024, 3, 17), QTime(0, 1)));
  EXPECT_TRUE(NewsFetchDue(Store()));
  WriteNewsState(Store(), 3, false);
  clock_.Set(QDateTime(QDate(2024, 5, 1), QTime(0, 1)));
  EXPECT_FALSE(NewsFetchDue(Store()));
  EXPECT_EQ(ReadLastNewsId(Store()), 3);
}

// Builds a news file that passes every check: the four required keys, any extra key lines, then
// the text between the begin and end markers, with CRLF line ends.
QString NewsFile(const QString& extra, const QString& block = "Big sale") {
  return "Active=1\r\nNewsID=7\r\nTitle=Sale\r\nButtonCaption=Go\r\n" + extra + ">> BEGIN_NEWS_BLOCK\r\n" + block +
         "\r\n>> END_NEWS_BLOCK\r\n";
}

// News is shown only when every rule holds. It must be active. Its id must differ from the last
// shown one (7 against 7 hides it; 6 and -1 do not). Title, button caption and a nonblank block
// must be present, and the end marker must follow the begin marker. No IgnoreApp entry may match
// this program and edition, compared case-insensitively. Entries are read from number 1 up; a
// malformed entry does not end the list, but a missing number does. A repeated key keeps its first
// value.
TEST_F(OnlineServicesTest, FillNewsTable) {
  struct Case {
    QString text;
    int32_t lastShown;
    bool shown;
  } cases[] = {
      {NewsFile(""), -1, true},
      {NewsFile(""), 7, false},  // already shown
      {NewsFile(""), 6, true},
      {NewsFile("").replace("Active=1", "Active=0"), -1, false},
      {NewsFile("").replace("Title=Sale", "Title="), -1, false},
      {NewsFile("").replace("ButtonCaption=Go", "ButtonCaption="), -1, false},
      {NewsFile("").replace(">> END_NEWS_BLOCK", ""), -1, false},
      {NewsFile("", "   "), -1, false},
      {"Active=1\r\nNewsID=7\r\nTitle=T\r\nButtonCaption=B\r\n>> END_NEWS_BLOCK\r\nx\r\n>> BEGIN_NEWS_BLOCK\r\n", -1,
       false},
      {NewsFile("IgnoreApp1=IdSnap,FULL\r\n"), -1, false},
      {NewsFile("IgnoreApp1=idsnap,lite\r\n"), -1, true},
      {NewsFile("IgnoreApp1=nocomma\r\nIgnoreApp2=idsnap,full\r\n"), -1, false},
      {NewsFile("IgnoreApp2=idsnap,full\r\n"), -1, true},  // no entry 1: an empty list
      {NewsFile("newsid=9\r\n"), -1, true},                // first wins, case ignored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    // SplitTextLines makes lines, NewsParams makes key/value pairs, and ReadNews applies the rules
    // against the last shown id. This is the same order the window uses.
    const auto news = ReadNews(NewsParams(SplitTextLines(c.text)), c.lastShown);
    EXPECT_EQ(news.has_value(), c.shown);
    if (news) {
      EXPECT_EQ(news->id, 7);
    }
  }
  // FormAddW and FormAddH enlarge the window. A value that is not a number reads as 0.
  const auto news = ReadNews(NewsParams(SplitTextLines(NewsFile("FormAddW=abc\r\nFormAddH=20\r\n"))), -1);
  ASSERT_TRUE(news);
  EXPECT_EQ(news->text, "Big sale");
  EXPECT_EQ(news->addW, 0);
  EXPECT_EQ(news->addH, 20);
}

// The picture is a 400 x 100 PNG, and FormAddH asks for an absurd growth. The window and picture
// must still stay within fixed bounds. The state is checked after the block, so the window has
// been destroyed by then. Clicking the link and unticking the box must store the last id, 7, and
// stop further fetches, so the same news is refused afterwards.
TEST_F(OnlineServicesTest, NewsWindowShowsServerTextLiterallyAndOpensTheExactLink) {
  texts::SiteUrlOverride site("http://site.invalid/");
  QImage picture(400, 100, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  {
    auto window = MakeNewsWindow(nullptr, Utf16File(NewsFile("FormAddH=100000\r\n", "<b>x</b>")), png, Store());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->LabelTextNews->text(), "<b>x</b>");
    EXPECT_EQ(window->LabelTextNews->textFormat(), Qt::PlainText);
    EXPECT_EQ(window->LabelTitle->text(), "Sale");
    EXPECT_EQ(window->ButtonURL->text(), "Go");
    EXPECT_FALSE(window->Image32->pixmap().isNull());
    EXPECT_LE(window->Image32->height(), 194);
    EXPECT_LE(window->height(), 4096);
    window->ButtonURL->click();
    window->CheckBox->setChecked(false);
  }
  ASSERT_EQ(desktop_.opened.size(), 1u);
  EXPECT_EQ(desktop_.opened[0].toString(),
            "http://site.invalid/news/7.php?utm_source=softnews&utm_medium=idsnap&utm_campaign=full");
  EXPECT_EQ(ReadLastNewsId(Store()), 7);
  EXPECT_FALSE(NewsFetchDue(Store()));  // unticked: no more checks
  // The same news again is not shown.
  EXPECT_FALSE(MakeNewsWindow(nullptr, Utf16File(NewsFile("")), png, Store()));
}

// Pictures are refused by their canvas size, not by the bytes read. A width of 4097 fails while
// 4096 x 1 passes. A truncated PNG and text that is not a picture both give a null image.
TEST_F(OnlineServicesTest, OversizedOrBrokenPicturesGiveNone) {
  QImage huge(4097, 8, QImage::Format_RGB32);
  huge.fill(Qt::white);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  huge.save(&buffer, "PNG");
  EXPECT_TRUE(DecodeNewsPicture(png).isNull());
  QImage small(10, 10, QImage::Format_RGB32);
  small.fill(Qt::blue);
  QByteArray smallPng;
  QBuffer smallBuffer(&smallPng);
  smallBuffer.open(QIODevice::WriteOnly);
  small.save(&smallBuffer, "PNG");
  EXPECT_FALSE(DecodeNewsPicture(smallPng).isNull());
  EXPECT_TRUE(DecodeNewsPicture(smallPng.left(smallPng.size() - 20)).isNull());
  EXPECT_TRUE(DecodeNewsPicture("not a picture").isNull());
  // A GIF's 1 x 1 frame says nothing of the canvas it is decoded onto.
  EXPECT_TRUE(DecodeNewsPicture(picture_bytes::Gif(16000, 16000)).isNull());
  EXPECT_TRUE(DecodeNewsPicture(picture_bytes::Gif(0, 0, 4096, 0)).isNull());
  EXPECT_FALSE(DecodeNewsPicture(picture_bytes::Gif(4096, 1)).isNull());
  // WebP's reader fills its canvas already when asked for the size.
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  EXPECT_TRUE(DecodeNewsPicture(picture_bytes::AnimatedWebp(20000, 20000)).isNull());
  getrusage(RUSAGE_SELF, &after);
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 200 * 1024) << "kilobytes";
  EXPECT_EQ(DecodeNewsPicture(picture_bytes::AnimatedWebp(4096, 1)).size(), QSize(4096, 1));
}

// The text file is asked for first and the picture after it. A 404 for the picture gives an empty
// picture but still delivers the news; picture starts as "unset" so the overwrite is visible. When
// the text itself answers 404, both files are still requested (four requests in all) but the
// callback does not run again.
TEST_F(OnlineServicesTest, NewsFetchAsksForBothFilesAndShowsOnlyWithText) {
  LoopbackHttpServer server;
  texts::SiteUrlOverride site(server.BaseUrl());
  server.SetBody(texts::FileNewsText, Utf16File(NewsFile("")));
  int shows = 0;
  QByteArray text, picture = "unset";
  NewsFetch fetch([&](const QByteArray& t, const QByteArray& p) {
    ++shows;
    text = t;
    picture = p;
  });
  fetch.Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return shows == 1; }, test::kHangMs));
  EXPECT_EQ(server.Requests(), QStringList({"news/news.dat", "news/news.png"}));
  EXPECT_TRUE(picture.isEmpty());  // 404: no picture, the news still comes
  server.SetRoute(texts::FileNewsText, {404, ""});
  fetch.Start();
  // Both answers heard: the picture's asked for last.
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return server.Requests().size() == 4 && !fetch.Fetcher().IsRunning(); }, test::kHangMs));
  EXPECT_EQ(shows, 1);
}

// SmallScreenFaults returns an empty string when a window fits the small screen. Each online
// window is built without an owner and checked.
TEST_F(OnlineServicesTest, TheOnlineWindowsFitASmallScreen) {
  texts::SiteUrlOverride site("http://site.invalid/");
  TFormUpdate update(nullptr, Store());
  EXPECT_EQ(idsnap::test::SmallScreenFaults(update), "");
  TFormReview review(nullptr);
  EXPECT_EQ(idsnap::test::SmallScreenFaults(review), "");
  TFormNews news(nullptr, Store());
  EXPECT_EQ(idsnap::test::SmallScreenFaults(news), "");
}

}  // namespace
}  // namespace idsnap
