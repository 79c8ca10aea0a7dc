// The printer set to the sheet's paper: the page a paper asks for, which of
// a printer's page sizes takes it, and a printer that cannot.
#include "print/printer_paper.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "foundation/prompts.h"
#include "test_support.h"

namespace idsnap::print {
namespace {

// Builds paper settings from a name, units, size and orientation; DPI defaults to 300, which only
// matters for sizes in pixels.
TPageSettings Paper(const QString& name, TUnits units, float w, float h, bool portrait, int dpi = 300) {
  TPageSettings s;
  s.Name = name;
  s.Units = units;
  s.PageW = w;
  s.PageH = h;
  s.Portrait = portrait;
  s.DPI = dpi;
  return s;
}

// Sizes are compared in millimetres, whatever unit the page size was made in.
QSizeF Mm(const QPageSize& size) { return size.size(QPageSize::Millimeter); }

// A size as CUPS lists it: a key and points.
QPageSize Listed(const char* key, int wPt, int hPt) { return QPageSize(QSize(wPt, hPt), QString::fromLatin1(key)); }

// The page comes out upright whichever way the size was given, and the Portrait flag alone sets
// the orientation. Inches and pixels convert to millimetres: 4 × 6 in is 101.6 × 152.4 mm, as is
// 1200 × 1800 pixels at 300 dpi.
TEST(PrinterPaper, ThePageIsThePapersOwnSizeTurnedByItsOrientation) {
  struct Case {
    TPageSettings paper;
    double w, h;  // millimetres, upright
    QPageLayout::Orientation orientation;
    QPageSize::PageSizeId id;  // a standard size stays the one every driver knows
  };
  const Case cases[] = {
      {Paper("Лист 10x15 см", unMm, 102, 152, true), 102, 152, QPageLayout::Portrait, QPageSize::Custom},
      {Paper("Лист 10x15 см", unMm, 152, 102, true), 102, 152, QPageLayout::Portrait, QPageSize::Custom},  // given wide
      {Paper("Бумага A5", unMm, 148, 210, false), 148, 210, QPageLayout::Landscape, QPageSize::A5},
      {Paper("Бумага A4", unMm, 210, 297, true), 210, 297, QPageLayout::Portrait, QPageSize::A4},
      {Paper("4x6", unInch, 4, 6, true), 101.6, 152.4, QPageLayout::Portrait, QPageSize::Custom},
      {Paper("пиксели", unPixels, 1200, 1800, true, 300), 101.6, 152.4, QPageLayout::Portrait, QPageSize::Custom},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paper.Name.toStdString() + (c.paper.Portrait ? " portrait" : " landscape"));
    const QPageLayout layout = SheetPageLayout(c.paper);
    EXPECT_NEAR(Mm(layout.pageSize()).width(), c.w, 0.01);
    EXPECT_NEAR(Mm(layout.pageSize()).height(), c.h, 0.01);
    EXPECT_EQ(layout.orientation(), c.orientation);
    EXPECT_EQ(layout.pageSize().id(), c.id);
    // A size of its own carries the paper's name, so the dialog can show it.
    if (c.id == QPageSize::Custom) {
      EXPECT_EQ(layout.pageSize().name(), c.paper.Name) << "shown in the dialog";
    }
  }
}

TEST(PrinterPaper, APrinterTakesThePaperByItsOwnNearSizeOrACustomOneWithinItsLimits) {
  // 288 × 432 pt is 101.6 × 152.4 mm, within 0.4 mm of the 102 × 152 sheet; 283 × 425 pt is about
  // 99.8 × 149.9 mm, about 2 mm off.
  const QPageSize a4(QPageSize::A4), fourBySix = Listed("4x6", 288, 432), tenByFifteen = Listed("100x150", 283, 425);
  PrinterPapers listing;
  listing.Name = QStringLiteral("Фотопринтер");
  listing.Sizes = {a4, tenByFifteen, fourBySix};
  // Only A4 is listed, but custom pages from 50 × 50 to 216 × 356 mm are allowed, so 13 × 18 fits
  // while A3 (420 mm long) and the 30 × 40 stamp do not.
  PrinterPapers custom = listing;
  custom.Sizes = {a4};
  custom.CustomSizes = true;
  custom.MinimumMm = QSizeF(50, 50);
  custom.MaximumMm = QSizeF(216, 356);
  // Empty limits leave custom sizes unbounded, so A3 is taken.
  PrinterPapers unlimited = custom;
  unlimited.MinimumMm = unlimited.MaximumMm = QSizeF();

  const QPageSize sheet10x15 = SheetPageLayout(Paper("Лист 10x15 см", unMm, 102, 152, true)).pageSize();
  const QPageSize sheetA4 = SheetPageLayout(Paper("Бумага A4", unMm, 210, 297, true)).pageSize();
  const QPageSize sheetA3 = SheetPageLayout(Paper("Бумага A3", unMm, 297, 420, true)).pageSize();
  const QPageSize sheet13x18 = SheetPageLayout(Paper("Лист 13x18 см", unMm, 130, 180, true)).pageSize();
  const QPageSize stamp = SheetPageLayout(Paper("Марка", unMm, 30, 40, true)).pageSize();
  struct Case {
    const char* what;
    const QPageSize& paper;
    const PrinterPapers& printer;
    std::optional<QPageSize> expected;
  };
  const Case cases[] = {
      {"the listed 4x6 within 0.4 mm, not 100x150 2 mm off", sheet10x15, listing, fourBySix},
      {"a listed standard size", sheetA4, listing, a4},
      {"not listed, no custom sizes", sheet13x18, listing, std::nullopt},
      {"not listed, a custom size within the limits", sheet13x18, custom, sheet13x18},
      {"longer than the largest custom page", sheetA3, custom, std::nullopt},
      {"smaller than the smallest custom page", stamp, custom, std::nullopt},
      {"custom sizes without named limits", sheetA3, unlimited, sheetA3},
      {"a printer that lists nothing is taken at its word", sheet13x18, PrinterPapers{}, sheet13x18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<QPageSize> chosen = PrinterPageSize(c.paper, c.printer);
    ASSERT_EQ(chosen.has_value(), c.expected.has_value());
    if (chosen) {
      EXPECT_TRUE(chosen->isEquivalentTo(*c.expected))
          << Mm(*chosen).width() << " x " << Mm(*chosen).height() << " " << chosen->key().toStdString();
      // The key must match too: a listed size comes back under the printer's own key, not as the
      // sheet's custom size.
      EXPECT_EQ(chosen->key(), c.expected->key());
    }
  }
}

// TearDown puts back the default papers source, so a fake printer set in one test does not carry
// into the next.
class PrinterToPaperTest : public test::TempDirTest {
 protected:
  void TearDown() override {
    SetPrinterPapersSource({});
    TempDirTest::TearDown();
  }
  // A PDF printer writing into the temporary folder, reset to A4 portrait on every call so each
  // case starts from a known page.
  QPrinter& PdfPrinter() {
    printer_.setOutputFormat(QPrinter::PdfFormat);
    printer_.setOutputFileName(TempPath("sheet.pdf"));
    printer_.setPageSize(QPageSize(QPageSize::A4));
    printer_.setPageOrientation(QPageLayout::Portrait);
    return printer_;
  }
  QPrinter printer_{QPrinter::HighResolution};
};

TEST_F(PrinterToPaperTest, APdfTakesAnyPaperAndAPrinterThatCannotKeepsItsPage) {
  const TPageSettings photo = Paper("Лист 10x15 см", unMm, 102, 152, true);
  QPrinter& printer = PdfPrinter();
  // A PDF lists no sizes, so it takes the 102 × 152 mm sheet as a custom page.
  ASSERT_TRUE(SetPrinterToPaper(printer, photo));
  EXPECT_NEAR(Mm(printer.pageLayout().pageSize()).width(), 102, 0.01);
  EXPECT_NEAR(Mm(printer.pageLayout().pageSize()).height(), 152, 0.01);
  EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);

  // A printer of A4 only: the page stays A4, turned as the paper is.
  PrinterPapers office;
  office.Name = QStringLiteral("Офисный");
  office.Sizes = {QPageSize(QPageSize::A4)};
  // From here on the printer reports only A4 and no custom sizes.
  SetPrinterPapersSource([&](const QPrinter&) { return office; });
  printer.setPageSize(QPageSize(QPageSize::A4));
  const TPageSettings wide = Paper("Лист 13x18 см", unMm, 130, 180, false);
  // The refusal still turns the page to the paper's landscape orientation while the size stays A4.
  EXPECT_FALSE(SetPrinterToPaper(printer, wide));
  EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A4);
  EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
  // The paper named as the user laid the sheet out: 18 wide, 13 high.
  EXPECT_EQ(PrinterRefusesPaperText(printer, wide),
            kMsgPrinterRefusesPaper.arg(QStringLiteral("Офисный"), QStringLiteral("Лист 13x18 см"),
                                        QStringLiteral("180"), QStringLiteral("130")));
  // The same printer accepts a paper that matches its one listed size.
  EXPECT_TRUE(SetPrinterToPaper(printer, Paper("Бумага A4", unMm, 210, 297, true)));
}

// The print dialog's page settings open on the sheet's paper: they once
// showed Letter for a sheet of 10 x 15 cm (a size of no name) and for
// "Бумага A4" (a size under another name than theirs).
TEST_F(PrinterToPaperTest, ThePrintDialogOpensOnTheSheetsPaper) {
  struct Case {
    TPageSettings paper;
    QPageSize::PageSizeId listed;  // Custom: a size of its own
    // A landscape paper swaps the numbers: the 10 × 15 sheet laid wide is 152 wide and 102 high.
    double w, h;                   // as the page is turned, millimetres
  };
  const Case cases[] = {
      {Paper("Лист 10x15 см", unMm, 102, 152, true), QPageSize::Custom, 102, 152},
      {Paper("Лист 10x15 см", unMm, 102, 152, false), QPageSize::Custom, 152, 102},
      {Paper("Бумага A4", unMm, 210, 297, true), QPageSize::A4, 210, 297},
      {Paper("Бумага A5", unMm, 148, 210, false), QPageSize::A5, 210, 148},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paper.Name.toStdString() + (c.paper.Portrait ? " portrait" : " landscape"));
    QPrinter& printer = PdfPrinter();
    ASSERT_TRUE(SetPrinterToPaper(printer, c.paper));
    // Nothing must stay open if a step fails.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
      if (auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget())) open->reject();
    });
    // Every 5 s the timer rejects whatever modal dialog is active, so a failed assertion cannot
    // leave the test waiting on an open dialog.
    closer.start(5000);
    bool seen = false;
    // This runs once the print dialog's modal loop is running. The inner timer is queued before
    // the Properties button is pressed, so it fires inside the properties dialog's own loop; once
    // that dialog is rejected, click() returns and the print dialog is rejected.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
      ASSERT_TRUE(dialog);
      QTimer::singleShot(0, [&] {
        auto* properties = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(properties && properties != dialog);
        const auto* sizes = properties->findChild<QComboBox*>("pageSizeCombo");
        const auto* width = properties->findChild<QDoubleSpinBox*>("pageWidth");
        const auto* height = properties->findChild<QDoubleSpinBox*>("pageHeight");
        const auto* landscape = properties->findChild<QRadioButton*>("landscape");
        ASSERT_TRUE(sizes && width && height && landscape);
        seen = true;
        // The combo's current entry carries the QPageSize; Custom is expected for the 10 × 15
        // sheet, which has no standard size.
        EXPECT_EQ(sizes->currentData().value<QPageSize>().id(), c.listed) << sizes->currentText().toStdString();
        EXPECT_NEAR(width->value(), c.w, 0.01);
        EXPECT_NEAR(height->value(), c.h, 0.01);
        EXPECT_EQ(landscape->isChecked(), !c.paper.Portrait);
        properties->reject();
      });
      dialog->findChild<QPushButton*>("properties")->click();
      dialog->reject();
    });
    // The rejected dialog makes ChoosePrinter answer not accepted, and seen confirms the
    // properties checks actually ran.
    EXPECT_FALSE(Prompts::Current().ChoosePrinter(printer).accepted);
    EXPECT_TRUE(seen);
  }
}

}  // namespace
}  // namespace idsnap::print
