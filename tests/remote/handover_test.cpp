// The hand-over between the camera program and the editor: the token, the
// frame codec, and a real local socket in the test's own runtime folder.
#include "handover/handover.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <QtTest/QTest>
#include <atomic>
#include <future>
#include <mutex>
#include <vector>

namespace idsnap::handover {
namespace {

// Only plain digits from 1 to 2147483647 parse; zero, a sign, a space, letters, an empty text or a
// value past the 32-bit signed maximum all give 0, so 0 means no token. The loop then checks that
// fresh tokens are at least 1 and round-trip through their decimal text.
TEST(HandoverToken, ParsesPlainDecimalInRange) {
  const struct {
    const char* text;
    int32_t token;
  } cases[] = {{"12345", 12345},  {"2147483647", 2147483647},
               {"1", 1},          {"abc", 0},
               {"2147483648", 0}, {"99999999999", 0},
               {"0", 0},          {"-5", 0},
               {"+5", 0},         {" 5", 0},
               {"", 0},           {"12a", 0}};
  for (const auto& c : cases) EXPECT_EQ(ParseHandoverToken(QString::fromLatin1(c.text)), c.token) << c.text;
  for (int i = 0; i < 50; ++i) {
    const int32_t token = NewHandoverToken();
    EXPECT_GE(token, 1);
    EXPECT_EQ(ParseHandoverToken(QString::number(token)), token);
  }
}

// A frame is a little-endian 32-bit code, a 32-bit payload byte count, then UTF-16 text: forty 'x'
// give code 1 for kPhotoPath, 80 bytes of payload and 8 + 80 = 88 bytes in all.
TEST(HandoverFrameCodec, CountsUtf16UnitsAndKeepsTheCap) {
  const QString forty(40, QLatin1Char('x'));
  const QByteArray frame = EncodeHandoverFrame(kPhotoPath, forty);
  EXPECT_EQ(qFromLittleEndian<quint32>(frame.constData()), 1u);
  EXPECT_EQ(qFromLittleEndian<quint32>(frame.constData() + 4), 80u);
  ASSERT_EQ(frame.size(), 88);

  // A character beyond the basic plane is two units, four bytes, and survives.
  const QString smile = QString::fromUcs4(U"/tmp/\U0001F600.jpg");
  const QByteArray wide = EncodeHandoverFrame(kPhotoPath, smile);
  // "/tmp/" is 5 units, the emoji 2 and ".jpg" 4, so 11 units or 22 bytes.
  EXPECT_EQ(qFromLittleEndian<quint32>(wide.constData() + 4), static_cast<quint32>(2 * (5 + 2 + 4)));
  const DecodedFrame back = DecodeHandoverFrame(wide);
  ASSERT_EQ(back.status, FrameStatus::Complete);
  EXPECT_EQ(back.frame.text, smile);
  EXPECT_EQ(back.consumed, wide.size());

  // An odd byte count drops the last half unit.
  QByteArray odd = EncodeHandoverFrame(7, QStringLiteral("ab"));
  // The header now claims 3 bytes and the chop leaves exactly 3, so the decoder takes 'a', drops
  // the lone half of 'b', and still keeps the code 7 in dwData.
  qToLittleEndian<quint32>(3, odd.data() + 4);
  odd.chop(1);
  const DecodedFrame oddBack = DecodeHandoverFrame(odd);
  ASSERT_EQ(oddBack.status, FrameStatus::Complete);
  EXPECT_EQ(oddBack.frame.dwData, 7u);
  EXPECT_EQ(oddBack.frame.text, QStringLiteral("a"));

  // Seven bytes cannot hold the header, and 87 is one short of the 88 the header promises.
  EXPECT_EQ(DecodeHandoverFrame(frame.left(7)).status, FrameStatus::Incomplete);
  EXPECT_EQ(DecodeHandoverFrame(frame.left(87)).status, FrameStatus::Incomplete);
  // A header alone is enough to reject 70000 at once, while a count equal to kMaxPayloadBytes is
  // accepted and only waits for its payload, so the cap is inclusive.
  QByteArray huge = frame.left(8);
  qToLittleEndian<quint32>(70000, huge.data() + 4);
  EXPECT_EQ(DecodeHandoverFrame(huge).status, FrameStatus::Invalid);
  qToLittleEndian<quint32>(kMaxPayloadBytes, huge.data() + 4);
  EXPECT_EQ(DecodeHandoverFrame(huge).status, FrameStatus::Incomplete);
}

// A runtime folder of the test's own (0700, as the platform requires).
class HandoverSocketTest : public ::testing::Test {
 protected:
  // The folder is made owner-only before XDG_RUNTIME_DIR points at it, since the server's endpoint
  // is built inside it.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    old_ = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir_.path()));
  }
  void TearDown() override { qputenv("XDG_RUNTIME_DIR", old_); }

  // Runs the event loop until `done` or the time is up.
  template <typename F>
  static bool PumpUntil(F done, int ms = 60000) {
    // Each qWait(5) runs the event loop, so the server's sockets and timers progress while sender
    // threads block. The final call to done() lets a condition met right at the deadline still
    // count.
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) QTest::qWait(5);
    return done();
  }

  // SendHandover blocks until the reply, so it runs on its own thread while this thread's loop
  // serves the server.
  static std::future<SendResult> SendAsync(int32_t token, const QString& path) {
    return std::async(std::launch::async, [token, path] { return SendHandover(token, kPhotoPath, path); });
  }
  // A zero wait only polls, so it never blocks the loop.
  static bool Ready(const std::future<SendResult>& f) {
    return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }

  QTemporaryDir dir_;
  QByteArray old_;
};

TEST_F(HandoverSocketTest, RepliesOnlyAfterTheHandlerAndHandlesSendersInOrder) {
  std::vector<QString> received;
  int depth = 0, deepest = 0;
  std::atomic<bool> inHandler{false};
  std::future<SendResult> first;
  // Whether the first sender had its answer while its handler still ran;
  // checked there, since the reply may arrive as soon as the handler returns.
  bool answeredEarly = false;
  // The handler waits on a question: a nested loop, as a modal box runs one.
  HandoverServer server([&](const HandoverFrame& frame) {
    // depth would reach 2 if the server started the second frame inside the first one's nested
    // loop.
    deepest = std::max(deepest, ++depth);
    inHandler = true;
    QEventLoop question;
    QTimer::singleShot(300, &question, &QEventLoop::quit);
    question.exec();
    // Only the first frame checks this: a ready future here means its reply left before the
    // handler returned.
    if (received.empty()) answeredEarly = first.valid() && Ready(first);
    received.push_back(frame.text);
    --depth;
  });
  ASSERT_EQ(server.Listen(4242), HandoverServer::ListenResult::Listening);
  EXPECT_EQ(server.Endpoint(), dir_.path() + QStringLiteral("/idsnap-handover-4242"));
  // Our user only.
  EXPECT_EQ(QFileInfo(server.Endpoint()).permissions() &
                (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
            QFile::Permissions());

  first = SendAsync(4242, QStringLiteral("/photos/first.jpg"));
  ASSERT_TRUE(PumpUntil([&] { return inHandler.load(); }));
  // Sent while the first handler still sits in its nested loop, so the second frame arrives
  // mid-handler.
  auto second = SendAsync(4242, QStringLiteral("/photos/second.jpg"));
  EXPECT_FALSE(answeredEarly) << "the reply came before the handler had finished";
  ASSERT_TRUE(PumpUntil([&] { return Ready(first) && Ready(second); }));
  EXPECT_EQ(first.get(), SendResult::Delivered);
  EXPECT_EQ(second.get(), SendResult::Delivered);
  EXPECT_EQ(received,
            (std::vector<QString>{QStringLiteral("/photos/first.jpg"), QStringLiteral("/photos/second.jpg")}));
  EXPECT_EQ(deepest, 1) << "two frames were handled at once";
}

TEST_F(HandoverSocketTest, BadFramesCloseTheirConnectionAndTheServerServesOn) {
  std::vector<QString> received;
  HandoverServer server([&](const HandoverFrame& frame) { received.push_back(frame.text); });
  // A stale socket file of a crashed editor is replaced.
  QFile stale(dir_.filePath(QStringLiteral("idsnap-handover-77")));
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.close();
  ASSERT_EQ(server.Listen(77), HandoverServer::ListenResult::Listening);

  QLocalSocket oversize;
  oversize.connectToServer(server.Endpoint());
  ASSERT_TRUE(oversize.waitForConnected(60000));
  // A header claiming 70000 payload bytes is over the cap, so the server closes without waiting
  // for any payload.
  QByteArray header(8, '\0');
  qToLittleEndian<quint32>(1, header.data());
  qToLittleEndian<quint32>(70000, header.data() + 4);
  oversize.write(header);
  oversize.flush();
  ASSERT_TRUE(PumpUntil([&] { return oversize.state() == QLocalSocket::UnconnectedState; }));

  // A frame that never completes is dropped after its time.
  QLocalSocket partial;
  partial.connectToServer(server.Endpoint());
  ASSERT_TRUE(partial.waitForConnected(60000));
  // Twelve bytes are the header plus four payload bytes, short of the whole frame.
  partial.write(EncodeHandoverFrame(kPhotoPath, QStringLiteral("/never/complete.jpg")).left(12));
  partial.flush();
  QElapsedTimer waited;
  waited.start();
  ASSERT_TRUE(PumpUntil([&] { return partial.state() == QLocalSocket::UnconnectedState; }));
  // The server waits roughly kIncompleteFrameMs before dropping the frame; 500 ms of slack allows
  // for timer jitter.
  EXPECT_GE(waited.elapsed(), kIncompleteFrameMs - 500);

  // After both bad connections, a normal sender is still served and is the only frame handled.
  auto good = SendAsync(77, QStringLiteral("/photos/ok.jpg"));
  ASSERT_TRUE(PumpUntil([&] { return Ready(good); }));
  EXPECT_EQ(good.get(), SendResult::Delivered);
  EXPECT_EQ(received, std::vector<QString>{QStringLiteral("/photos/ok.jpg")});
}

TEST_F(HandoverSocketTest, NoEditorAndAPathTooLongAreReported) {
  // No server listens for 999, and 0, which the parser never yields for a real token, also finds
  // no editor.
  EXPECT_EQ(SendHandover(999, kPhotoPath, QStringLiteral("/x.jpg"), 500), SendResult::NoEditor);
  EXPECT_EQ(SendHandover(0, kPhotoPath, QStringLiteral("/x.jpg"), 500), SendResult::NoEditor);

  // The largest token gives the longest name, and under a 100-character folder the path exceeds
  // what a local socket path may hold.
  const QString deep = dir_.filePath(QString(100, QLatin1Char('d')));
  ASSERT_TRUE(QDir().mkpath(deep));
  QFile::setPermissions(deep, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(deep));
  HandoverServer server([](const HandoverFrame&) {});
  QString error;
  EXPECT_EQ(server.Listen(2147483647, &error), HandoverServer::ListenResult::PathTooLong);
  EXPECT_TRUE(error.contains(QStringLiteral("too long"))) << error.toStdString();
}

}  // namespace
}  // namespace idsnap::handover
