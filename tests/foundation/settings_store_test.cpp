/*
 * Tests a file-backed settings store that holds a tree of backslash-separated keys with typed
 * values: integer, double, text, binary and bool. Each test works in the temporary config root
 * that TempDirTest provides. Results are usually checked through a second, fresh store or by
 * reading the .conf bytes directly, so a writer's cache cannot hide what reached the disk. The
 * tests cover exact round trips, case-insensitive names, one file per key tree, listing and
 * deletion, and lock-guarded and concurrent writers. They also cover batches, refused commits,
 * damaged or oversized files and the SettingsKey wrapper.
 */
#include "foundation/settings_store.h"

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

#include "fakes.h"
#include "test_support.h"

namespace idsnap {
namespace {

// The product key used by most tests; EachKeyTreeHasItsOwnFile expects it and its sub-keys to land
// in Idsnap.conf.
const QString kKey = QStringLiteral("Software\\Orvel Software\\Idsnap");

// An unopenable file gives an empty array, so a missing file compares equal to an empty one.
QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncates and rewrites in place instead of replacing the file, which keeps the inode. The
// ASSERTs end only this helper, not the calling test.
void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  ASSERT_EQ(f.write(bytes), bytes.size());
}

// Doubles are compared by bit pattern so that -0.0 differs from 0.0 and a NaN matches itself with
// its payload, which operator== cannot show.
uint64_t Bits(double d) {
  uint64_t b = 0;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

// Gives 0 when stat fails; used to show that queued batch writes have not touched the file yet.
ino_t Inode(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Builds a double with an exact bit pattern, used below for a quiet NaN that carries a payload.
double FromBits(uint64_t b) {
  double d = 0;
  std::memcpy(&d, &b, sizeof d);
  return d;
}

class SettingsStoreTest : public test::TempDirTest {
 protected:
  QString Folder() const { return Paths::ConfigRoot(); }
  // Plain concatenation, so ConfigRoot() must end with a separator for this to name a file inside
  // the root.
  QString ProductFile() const { return Folder() + "Idsnap.conf"; }
};

// Values are read back by a second store, so they come from the file and not
// from the writer's cache.
TEST_F(SettingsStoreTest, EveryKindRoundTripsExactlyThroughTheFile) {
  SettingsStore writer(Folder());
  // Mixes an embedded NUL, CR/LF, quotes, backslashes, Cyrillic, an emoji, a lone surrogate, a
  // BOM, control characters and the line separator U+2028, each of which the text encoding must
  // carry unchanged.
  const QString tricky = QString::fromUtf8("a\0b", 3) + "\r\n\r\t\"q\" \\x\\ Фото 😀 " + QChar(0xD800) + "end" +
                         QChar(0xFEFF) + QChar(0x7F) + QChar(0x1B) + QChar(0xFFFF) + QChar(0x2028);
  QByteArray allBytes;
  // Every byte value 0..255, so the binary encoding must pass all of them.
  for (int i = 0; i < 256; ++i) allBytes.append(char(i));

  const struct {
    const char* name;
    SettingsValue value;
  } cases[] = {
      {"IntMin", std::numeric_limits<int32_t>::min()},
      {"IntMax", std::numeric_limits<int32_t>::max()},
      {"IntMinusOne", int32_t(-1)},
      {"Tenth", 0.1},
      {"NegZero", -0.0},
      {"Denormal", 4.9406564584124654e-324},
      {"Max", std::numeric_limits<double>::max()},
      {"Inf", -std::numeric_limits<double>::infinity()},
      {"NaNPayload", FromBits(0x7ff8000000abcdefULL)},
      {"Third", 1.0 / 3.0},
      {"Empty", QString()},
      {"Tricky", tricky},
      {"Только NUL", QString(QChar(0))},
      {"Blob", allBytes},
      {"NoBytes", QByteArray()},
  };
  // All writes go through one store; reading them back from another store below forces each value
  // to come from the file.
  for (const auto& c : cases) ASSERT_TRUE(writer.WriteValue(kKey, c.name, c.value)) << c.name;

  SettingsStore reader(Folder());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = reader.ReadValue(kKey, c.name);
    ASSERT_TRUE(got.has_value());
    // The variant index must match, so an int must not come back as a double or a text as binary.
    ASSERT_EQ(got->index(), c.value.index());
    // The size is printed for texts because a lost NUL or surrogate shows first as a length
    // difference.
    if (const auto* d = std::get_if<double>(&c.value))
      EXPECT_EQ(Bits(std::get<double>(*got)), Bits(*d));
    else if (const auto* s = std::get_if<QString>(&c.value))
      EXPECT_EQ(std::get<QString>(*got), *s) << std::get<QString>(*got).size() << " vs " << s->size();
    else
      EXPECT_EQ(*got, c.value);
  }

  // One value a line, so CR and LF inside texts must not reach the file raw.
  const QByteArray file = ReadBytes(ProductFile());
  // With one key section the file holds one header line plus one line per case: "\n[" appears 0
  // times, giving 1 + 15 = 16 newlines. Each further section adds a blank line and a header, hence
  // 2 per "\n[". A raw LF inside any text would raise the count.
  EXPECT_EQ(file.count('\n'), file.count("\n[") * 2 + 1 + qsizetype(std::size(cases)));
  EXPECT_FALSE(file.contains('\r'));
  // Each value line has the form "name"=kind:value, with the integer written in decimal.
  EXPECT_TRUE(file.contains("\"IntMin\"=int:-2147483648\n")) << file.constData();
  EXPECT_TRUE(file.contains("\"Tenth\"=double:0.1\n"));
  // Non-ASCII text is written as UTF-8 and not escaped.
  EXPECT_TRUE(file.contains("Фото 😀")) << "non-ASCII stays readable";
}

// Typed reads return absent rather than converting across kinds. The exceptions tested here are
// these: 8 raw bytes read as a double, a double reads as its 8 bytes, and bools and integers read
// as each other.
TEST_F(SettingsStoreTest, TypedReadsGiveAbsentForAnotherKind) {
  SettingsStore store(Folder());
  ASSERT_TRUE(store.WriteInteger(kKey, "Int", 7));
  ASSERT_TRUE(store.WriteString(kKey, "Str", "7"));
  ASSERT_TRUE(store.WriteDouble(kKey, "Dbl", 2.5));
  ASSERT_TRUE(store.WriteBinary(kKey, "Bin8", QByteArray("\0\0\0\0\0\0\x04@", 8)));  // 2.5 as raw bytes
  ASSERT_TRUE(store.WriteBinary(kKey, "Bin3", QByteArray("abc")));
  ASSERT_TRUE(store.WriteBool(kKey, "Yes", true));

  EXPECT_FALSE(store.ReadInteger(kKey, "Str"));
  EXPECT_FALSE(store.ReadString(kKey, "Int"));
  EXPECT_FALSE(store.ReadInteger(kKey, "Dbl"));
  EXPECT_FALSE(store.ReadBool(kKey, "Str"));
  // Three bytes are not eight, so they do not read as a double.
  EXPECT_FALSE(store.ReadDouble(kKey, "Bin3"));
  EXPECT_EQ(store.ReadDouble(kKey, "Bin8"), 2.5) << "floats kept as 8 raw bytes, as the registry does";
  EXPECT_EQ(store.ReadBinary(kKey, "Dbl"), QByteArray("\0\0\0\0\0\0\x04@", 8));
  // A bool is stored as the integer 1.
  EXPECT_EQ(store.ReadInteger(kKey, "Yes"), 1);
  ASSERT_TRUE(store.WriteInteger(kKey, "Yes", -5));
  EXPECT_EQ(store.ReadBool(kKey, "Yes"), true) << "any non-zero is true";
  EXPECT_EQ(store.ValueKind(kKey, "Bin3"), SettingsKind::Binary);
  // ValueKind is optional and absent for a name that does not exist.
  EXPECT_FALSE(store.ValueKind(kKey, "Missing"));
}

TEST_F(SettingsStoreTest, KeysAndNamesIgnoreCaseAndKeepTheirFirstSpelling) {
  SettingsStore store(Folder());
  // Leading and trailing backslashes are dropped, and both key and value names match ignoring
  // case.
  ASSERT_TRUE(store.WriteInteger("\\Software\\Orvel Software\\Idsnap\\", "MainFormShellW", 800));
  EXPECT_EQ(store.ReadInteger("software\\ORVEL SOFTWARE\\idsnap", "mainformshellw"), 800);
  // A write under another spelling updates the value but keeps the name as first stored.
  ASSERT_TRUE(store.WriteInteger("SOFTWARE\\Orvel Software\\IDSNAP", "MAINFORMSHELLW", 900));
  EXPECT_EQ(store.ValueNames(kKey), QStringList{"MainFormShellW"});
  EXPECT_EQ(store.ReadInteger(kKey, "MainFormShellW"), 900);
  EXPECT_TRUE(QFile::exists(ProductFile()));
  EXPECT_EQ(QDir(Folder()).entryList({"*.conf"}, QDir::Files), QStringList{"Idsnap.conf"})
      << "other spellings find the same file";
}

// The file is chosen from the key's leading parts. Keys under kKey's parent get a file named after
// their third level. Other keys use up to their first three levels joined by dots, as the expected
// names below show.
TEST_F(SettingsStoreTest, EachKeyTreeHasItsOwnFile) {
  SettingsStore store(Folder());
  ASSERT_TRUE(store.WriteString(kKey, "Skin", "Neutral"));
  ASSERT_TRUE(store.WriteString("Software\\Orvel Software\\Tetherio", "Folder", "/photos"));
  ASSERT_TRUE(store.WriteString("Software\\Microsoft\\Windows\\Explorer\\Status", "ST", "x"));
  // CreateKey with no values still creates its tree's file.
  ASSERT_TRUE(store.CreateKey("Software\\Microsoft\\Auto"));
  ASSERT_TRUE(store.WriteString("Software\\MediaInfo", "HighRes", "y"));

  // Sub-keys share their tree's file.
  EXPECT_EQ(store.FilePathForKey(kKey + "\\Sub"), ProductFile());
  EXPECT_TRUE(QFile::exists(Folder() + "Tetherio.conf"));
  EXPECT_TRUE(QFile::exists(Folder() + "Software.Microsoft.Windows.conf"));
  EXPECT_TRUE(QFile::exists(Folder() + "Software.Microsoft.Auto.conf"));
  EXPECT_TRUE(QFile::exists(Folder() + "Software.MediaInfo.conf"));
  EXPECT_TRUE(ReadBytes(Folder() + "Software.Microsoft.Windows.conf")
                  .contains("[Software\\Microsoft\\Windows\\Explorer\\Status]\n\"ST\"=str:\"x\"\n"));

  // Deleting one tree's file loses only that tree's values, and the store notices the deletion
  // despite its cache.
  ASSERT_TRUE(QFile::remove(ProductFile()));
  EXPECT_FALSE(store.ReadString(kKey, "Skin"));
  EXPECT_EQ(store.ReadString("Software\\MediaInfo", "HighRes"), "y");
  EXPECT_EQ(store.ReadString("Software\\Orvel Software\\Tetherio", "Folder"), "/photos");
  EXPECT_EQ(store.ReadString("software\\microsoft\\windows\\explorer\\status", "ST"), "x");
}

TEST_F(SettingsStoreTest, KeysListDeleteAndExist) {
  SettingsStore store(Folder());
  ASSERT_TRUE(store.WriteInteger(kKey, "A", 1));
  ASSERT_TRUE(store.WriteInteger(kKey, "B", 2));
  ASSERT_TRUE(store.WriteInteger(kKey + "\\Sub\\Deep", "C", 3));
  ASSERT_TRUE(store.CreateKey(kKey + "\\Empty"));
  ASSERT_TRUE(store.CreateKey("Software\\Microsoft\\Auto"));

  EXPECT_EQ(store.ValueNames(kKey), (QStringList{"A", "B"}));
  // Sub-keys are listed in creation order, not sorted: "Sub" before "Empty".
  EXPECT_EQ(store.SubKeyNames(kKey), (QStringList{"Sub", "Empty"}));
  // Writing to Sub\Deep also created Sub, and KeyExists matches names ignoring case.
  EXPECT_TRUE(store.KeyExists(kKey + "\\Sub")) << "a parent made along with its sub-key";
  EXPECT_TRUE(store.KeyExists("Software\\Orvel Software"));
  EXPECT_TRUE(store.KeyExists(kKey + "\\empty"));
  EXPECT_FALSE(store.KeyExists(kKey + "\\Missing"));
  EXPECT_FALSE(store.KeyExists("Software\\Microsoft\\Windows"));
  // At this level the names come from several files and their order is not fixed, so they are
  // sorted before comparison.
  QStringList software = store.SubKeyNames("Software");
  software.sort();
  EXPECT_EQ(software, (QStringList{"Microsoft", "Orvel Software"}));

  // DeleteValue matches the name ignoring case and reports whether anything was removed.
  EXPECT_TRUE(store.DeleteValue(kKey, "a"));
  EXPECT_FALSE(store.DeleteValue(kKey, "A")) << "already gone";
  EXPECT_FALSE(store.ValueExists(kKey, "A"));
  EXPECT_TRUE(store.ValueExists(kKey, "B"));

  // Deleting a key removes its whole subtree; a second deletion of the same key returns false.
  EXPECT_TRUE(store.DeleteKey(kKey + "\\SUB"));
  EXPECT_FALSE(store.KeyExists(kKey + "\\Sub\\Deep"));
  EXPECT_FALSE(store.DeleteKey(kKey + "\\Sub"));
  EXPECT_EQ(store.SubKeyNames(kKey), QStringList{"Empty"});
  EXPECT_EQ(store.ReadInteger(kKey, "B"), 2);

  EXPECT_TRUE(store.DeleteKey("Software\\Microsoft")) << "a key above the tree level reaches every file";
  EXPECT_FALSE(store.KeyExists("Software\\Microsoft\\Auto"));
  EXPECT_TRUE(store.KeyExists(kKey));
}

// Each store caches file contents, so a write must merge with what is on disk now rather than
// write out its cache.
TEST_F(SettingsStoreTest, TwoWritersKeepEachOthersValues) {
  SettingsStore first(Folder());
  SettingsStore second(Folder());
  ASSERT_TRUE(first.WriteInteger(kKey, "Shared", 1));
  ASSERT_TRUE(first.WriteInteger(kKey, "Gone", 1));
  EXPECT_EQ(second.ReadInteger(kKey, "Shared"), 1);  // second's cache now holds the file

  ASSERT_TRUE(first.WriteString(kKey, "FirstOnly", "a"));
  ASSERT_TRUE(first.DeleteValue(kKey, "Gone"));
  {
    // Batch writes are queued and committed when the batch goes out of scope.
    SettingsStore::Batch batch(second);
    batch.WriteString(kKey, "SecondOnly", "b");
    batch.WriteInteger(kKey, "Shared", 2);
  }  // committed on leaving the scope

  SettingsStore fresh(Folder());
  EXPECT_EQ(fresh.ReadString(kKey, "FirstOnly"), "a");
  EXPECT_EQ(fresh.ReadString(kKey, "SecondOnly"), "b");
  EXPECT_EQ(fresh.ReadInteger(kKey, "Shared"), 2) << "the last writer of a value wins";
  EXPECT_FALSE(fresh.ValueExists(kKey, "Gone")) << "a stale cache must not bring back a deleted value";
  EXPECT_EQ(first.ReadString(kKey, "SecondOnly"), "b") << "the first store sees the other's write";
}

// Each thread has its own store over the same folder, and the lock file serialises their writes.
// The 20-second timeout keeps either thread from giving up, so all 80 values must be present.
TEST_F(SettingsStoreTest, ConcurrentWritersLoseNothing) {
  constexpr int kValues = 40;
  auto writer = [&](const QString& prefix) {
    SettingsStore store(Folder());
    store.SetLockTimeout(20000);
    for (int i = 0; i < kValues; ++i) store.WriteInteger(kKey, prefix + QString::number(i), i);
  };
  std::thread a(writer, QStringLiteral("A"));
  std::thread b(writer, QStringLiteral("B"));
  a.join();
  b.join();
  SettingsStore fresh(Folder());
  EXPECT_EQ(fresh.ValueNames(kKey).size(), 2 * kValues);
  EXPECT_EQ(fresh.ReadInteger(kKey, "A39"), 39);
  EXPECT_EQ(fresh.ReadInteger(kKey, "B0"), 0);
}

TEST_F(SettingsStoreTest, BatchIsOneWriteAndInvisibleUntilCommitted) {
  SettingsStore store(Folder());
  ASSERT_TRUE(store.WriteInteger(kKey, "Before", 1));
  const QString path = ProductFile();
  // The inode is recorded to show that queued batch writes leave the file untouched before Commit.
  const auto inodeBefore = Inode(path);

  SettingsStore::Batch batch(store);
  for (int i = 0; i < 60; ++i) batch.WriteInteger(kKey, QStringLiteral("V%1").arg(i), i);
  batch.WriteString("Software\\Orvel Software\\Tetherio", "Other", "t");
  // Queued writes are not visible through the store before Commit.
  EXPECT_FALSE(store.ValueExists(kKey, "V0"));
  EXPECT_EQ(Inode(path), inodeBefore);
  ASSERT_TRUE(batch.Commit());
  // A successful Commit leaves the batch empty.
  EXPECT_TRUE(batch.IsEmpty());

  SettingsStore fresh(Folder());
  // The 60 batch values plus "Before".
  EXPECT_EQ(fresh.ValueNames(kKey).size(), 61);
  EXPECT_EQ(fresh.ReadString("Software\\Orvel Software\\Tetherio", "Other"), "t");

  SettingsStore::Batch dropped(store);
  dropped.WriteInteger(kKey, "Never", 1);
  // Discard drops the queued writes; committing the now empty batch still returns true.
  dropped.Discard();
  EXPECT_TRUE(dropped.Commit());
  EXPECT_FALSE(fresh.ValueExists(kKey, "Never"));
}

TEST_F(SettingsStoreTest, AWriterWaitsForTheLockAndGivesUpWithoutHarm) {
  SettingsStore store(Folder());
  ASSERT_TRUE(store.WriteInteger(kKey, "Kept", 1));
  const QByteArray before = ReadBytes(ProductFile());
  // A foreign holder of the store's lock file blocks every write to this folder.
  QLockFile other(Folder() + "idsnap.conf.lock");
  ASSERT_TRUE(other.tryLock(0));

  // With a 50 ms timeout the blocked write fails quickly instead of waiting.
  store.SetLockTimeout(50);
  EXPECT_FALSE(store.WriteInteger(kKey, "Blocked", 2));
  // A write that could not get the lock leaves the file's bytes unchanged.
  EXPECT_EQ(ReadBytes(ProductFile()), before);
  EXPECT_EQ(store.ReadInteger(kKey, "Kept"), 1) << "reads need no lock";

  other.unlock();
  EXPECT_TRUE(store.WriteInteger(kKey, "Blocked", 2));
}

// A full disk or a read-only folder at the last step: the file, what a
// reader sees and the lock are as before, and the next write goes through.
TEST_F(SettingsStoreTest, ARefusedCommitLeavesTheFileAndItsReadersAsTheyWere) {
  SettingsStore store(Folder());
  ASSERT_TRUE(store.WriteInteger(kKey, "Kept", 1));
  const QByteArray before = ReadBytes(ProductFile());
  {
    // Within this scope, commits of the paths listed in refused fail with refusedErrno, and
    // committed counts the attempts per path.
    test::ScopedSaveCommit commits;
    commits.refused << ProductFile();
    commits.refusedErrno = ENOSPC;
    EXPECT_FALSE(store.WriteInteger(kKey, "Kept", 2));
    SettingsStore::Batch batch(store);
    batch.WriteString(kKey, "New", "x");
    EXPECT_FALSE(batch.Commit());
    // Two attempts: the single write and the batch commit.
    EXPECT_EQ(commits.committed.count(ProductFile()), 2);
  }
  EXPECT_EQ(ReadBytes(ProductFile()), before);
  EXPECT_EQ(store.ReadInteger(kKey, "Kept"), 1) << "the cache took no part of the refused write";
  EXPECT_FALSE(store.ValueExists(kKey, "New"));
  // The lock file is gone after a failed commit, so the next write can take it.
  EXPECT_FALSE(QFile::exists(Folder() + "idsnap.conf.lock"));
  EXPECT_TRUE(store.WriteInteger(kKey, "Kept", 3));
  // A temporary store reads from disk, proving the value 3 reached the file.
  EXPECT_EQ(SettingsStore(Folder()).ReadInteger(kKey, "Kept"), 3);
}

TEST_F(SettingsStoreTest, AnOutsideEditOfTheSameSizeIsSeen) {
  SettingsStore store(Folder());
  ASSERT_TRUE(store.WriteInteger(kKey, "N", 1));
  EXPECT_EQ(store.ReadInteger(kKey, "N"), 1);
  QByteArray bytes = ReadBytes(ProductFile());
  // "1" to "7" keeps the size, so change detection cannot rely on size or inode alone.
  bytes.replace("\"N\"=int:1", "\"N\"=int:7");
  WriteBytes(ProductFile(), bytes);  // in place: same inode, same size
  EXPECT_EQ(store.ReadInteger(kKey, "N"), 7);
}

// Damaged files: what parses still reads, the rest reads as absent, reading
// never changes the file, and the next write keeps the parsed lines and a copy
// of the damaged original.
TEST_F(SettingsStoreTest, DamagedFilesReadWhatParsesAndAreNotDestroyed) {
  // A valid key section with one value; each case adds damage after it.
  const QByteArray good = "[Software\\Orvel Software\\Idsnap]\n\"Good\"=int:5\n";
  const struct {
    const char* what;
    QByteArray tail;
    const char* absent;  // a value the damage must not produce
  } cases[] = {
      {"cut-off last line", "\"Cut\"=int:60", "Cut"},
      {"cut-off text", "\"Cut\"=str:\"abc\n", "Cut"},
      {"garbled type", "\"Cut\"=int32:5\n", "Cut"},
      {"number with junk", "\"Cut\"=int:5x\n", "Cut"},
      {"int out of range", "\"Cut\"=int:4294967296\n", "Cut"},
      {"odd hex", "\"Cut\"=hex:0,ff\n", "Cut"},
      {"bad escape", "\"Cut\"=str:\"\\q\"\n", "Cut"},
      {"short \\u escape", "\"Cut\"=str:\"\\u12\"\n", "Cut"},
      {"double text", "\"Cut\"=double:1.5.5\n", "Cut"},
      {"plain nan", "\"Cut\"=double:nan\n", "Cut"},
      {"binary junk", QByteArray("\x00\xff\xfe\x01\"Cut\"=int:1\x00\n", 17), "Cut"},
      {"value before any key", "", nullptr},
      {"broken header", "[Software\\Orvel Software\\Idsnap\n\"Cut\"=int:1\n", "Cut"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QByteArray bytes = good + c.tail;
    // This case instead puts a value line before any key header.
    if (std::string(c.what) == "value before any key") bytes = "\"Cut\"=int:1\n" + good;
    WriteBytes(ProductFile(), bytes);
    // Removes the copy left by the previous case, so the check at the end sees only this case's
    // copy.
    QFile::remove(ProductFile() + ".damaged");

    SettingsStore store(Folder());
    EXPECT_EQ(store.ReadInteger(kKey, "Good"), 5);
    EXPECT_FALSE(store.ValueExists(kKey, "Cut"));
    // Reading alone must never rewrite a damaged file.
    EXPECT_EQ(ReadBytes(ProductFile()), bytes) << "reading changed the file";

    // The first write saves the original bytes as Idsnap.conf.damaged and rewrites the file from
    // what parsed.
    ASSERT_TRUE(store.WriteInteger(kKey, "New", 1));
    SettingsStore fresh(Folder());
    EXPECT_EQ(fresh.ReadInteger(kKey, "Good"), 5);
    EXPECT_EQ(fresh.ReadInteger(kKey, "New"), 1);
    EXPECT_EQ(ReadBytes(ProductFile() + ".damaged"), bytes);
  }
}

// Keys and values are found by name, not by a search of the file's lists: a
// file of 40000 keys and a key of 40000 values read in a fraction of the
// minutes a search took, with lookups ignoring case and repeats keeping the
// later line, as in a small file.
TEST_F(SettingsStoreTest, ManyKeysAndValuesAreAllFound) {
  constexpr int kCount = 40000;
  QByteArray text;
  // 40000 empty sub-key headers, then the parent key with 40000 values.
  for (int i = 0; i < kCount; ++i) text += "[Software\\Orvel Software\\Idsnap\\K" + QByteArray::number(i) + "]\n";
  text += "[Software\\Orvel Software\\Idsnap]\n";
  for (int i = 0; i < kCount; ++i) text += "\"V" + QByteArray::number(i) + "\"=int:" + QByteArray::number(i) + "\n";
  // The later "v7" repeats V7 ignoring case and must win, and the lower-case K123 header joins the
  // earlier K123 section.
  text += "\"v7\"=int:-7\n[software\\orvel software\\idsnap\\k123]\n\"X\"=int:1\n";
  WriteBytes(ProductFile(), text);
  // bench_settings shows the read growing with the file alone.
  SettingsStore store(Folder());
  EXPECT_EQ(store.ReadInteger(kKey, "v39999"), 39999);
  EXPECT_EQ(store.ReadInteger(kKey, "V7"), -7);
  EXPECT_EQ(store.ValueNames(kKey).size(), kCount);
  // K123 appears twice but counts once, so the count is still 40000.
  EXPECT_EQ(store.SubKeyNames(kKey).size(), kCount);
  EXPECT_EQ(store.ReadInteger(kKey + "\\K123", "x"), 1);
  EXPECT_TRUE(store.KeyExists(kKey + "\\k39999"));
  ASSERT_TRUE(store.DeleteValue(kKey, "V0"));
  // After V0 is deleted, lookups of values after it must still find them.
  EXPECT_EQ(store.ReadInteger(kKey, "V39999"), 39999) << "positions after a deletion";
}

TEST_F(SettingsStoreTest, AnUnreadableOrHugeFileReadsEmptyAndIsKept) {
  // A 17 MiB file of 'x' reads as an empty tree.
  WriteBytes(ProductFile(), QByteArray(17 * 1024 * 1024, 'x'));
  SettingsStore store(Folder());
  EXPECT_FALSE(store.KeyExists(kKey));
  ASSERT_TRUE(store.WriteInteger(kKey, "A", 1));
  // The whole oversized original is kept as the .damaged copy before the file is rewritten.
  EXPECT_EQ(QFileInfo(ProductFile() + ".damaged").size(), 17 * 1024 * 1024);
  EXPECT_EQ(store.ReadInteger(kKey, "A"), 1);
}

TEST_F(SettingsStoreTest, TheProcessWideStoreFollowsTheConfigRoot) {
  // Instance() is a process-wide store whose folder follows Paths::ConfigRoot(), here the test's
  // temporary root.
  ASSERT_TRUE(SettingsStore::Instance().WriteInteger(kKey, "X", 3));
  EXPECT_EQ(SettingsStore::Instance().Folder(), Paths::ConfigRoot());
  EXPECT_TRUE(QFile::exists(ProductFile()));
}

// SettingsKey works on the store through a current key, and its operations fail until OpenKey
// succeeds.
TEST_F(SettingsStoreTest, ASettingsKeyWorksOnlyWhenOpen) {
  SettingsStore store(Folder());
  SettingsKey reg(store);
  EXPECT_FALSE(reg.WriteInteger("A", 1));
  EXPECT_FALSE(reg.OpenKey(kKey, false)) << "missing and not to be created";
  // Surrounding backslashes are dropped, so CurrentPath() equals kKey.
  ASSERT_TRUE(reg.OpenKey("\\" + kKey + "\\", true));
  EXPECT_EQ(reg.CurrentPath(), kKey);
  EXPECT_TRUE(reg.WriteDouble("D", 0.25));
  EXPECT_EQ(store.ReadDouble(kKey, "D"), 0.25);
  reg.CloseKey();
  // After CloseKey, reads return absent even for a value that exists.
  EXPECT_FALSE(reg.ReadDouble("D"));
}

}  // namespace
}  // namespace idsnap
