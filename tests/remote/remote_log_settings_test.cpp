// The camera program's debug log and its stored values.
#include <QFile>
#include <QLocale>

#include "fakes.h"
#include "foundation/settings_store.h"
#include "remote/remote_log.h"
#include "remote/remote_settings.h"
#include "test_support.h"

namespace remote {
namespace {

using idsnap::test::TempDirTest;

class RemoteLogTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // The default locale is switched to Russian for each test and restored to C in TearDown, so no
    // other test sees it.
    QLocale::setDefault(QLocale(QLocale::Russian));
    // The log lives in RemoteDataFolder, which the first test expects under the temporary folder's
    // appdata.
    path_ = RemoteDataFolder() + QStringLiteral("log.txt");
  }
  void TearDown() override {
    QLocale::setDefault(QLocale::c());
    TempDirTest::TearDown();
  }
  // Filled overwrites the log with size bytes of 'x' and returns the same bytes, for comparison
  // with what the file holds later.
  QByteArray Filled(qint64 size) {
    QFile f(path_);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(size, 'x'));
    return QByteArray(size, 'x');
  }
  // A file that cannot be opened reads as an empty array.
  QByteArray Read() {
    QFile f(path_);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  // ScopedClock fixes the current time, so the stamp on every written line is known in advance.
  idsnap::test::ScopedClock clock_{QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7))};
  QString path_;
};

TEST_F(RemoteLogTest, RestartsBeyondTheLimitAppendsAtItAndKeepsCyrillic) {
  EXPECT_TRUE(path_.startsWith(TempPath(QStringLiteral("appdata"))));
  RemoteLog log;
  ASSERT_TRUE(log.Open(path_));  // the folder is made
  log.Write(QStringLiteral("Камера подключена"));
  log.Close();
  // Each line is the stamp, a colon, the text and CRLF, written as UTF-8 so the Cyrillic text
  // survives.
  const QByteArray line = QStringLiteral("14.12.2026 09:05:07:Камера подключена\r\n").toUtf8();
  EXPECT_EQ(Read(), line);

  // A file of exactly kRestartBytes is kept and appended to; one byte more makes Open start the
  // file afresh, as the next block shows.
  const QByteArray full = Filled(RemoteLog::kRestartBytes);
  ASSERT_TRUE(log.Open(path_));
  log.Write(QStringLiteral("Камера подключена"));
  log.Close();
  EXPECT_EQ(Read(), full + line);

  Filled(RemoteLog::kRestartBytes + 1);
  ASSERT_TRUE(log.Open(path_));
  log.Write(QStringLiteral("Камера подключена"));
  log.Close();
  EXPECT_EQ(Read(), line);
}

TEST_F(RemoteLogTest, CutsALineAt510CharactersAndWritesNothingWhenClosed) {
  RemoteLog log;
  // Writing before Open is silently dropped and creates no file.
  log.Write(QStringLiteral("nothing"));  // not open: no file
  EXPECT_FALSE(QFile::exists(path_));
  ASSERT_TRUE(log.Open(path_));
  // Six hundred Cyrillic characters take two bytes each in UTF-8; the length is checked after
  // decoding, so the cut to kLineChars counts characters, not bytes.
  log.Write(QString(600, QChar(0x0416)));
  log.Close();
  const QString text = QString::fromUtf8(Read());
  ASSERT_TRUE(text.endsWith(QStringLiteral("\r\n")));
  EXPECT_EQ(text.size() - 2, RemoteLog::kLineChars);

  // An unopenable log (a folder in its place) reports it; writing then does nothing.
  QFile::remove(path_);
  // A folder made where the log file belongs makes Open fail.
  ASSERT_TRUE(QDir().mkpath(path_));
  EXPECT_FALSE(log.Open(path_));
  log.Write(QStringLiteral("lost"));
}

class RemoteSettingsTest : public TempDirTest {};

TEST_F(RemoteSettingsTest, DefaultsStoredValuesAndWrongTypes) {
  idsnap::SettingsStore store(TempPath(QStringLiteral("config")));
  RemoteSettings fresh = LoadRemoteSettings(store);
  // The default PC folder ends with a slash, and the debug log is off by default.
  EXPECT_TRUE(fresh.EditPCDirectory.endsWith(QLatin1Char('/')));
  EXPECT_TRUE(fresh.EditEditor.isEmpty());
  EXPECT_FALSE(fresh.CheckBoxDebug);
  EXPECT_TRUE(fresh.CheckBoxOnlySupportedParam);
  EXPECT_TRUE(fresh.CheckBoxProbeRemoteParameters);
  EXPECT_EQ(fresh.PageSettings, 0);

  RemoteSettings s = fresh;
  s.EditPCDirectory = QStringLiteral("/photos/студия/");
  s.CheckBoxDebug = true;
  s.ComboBoxTransferMode = 1;
  s.CheckBoxProbeRemoteParameters = false;
  s.PageSettings = 1;
  // Saved values must come back unchanged, Cyrillic folder name included.
  ASSERT_TRUE(SaveRemoteSettings(store, s));
  const RemoteSettings back = LoadRemoteSettings(store);
  EXPECT_EQ(back.EditPCDirectory, s.EditPCDirectory);
  EXPECT_TRUE(back.CheckBoxDebug);
  EXPECT_EQ(back.ComboBoxTransferMode, 1);
  EXPECT_FALSE(back.CheckBoxProbeRemoteParameters);
  EXPECT_EQ(back.PageSettings, 1);
  // PageSettings is stored as an integer under kRemoteKey.
  EXPECT_EQ(store.ReadInteger(kRemoteKey, QStringLiteral("PageSettings")), 1);

  // Wrongly typed values keep their defaults.
  store.WriteString(kRemoteKey, QStringLiteral("PageSettings"), QStringLiteral("1"));
  store.WriteInteger(kRemoteKey, QStringLiteral("EditEditor"), 5);
  store.WriteString(kRemoteKey, QStringLiteral("CheckBoxDebug"), QStringLiteral("yes"));
  const RemoteSettings typed = LoadRemoteSettings(store);
  EXPECT_EQ(typed.PageSettings, 0);
  EXPECT_TRUE(typed.EditEditor.isEmpty());
  EXPECT_FALSE(typed.CheckBoxDebug);
}

}  // namespace
}  // namespace remote
