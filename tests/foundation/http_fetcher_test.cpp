// The fetcher against a server in this process: what succeeds, what fails,
// and that nothing is delivered after a cancel or without a site.
#include "foundation/http_fetcher.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <optional>

#include "foundation/user_texts.h"
#include "loopback_http_server.h"
#include "test_support.h"

namespace idsnap {
namespace {

using test::LoopbackHttpServer;

// Runs one Get and waits for its answer (or gives up after `waitMs`).
std::optional<HttpResult> Fetch(HttpFetcher& fetcher, const QString& page, qint64 cap, int waitMs = test::kHangMs) {
  std::optional<HttpResult> result;
  QEventLoop loop;
  fetcher.Get(page, cap, [&](const HttpResult& r) {
    result = r;
    loop.quit();
  });
  QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
  if (!result) loop.exec();
  return result;
}

class HttpFetcherTest : public ::testing::Test {
 protected:
  LoopbackHttpServer server_;
  texts::SiteUrlOverride site_{server_.BaseUrl()};
  HttpFetcher fetcher_;
};

TEST_F(HttpFetcherTest, OnlyAWholeStatus200BodyWithinTheCapSucceeds) {
  server_.SetBody("updates.txt", "hello");
  server_.SetRoute("broken", {500, "oops"});
  LoopbackHttpServer::Route big{200, QByteArray(2000, 'x')};
  big.withLength = false;  // the cap must hold as bytes arrive
  server_.SetRoute("big", big);
  LoopbackHttpServer::Route claimed{200, "tiny"};
  claimed.claimedLength = 1 << 30;  // refused on the header, not after a gigabyte
  claimed.stall = false;
  server_.SetRoute("claimed", claimed);
  LoopbackHttpServer::Route dropped;
  dropped.drop = true;
  server_.SetRoute("dropped", dropped);

  struct Case {
    const char* page;
    bool ok;
  } cases[] = {{"updates.txt", true}, {"missing", false}, {"broken", false},
               {"big", false},        {"claimed", false}, {"dropped", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    const auto result = Fetch(fetcher_, c.page, 1000);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->ok, c.ok);
    EXPECT_EQ(result->error.isEmpty(), c.ok);
    if (c.ok) {
      EXPECT_EQ(result->body, "hello");
    }
    if (!c.ok) {
      EXPECT_TRUE(result->body.isEmpty());
    }
  }
  // Exactly at the cap is still within it.
  server_.SetBody("exact", QByteArray(1000, 'y'));
  EXPECT_TRUE(Fetch(fetcher_, "exact", 1000)->ok);
}

TEST_F(HttpFetcherTest, AStallEndsAtTheTimeOut) {
  LoopbackHttpServer::Route stall;
  stall.stall = true;
  server_.SetRoute("stall", stall);
  fetcher_.SetTimeout(300);
  QElapsedTimer clock;
  clock.start();
  const auto result = Fetch(fetcher_, "stall", 1000);
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(result->ok);
  EXPECT_GE(clock.elapsed(), 250);
}

TEST_F(HttpFetcherTest, RedirectsAreFollowedAFewTimesAndNeverDownToPlainHttp) {
  server_.SetRedirect("a", "/b");
  server_.SetRedirect("b", server_.BaseUrl() + "c");
  server_.SetBody("c", "end");
  const auto followed = Fetch(fetcher_, "a", 100);
  ASSERT_TRUE(followed && followed->ok);
  EXPECT_EQ(followed->body, "end");
  EXPECT_EQ(server_.Requests(), QStringList({"a", "b", "c"}));

  server_.SetRedirect("loop", "/loop");
  EXPECT_FALSE(Fetch(fetcher_, "loop", 100)->ok);
  EXPECT_EQ(server_.Requests().count("loop"), 1 + kHttpMaxRedirects);

  server_.SetRedirect("file", "file:///etc/passwd");
  EXPECT_FALSE(Fetch(fetcher_, "file", 100)->ok);

  EXPECT_FALSE(HttpRedirectAllowed(QUrl("https://x/a"), QUrl("http://x/a")));
  EXPECT_TRUE(HttpRedirectAllowed(QUrl("http://x/a"), QUrl("https://x/a")));
  EXPECT_TRUE(HttpRedirectAllowed(QUrl("https://x/a"), QUrl("https://y/a")));
  EXPECT_FALSE(HttpRedirectAllowed(QUrl("http://x/a"), QUrl("ftp://x/a")));
}

TEST_F(HttpFetcherTest, ACancelledRequestIsNeverAnswered) {
  LoopbackHttpServer::Route slow{200, "late"};
  slow.delayMs = 200;
  server_.SetRoute("slow", slow);
  int answers = 0;
  fetcher_.Get("slow", 100, [&](const HttpResult&) { ++answers; });
  EXPECT_TRUE(fetcher_.IsRunning());
  fetcher_.Cancel();
  EXPECT_FALSE(fetcher_.IsRunning());
  QEventLoop loop;
  QTimer::singleShot(500, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_EQ(answers, 0);
}

// Run by the test below in a process of its own: a request cancelled while
// its answer is on the way, then the process ends as a program does. Says
// whether the shared network manager (with its thread and the reply it still
// owns) ended while the application object still stood.
TEST_F(HttpFetcherTest, ACancelledRequestThenTheExit) {
  if (qEnvironmentVariableIsEmpty("IDSNAP_FETCHER_EXIT_CHILD")) GTEST_SKIP() << "run in a process of its own";
  LoopbackHttpServer::Route slow{200, "late"};
  slow.delayMs = 300;
  server_.SetRoute("slow", slow);
  fetcher_.Get("slow", 100, [](const HttpResult&) {});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !server_.Requests().isEmpty(); }, test::kHangMs));
  fetcher_.Cancel();
  QObject::connect(&NetworkManager(), &QObject::destroyed, [] {
    std::fprintf(stderr, QCoreApplication::instance() ? "network manager ended: application standing\n"
                                                      : "network manager ended: application gone\n");
  });
}

// The shared network manager ends first thing as the application object
// goes, while its event dispatcher and threads still stand: ended after
// them, with an aborted reply still waiting for a deferred delete, a process
// now and then crashed at its exit.
TEST(HttpFetcherExitTest, TheNetworkManagerEndsWhileTheApplicationStands) {
  QProcess child;
  child.setProgram(QCoreApplication::applicationFilePath());
  child.setArguments({QStringLiteral("--gtest_filter=HttpFetcherTest.ACancelledRequestThenTheExit")});
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("IDSNAP_FETCHER_EXIT_CHILD"), QStringLiteral("1"));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start();
  ASSERT_TRUE(child.waitForFinished(-1));
  const std::string output = child.readAll().toStdString();
  ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
  EXPECT_EQ(child.exitCode(), 0) << output;
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
  EXPECT_NE(output.find("network manager ended: application standing"), std::string::npos) << output;
}

TEST_F(HttpFetcherTest, WithoutASiteNoRequestIsMade) {
  texts::SiteUrlOverride none{QString()};
  server_.SetBody("updates.txt", "hello");
  const auto result = Fetch(fetcher_, "updates.txt", 100);
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(result->ok);
  EXPECT_TRUE(server_.Requests().isEmpty());
}

}  // namespace
}  // namespace idsnap
