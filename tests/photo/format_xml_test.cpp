/*
 * Tests how a TFormatInfo is written to and read back from the XML elements of a TProjectFile: the
 * key names and their order, how numbers, flags and enums are spelled under a Russian default
 * locale, and round trips through a file written under one locale and read under the other. They
 * also cover what loading does with missing, malformed or partial keys and with the price count,
 * with and without keeping present values as defaults. SampleFormat supplies one record with every
 * field moved off its default. The fixture restores the Russian locale after each test, because
 * several tests change the process-wide default.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <QStringList>

#include "foundation/project_file.h"
#include "photo/types.h"
#include "test_support.h"

namespace idsnap {
namespace {

// Every field differs from a cleared TFormatInfo, so a lost or swapped key shows as a mismatch;
// Info2 carries CR LF and the XML-special characters < and &.
TFormatInfo SampleFormat() {
  TFormatInfo f;
  f.Id = 4711;
  f.Name = QStringLiteral("Паспорт РФ");
  f.Category = QStringLiteral("Россия");
  f.Info1 = QStringLiteral("Однородный светлый фон");
  f.Info2 = QStringLiteral("Строка 1\r\nСтрока <2> & 3");
  f.Units = unInch;
  f.Grayscale = true;
  f.W = 1.5f;
  // The expected text "0,100000001490116" is this float widened to double, so the written value
  // keeps the float's exact bits rather than the decimal that was typed.
  f.H = 0.1f;  // not exact in a Single
  f.LayoutType = ltGOST;
  f.BorderTop = 0.25f;
  f.BorderBottom = 0.3f;
  f.FrontSize = 0.9f;
  f.CornerType = 4;
  f.CornerW = 0.5f;
  f.CornerH = 0.6f;
  f.PaperType = psMatt;
  f.PhotoCount = 6;
  f.WhiteBorder = false;
  f.FaceSizeEnabled = true;
  f.FaceSizeMin = 65.5f;
  f.FaceSizeMax = 79;
  f.EyesDistanceEnabled = true;
  f.EyesDistanceMin = 0.2f;
  f.EyesDistanceMax = 0.4f;
  f.PriceArray = {100, 150.5f, 0, 199.99f};
  f.IconIndex = 3;
  return f;
}

class FormatXmlTest : public test::TempDirTest {
 protected:
  void TearDown() override {
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    TempDirTest::TearDown();
  }
};

TEST_F(FormatXmlTest, WritesEveryKeyInStoredOrderWithItsKind) {
  // Under this locale decimals use a comma, true is written -1 and false 0, enums are written as
  // integers, and prices as a Price count followed by Pr0 … Pr3.
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  TProjectFile pf;
  TElementDocXML* root = pf.AddElementXML(QStringLiteral("DataBase"));
  const TElementDocXML* e = SampleFormat().SaveToXML(pf, root);
  // SaveToXML appends one "Format" child to root and returns it.
  ASSERT_EQ(e, root->Element(0));
  EXPECT_EQ(e->Name(), QStringLiteral("Format"));
  QStringList pairs;
  // The pairs are compared as lists, so the order of the keys is checked as well as their text.
  for (const auto& c : e->Elements()) pairs << c->Name() + u'=' + c->Text();
  const QStringList expected = {"Id=4711",
                                "Name=Паспорт РФ",
                                "Category=Россия",
                                "Info1=Однородный светлый фон",
                                "Info2=Строка 1\r\nСтрока <2> & 3",
                                "Units=1",
                                "Grayscale=-1",
                                "W=1,5",
                                "H=0,100000001490116",
                                "Layout=1",
                                "BorderTop=0,25",
                                "BorderBottom=0,300000011920929",
                                "FrontSize=0,899999976158142",
                                "CornerType=4",
                                "CornerW=0,5",
                                "CornerH=0,600000023841858",
                                "PaperType=1",
                                "PhotoCount=6",
                                "WhiteBorder=0",
                                "FaceEnab=-1",
                                "FaceMin=65,5",
                                "FaceMax=79",
                                "EyesEnab=-1",
                                "EyesMin=0,200000002980232",
                                "EyesMax=0,400000005960464",
                                "IconIndex=3",
                                "Price=4",
                                "Pr0=100",
                                "Pr1=150,5",
                                "Pr2=0",
                                "Pr3=199,990005493164"};
  EXPECT_EQ(pairs, expected);
}

TEST_F(FormatXmlTest, RoundTripsThroughAContainerOnBothLocales) {
  const TFormatInfo original = SampleFormat();
  TFormatInfo cleared;
  // Apart from its Id, cleared is a default record; reading it back must give the default 29
  // prices.
  cleared.Id = 12;
  // Each file is written under one locale and read under the other, so the stored text must not
  // depend on the default locale; both records must read back equal under operator==.
  for (const QLocale& writeLocale : {QLocale(QLocale::Russian, QLocale::Russia), QLocale::c()}) {
    QLocale::setDefault(writeLocale);
    const QString path = TempPath("Formats.data");
    {
      TProjectFile pf;
      pf.SetFileName(path);
      pf.OpenFile(false, 0);
      TElementDocXML* root = pf.AddElementXML(QStringLiteral("DataBase"));
      original.SaveToXML(pf, root);
      cleared.SaveToXML(pf, root);
      pf.FlushXML();
      pf.CloseFile();
    }
    // The closing brace above has already dropped the writing TProjectFile, so the file is
    // reopened here for reading only.
    QLocale::setDefault(writeLocale == QLocale::c() ? QLocale(QLocale::Russian, QLocale::Russia) : QLocale::c());
    TProjectFile pf;
    pf.SetFileName(path);
    pf.OpenFile(true, 0);
    ASSERT_EQ(pf.GetRoot()->Count(), 2);
    TFormatInfo a, b;
    a.LoadFromXML(pf, pf.GetRoot()->Element(0));
    b.LoadFromXML(pf, pf.GetRoot()->Element(1));
    EXPECT_TRUE(a == original) << writeLocale.name().toStdString();
    EXPECT_TRUE(b == cleared);
    EXPECT_EQ(b.PriceArray.size(), 29u);
  }
}

// Without the defaults flag, loading starts from a cleared record: every missing key is reset
// rather than kept from SampleFormat, Id becomes -1 and the price array ends up empty.
TEST_F(FormatXmlTest, MissingKeysKeepClearedDefaultsExceptIdAndPrices) {
  TProjectFile pf;
  TElementDocXML* e = pf.AddElementXML(QStringLiteral("Anything"));
  pf.WriteString(e, QStringLiteral("name"), QStringLiteral("Виза"));  // keys ignore case
  pf.WriteString(e, QStringLiteral("W"), QStringLiteral("abc"));      // malformed: default
  // An unknown unit value is kept as it is, not checked against the known units.
  pf.WriteInteger(e, QStringLiteral("Units"), 7);                     // taken as stored
  TFormatInfo f = SampleFormat();
  f.LoadFromXML(pf, e);

  TFormatInfo expected;
  expected.Id = -1;
  expected.Name = QStringLiteral("Виза");
  expected.Units = TUnits(7);
  expected.PriceArray.clear();
  EXPECT_TRUE(f == expected);
  EXPECT_EQ(int(f.Units), 7);
}

// The Price count sets the array's length: a missing PrN reads as 0, a PrN past the count (Pr4
// when the count is 2) is ignored, and a zero or negative count gives an empty array.
TEST_F(FormatXmlTest, PriceCountDecidesTheArrayAndMissingPricesReadZero) {
  struct Case {
    const char* count;
    std::vector<float> expected;
  };
  const Case cases[] = {
      {"5", {10, 11, 12, 0, 14}},  // "Pr3" is missing
      {"2", {10, 11}},
      {"0", {}},
      {"-3", {}},
  };
  for (const auto& c : cases) {
    TProjectFile pf;
    TElementDocXML* e = pf.AddElementXML(QStringLiteral("Format"));
    pf.WriteString(e, QStringLiteral("Price"), QString::fromLatin1(c.count));
    for (int i : {0, 1, 2, 4}) pf.WriteDouble(e, QStringLiteral("Pr%1").arg(i), 10 + i);
    TFormatInfo f;
    f.LoadFromXML(pf, e);
    EXPECT_EQ(f.PriceArray, c.expected) << c.count;
  }
  // A damaged count cannot claim gigabytes.
  TProjectFile pf;
  TElementDocXML* e = pf.AddElementXML(QStringLiteral("Format"));
  // A count of two billion must be capped at no more than 10000 entries instead of being
  // allocated.
  pf.WriteInteger(e, QStringLiteral("Price"), 2000000000);
  TFormatInfo f;
  f.LoadFromXML(pf, e);
  EXPECT_LE(f.PriceArray.size(), 10000u);
}

// With the flag set, a missing key keeps the record's current value; the count 5 grows the array,
// Pr0 … Pr3 keep SampleFormat's prices and Pr4 reads 44, while Id still becomes -1.
TEST_F(FormatXmlTest, PresentValuesCanServeAsDefaults) {
  TProjectFile pf;
  TElementDocXML* e = pf.AddElementXML(QStringLiteral("Format"));
  pf.WriteString(e, QStringLiteral("Name"), QStringLiteral("Другое"));
  pf.WriteInteger(e, QStringLiteral("Price"), 5);
  pf.WriteDouble(e, QStringLiteral("Pr4"), 44);
  TFormatInfo f = SampleFormat();
  f.LoadFromXML(pf, e, true);
  TFormatInfo expected = SampleFormat();
  expected.Id = -1;
  expected.Name = QStringLiteral("Другое");
  expected.PriceArray = {100, 150.5f, 0, 199.99f, 44};
  EXPECT_TRUE(f == expected);
}

}  // namespace
}  // namespace idsnap
