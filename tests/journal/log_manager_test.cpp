/*
 * Tests TLogManager, which keeps the action journal as numbered week files (0001.slg, 0002.slg, …)
 * in a data folder. Each file is a container around UTF-16 XML of LR records (D date stamp, A kind
 * number, M text), scrambled with XorBytes and followed by 4 stamp bytes. A ScopedClock sets
 * "now", and the week_fixtures encoders build or decode files byte for byte. The tests cover how
 * the week file is chosen, how dates and texts round-trip, repair or setting aside of damaged
 * files, deletions across files, refused commits, concurrent writers, and the stored kind numbers
 * and texts.
 */
#include "journal/log_manager.h"

#include <QFileInfo>
#include <QSet>
#include <thread>

#include "fakes.h"
#include "foundation/app_data_manager.h"
#include "foundation/project_file.h"
#include "week_fixtures.h"

namespace idsnap {
namespace {

using test::At;
using test::ReadBytes;
using test::WriteBytes;

// Each test runs in its own temporary directory from TempDirTest; folder_ is the journal folder
// below it.
class LogManagerTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // The Windows-style relative path comes back with forward slashes and a trailing slash; every
    // test appends file names straight onto folder_, so the assert guards that concatenation.
    TAppDataManager data("Idsnap");
    folder_ = data.AddPath("Data\\Log\\");
    ASSERT_TRUE(folder_.endsWith("/Data/Log/"));
  }

  // Reloads from disk on each call, so the texts show what the files hold rather than what the
  // manager last kept in memory.
  QStringList LoadTexts(TLogManager& m) {
    m.LoadAllRecords();
    QStringList texts;
    for (const auto& r : m.List()) texts << r->Msg;
    return texts;
  }

  QString folder_;
};

TEST_F(LogManagerTest, FirstRecordInAnEmptyFolderMakesFile0001) {
  test::ScopedClock clock(At(2024, 3, 15, 10, 30, 0));
  TLogManager log(folder_);
  // FindXML names the file the next record would go to, even before any file or folder content
  // exists.
  EXPECT_EQ(log.FindXML(), folder_ + "0001.slg");
  // A None kind, or a real kind with an empty text, writes nothing: the check below finds neither
  // a week file nor a lock.
  log.AddRecord(LogKind::None, "ignored");
  log.AddRecord(LogKind::ProgramStart, "");
  EXPECT_TRUE(test::FileNames(folder_).isEmpty());

  log.AddRecord(LogKind::ProgramStart, LogText::ProgramStarted());
  ASSERT_EQ(test::FileNames(folder_), QStringList{"0001.slg"});  // the lock is gone again
  const QString expectedXml = QString::fromUtf8(
      "<?xml version=\"1.0\" encoding=\"UTF-16\"?><Stats><LR><D>1483690944</D><A>1</A>"
      "<M>Программа начала работу.</M></LR></Stats>");
  const QByteArray bytes = ReadBytes(folder_ + "0001.slg");
  // The UTF-16 XML takes 2 bytes per character; the container adds 4 bytes before it and 8 after,
  // and the stamp adds 4 at the end.
  EXPECT_EQ(bytes.size(), 4 + 2 * expectedXml.size() + 8 + 4) << "the container and 4 stamp bytes";
  EXPECT_EQ(bytes.right(4), test::Stamp(0x586F53C0));

  // Unscrambled, the file is a container that the data-file reader opens
  // when told to skip the 4 stamp bytes.
  QByteArray container = bytes.left(bytes.size() - 4);
  // Only the part before the stamp is scrambled. It is unscrambled on its own, and the raw stamp
  // is put back after it for TProjectFile.
  XorBytes(container, kXorKeyJournal);
  WriteBytes(TempPath("plain.data"), container + bytes.right(4));
  TProjectFile file;
  file.SetFileName(TempPath("plain.data"));
  file.OpenFile(true, 4);
  EXPECT_EQ(file.SimploXML().AsString(), expectedXml);
}

TEST_F(LogManagerTest, MissingFolderWritesAndFindsNothing) {
  // A folder that does not exist is neither created nor written to, and FindXML returns an empty
  // string for it.
  TLogManager log(folder_ + "absent/");
  log.AddRecord(LogKind::ProgramStart, LogText::ProgramStarted());
  EXPECT_EQ(log.FindXML(), QString());
  log.LoadAllRecords();
  EXPECT_TRUE(log.List().empty());
  EXPECT_FALSE(QFileInfo::exists(folder_ + "absent"));
}

// The last file's stamp decides by ISO week number alone.
TEST_F(LogManagerTest, WeekChoiceTable) {
  // Each case writes 0001.slg and lastFile with the same stamp, sets the clock to now, and expects
  // the new record in expected.
  struct Case {
    const char* name;
    QString lastFile;
    QDateTime stamp;
    QDateTime now;
    QString expected;
  };
  // The last two cases show the naming of a new file: a non-numeric name gets "_0" appended, and
  // numbers go past four digits (9999 → 10000) with no wrap. In the "31 Dec in week 1" case, now
  // lies before the stamp, yet the differing week numbers (1 and 52) still open a new file.
  const Case cases[] = {
      {"same week", "0007.slg", At(2024, 3, 20), At(2024, 3, 24, 23, 59, 58), "0007.slg"},
      {"next week", "0007.slg", At(2024, 3, 20), At(2024, 3, 25, 0, 0, 0), "0008.slg"},
      {"same week number a year later", "0007.slg", At(2024, 3, 20), At(2025, 3, 19), "0007.slg"},
      {"30 Dec and 2 Jan share week 1", "0007.slg", At(2024, 12, 30), At(2025, 1, 2), "0007.slg"},
      {"31 Dec in week 1 after 29 Dec in week 52", "0007.slg", At(2024, 12, 31), At(2024, 12, 29), "0008.slg"},
      {"1 Jan in week 53 of the year before", "0007.slg", At(2021, 1, 1), At(2020, 12, 28), "0007.slg"},
      {"1 Jan in week 52, 3 Jan in week 1", "0007.slg", At(2022, 1, 1), At(2022, 1, 3), "0008.slg"},
      {"31 Dec in week 53", "0007.slg", At(2026, 12, 31), At(2027, 1, 1), "0007.slg"},
      {"name that is no number", "old.slg", At(2024, 3, 20), At(2024, 4, 20), "old_0.slg"},
      {"more than four digits", "9999.slg", At(2024, 3, 20), At(2024, 4, 20), "10000.slg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty folder, so files from the previous case cannot become the
    // last file.
    QDir(folder_).removeRecursively();
    QDir().mkpath(folder_);
    WriteBytes(folder_ + "0001.slg", EncodeWeekFile(test::JournalXml({"old"}, c.stamp), DateTimeToFileDate(c.stamp)));
    WriteBytes(folder_ + c.lastFile, EncodeWeekFile(test::JournalXml({"last"}, c.stamp), DateTimeToFileDate(c.stamp)));
    test::ScopedClock clock(c.now);
    TLogManager log(folder_);
    // FindXML's prediction must match where AddRecord puts the record, as read back by a separate
    // reader below.
    EXPECT_EQ(log.FindXML(), folder_ + c.expected);
    log.AddRecord(LogKind::Settings, "new");
    TLogManager reader(folder_);
    reader.LoadAllRecords();
    ASSERT_FALSE(reader.List().empty());
    EXPECT_EQ(reader.List().back()->FileNameXML, folder_ + c.expected);
    EXPECT_EQ(reader.List().back()->Msg, "new");
  }
}

TEST_F(LogManagerTest, AppendsAcrossWeekAndYearBoundariesAndDatesRoundTrip) {
  struct Step {
    QDateTime now;
    const char* file;
  };
  // 30 Dec 2024 is in ISO week 1 of 2025, so it opens 0002 after Friday's week 52; 2 Jan stays in
  // 0002, and 6 Jan (week 2) opens 0003.
  const Step steps[] = {
      {At(2024, 12, 27, 9, 15, 31), "0001.slg"},  // Friday, week 52
      {At(2024, 12, 30, 0, 0, 0), "0002.slg"},    // Monday, week 1 of 2025
      {At(2025, 1, 2, 23, 59, 59), "0002.slg"},  {At(2025, 1, 6, 8, 0, 0), "0003.slg"},
      {At(2050, 6, 1, 9, 0, 0), "0004.slg"},  // stored negative
  };
  test::ScopedClock clock;
  TLogManager log(folder_);
  for (const Step& s : steps) {
    clock.Set(s.now);
    log.AddRecord(LogKind::OpenFile, LogText::FileOpened(s.now.toString(Qt::ISODate)));
  }
  log.LoadAllRecords();
  ASSERT_EQ(log.List().size(), std::size(steps));
  for (size_t i = 0; i < std::size(steps); ++i) {
    const TLogRecord& r = *log.List()[i];
    EXPECT_EQ(r.FileNameXML, folder_ + steps[i].file);
    QDateTime even = steps[i].now;
    // Stored times keep only even seconds: 09:15:31 reads back as 09:15:30, and 23:59:59 as
    // 23:59:58.
    even.setTime(QTime(even.time().hour(), even.time().minute(), even.time().second() / 2 * 2));
    EXPECT_EQ(r.DateTime, even);
    EXPECT_EQ(r.IdAction, LogKind::OpenFile);
  }
  // The D value is written as a signed 32-bit number, so a late enough date shows as negative in
  // the XML.
  EXPECT_TRUE(DecodeWeekFile(ReadBytes(folder_ + "0004.slg")).Xml.contains("<D>-1933490176</D>"));
}

TEST_F(LogManagerTest, TextsRoundTripWithCrLfMadeOneBlank) {
  struct Case {
    QString written, read;
  };
  // Only a CR LF pair turns into one blank: a lone LF or CR is kept, two pairs give two blanks,
  // and XML-special characters and placeholders such as %1 or %s pass through unchanged.
  const Case cases[] = {
      {"a\r\nb", "a b"},
      {"a\nb", "a\nb"},
      {"a\rb", "a\rb"},
      {"x\r\n\r\ny", "x  y"},
      {"<b> & \"q\"", "<b> & \"q\""},
      {QString::fromUtf8("Экпорт «ё» %1 %s"), QString::fromUtf8("Экпорт «ё» %1 %s")},
  };
  test::ScopedClock clock;
  TLogManager log(folder_);
  for (const Case& c : cases) log.AddRecord(LogKind::Edit, c.written);
  const QStringList texts = LoadTexts(log);
  ASSERT_EQ(texts.size(), qsizetype(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(texts[i], cases[i].read);
}

// Each damaged form is mended from what its bytes hold; what cannot be read
// is set aside, never deleted, and the next record starts afresh.
TEST_F(LogManagerTest, RepairTableDecidesByContent) {
  const QDateTime then = At(2024, 5, 13, 8, 0, 0);
  const QDateTime now = At(2024, 5, 20, 9, 0, 0);
  const QString xml = test::JournalXml({"one", "two"}, then);
  // An encoding with stamp 0 minus its last 4 bytes leaves the bare scrambled container, which
  // each case pairs with a different stamp or with none.
  const QByteArray scrambled = EncodeWeekFile(xml, 0).chopped(4);
  const QByteArray plain = test::PlainContainer(xml);
  const uint32_t thenStamp = DateTimeToFileDate(then), nowStamp = DateTimeToFileDate(now);
  // Kept leaves the bytes untouched; Restamped rewrites the file as EncodeWeekFile(xml, stamp);
  // SetAside renames it to .bad.
  enum Outcome { Kept, Restamped, SetAside };
  struct Case {
    const char* name;
    QByteArray bytes;
    Outcome outcome;
    uint32_t stamp;  // after repair
  };
  // A missing or invalid stamp becomes now, a valid stamp on plain content is kept, and content
  // that does not decode is set aside whatever its stamp.
  const Case cases[] = {
      {"sound", scrambled + test::Stamp(thenStamp), Kept, thenStamp},
      {"scrambled, stamp 0", scrambled + test::Stamp(0), Restamped, nowStamp},
      {"scrambled, 31 February", scrambled + test::Stamp(0x565F0000), Restamped, nowStamp},
      {"scrambled, no stamp", scrambled, Restamped, nowStamp},
      {"plain (or scrambled twice) with stamp", plain + test::Stamp(thenStamp), Restamped, thenStamp},
      {"plain, no stamp", plain, Restamped, nowStamp},
      {"garbage", QByteArray(100, '\x5A'), SetAside, 0},
      {"truncated", (scrambled + test::Stamp(thenStamp)).left(60), SetAside, 0},
      {"empty", QByteArray(), SetAside, 0},
  };
  test::ScopedClock clock(now);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(folder_).removeRecursively();
    QDir().mkpath(folder_);
    const QString path = folder_ + "0001.slg";
    WriteBytes(path, c.bytes);
    TLogManager log(folder_);
    log.MedicFiles();
    if (c.outcome == SetAside) {
      EXPECT_EQ(test::FileNames(folder_), QStringList{"0001.slg.bad"});
      // Setting aside renames the file and keeps its bytes exactly; nothing is deleted.
      EXPECT_EQ(ReadBytes(folder_ + "0001.slg.bad"), c.bytes);
      EXPECT_TRUE(LoadTexts(log).isEmpty());
    } else {
      EXPECT_EQ(ReadBytes(path), EncodeWeekFile(xml, c.stamp));
      EXPECT_EQ(LoadTexts(log), (QStringList{"one", "two"}));
    }
    // The choice of the next file repairs the same way, once.
    WriteBytes(path, c.bytes);
    QFile::remove(folder_ + "0001.slg.bad");
    log.AddRecord(LogKind::Settings, "three");
    // After a set-aside, "three" starts a fresh 0001.slg with no earlier records.
    const QStringList expected = c.outcome == SetAside ? QStringList{"three"} : QStringList{"one", "two", "three"};
    EXPECT_EQ(LoadTexts(log), expected);
    EXPECT_EQ(QFileInfo::exists(folder_ + "0001.slg.bad"), c.outcome == SetAside);
  }
}

TEST_F(LogManagerTest, LoadingSkipsABadFileAndGoesOn) {
  const QDateTime then = At(2024, 5, 13);
  TSimploXML first;
  TElementDocXML* root = first.CreateRoot("Stats");
  // nullptr stands for the valid stamp of then. Of the three LR entries, only the one with that
  // stamp survives loading.
  const char* const dates[] = {"0", "1449066496" /* 31 February 2023 */, nullptr};
  for (const char* d : dates) {
    TElementDocXML* lr = root->AddElement("LR");
    lr->AddElement("D")->SetText(d ? QString(d) : QString::number(DateTimeToFileDate(then)));
    lr->AddElement("A")->SetText("3");
    lr->AddElement("M")->SetText("dated");
  }
  const QByteArray file1 = EncodeWeekFile(first.AsString(), DateTimeToFileDate(then));
  const QByteArray file3 = EncodeWeekFile(test::JournalXml({"later"}, then), DateTimeToFileDate(then));
  WriteBytes(folder_ + "0001.slg", file1);
  // An unreadable middle file is renamed .bad and loading goes on to 0003. Loading rewrites
  // neither 0001, whose bad-dated records were skipped, nor 0003.
  WriteBytes(folder_ + "0002.slg", "not a week file at all");
  WriteBytes(folder_ + "0003.slg", file3);

  TLogManager log(folder_);
  log.LoadAllRecords();
  ASSERT_EQ(log.List().size(), 2u);
  EXPECT_EQ(log.List()[0]->Msg, "dated");
  // IndexInXML is the record's zero-based position among the LR elements of its file, skipped ones
  // included.
  EXPECT_EQ(log.List()[0]->IndexInXML, 2);
  EXPECT_EQ(log.List()[0]->FileNameXML, folder_ + "0001.slg");
  EXPECT_EQ(log.List()[1]->Msg, "later");
  EXPECT_EQ(log.List()[1]->FileNameXML, folder_ + "0003.slg");
  EXPECT_EQ(test::FileNames(folder_), (QStringList{"0001.slg", "0002.slg.bad", "0003.slg"}));
  EXPECT_EQ(ReadBytes(folder_ + "0002.slg.bad"), "not a week file at all");
  EXPECT_EQ(ReadBytes(folder_ + "0001.slg"), file1);
  EXPECT_EQ(ReadBytes(folder_ + "0003.slg"), file3);
}

TEST_F(LogManagerTest, DeletingAcrossTwoFilesRewritesEachOnceKeepingItsStamp) {
  const QDateTime week1 = At(2024, 5, 13), week2 = At(2024, 5, 20);
  WriteBytes(folder_ + "0001.slg", EncodeWeekFile(test::JournalXml({"a", "b", "c"}, week1), DateTimeToFileDate(week1)));
  WriteBytes(folder_ + "0002.slg", EncodeWeekFile(test::JournalXml({"d", "e"}, week2), DateTimeToFileDate(week2)));
  TLogManager log(folder_);
  log.LoadAllRecords();
  ASSERT_EQ(log.List().size(), 5u);
  const auto& l = log.List();
  // Out of order, across both files and with a null entry: a, e and c are removed, and the test
  // expects RemoveRecords to set every entry to null.
  TLogDynArray doomed{l[0].get(), nullptr, l[4].get(), l[2].get()};
  {
    test::ScopedSaveCommit commits;
    log.RemoveRecords(doomed);
    // ScopedSaveCommit counts commits per path: each file is rewritten once, however many of its
    // records go.
    EXPECT_EQ(commits.committed.count(folder_ + "0001.slg"), 1);
    EXPECT_EQ(commits.committed.count(folder_ + "0002.slg"), 1);
  }
  EXPECT_EQ(doomed, TLogDynArray(4, nullptr));
  EXPECT_EQ(ReadBytes(folder_ + "0001.slg").right(4), test::Stamp(DateTimeToFileDate(week1)));
  EXPECT_EQ(ReadBytes(folder_ + "0002.slg").right(4), test::Stamp(DateTimeToFileDate(week2)));
  EXPECT_EQ(LoadTexts(log), (QStringList{"b", "d"}));

  // The last record of a file leaves an empty root and the old stamp.
  TLogDynArray last{log.List()[1].get()};
  log.RemoveRecords(last);
  EXPECT_EQ(ReadBytes(folder_ + "0002.slg"),
            EncodeWeekFile("<?xml version=\"1.0\" encoding=\"UTF-16\"?><Stats></Stats>", DateTimeToFileDate(week2)));
  EXPECT_EQ(LoadTexts(log), QStringList{"b"});
}

TEST_F(LogManagerTest, AWriterFailingBeforeCommitLeavesTheOldFileByteIdentical) {
  test::ScopedClock clock(At(2024, 5, 13, 10, 0, 0));
  TLogManager log(folder_);
  log.AddRecord(LogKind::ProgramStart, "kept");
  const QByteArray before = ReadBytes(folder_ + "0001.slg");
  {
    test::ScopedSaveCommit commits;
    // Every commit to this path fails while commits is in scope: both the append below and the
    // removal of all records.
    commits.refused << folder_ + "0001.slg";
    clock.Advance(60000);
    log.AddRecord(LogKind::Settings, "lost");
    // The append tries exactly one commit, and its refusal leaves no temporary file behind.
    EXPECT_EQ(commits.committed.count(folder_ + "0001.slg"), 1);
    TLogDynArray all;
    log.LoadAllRecords();
    log.GetAllOpenRecords(all);
    log.RemoveRecords(all);
  }
  EXPECT_EQ(ReadBytes(folder_ + "0001.slg"), before);
  EXPECT_EQ(test::FileNames(folder_), QStringList{"0001.slg"}) << "no temporary file left behind";
  // The refused record was held, and goes in before the next one.
  log.AddRecord(LogKind::ProgramEnd, "after");
  // The refused removal is not replayed later, so "kept" is still loaded alongside the held
  // "lost".
  EXPECT_EQ(LoadTexts(log), (QStringList{"kept", "lost", "after"}));
}

TEST_F(LogManagerTest, TwoWritersUnderTheLockLoseNothing) {
  test::ScopedClock clock(At(2024, 5, 13, 10, 0, 0));
  constexpr int kEach = 40;
  // Each thread has its own manager on the same folder, and every record has the same clock time.
  // Distinct tags let the set below find any record that was lost or written twice.
  auto writer = [this](const QString& tag) {
    TLogManager log(folder_);
    for (int i = 0; i < kEach; ++i) log.AddRecord(LogKind::Edit, tag + QString::number(i));
  };
  std::thread a(writer, QString("a")), b(writer, QString("b"));
  a.join();
  b.join();
  TLogManager reader(folder_);
  const QStringList texts = LoadTexts(reader);
  EXPECT_EQ(texts.size(), 2 * kEach);
  EXPECT_EQ(QSet<QString>(texts.begin(), texts.end()).size(), 2 * kEach);
}

TEST_F(LogManagerTest, AFullWeekFileContinuesInTheNextNumber) {
  const QDateTime now = At(2024, 5, 13, 10, 0, 0);
  test::ScopedClock clock(now);
  QStringList many;
  // Exactly kMaxWeekFileRecords records fill 0001.slg, so the first new record opens 0002.slg even
  // though the week is the same.
  for (int i = 0; i < kMaxWeekFileRecords; ++i) many << "r";
  WriteBytes(folder_ + "0001.slg", EncodeWeekFile(test::JournalXml(many, now), DateTimeToFileDate(now)));
  TLogManager log(folder_);
  log.AddRecord(LogKind::Edit, "next");
  log.AddRecord(LogKind::Edit, "next again");
  log.LoadAllRecords();
  ASSERT_EQ(log.List().size(), size_t(kMaxWeekFileRecords) + 2);
  EXPECT_EQ(log.List().back()->FileNameXML, folder_ + "0002.slg");
  // Index kMaxWeekFileRecords is the first of the two new records.
  EXPECT_EQ(log.List()[kMaxWeekFileRecords]->FileNameXML, folder_ + "0002.slg");
}

// The numbers in "A" are the file format: every kind keeps its own, and a
// number no writer uses comes back as it was stored.
TEST_F(LogManagerTest, KindsAreStoredUnderTheirNumbers) {
  // Number 24 is missing from the list: no kind is written under it.
  const std::pair<LogKind, int32_t> kinds[] = {
      {LogKind::ProgramStart, 1},
      {LogKind::ProgramEnd, 2},
      {LogKind::OpenFile, 3},
      {LogKind::Edit, 4},
      {LogKind::OutsideEditor, 5},
      {LogKind::ResetEdits, 6},
      {LogKind::SaveSheet, 7},
      {LogKind::SaveSourcePhoto, 8},
      {LogKind::SaveFinishedPhoto, 9},
      {LogKind::PrintSheet, 10},
      {LogKind::AddBlock, 11},
      {LogKind::ClearBlocks, 12},
      {LogKind::DeleteBlock, 13},
      {LogKind::BurnDisc, 14},
      {LogKind::AdsBlock, 15},
      {LogKind::PaperEditor, 16},
      {LogKind::FormatsEditor, 17},
      {LogKind::Calibration, 18},
      {LogKind::ImportCostumes, 19},
      {LogKind::Settings, 20},
      {LogKind::OpenStatistics, 21},
      {LogKind::CameraPhoto, 22},
      {LogKind::CameraProgramStart, 23},
      {LogKind::PrintBlocks, 25},
      {LogKind::WebCamera, 26},
      {LogKind::WebCameraPhoto, 27},
      {LogKind::Template, 28},
      {LogKind::ClientBase, 29},
      {LogKind::ElectronicCopy, 30},
  };
  test::ScopedClock clock(At(2024, 3, 15, 10, 30, 0));
  TLogManager log(folder_);
  for (const auto& [kind, number] : kinds) log.AddRecord(kind, QString::number(number));
  const QString xml = DecodeWeekFile(ReadBytes(folder_ + "0001.slg")).Xml;
  for (const auto& [kind, number] : kinds)
    EXPECT_TRUE(xml.contains(QStringLiteral("<A>%1</A><M>%1</M>").arg(number))) << number;

  // A file holding kind 24 is written directly, to show that an unused number loads unchanged and
  // has an empty caption.
  WriteBytes(folder_ + "0002.slg", EncodeWeekFile(test::JournalXml({"unused kind"}, At(2024, 3, 15), 24),
                                                  DateTimeToFileDate(At(2024, 3, 15))));
  log.LoadAllRecords();
  ASSERT_EQ(log.List().size(), std::size(kinds) + 1);
  for (size_t i = 0; i < std::size(kinds); ++i) EXPECT_EQ(log.List()[i]->IdAction, kinds[i].first) << i;
  EXPECT_EQ(static_cast<int32_t>(log.List().back()->IdAction), 24);
  EXPECT_EQ(LogKindCaption(log.List().back()->IdAction), QString());
}

TEST(LogKinds, CaptionsAndTextsAreStoredExactly) {
  struct Caption {
    int kind;
    const char* text;
  };
  // Captions are compared exactly as stored, spelling included. Kinds 0, 24 and 31 have no
  // caption.
  const Caption captions[] = {
      {1, "Начало работы программы"},
      {5, "Экпорт в внешний редактор"},
      {17, "Изменение в редкторе форматов"},
      {22, "Фотографирование"},
      {23, "Запуск Tetherio"},
      {24, ""},
      {27, "Фотографирование"},
      {30, "Сохранение фотографии (гос. услуги)"},
      {0, ""},
      {31, ""},
  };
  for (const Caption& c : captions)
    EXPECT_EQ(LogKindCaption(static_cast<LogKind>(c.kind)), QString::fromUtf8(c.text)) << c.kind;

  // TemplateApplied declines the noun by count: 1 gives "формат", 3 gives "формата", 11 gives
  // "форматов". FileOpened leaves %1 in a path unsubstituted.
  const std::pair<QString, const char*> texts[] = {
      {LogText::SheetPrinted(4, "A4"), "Печать \"4\" фото на \"A4\"."},
      {LogText::BlockAdded(2, "10x15"), "Сохранен блок для последующей печати (2 фото, 10x15)."},
      {LogText::DiscWritten("/dev/sr0", "Паспорт РФ"), "Произведена запись на диск. Привод: /dev/sr0. (Паспорт РФ)"},
      {LogText::BlockPrintingStarted(3, "A4", 5), "Запуск печати блоков (кол-во страниц: 3, A4, кол-во блоков: 5)."},
      {LogText::TemplateApplied("A4", 1, 6), "Применен шаблон A4 - 1 формат и 6 фото"},
      {LogText::TemplateApplied("A4", 3, 12), "Применен шаблон A4 - 3 формата и 12 фото"},
      {LogText::TemplateApplied("A4", 11, 44), "Применен шаблон A4 - 11 форматов и 44 фото"},
      {LogText::SentToOutsideEditor("gimp", "GIMP"), "Фото отправлено во внешний редактор: gimp, GIMP."},
      {LogText::FileOpened("/p/%1.jpg"), "Открытие файла /p/%1.jpg."},
      {LogText::ProgramFinished(), "Программа закончила работу."},
  };
  for (const auto& [built, expected] : texts) EXPECT_EQ(built, QString::fromUtf8(expected));
}

}  // namespace
}  // namespace idsnap
