#include "foundation/simplo_xml.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include "test_support.h"

namespace idsnap {
namespace {

// Items as "T:name" and "X:text", joined by "|".
QString Items(const QString& text) {
  TTagList tags;
  if (!ParseTags(text, tags)) return QStringLiteral("<refused>");
  QStringList out;
  for (const auto& t : tags) out << (t.IsTag ? QStringLiteral("T:") : QStringLiteral("X:")) + t.Text;
  return out.join(u'|');
}

// The tree as "name=text{children}" (text and braces only when present).
QString Dump(const TElementDocXML* e) {
  // Recursion is fine here: the fixtures are shallow.
  QString s = e->Name();
  if (!e->Text().isEmpty()) s += u'=' + e->Text();
  if (e->Count() > 0) {
    QStringList kids;
    for (const auto& c : e->Elements()) kids << Dump(c.get());
    s += u'{' + kids.join(u',') + u'}';
  }
  return s;
}

QString Tree(const QString& text) {
  TSimploXML xml;
  if (!xml.LoadFromString(text)) return QStringLiteral("<failed>");
  return xml.Root() ? Dump(xml.Root()) : QStringLiteral("<no root>");
}

TEST(ParseTags, SplitsWithTheStoredFormatsQuirks) {
  struct Case {
    const char16_t* text;
    const char16_t* items;
  };
  const Case cases[] = {
      // Blank items vanish, the declaration is skipped, texts stay untrimmed.
      {u"<?xml version=\"1.0\"?>\r\n <a>  x  </a> ", u"T:a|X:  x  |T:/a"},
      // Only &lt; and &gt; are decoded.
      {u"<a>&lt;b&gt; &amp; &quot;</a>", u"T:a|X:<b> &amp; &quot;|T:/a"},
      {u"<a&lt;>x</a&lt;>", u"T:a<|X:x|T:/a<"},
      // CDATA in any case joins the text around it; its entities still decode.
      {u"<a>x<![cdata[<b>&lt;]]>y</a>", u"T:a|X:x<b><y|T:/a"},
      {u"<a><![CDATA[]]></a>", u"T:a|T:/a"},
      // Unterminated CDATA: "<!" is skipped and the rest reads as text.
      {u"<a>x<![CDATA[yz</a>", u"T:a|X:x[CDATA[yz|T:/a"},
      // An unterminated tag and trailing text are dropped.
      {u"<a>text<b", u"T:a|X:text"},
      {u"<a></a>tail", u"T:a|T:/a"},
      // "<" inside a tag is part of it; ">" outside is text.
      {u"<a<b>c>d</a>", u"T:a<b|X:c>d|T:/a"},
      // Any item beginning with "?xml" is skipped, texts included.
      {u"<a>?xml text</a>", u"T:a|T:/a"},
      {u"<a> ?xml</a>", u"T:a|X: ?xml|T:/a"},
      {u"<b/>", u"T:b/"},
      {u"", u""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Items(QString::fromUtf16(c.text)), QString::fromUtf16(c.items))
        << QString::fromUtf16(c.text).toStdString();
}

TEST(ParseTags, RefusesMoreThanItsCapacity) {
  QString text = QStringLiteral("<a>").repeated(int(kMaxTagItems));
  TTagList tags;
  EXPECT_TRUE(ParseTags(text, tags));
  EXPECT_EQ(qsizetype(tags.size()), kMaxTagItems);
  text += QStringLiteral("<a>");
  EXPECT_FALSE(ParseTags(text, tags));
  EXPECT_TRUE(tags.empty());

  // Blank items do not count.
  TSimploXML xml;
  EXPECT_TRUE(xml.LoadFromString(QStringLiteral("<a> ").repeated(int(kMaxTagItems))));
  int errors = 0;
  xml.OnXMLError = [&](TSimploXML* sender) {
    EXPECT_EQ(sender, &xml);
    ++errors;
  };
  EXPECT_FALSE(xml.LoadFromString(text));
  EXPECT_EQ(xml.Root(), nullptr);
  EXPECT_EQ(errors, 1);
}

TEST(SimploXML, BuildsTreesAsTheStoredFilesExpect) {
  struct Case {
    const char16_t* text;
    const char16_t* tree;
  };
  const Case cases[] = {
      {u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><r><a>1</a><b></b></r>", u"r{a=1,b}"},
      // Blanks only: an empty text.
      {u"<r>   </r>", u"r"},
      // Text, child, text: the child and the second text.
      {u"<r>one<c>x</c>two</r>", u"r=two{c=x}"},
      // A self-closing tag opens an element; what follows becomes its children.
      {u"<r><b/><c>1</c></r>", u"r{b/{c=1,/r}}"},
      // A mismatched end tag opens a child named after it.
      {u"<r><b></x></b></r>", u"r{b{/x{/b{/r}}}}"},
      // Attributes are part of the name.
      {u"<r x=\"1\">t</r>", u"r x=\"1\"=t{/r}"},
      // Only the first top-level element is read.
      {u"<?xml?><a>1</a><b>2</b>", u"a=1"},
      // Text before the first tag is ignored; a text item "/name" also ends it.
      {u"lead<a>/a<b></b>", u"a"},
      // Running past the end closes everything silently.
      {u"<a><b>x<", u"a{b=x}"},
      {u"no tags at all", u"<no root>"},
      {u"</>", u"<no root>"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Tree(QString::fromUtf16(c.text)), QString::fromUtf16(c.tree)) << QString::fromUtf16(c.text).toStdString();
}

TEST(SimploXML, EmptyTextFailsAndRaisesTheErrorEvent) {
  TSimploXML xml;
  xml.CreateRoot(QStringLiteral("keep"));
  EXPECT_FALSE(xml.LoadFromString(QString()));  // no handler assigned: no crash
  EXPECT_EQ(xml.Root(), nullptr);
  TSimploXML* seen = nullptr;
  xml.OnXMLError = [&](TSimploXML* sender) { seen = sender; };
  xml.CreateRoot(QStringLiteral("keep"));
  EXPECT_FALSE(xml.LoadFromString(QString()));
  EXPECT_EQ(seen, &xml);
  EXPECT_EQ(xml.Root(), nullptr);
}

TEST(SimploXML, TextFormEscapesOnlyAngleBrackets) {
  TSimploXML xml;
  EXPECT_EQ(xml.AsString(), QString());
  TElementDocXML* root = xml.CreateRoot(QStringLiteral("DataBase"));
  root->AddElement(QStringLiteral("a"))->SetText(QStringLiteral("1 < 2 & \"3\" > 0\r\nвторая"));
  root->AddElement(QStringLiteral("empty"));
  root->AddElement(QStringLiteral("n<m"))->AddElement(QStringLiteral("deep"))->SetText(QStringLiteral("&lt;"));
  const QString expected = QStringLiteral(
      "<?xml version=\"1.0\" encoding=\"UTF-16\"?><DataBase><a>1 &lt; 2 & \"3\" &gt; 0\r\nвторая</a>"
      "<empty></empty><n&lt;m><deep>&lt;</deep></n&lt;m></DataBase>");
  EXPECT_EQ(xml.AsString(), expected);

  // Reading gives the same tree back, except the literal "&lt;" text, which
  // the format cannot tell from an escaped "<".
  TSimploXML back;
  ASSERT_TRUE(back.LoadFromString(expected));
  EXPECT_EQ(Dump(back.Root()), QStringLiteral("DataBase{a=1 < 2 & \"3\" > 0\r\nвторая,empty,n<m{deep=<}}"));
}

TEST(SimploXML, DeepHostileNestingNeitherCrashesNorLosesLevels) {
  // A few hundred thousand unmatched tags: built, written, read back and freed
  // without recursion.
  constexpr int kDepth = 300000;
  const QString text = QStringLiteral("<a>").repeated(kDepth) + QStringLiteral("x");
  TSimploXML xml;
  ASSERT_TRUE(xml.LoadFromString(text));
  int depth = 0;
  const TElementDocXML* e = xml.Root();
  for (; e != nullptr; e = e->Count() ? e->Element(0) : nullptr) {
    ++depth;
    ASSERT_LE(e->Count(), 1);
  }
  EXPECT_EQ(depth, kDepth);

  const QString written = xml.AsString();
  EXPECT_EQ(written.size(), 39 + kDepth * 7);
  EXPECT_EQ(written.mid(39 + 3 * (kDepth - 1), 11), QStringLiteral("<a></a></a>"));
  // Written whole, its 600000 items are past what a text may hold.
  TSimploXML back;
  EXPECT_FALSE(back.LoadFromString(written));
  xml.Clear();
  EXPECT_EQ(xml.Root(), nullptr);

  // Within the capacity, the deep text reads back to the same text.
  const int depth2 = int(kMaxTagItems / 2);
  ASSERT_TRUE(xml.LoadFromString(QStringLiteral("<a>").repeated(depth2)));
  const QString written2 = xml.AsString();
  ASSERT_TRUE(back.LoadFromString(written2));
  EXPECT_EQ(back.AsString(), written2);
}

TEST(ElementDocXML, ChildrenByNameAndDeletion) {
  TElementDocXML e(QStringLiteral("r"));
  e.AddElement(QStringLiteral("x"))->SetText(QStringLiteral("1"));
  e.AddElement(QStringLiteral("X"));
  TElementDocXML* third = e.AddElement(QStringLiteral("x"));
  third->SetText(QStringLiteral("3"));
  third->AddElement(QStringLiteral("sub"));
  const TBlockDocXML found = e.ElementsByName(u"x");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[1]->Text(), QStringLiteral("3"));
  EXPECT_TRUE(e.ElementsByName(u"y").empty());

  EXPECT_FALSE(e.Delete(-1));
  EXPECT_FALSE(e.Delete(3));
  EXPECT_EQ(e.Count(), 3);
  EXPECT_TRUE(e.Delete(0));
  ASSERT_EQ(e.Count(), 2);
  EXPECT_EQ(e.Element(0)->Name(), QStringLiteral("X"));
  e.SetText(QStringLiteral("t"));
  e.Clear();
  EXPECT_EQ(e.Count(), 0);
  EXPECT_EQ(e.Text(), QStringLiteral("t"));
  EXPECT_EQ(e.Name(), QStringLiteral("r"));
}

class SimploXMLFileTest : public test::TempDirTest {};

TEST_F(SimploXMLFileTest, TextFileRoundTripAndMissingFile) {
  TSimploXML xml;
  xml.CreateRoot(QStringLiteral("r"))->AddElement(QStringLiteral("имя"))->SetText(QStringLiteral("значение"));
  ASSERT_TRUE(xml.SaveAsFile(TempPath("t.xml")));
  TSimploXML back;
  ASSERT_TRUE(back.LoadFromFile(TempPath("t.xml")));
  EXPECT_EQ(back.AsString(), xml.AsString());

  EXPECT_FALSE(back.LoadFromFile(TempPath("missing.xml")));
  EXPECT_EQ(back.Root(), nullptr);
  EXPECT_FALSE(xml.SaveAsFile(TempPath("no/such/folder/t.xml")));
}

}  // namespace
}  // namespace idsnap
