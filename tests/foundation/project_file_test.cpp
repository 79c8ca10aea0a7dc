/*
 * Exercises TProjectFile, which keeps an XML tree as its index and stores it at the end of a
 * container. The index follows any raw data blocks and is written as UTF-16LE, then its character
 * count and a 64-bit offset to where it begins. Tests either write containers through Write or
 * build the bytes by hand with Container, then reopen them for reading. They check the exact
 * bytes, the typed read routines and their defaults for missing or malformed values, and the
 * Invalid file header error with the object left closed. Writing runs through OpenFile(false, 0),
 * changes to the tree, FlushXML and then CloseFile or a new file name. Closing or destroying the
 * object without a flush leaves the old file byte-identical.
 */
#include "foundation/project_file.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QtEndian>
#include <cmath>

#include "foundation/exception.h"
#include "foundation/paths.h"
#include "test_support.h"

namespace idsnap {
namespace {

// The index text starts with this 39-character declaration; together with "<DataBase></DataBase>"
// it makes the 60 characters of a root-only index.
const QString kDecl = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>");

using test::Int32LE;
using test::Int64LE;
using test::Utf16LE;

// A container by hand: blocks, the index with its count, the offset.
QByteArray Container(const QString& index, const QByteArray& blocks = {}) {
  // The layout from front to back is the raw blocks, then the index length in UTF-16 code units as
  // a little-endian int32, then the index as UTF-16LE. Last comes a little-endian int64 giving the
  // offset where that length starts, which equals the size of the blocks.
  return blocks + Int32LE(qint32(index.size())) + Utf16LE(index) + Int64LE(blocks.size());
}

class ProjectFileTest : public test::TempDirTest {
 protected:
  void TearDown() override {
    // QLocale::setDefault is process-wide and the locale test changes it, so every test ends with
    // the Russian default put back.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    TempDirTest::TearDown();
  }
  QString WriteBytes(const QString& name, const QByteArray& bytes) {
    const QString path = TempPath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  static QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads as empty bytes, so a missing file fails a comparison
    // instead of throwing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Writes a container with a root and whatever fill() adds.
  template <class Fill>
  QString Write(const QString& name, Fill fill) {
    TProjectFile pf;
    pf.SetFileName(TempPath(name));
    // Opening with false is for writing; AddElementXML then makes the named element the document
    // root.
    pf.OpenFile(false, 0);
    TElementDocXML* root = pf.AddElementXML(QStringLiteral("DataBase"));
    fill(pf, root);
    // FlushXML writes the index and trailer; the interrupted-writer test shows that closing
    // without it leaves an earlier file untouched.
    pf.FlushXML();
    pf.CloseFile();
    return TempPath(name);
  }
};

TEST_F(ProjectFileTest, RootAloneIsA132ByteFile) {
  const QString path = Write("db.data", [](TProjectFile&, TElementDocXML*) {});
  const QByteArray bytes = ReadBytes(path);
  // 132 = 4 bytes of count + 60 characters at 2 bytes each + 8 bytes of offset. The offset is 0
  // because no block precedes the index.
  ASSERT_EQ(bytes.size(), 132);
  EXPECT_EQ(bytes, Int32LE(60) + Utf16LE(kDecl + QStringLiteral("<DataBase></DataBase>")) + Int64LE(0));

  TProjectFile pf;
  pf.SetFileName(path);
  pf.OpenFile(true, 0);
  EXPECT_EQ(pf.FileState(), pfsOpen);
  ASSERT_NE(pf.GetRoot(), nullptr);
  EXPECT_EQ(pf.GetRoot()->Name(), QStringLiteral("DataBase"));
  pf.CloseFile();
  EXPECT_EQ(pf.FileState(), pfsClosed);
  EXPECT_EQ(pf.FileStream(), nullptr);
  // The document survives closing.
  EXPECT_NE(pf.GetRoot(), nullptr);
}

TEST_F(ProjectFileTest, StreamBlocksPrecedeTheIndexAndReadBack) {
  QByteArray first("\x01\x02\x03\x04\x05", 5), second("second block");
  const QString path = Write("blocks.data", [&](TProjectFile& pf, TElementDocXML* root) {
    QBuffer a(&first), b(&second);
    a.open(QIODevice::ReadOnly);
    b.open(QIODevice::ReadOnly);
    a.seek(3);  // rewound before copying
    pf.WriteStream(root, QStringLiteral("A"), &a);
    pf.WriteStream(root, QStringLiteral("B"), &b);
    // A null source adds no element, which is why the expected index below has no C.
    pf.WriteStream(root, QStringLiteral("C"), nullptr);
  });
  const QByteArray bytes = ReadBytes(path);
  // Each stream element holds its byte count as text and a BeginPos child with its offset from the
  // file start: A is 5 bytes at 0, B is 12 bytes at 5.
  const QString index = kDecl + QStringLiteral(
                                    "<DataBase><A>5<BeginPos>0</BeginPos></A><B>12<BeginPos>5</BeginPos></B>"
                                    "</DataBase>");
  EXPECT_EQ(bytes, Container(index, first + second));

  TProjectFile pf;
  pf.SetFileName(path);
  pf.OpenFile(true, 0);
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  // With a null parent the search starts from the root; the return value is the number of bytes
  // copied, here the 12 of "second block".
  EXPECT_EQ(pf.ReadStream(nullptr, u"B", &out), 12);
  EXPECT_EQ(out.data(), second);
  QBuffer outA;
  outA.open(QIODevice::WriteOnly);
  EXPECT_EQ(pf.ReadStream(nullptr, u"A", &outA), 5);
  EXPECT_EQ(outA.data(), first);
  // The element is found by exact name only.
  QBuffer none;
  none.open(QIODevice::WriteOnly);
  EXPECT_EQ(pf.ReadStream(nullptr, u"b", &none), 0);
  // With no output device nothing is copied and 0 comes back.
  EXPECT_EQ(pf.ReadStream(nullptr, u"B", nullptr), 0);
}

TEST_F(ProjectFileTest, DamagedStreamBlocksCopyNothing) {
  // The data area holds only the 4 bytes "abcd". Big needs 999999, Neg and Ship have negative
  // starts, and Far starts at 2^32, far past the file. Bad has no number and Zero has nothing to
  // copy.
  const QString index = kDecl + QStringLiteral(
                                    "<r><Big>999999<BeginPos>0</BeginPos></Big><Neg>4<BeginPos>-5</BeginPos></Neg>"
                                    "<Far>4<BeginPos>4294967296</BeginPos></Far><Bad>x<BeginPos>0</BeginPos></Bad>"
                                    "<Zero>0<BeginPos>0</BeginPos></Zero><Ship>4<BeginPos>-1</BeginPos></Ship></r>");
  const QString path = WriteBytes("bad.data", Container(index, "abcd"));
  TProjectFile pf;
  pf.SetFileName(path);
  pf.OpenFile(true, 0);
  for (const char16_t* tag : {u"Big", u"Neg", u"Far", u"Bad", u"Zero", u"Ship"}) {
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    // Each must return 0 and leave the output empty, with no partial copy.
    EXPECT_EQ(pf.ReadStream(nullptr, QStringView(tag), &out), 0) << QString::fromUtf16(tag).toStdString();
    EXPECT_TRUE(out.data().isEmpty());
  }
}

TEST_F(ProjectFileTest, OffsetFromEndSkipsTheCallersTrailingBytes) {
  const QString path = Write("log.data", [](TProjectFile& pf, TElementDocXML* root) {
    pf.WriteString(root, QStringLiteral("Rec"), QStringLiteral("запись"));
  });
  QByteArray bytes = ReadBytes(path);
  // Four bytes are appended after the trailer, as a caller's own stamp would be.
  const QString stamped = WriteBytes("stamped.data", bytes + QByteArray("\x11\x22\x33\x44", 4));

  TProjectFile plain, withStamp;
  plain.SetFileName(path);
  plain.OpenFile(true, 0);
  withStamp.SetFileName(stamped);
  // The 4 tells OpenFile to look for the trailer 4 bytes before the end, so both files parse to
  // the same index.
  withStamp.OpenFile(true, 4);
  EXPECT_EQ(withStamp.SimploXML().AsString(), plain.SimploXML().AsString());
  EXPECT_EQ(withStamp.ReadString(nullptr, u"Rec", {}), QStringLiteral("запись"));
}

TEST_F(ProjectFileTest, DamagedContainersFailWithTheHeaderErrorAndStayClosed) {
  const QString good = kDecl + QStringLiteral("<r></r>");
  const QByteArray valid = Container(good);
  QByteArray truncated = valid;
  // Removing 10 bytes, that is 5 characters, from the index leaves the stored count larger than
  // the text that follows.
  truncated.remove(20, 10);  // index shorter than its count
  QByteArray negativeN = valid, hugeN = valid;
  negativeN.replace(0, 4, Int32LE(-3));
  // A count of 0x7FFFFFFF characters would need about 4 GiB of index text, far beyond the file.
  hugeN.replace(0, 4, Int32LE(0x7FFFFFFF));
  const QString otherKind = QStringLiteral("<?xmm not a data file");

  struct Case {
    const char* name;
    QByteArray bytes;
    QString foundText;  // the text the message quotes
    int offsetFromEnd = 0;
  };
  // Offsets are checked against the file: -1 and 1000 fall outside it, and 4 + 2 * good.size()
  // points at the trailer itself instead of at the index count at 0.
  const Case cases[] = {
      {"empty", {}, {}},
      {"seven bytes", QByteArray(7, '\x01'), {}},
      {"offset -1", Int32LE(good.size()) + Utf16LE(good) + Int64LE(-1), {}},
      {"offset past the end", Int32LE(good.size()) + Utf16LE(good) + Int64LE(1000), {}},
      {"offset at the trailer", Int32LE(good.size()) + Utf16LE(good) + Int64LE(4 + 2 * good.size()), {}},
      {"N = 0x7FFFFFFF", hugeN, {}},
      {"negative N", negativeN, {}},
      {"truncated index", truncated, {}},
      {"not starting <?xml", Container(otherKind), otherKind},
      {"no text", Container({}), {}},
      {"stamp larger than the file", valid, {}, 200},
      {"negative stamp", valid, {}, -4},
  };
  // Only the case whose text does not start with "<?xml" quotes what was found; every other
  // failure gives empty parentheses.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = WriteBytes("damaged.data", c.bytes);
    TProjectFile pf;
    pf.SetFileName(path);
    try {
      pf.OpenFile(true, c.offsetFromEnd);
      ADD_FAILURE() << "opened";
    } catch (const Exception& e) {
      // The plain Exception class: the file opened, and its contents were refused.
      EXPECT_EQ(e.ClassName(), QStringLiteral("Exception"));
      EXPECT_EQ(e.Message(), QStringLiteral("Invalid file header (") + c.foundText + u')');
    }
    // A refused container leaves the object closed with no stream, as it was before the call.
    EXPECT_EQ(pf.FileState(), pfsClosed);
    EXPECT_EQ(pf.FileStream(), nullptr);
  }

  // A picture is no container either: its last bytes point past its end.
  TProjectFile png;
  png.SetFileName(test::TestPicture("astronaut.png"));
  try {
    png.OpenFile(true, 0);
    ADD_FAILURE() << "opened a PNG";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Invalid file header ()"));
  }
  EXPECT_EQ(png.FileState(), pfsClosed);

  TProjectFile missing;
  missing.SetFileName(TempPath("missing.data"));
  try {
    missing.OpenFile(true, 0);
    ADD_FAILURE() << "opened a missing file";
  } catch (const Exception& e) {
    // A file that cannot be opened at all raises EFOpenError instead, with a "Cannot open file"
    // message.
    EXPECT_EQ(e.ClassName(), QStringLiteral("EFOpenError"));
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Cannot open file \""))) << e.what();
  }
  EXPECT_EQ(missing.FileState(), pfsClosed);
}

TEST_F(ProjectFileTest, HonoursDataBlocksBeforeTheIndex) {
  // Other writers may store blocks: the trailer says where the index starts.
  const QString path = WriteBytes("b.data", Container(kDecl + QStringLiteral("<r><v>7</v></r>"), QByteArray(37, 'z')));
  TProjectFile pf;
  pf.SetFileName(path);
  pf.OpenFile(true, 0);
  EXPECT_EQ(pf.ReadInteger(nullptr, u"v", 0), 7);
}

TEST_F(ProjectFileTest, AnInterruptedWriterLeavesTheOldFileByteIdentical) {
  const QString path = Write(
      "keep.data", [](TProjectFile& pf, TElementDocXML* root) { pf.WriteInteger(root, QStringLiteral("Version"), 1); });
  // This is the byte-for-byte baseline that both interrupted writes below must leave untouched.
  const QByteArray before = ReadBytes(path);

  {  // Closed before the index was written.
    TProjectFile pf;
    pf.SetFileName(path);
    pf.OpenFile(false, 0);
    pf.AddElementXML(QStringLiteral("Other"));
    QByteArray junk(1000, 'j');
    QBuffer b(&junk);
    b.open(QIODevice::ReadOnly);
    // A 1000-byte block is written, yet closing before FlushXML still leaves the old file as it
    // was.
    pf.WriteStream(nullptr, QStringLiteral("Blob"), &b);
    pf.CloseFile();
  }
  EXPECT_EQ(ReadBytes(path), before);
  {  // Destroyed while writing, as a crash would leave it.
    TProjectFile pf;
    pf.SetFileName(path);
    pf.OpenFile(false, 0);
    pf.AddElementXML(QStringLiteral("Other"));
  }
  EXPECT_EQ(ReadBytes(path), before);
  // No leftover file sits beside keep.data after either interrupted write.
  EXPECT_EQ(QDir(TempRoot()).entryList(QDir::Files), QStringList{QStringLiteral("keep.data")});

  {  // A reader that rewrites: read, reopen for writing, change, flush.
    TProjectFile pf;
    pf.SetFileName(path);
    pf.OpenFile(true, 0);
    // Reopening for writing keeps the tree loaded by the read, so old values can be changed
    // instead of rebuilt.
    pf.OpenFile(false, 0);
    EXPECT_EQ(pf.ReadInteger(nullptr, u"Version", 0), 1);  // the tree stays
    pf.GetElementXML(u"Version")->SetText(QStringLiteral("2"));
    pf.FlushXML();
    pf.SetFileName(path);  // the same name: still open
    EXPECT_EQ(pf.FileState(), pfsOpen);
    // The commit goes to keep.data, the file that was open, and nothing is created under the new
    // name.
    pf.SetFileName(TempPath("other.data"));  // a new name commits and closes
    EXPECT_EQ(pf.FileState(), pfsClosed);
  }
  TProjectFile check;
  check.SetFileName(path);
  check.OpenFile(true, 0);
  EXPECT_EQ(check.ReadInteger(nullptr, u"Version", 0), 2);
  EXPECT_FALSE(QFile::exists(TempPath("other.data")));

  TProjectFile noFolder;
  noFolder.SetFileName(TempPath("no/folder/x.data"));
  // Opening for writing in a folder that does not exist throws, and a later FlushXML finds nothing
  // open.
  EXPECT_THROW(noFolder.OpenFile(false, 0), Exception);
  noFolder.FlushXML();  // closed: nothing
  EXPECT_EQ(noFolder.FileState(), pfsClosed);
}

TEST_F(ProjectFileTest, ValuesRoundTripOnCommaAndFullStopLocales) {
  const QDateTime when(QDate(2024, 3, 5), QTime(7, 5, 9));
  struct DoubleCase {
    double value;
    const char* fullStop;  // written text on a full-stop locale
  };
  // These are the texts expected on a full-stop locale: 15 significant digits and no group
  // separators. 0.0001 stays plain while 1.5e-5 uses E, and 123456789012345 stays plain while 1e15
  // uses E. A comma locale swaps only the decimal point.
  const DoubleCase doubles[] = {
      {2.5, "2.5"},       {double(0.1f), "0.100000001490116"},  // a Single widened: 15 digits
      {-3, "-3"},         {123456789, "123456789"},             // no group separators
      {0.0001, "0.0001"}, {1.5e-5, "1.5E-5"},
      {1e15, "1E15"},     {123456789012345, "123456789012345"},
      {0, "0"},
  };
  for (const QLocale& locale : {QLocale(QLocale::Russian, QLocale::Russia), QLocale::c(), QLocale(QLocale::English)}) {
    QLocale::setDefault(locale);
    // comma decides both the expected separator and which locale the file is read back under.
    const bool comma = locale.decimalPoint() == QStringLiteral(",");
    SCOPED_TRACE(locale.name().toStdString());
    const QString path = Write("values.data", [&](TProjectFile& pf, TElementDocXML* root) {
      pf.WriteString(root, QStringLiteral("S"), QStringLiteral("текст <с> & знаками\r\n"));
      // -9007199254740993 is -(2^53 + 1), which no double holds exactly, so an exact read-back
      // shows the integer never passes through double.
      pf.WriteInteger(root, QStringLiteral("I"), -9007199254740993LL);
      pf.WriteBoolean(root, QStringLiteral("T"), true);
      pf.WriteBoolean(root, QStringLiteral("F"), false);
      pf.WriteDateTime(root, QStringLiteral("D"), when);
      for (const auto& d : doubles) pf.WriteDouble(root, QStringLiteral("Dbl"), d.value);
    });
    // Read back under the other kind of locale.
    QLocale::setDefault(comma ? QLocale::c() : QLocale(QLocale::Russian, QLocale::Russia));
    TProjectFile pf;
    pf.SetFileName(path);
    pf.OpenFile(true, 0);
    const TElementDocXML* root = pf.GetRoot();
    EXPECT_EQ(pf.ReadString(root, u"S", {}), QStringLiteral("текст <с> & знаками\r\n"));
    EXPECT_EQ(pf.ReadInteger(root, u"I", 0), -9007199254740993LL);
    EXPECT_TRUE(pf.ReadBoolean(root, u"T", false));
    EXPECT_FALSE(pf.ReadBoolean(root, u"F", true));
    // True is stored as the text -1.
    EXPECT_EQ(pf.ReadString(root, u"T", {}), QStringLiteral("-1"));
    // Dates are written as day.month.year hour:minute:second with no leading zeros.
    EXPECT_EQ(pf.ReadString(root, u"D", {}), QStringLiteral("5.3.2024 7:5:9"));
    // ReadDateTime keeps only the date: the 7:05:09 written above comes back as midnight.
    EXPECT_EQ(pf.ReadDateTime(root, u"D", {}), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    // All nine Dbl elements share one name, and ElementsByName returns them in the order they were
    // written.
    const TBlockDocXML stored = root->ElementsByName(u"Dbl");
    ASSERT_EQ(stored.size(), std::size(doubles));
    for (size_t i = 0; i < stored.size(); ++i) {
      QString expected = QString::fromLatin1(doubles[i].fullStop);
      if (comma) expected.replace(u'.', u',');
      EXPECT_EQ(stored[i]->Text(), expected);
      TElementDocXML single(QStringLiteral("x"));
      // Each stored text is copied into a detached element so that ReadDouble parses exactly that
      // text under the current locale.
      pf.WriteString(&single, QStringLiteral("v"), stored[i]->Text());
      // 15 digits: exact to a Single, within 1e-14 of a double.
      const double read = pf.ReadDouble(&single, u"v", -1);
      EXPECT_NEAR(read, doubles[i].value, std::abs(doubles[i].value) * 1e-14) << expected.toStdString();
      // Both values converted to float must be equal, so the Single written from 0.1f reads back
      // as the same float.
      EXPECT_EQ(float(read), float(doubles[i].value));
    }
  }
}

TEST_F(ProjectFileTest, MalformedValuesReadAsDefaults) {
  const QDateTime def(QDate(2020, 6, 15), QTime(10, 30));
  TProjectFile pf;
  auto text = [&](const QString& v) {
    // A new root replaces the whole document, so each case reads only its own v.
    pf.AddElementXML(QStringLiteral("r"));
    pf.WriteString(nullptr, QStringLiteral("v"), v);
  };
  struct IntCase {
    const char* text;
    int64_t expected;
  };
  // Integers tolerate surrounding spaces. Trailing letters, a fraction, empty text or a value past
  // int64 give the default 99.
  for (const IntCase& c : {IntCase{"42", 42}, IntCase{" -7 ", -7}, IntCase{"12x", 99}, IntCase{"", 99},
                           IntCase{"1.5", 99}, IntCase{"99999999999999999999", 99}}) {
    text(QString::fromLatin1(c.text));
    EXPECT_EQ(pf.ReadInteger(nullptr, u"v", 99), c.expected) << c.text;
  }
  struct DoubleCase {
    const char* text;
    double expected;
  };
  // Either decimal separator parses. A second separator, a spaced group, letters, empty text and
  // nan give the default -1.
  for (const DoubleCase& c :
       {DoubleCase{"2.5", 2.5}, DoubleCase{"2,5", 2.5}, DoubleCase{"1E3", 1000}, DoubleCase{"abc", -1},
        DoubleCase{"1,2,3", -1}, DoubleCase{"", -1}, DoubleCase{"1 000", -1}, DoubleCase{"nan", -1}}) {
    text(QString::fromLatin1(c.text));
    EXPECT_EQ(pf.ReadDouble(nullptr, u"v", -1), c.expected) << c.text;
  }
  struct BoolCase {
    const char* text;
    bool def, expected;
  };
  // A number reads as true unless it is 0, and true or false match in any case. Any other text, or
  // empty text, returns the default.
  for (const BoolCase& c : {BoolCase{"-1", false, true}, BoolCase{"0", true, false}, BoolCase{"2", false, true},
                            BoolCase{"TRUE", false, true}, BoolCase{"false", true, false}, BoolCase{"yes", true, true},
                            BoolCase{"yes", false, false}, BoolCase{"", true, true}}) {
    text(QString::fromLatin1(c.text));
    EXPECT_EQ(pf.ReadBoolean(nullptr, u"v", c.def), c.expected) << c.text;
  }
  struct DateCase {
    const char* text;
    QDateTime expected;
  };
  const QDateTime midnight(QDate(2024, 3, 5), QTime(0, 0));
  // Only the date part before the space is used. An impossible day or a too-short text gives the
  // whole default, while an unreadable month or year is taken from the default.
  for (const DateCase& c : {
           DateCase{"5.3.2024 13:45:10", midnight},
           DateCase{"05.03.2024", midnight},
           DateCase{"31.2.2024 0:0:0", def},                                   // no such day
           DateCase{"12", def},                                                // too short
           DateCase{"7.x.2021", QDateTime(QDate(2021, 6, 7), QTime(0, 0))},    // month from the default
           DateCase{"7.8", QDateTime(QDate(2020, 8, 7), QTime(0, 0))},         // year from the default
           DateCase{"1.1.2024.5", QDateTime(QDate(2020, 1, 1), QTime(0, 0))},  // "2024.5" is no year
           DateCase{"0.1.2024", def},
       }) {
    text(QString::fromLatin1(c.text));
    EXPECT_EQ(pf.ReadDateTime(nullptr, u"v", def), c.expected) << c.text;
  }
  // Missing tags and no root give the defaults too.
  EXPECT_EQ(pf.ReadString(nullptr, u"missing", QStringLiteral("d")), QStringLiteral("d"));
  TProjectFile empty;
  // With no document at all, reads return their defaults and writes return nullptr without adding
  // anything.
  EXPECT_EQ(empty.ReadInteger(nullptr, u"v", 5), 5);
  EXPECT_FALSE(empty.TagExists(nullptr, u"v"));
  EXPECT_EQ(empty.WriteString(nullptr, QStringLiteral("v"), QStringLiteral("x")), nullptr);
}

TEST_F(ProjectFileTest, ReadRoutinesIgnoreCaseButElementLookupDoesNot) {
  TProjectFile pf;
  TElementDocXML* root = pf.AddElementXML(QStringLiteral("DataBase"));
  pf.WriteInteger(root, QStringLiteral("Id"), 17);
  pf.WriteInteger(root, QStringLiteral("ID"), 18);
  // Read routines match names without regard to case and take the first match, Id with 17.
  // GetElementXML below needs the exact case.
  EXPECT_EQ(pf.ReadInteger(root, u"id", 0), 17);  // the first match
  EXPECT_TRUE(pf.TagExists(nullptr, u"iD"));
  EXPECT_EQ(pf.GetElementXML(u"id"), nullptr);
  EXPECT_EQ(pf.GetElementXML(u"ID")->Text(), QStringLiteral("18"));
  EXPECT_EQ(pf.GetElementXML(QString()), nullptr);
  // A new root clears the document.
  pf.AddElementXML(QStringLiteral("Other"));
  EXPECT_FALSE(pf.TagExists(nullptr, u"Id"));
  // The document holds one element again, the new root.
  EXPECT_EQ(pf.SimploXML().Doc().Count(), 1);
}

TEST_F(ProjectFileTest, FileBlocksInsideTheProgramFolderKeepATail) {
  const QString program = Paths::ProgramDir();
  ASSERT_TRUE(QDir(program).mkpath("Templates"));
  // An empty file inside the program folder stands for one shipped with the program.
  const QString shipped = program + "Templates/a.jpg";
  QFile(shipped).open(QIODevice::WriteOnly);
  const QString outside = WriteBytes("photo.jpg", QByteArray("JPEGDATA"));

  const QString path = Write("files.data", [&](TProjectFile& pf, TElementDocXML* root) {
    pf.WriteFile(root, QStringLiteral("Shipped"), shipped);
    pf.WriteFile(root, QStringLiteral("Own"), outside);
  });
  TProjectFile pf;
  pf.SetFileName(path);
  pf.OpenFile(true, 0);
  const TElementDocXML* s = pf.GetElementXML(u"Shipped");
  ASSERT_NE(s, nullptr);
  // Inside the program folder only the path tail after it is stored, with a leading slash, and a
  // BeginPos of -1 marks that no block was copied.
  EXPECT_EQ(s->Text(), QStringLiteral("/Templates/a.jpg"));
  EXPECT_EQ(pf.ReadInteger(s, u"BeginPos", 0), -1);
  const TElementDocXML* own = pf.GetElementXML(u"Own");
  EXPECT_EQ(own->Text(), outside);
  // The outside file keeps its full path as text and its bytes as a block.
  EXPECT_EQ(pf.ReadInteger(own, u"BeginPos", -1), 0);  // the only block

  // Lookup ignores case here, and the tail is joined back onto the program folder.
  EXPECT_EQ(QDir::cleanPath(pf.ReadFile(nullptr, u"shipped", {})), QDir::cleanPath(shipped));
  // A copied block is extracted to a new file that keeps the .jpg extension.
  const QString copy = pf.ReadFile(nullptr, u"Own", {});
  EXPECT_NE(copy, outside);
  EXPECT_EQ(ReadBytes(copy), QByteArray("JPEGDATA"));
  EXPECT_TRUE(copy.endsWith(QStringLiteral(".jpg")));
  EXPECT_EQ(pf.ReadFile(nullptr, u"none", QStringLiteral("def")), QStringLiteral("def"));

  // Not while closed for writing: nothing is added.
  TProjectFile closed;
  TElementDocXML* r = closed.AddElementXML(QStringLiteral("r"));
  closed.WriteFile(r, QStringLiteral("F"), outside);
  EXPECT_EQ(r->Count(), 0);
}

TEST_F(ProjectFileTest, StoredTailsThatLeaveTheProgramFolderAreRefused) {
  // Up and Sneaky climb out of the program folder through .., Win uses backslashes, and Inner
  // steps out and back in. NoPos lacks BeginPos, and Wild points at a block the file does not
  // hold.
  const QString index = kDecl + QStringLiteral(
                                    "<r><Up>/../../etc/passwd<BeginPos>-1</BeginPos></Up>"
                                    "<Win>\\Templates\\b.png<BeginPos>-1</BeginPos></Win>"
                                    "<Inner>/Templates/../Res/c.png<BeginPos>-1</BeginPos></Inner>"
                                    "<Sneaky>/Res/../../x<BeginPos>-1</BeginPos></Sneaky>"
                                    "<NoPos>/Res/d.png</NoPos><Wild>x<BeginPos>123456</BeginPos></Wild></r>");
  const QString path = WriteBytes("tails.data", Container(index));
  TProjectFile pf;
  pf.SetFileName(path);
  pf.OpenFile(true, 0);
  const QString program = QDir::cleanPath(Paths::ProgramDir());
  // Tails that would resolve outside the program folder give the default instead of a path.
  EXPECT_EQ(pf.ReadFile(nullptr, u"Up", QStringLiteral("def")), QStringLiteral("def"));
  EXPECT_EQ(pf.ReadFile(nullptr, u"Sneaky", QStringLiteral("def")), QStringLiteral("def"));
  // Backslashes count as separators, and the result is the cleaned absolute path.
  EXPECT_EQ(pf.ReadFile(nullptr, u"Win", {}), program + QStringLiteral("/Templates/b.png"));
  EXPECT_EQ(pf.ReadFile(nullptr, u"Inner", {}), program + QStringLiteral("/Res/c.png"));
  // A tail needs a BeginPos of -1, and a BeginPos past the data has no block to extract, so both
  // give the default.
  EXPECT_EQ(pf.ReadFile(nullptr, u"NoPos", QStringLiteral("def")), QStringLiteral("def"));
  EXPECT_EQ(pf.ReadFile(nullptr, u"Wild", QStringLiteral("def")), QStringLiteral("def"));
}

}  // namespace
}  // namespace idsnap
