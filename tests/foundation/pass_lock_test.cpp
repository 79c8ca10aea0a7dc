#include "foundation/pass_lock.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QThreadPool>

#include "fakes.h"
#include "foundation/paths.h"
#include "foundation/settings_store.h"
#include "foundation/xor_scrambler.h"
#include "test_support.h"

namespace idsnap {
namespace {

using PassLockTest = test::TempDirTest;

QString HashFile() { return WithTrailingSlash(Paths::AppDataRoot()) + kPassHashFile; }

QString OpenFunctions() {
  QString out;
  for (int n = 1; n <= PassFunction::Count; ++n) out += IsPassFunctionOpen(n) ? QLatin1Char('o') : QLatin1Char('x');
  return out;
}

TEST_F(PassLockTest, FlagsComeFromTheFirstStoredCopy) {
  SettingsStore& store = SettingsStore::Instance();
  SettingsStore lock(PassLockFolder());
  EXPECT_EQ(LoadPassFunctions(), "E0000000");
  EXPECT_EQ(OpenFunctions(), "xooooooo");

  StorePassFunctions("0EE0000E");
  EXPECT_EQ(OpenFunctions(), "oxxoooox");
  // Both copies are written, scrambled: no copy reads as the plain flags.
  EXPECT_NE(store.ReadString(kPassFlagsKey1, kPassFlagsName1), "0EE0000E");
  EXPECT_NE(lock.ReadString(kPassFlagsKey2, kPassFlagsName2), "0EE0000E");

  // Deleting the first copy leaves the second in charge.
  ASSERT_TRUE(store.DeleteValue(kPassFlagsKey1, kPassFlagsName1));
  EXPECT_EQ(LoadPassFunctions(), "0EE0000E");
  ASSERT_TRUE(lock.DeleteValue(kPassFlagsKey2, kPassFlagsName2));
  EXPECT_EQ(LoadPassFunctions(), "E0000000");

  // Short flags open every function beyond their length.
  StorePassFunctions("E0");
  EXPECT_EQ(OpenFunctions(), "xooooooo");
  StorePassFunctions("EE");
  EXPECT_EQ(OpenFunctions(), "xxoooooo");
}

TEST_F(PassLockTest, GarbledFlagCopiesDoNotCrash) {
  SettingsStore& store = SettingsStore::Instance();
  const QString garbage[] = {QString(QChar(0)) + "EE", QString(5000, QChar('E')), QStringLiteral("\u0001\uFFFF")};
  for (const QString& g : garbage) {
    store.WriteString(kPassFlagsKey1, kPassFlagsName1, g);
    const QString flags = LoadPassFunctions();
    EXPECT_FALSE(flags.isEmpty());
    for (int n = 1; n <= PassFunction::Count; ++n) IsPassFunctionOpen(n);
  }
}

TEST_F(PassLockTest, MajorityOfTheDigestCopies) {
  SettingsStore& store = SettingsStore::Instance();
  SettingsStore lock(PassLockFolder());
  EXPECT_TRUE(IsPasswordNeverStored());
  EXPECT_FALSE(IsPasswordSet());
  EXPECT_TRUE(PasswordMatches("anything"));

  ASSERT_TRUE(ChangePassword("", "secret"));
  EXPECT_FALSE(IsPasswordNeverStored());
  EXPECT_TRUE(IsPasswordSet());
  const QString digest = LoadPasswordHash();
  EXPECT_EQ(store.ReadString(kPassHashKey1, kPassHashName1), digest);
  EXPECT_EQ(XorString(*lock.ReadString(kPassHashKey2, kPassHashName2), QLatin1String(kXorKeyLockHash)), digest);
  QFile file(HashFile());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), digest.toUtf8() + "\r\n");
  file.close();

  // R1 gone: R2 and R3 agree, the password holds.
  ASSERT_TRUE(store.DeleteValue(kPassHashKey1, kPassHashName1));
  EXPECT_TRUE(IsPasswordSet());
  EXPECT_FALSE(PasswordMatches("wrong"));
  EXPECT_TRUE(PasswordMatches("secret"));
  // R1 and R2 gone: the two missing copies agree on none.
  ASSERT_TRUE(lock.DeleteValue(kPassHashKey2, kPassHashName2));
  EXPECT_FALSE(IsPasswordSet());
  EXPECT_TRUE(PasswordMatches("wrong"));

  // All three differ: the file decides.
  const QString a = HashPassword("a"), b = HashPassword("b"), c = HashPassword("c");
  store.WriteString(kPassHashKey1, kPassHashName1, a);
  lock.WriteString(kPassHashKey2, kPassHashName2, XorString(b, QLatin1String(kXorKeyLockHash)));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(c.toUtf8() + "\r\n");
  file.close();
  EXPECT_EQ(LoadPasswordHash(), c);
  EXPECT_TRUE(PasswordMatches("c"));
  EXPECT_FALSE(PasswordMatches("a"));
  // R1 and R2 agree against the file.
  lock.WriteString(kPassHashKey2, kPassHashName2, XorString(a, QLatin1String(kXorKeyLockHash)));
  EXPECT_EQ(LoadPasswordHash(), a);
}

// Resetting the machine's settings (deleting the settings folder) keeps the
// password and the closed functions: R2, R3 and the second flag copy live
// beside each other outside it.
TEST_F(PassLockTest, TheLockOutlivesAResetOfTheSettingsFolder) {
  ASSERT_TRUE(ChangePassword("", "secret"));
  StorePassFunctions("EEEE0000");
  ASSERT_TRUE(PassLockFolder().startsWith(WithTrailingSlash(Paths::AppDataRoot())));
  ASSERT_TRUE(QDir(Paths::ConfigRoot()).removeRecursively());

  EXPECT_TRUE(IsPasswordSet());
  EXPECT_FALSE(PasswordMatches("wrong"));
  EXPECT_TRUE(PasswordMatches("secret"));
  EXPECT_EQ(OpenFunctions(), "xxxxoooo");
  EXPECT_FALSE(IsPasswordNeverStored());
  // The settings window removes it: the empty password everywhere.
  ASSERT_TRUE(ChangePassword("secret", ""));
  EXPECT_FALSE(IsPasswordSet());
}

TEST_F(PassLockTest, ChangePasswordNeedsTheOldOne) {
  ASSERT_TRUE(ChangePassword("", "пароль"));
  const QString stored = LoadPasswordHash();
  EXPECT_FALSE(ChangePassword("абвгде", "other"));  // same length, other letters
  EXPECT_EQ(LoadPasswordHash(), stored);
  EXPECT_FALSE(PasswordMatches("абвгде"));
  EXPECT_FALSE(PasswordMatches("ПАРОЛЬ"));
  EXPECT_TRUE(PasswordMatches("пароль"));

  // The empty new password removes it, though a digest stays stored.
  ASSERT_TRUE(ChangePassword("пароль", ""));
  EXPECT_FALSE(IsPasswordSet());
  EXPECT_FALSE(IsPasswordNeverStored());
  EXPECT_TRUE(PasswordMatches("абвгде"));
}

// A guarded command derives the key once, for the password typed: on the
// first command of a session (the start-up warm-up answered "is a password
// set") and right after the password was set (its maker knows the answer).
TEST_F(PassLockTest, ALockedCommandDerivesTheKeyOnce) {
  StorePassFunctions(QStringLiteral("000E0000"));
  test::ScopedPrompts prompts;
  const auto derivationsOfOneCommand = [&] {
    prompts.editAnswers = {QStringLiteral("пароль")};
    const int before = PasswordDerivationsForTests();
    EXPECT_TRUE(AllowPassFunction(PassFunction::Settings));
    return PasswordDerivationsForTests() - before;
  };

  // A digest of an earlier session, unknown to this one.
  const QString earlier = HashPassword(QStringLiteral("пароль"));
  HashPassword(QStringLiteral("другой"));
  StorePasswordHash(earlier);
  WarmPasswordCheck();
  QThreadPool::globalInstance()->waitForDone();
  EXPECT_EQ(derivationsOfOneCommand(), 1);

  ASSERT_TRUE(ChangePassword(QStringLiteral("пароль"), QStringLiteral("пароль")));
  EXPECT_EQ(derivationsOfOneCommand(), 1);
}

TEST_F(PassLockTest, DigestIsSaltedAndNeverHoldsThePassword) {
  const QString one = HashPassword("пароль"), two = HashPassword("пароль");
  EXPECT_NE(one, two);
  EXPECT_TRUE(VerifyPassword("пароль", one));
  EXPECT_TRUE(VerifyPassword("пароль", two));
  const QStringList parts = one.split('$');
  ASSERT_EQ(parts.size(), 4);
  EXPECT_EQ(parts[0], "p2");
  EXPECT_EQ(parts[1].toInt(), kPasswordIterations);
  EXPECT_EQ(QByteArray::fromBase64(parts[2].toLatin1()).size(), 16);
  EXPECT_EQ(QByteArray::fromBase64(parts[3].toLatin1()).size(), 32);

  ASSERT_TRUE(ChangePassword("", "Zebra-пароль"));
  QDirIterator it(WithTrailingSlash(TempRoot()), QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile f(it.next());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_FALSE(bytes.contains("Zebra")) << f.fileName().toStdString();
    EXPECT_FALSE(bytes.contains(QStringLiteral("пароль").toUtf8())) << f.fileName().toStdString();
  }
}

TEST_F(PassLockTest, BadDigestsNeverMatchAndNeverRunLong) {
  const QStringList parts = HashPassword("x").split('$');
  const QString salt = parts[2], key = parts[3];
  const QString bad[] = {
      "",
      "p2",
      "p2$$$",
      "p2$999$" + salt + "$" + key,
      "p2$10000001$" + salt + "$" + key,
      "p2$10000000$" + salt + "$" + key,  // well formed, but one check would take seconds
      QString("p2$%1$").arg(kMaxPasswordIterations + 1) + salt + "$" + key,
      "p2$-5$" + salt + "$" + key,
      "p2$99999999999999999999$" + salt + "$" + key,
      "p2$1000$" + salt + "$" + key + "$",
      "p2$1000$!!!$" + key,
      "p2$1000$" + salt + "$" + key.left(8),
      "p3$1000$" + salt + "$" + key,
      QString("p2$1000$") + QChar(0) + "$" + key,
      "0123456789abcdef0123456789abcdef",  // an old-style hex digest
  };
  // Refused on their form, before any key is derived: a derivation at a
  // digest's own count could take seconds.
  QThreadPool::globalInstance()->waitForDone();
  const int derivations = PasswordDerivationsForTests();
  for (const QString& digest : bad) {
    SCOPED_TRACE(digest.toStdString());
    EXPECT_FALSE(VerifyPassword("x", digest));
    EXPECT_FALSE(VerifyPassword("", digest));
  }
  EXPECT_EQ(PasswordDerivationsForTests(), derivations);

  // A garbled stored digest locks, and no password opens it.
  SettingsStore::Instance().WriteString(kPassHashKey1, kPassHashName1, QString(QChar(0)) + "junk");
  QFile file(HashFile());
  ASSERT_TRUE(QDir().mkpath(QFileInfo(HashFile()).absolutePath()));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(100000, 'z'));
  file.close();
  EXPECT_TRUE(IsPasswordSet());
  EXPECT_FALSE(PasswordMatches(""));
}

}  // namespace
}  // namespace idsnap
