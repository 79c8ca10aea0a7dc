/*
 * Tests the week-file layer that the journals share. It covers DOS date-time packing and its
 * checked decoding, and the byte layout of a week file: a scrambled, length-prefixed UTF-16
 * container followed by a plain 4-byte stamp. DecodeWeekFile classifies a file by its content
 * alone. The light reader ForEachWeekItem must yield the same fields the full XML tree reads. A
 * text too large for the tree is refused as a whole, and WeekFolder renames such a file with a
 * .bad suffix instead of reading part of it.
 */
#include "journal/week_files.h"

#include "foundation/project_file.h"
#include "week_fixtures.h"

namespace idsnap {
namespace {

using test::At;

// Moments outside 1980–2107 and an invalid QDateTime encode as 0. Inside the range, seconds are
// kept in two-second steps, so 10:30:01 packs the same as 10:30:00.
TEST(DosDateTime, EncodesFieldsAndRefusesYearsOutsideItsRange) {
  struct Case {
    QDateTime moment;
    uint32_t value;
  };
  const Case cases[] = {
      {At(1980, 1, 1, 0, 0, 0), 0x00210000},
      {At(2024, 3, 15, 10, 30, 0), 0x586F53C0},
      {At(2024, 3, 15, 10, 30, 1), 0x586F53C0},  // two-second steps
      {At(2107, 12, 31, 23, 59, 59), 0xFF9FBF7D},
      {At(2044, 1, 1, 0, 0, 0), 0x80210000},  // the sign bit from 2044 on
      {At(1979, 12, 31, 23, 59, 58), 0},
      {At(2108, 1, 1, 0, 0, 0), 0},
      {QDateTime(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.moment.toString(Qt::ISODate).toStdString());
    EXPECT_EQ(DateTimeToFileDate(c.moment), c.value);
    // 0 means the moment was refused, so there is nothing to decode.
    if (c.value == 0) continue;
    const std::optional<QDateTime> back = FileDateToDateTime(c.value);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->date(), c.moment.date());
    // Decoding gives the even second at or below the original; for example, 59 comes back as 58.
    EXPECT_EQ(back->time().second(), c.moment.time().second() / 2 * 2);
  }
}

// Each field is checked, including month lengths and leap years, and a bad value gives an empty
// optional.
TEST(DosDateTime, DecoderRefusesImpossibleDatesInsteadOfRaising) {
  struct Case {
    uint32_t value;
    bool valid;
  };
  const Case cases[] = {
      {0, false},                       // day 0, month 0
      {0x565F0000, false},              // 31 February 2023
      {0x565D0000, false},              // 29 February 2023
      {0x585D0000, true},               // 29 February 2024
      {13u << 21 | 1u << 16, false},    // month 13
      {0x00210000 | 24u << 11, false},  // hour 24
      {0x00210000 | 60u << 5, false},   // minute 60
      {0x00210000 | 30u, false},        // second 60
      {0x00210000 | 29u, true},         // second 58
      {0xFFFFFFFF, false},
  };
  for (const Case& c : cases) EXPECT_EQ(FileDateToDateTime(c.value).has_value(), c.valid) << std::hex << c.value;
}

// The text is parsed as 64 bits and the low 32 are kept, so -1933490176 and 2361477120 (2^32 −
// 1933490176) read the same. Spaces are trimmed, and a non-number gives 0.
TEST(DosDateTime, StoredTextsReadAsSixtyFourBitsKeepingTheLow32) {
  struct Case {
    QString text;
    uint32_t value;
  };
  const Case cases[] = {{"1483689920", 1483689920u},
                        {"-1933490176", 2361477120u},
                        {"2361477120", 2361477120u},
                        {" 42 ", 42u},
                        {"abc", 0u},
                        {"", 0u}};
  for (const Case& c : cases) {
    WeekItem item;
    item.Fields = {{u"D", c.text}};
    EXPECT_EQ(item.FileDate(u"D"), c.value) << c.text.toStdString();
    // A field that is not there also reads as 0.
    EXPECT_EQ(item.FileDate(u"DT"), 0u);
  }
}

// A week file is the container XOR-ed with the journal key from byte 0 and a
// plain stamp behind it; the container part is what the data-file reader
// of every other file reads.
TEST(WeekFileBytes, ScrambledContainerThenPlainStamp) {
  const QString xml = test::JournalXml({"x"}, At(2024, 3, 15));
  const QByteArray bytes = EncodeWeekFile(xml, 0x586F53C0);
  // The layout is a 4-byte length, two bytes per UTF-16 unit, 8 zero bytes, then the 4-byte stamp.
  ASSERT_EQ(bytes.size(), 4 + 2 * xml.size() + 8 + 4);
  EXPECT_EQ(bytes.right(4), test::Stamp(0x586F53C0));

  // Only the container is XOR-ed, so the stamp is cut off before the key is undone.
  QByteArray container = bytes.left(bytes.size() - 4);
  XorBytes(container, kXorKeyJournal);
  EXPECT_EQ(container, test::PlainContainer(xml));
  // The length prefix counts UTF-16 units, not bytes.
  EXPECT_EQ(container.left(4), test::Stamp(uint32_t(xml.size())));
  EXPECT_EQ(container.right(8), QByteArray(8, '\0'));
  EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(container.constData() + 4), xml.size()), xml);

  const WeekFileContent decoded = DecodeWeekFile(bytes);
  EXPECT_EQ(decoded.Shape, WeekFileShape::Sound);
  EXPECT_EQ(decoded.Xml, xml);
  ASSERT_TRUE(decoded.Stamp);
  EXPECT_EQ(*decoded.Stamp, At(2024, 3, 15, 10, 30, 0));
}

TEST(WeekFileBytes, ShapeIsJudgedByContent) {
  const QString xml = test::JournalXml({"a", "b"}, At(2024, 3, 15));
  const QByteArray sound = EncodeWeekFile(xml, 0x586F53C0);
  const QByteArray scrambled = sound.left(sound.size() - 4);
  const QByteArray plain = test::PlainContainer(xml);
  struct Case {
    const char* name;
    QByteArray bytes;
    WeekFileShape shape;
    bool stamp;
  };
  // A stamp counts only if it is there and decodes, so stamp 0 and 31 February still give
  // Scrambled with no stamp. An unscrambled container is accepted as Plain. When the length or the
  // trailing bytes do not fit, as with an extra stamp or a length past the end, the file is
  // Corrupt and yields no XML.
  const Case cases[] = {
      {"sound", sound, WeekFileShape::Sound, true},
      {"scrambled, stamp 0", scrambled + test::Stamp(0), WeekFileShape::Scrambled, false},
      {"scrambled, 31 February", scrambled + test::Stamp(0x565F0000), WeekFileShape::Scrambled, false},
      {"scrambled, no stamp", scrambled, WeekFileShape::Scrambled, false},
      {"plain with stamp", plain + test::Stamp(0x586F53C0), WeekFileShape::Plain, true},
      {"plain, no stamp", plain, WeekFileShape::Plain, false},
      {"two stamps", sound + test::Stamp(0x586F53C0), WeekFileShape::Corrupt, false},
      {"truncated", sound.left(sound.size() / 2), WeekFileShape::Corrupt, false},
      {"empty", QByteArray(), WeekFileShape::Corrupt, false},
      {"garbage", QByteArray(300, 'Z'), WeekFileShape::Corrupt, false},
      {"length beyond the file", QByteArray("\xff\xff\xff\x7f", 4) + plain.mid(4), WeekFileShape::Corrupt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WeekFileContent d = DecodeWeekFile(c.bytes);
    EXPECT_EQ(d.Shape, c.shape);
    EXPECT_EQ(d.Stamp.has_value(), c.stamp);
    EXPECT_EQ(d.Xml, c.shape == WeekFileShape::Corrupt ? QString() : xml);
  }
}

// Texts in the writers' form are read in place; everything must come out as
// the XML tree reads it, whatever the form.
TEST(WeekItems, ReadAsTheTreeReadsThem) {
  const QString decl = R"(<?xml version="1.0" encoding="UTF-16"?>)";
  const QString texts[] = {
      decl + "<Stats><LR><D>1</D><A>3</A><M>&lt;b&gt; &amp; &lt</M></LR><LR><D>2</D><A>x</A><M>b</M></LR></Stats>",
      decl + "<Stats><LR><D> 7 </D><M> </M><M>?xml no</M></LR></Stats>",
      decl + "<Stats><LR><M>/M</M><D>4</D></LR></Stats>",
      decl + "<Stats>\r\n <LR>\r\n<D>5</D> </LR></Stats>",
      decl + "<Stats><LR><M><![CDATA[a<b]]></M><D>6</D></LR></Stats>",
      decl + "<Stats><LR><D>1</D><X><Y>2</Y></X><A>9</A></LR></Stats>",
      decl + "<Stats><LR><D>1</D></LR><LR><D>2</D>",
      decl + "<Stats><lr><d>5</d><D>6</D><a>1</a></lr><Other></Other></Stats>",
      decl + "<Stats></Stats>trailing",
      decl + "<Stats></Stats>",
      decl,
      decl + "<Stats><LR><D>1</D></Stats>",
      decl + "<Stats><LR><LR>1</LR></LR></Stats>",
  };
  for (const QString& text : texts) {
    SCOPED_TRACE(text.toStdString());
    TSimploXML tree;
    // Every text, even the unclosed or trailing ones, must load into the tree, because the reader
    // is judged against the tree's result.
    ASSERT_TRUE(tree.LoadFromString(text));
    std::vector<QStringList> expected;  // per child: name=text of each field, first match by name
    if (const TElementDocXML* root = tree.Root()) {
      for (const auto& child : root->Elements()) {
        QStringList fields;
        for (const auto& f : child->Elements())
          fields << f->Name() + "=" + TProjectFile::FindTag(child.get(), f->Name())->Text();
        expected.push_back(fields);
      }
    }
    std::vector<QStringList> read;
    // The callback gets the items in order, each with its index counted from 0, and the call
    // returns true for any text the tree accepts.
    EXPECT_TRUE(ForEachWeekItem(text, [&](qsizetype j, const WeekItem& item) {
      EXPECT_EQ(j, qsizetype(read.size()));
      QStringList fields;
      for (const auto& f : item.Fields) fields << f.Name.toString() + "=" + item.String(f.Name, "<none>");
      read.push_back(fields);
    }));
    EXPECT_EQ(read, expected);
  }
  WeekItem item;
  const QString d = "D", a = "A", tp = "TP", s = " 12,5 ", sa = "abc", n = "-1933490176";
  item.Fields = {{d, n}, {a, sa}, {tp, s}};
  // Field names match without regard to case, so "d" finds D; the text is read as a signed 32-bit
  // value.
  EXPECT_EQ(item.Integer(u"d", 0), -1933490176);
  // A field that is not a number, or one that is missing, gives the default.
  EXPECT_EQ(item.Integer(u"A", 7), 7);
  EXPECT_EQ(item.Integer(u"none", 8), 8);
  // Spaces are trimmed, and the comma is read as the decimal point.
  EXPECT_DOUBLE_EQ(item.Double(u"TP", 0), 12.5);
  EXPECT_DOUBLE_EQ(item.Double(u"A", 3), 3);
}

// More items than the tree accepts: refused as a whole, and such a file is
// set aside rather than read in part.
TEST(WeekItems, TextsTheTreeRefusesAreRefusedWhole) {
  QString text = R"(<?xml version="1.0" encoding="UTF-16"?><Stats>)";
  // One record more than fits, so the item count just passes kMaxTagItems.
  const int records = int(kMaxTagItems / 11) + 1;  // 11 items a record
  for (int i = 0; i < records; ++i) text += "<LR><D>1</D><A>1</A><M>m</M></LR>";
  text += "</Stats>";
  int calls = 0;
  // The refusal comes before any item is handed out, so the callback never runs.
  EXPECT_FALSE(ForEachWeekItem(text, [&](qsizetype, const WeekItem&) { ++calls; }));
  EXPECT_EQ(calls, 0);

  QTemporaryDir dir;
  test::WriteBytes(dir.filePath("0001.slg"), EncodeWeekFile(text, 0x586F53C0));
  WeekFolder folder(dir.path(), ".slg");
  int files = 0;
  // The file is renamed with .bad and never passed to the callback, rather than being read in
  // part.
  folder.ForEachFile([&](const WeekFileData&) { ++files; });
  EXPECT_EQ(files, 0);
  EXPECT_EQ(test::FileNames(dir.path()), QStringList{"0001.slg.bad"});
}

}  // namespace
}  // namespace idsnap
