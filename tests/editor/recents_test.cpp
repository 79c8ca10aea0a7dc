// The recent photos and sheets: the lists, their files, the window over them
// and printing a saved sheet.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "editor/actions_recents.h"
#include "editor/ui/form_recents.h"
#include "fakes.h"
#include "imaging/picture_files.h"
#include "short_writes.h"
#include "small_screen.h"
#include "test_support.h"

namespace idsnap::test {
namespace {

class RecentsTest : public TempDirTest {
 protected:
  // An existing file of that name in the test's folder.
  QString File(const QString& name, const QByteArray& bytes = "x") {
    const QString path = TempPath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  QString Picture(const QString& name, QSize size, int dpi) {
    Bitmap32 bitmap(size.width(), size.height());
    bitmap.Clear(0xFF3060A0u);
    const QString path = TempPath(name);
    EXPECT_TRUE(SaveBitmap32ToFile(bitmap, path, dpi));
    return path;
  }
  QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
};

// Paths keep their letter case and compare exactly; a known path moves to the
// top without growing the list; a missing file is never added.
TEST_F(RecentsTest, AddKeepsCaseMovesKnownPathsUpAndSkipsMissingFiles) {
  TActionsRecents recents;
  const QString upper = File("Photo.JPG"), other = File("other.jpg");
  recents.AddRecentPhoto(upper);
  recents.AddRecentPhoto(other);
  recents.AddRecentPhoto(upper);
  recents.AddRecentPhoto(TempPath("photo.jpg"));  // another name on Linux, and no such file
  recents.AddRecentPhoto(TempPath("gone.jpg"));
  EXPECT_EQ(recents.RecentPhotos(), (QStringList{upper, other}));
  EXPECT_TRUE(recents.RecentMakets().isEmpty()) << "the two lists are apart";
  recents.AddRecentMaket(other);
  EXPECT_EQ(recents.RecentMakets(), QStringList{other});
}

// The 25th file pushes the oldest out; a longer stored list stays as read
// until the next insertion cuts it.
TEST_F(RecentsTest, ListsHoldTwentyFourAndALongStoredListIsCutAtTheNextInsertion) {
  TActionsRecents recents;
  QStringList files;
  for (int i = 0; i < 25; ++i) {
    files.prepend(File(QStringLiteral("p%1.jpg").arg(i)));
    recents.AddRecentPhoto(files.front());
  }
  EXPECT_EQ(recents.RecentPhotos(), files.mid(0, 24));

  const QString data = TempPath("data");
  ASSERT_TRUE(QDir().mkpath(data));
  QByteArray stored("\xEF\xBB\xBF");
  for (int i = 0; i < 30; ++i) stored += QStringLiteral("/stored/%1.jpg\r\n").arg(i).toUtf8();
  Write(data + "/RecMakets.data", stored);
  recents.LoadRecents(data);
  EXPECT_EQ(recents.RecentMakets().size(), 30);
  EXPECT_TRUE(recents.RecentPhotos().isEmpty()) << "a missing file empties its list";
  recents.AddRecentMaket(files.back());
  EXPECT_EQ(recents.RecentMakets().size(), 24);
  EXPECT_EQ(recents.RecentMakets().front(), files.back());
  EXPECT_EQ(recents.RecentMakets().back(), "/stored/22.jpg");
}

// Both files: UTF-8 with its mark, CR LF, newest first, also when empty.
TEST_F(RecentsTest, SavedFilesHoldTheExactBytesAndReadBack) {
  TActionsRecents recents;
  const QString a = File("Фото А.jpg"), b = File("b.jpg");
  recents.AddRecentPhoto(a);
  recents.AddRecentPhoto(b);
  const QString data = TempPath("data");
  ASSERT_TRUE(QDir().mkpath(data));
  ASSERT_TRUE(recents.SaveRecents(data));
  EXPECT_EQ(Bytes(data + "/RecPhotos.data"), "\xEF\xBB\xBF" + b.toUtf8() + "\r\n" + a.toUtf8() + "\r\n");
  EXPECT_EQ(Bytes(data + "/RecMakets.data"), "\xEF\xBB\xBF");

  TActionsRecents again;
  again.LoadRecents(data);
  EXPECT_EQ(again.RecentPhotos(), (QStringList{b, a}));
  EXPECT_TRUE(again.RecentMakets().isEmpty());
  again.LoadRecents(TempPath("no such folder"));
  EXPECT_EQ(again.RecentPhotos(), (QStringList{b, a})) << "a missing folder changes nothing";
  EXPECT_FALSE(again.SaveRecents(TempPath("no such folder")));
}

// Damaged lists give what can be read; a list file that cannot be written
// loses nothing else.
TEST_F(RecentsTest, DamagedHugeAndUnwritableListsAreSurvived) {
  const QString data = TempPath("data");
  ASSERT_TRUE(QDir().mkpath(data));
  // No mark, LF only, blank lines, invalid UTF-8.
  Write(data + "/RecPhotos.data", "/a.jpg\n\n   \r\n/b\xFF.jpg\n/c.jpg");
  // Over the cap: only whole lines of the first megabyte count.
  QByteArray huge;
  while (huge.size() < kMaxRecentsFileBytes + 100) huge += "/very/long/path/to/some/sheet/picture.png\r\n";
  Write(data + "/RecMakets.data", huge);
  TActionsRecents recents;
  recents.LoadRecents(data);
  ASSERT_EQ(recents.RecentPhotos().size(), 3);
  EXPECT_EQ(recents.RecentPhotos()[0], "/a.jpg");
  EXPECT_EQ(recents.RecentPhotos()[2], "/c.jpg");
  EXPECT_EQ(recents.RecentMakets().size(), kMaxRecentsFileBytes / 43);
  for (const QString& path : recents.RecentMakets()) ASSERT_EQ(path, "/very/long/path/to/some/sheet/picture.png");

  // A folder where the photo list should be: that file fails, the other is written.
  const QString blocked = TempPath("blocked");
  ASSERT_TRUE(QDir().mkpath(blocked + "/RecPhotos.data"));
  EXPECT_FALSE(recents.SaveRecents(blocked));
  EXPECT_TRUE(QFileInfo(blocked + "/RecPhotos.data").isDir());
  EXPECT_TRUE(QFileInfo(blocked + "/RecMakets.data").isFile());
}

// A sheet saved at 300 dots per inch prints at its physical size; any other
// resolution as if it were 600.
TEST(SheetPrintSize, ThreeHundredIsPhysicalAnythingElseSixHundred) {
  const struct {
    int stored, printerX, printerY;
    QSize expected;
  } cases[] = {
      {300, 1200, 1200, QSize(4800, 7200)}, {600, 1200, 1200, QSize(2400, 3600)}, {0, 1200, 1200, QSize(2400, 3600)},
      {72, 1200, 1200, QSize(2400, 3600)},  {300, 600, 300, QSize(2400, 1800)},   {96, 300, 300, QSize(600, 900)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SheetPrintSize(QSize(1200, 1800), c.stored, c.printerX, c.printerY), c.expected) << c.stored;
}

TEST_F(RecentsTest, HorizontalResolutionIsReadFromTheFile) {
  for (const char* ext : {"jpg", "png", "bmp", "tif"}) {
    SCOPED_TRACE(ext);
    for (int dpi : {300, 600}) {
      const QString path = Picture(QStringLiteral("dpi%1.%2").arg(dpi).arg(ext), QSize(8, 8), dpi);
      const PictureLoadResult loaded = LoadPictureToBitmap32({.source = path});
      ASSERT_TRUE(loaded.Ok());
      EXPECT_EQ(ReadHorizontalDpi(path, loaded.bitmap.Image()), dpi);
    }
  }
}

// The saved sheet goes to a PDF printer on its own paper, turned by the
// picture's shape; a picture that cannot be read gives the loader's text.
TEST_F(RecentsTest, SheetPicturePrintsToAPdfTurnedByItsShape) {
  const struct {
    QSize size;
    QPageLayout::Orientation orientation;
    const char* mediaBox;  // the sheet's own paper: 300 px at 300 DPI is 1 inch, 72 pt
  } cases[] = {{QSize(300, 450), QPageLayout::Portrait, "/MediaBox [0 0 72.000000 108.000000]"},
               {QSize(450, 300), QPageLayout::Landscape, "/MediaBox [0 0 108.000000 72.000000]"},
               {QSize(300, 300), QPageLayout::Landscape, "/MediaBox [0 0 72.000000 72.000000]"}};
  int n = 0;
  for (const auto& c : cases) {
    const QString sheet = Picture(QStringLiteral("sheet%1.png").arg(n), c.size, 300);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(TempPath(QStringLiteral("out%1.pdf").arg(n++)));
    printer.setPageOrientation(c.orientation == QPageLayout::Portrait ? QPageLayout::Landscape : QPageLayout::Portrait);
    EXPECT_EQ(PrintSheetPicture(printer, sheet), QString());
    EXPECT_EQ(printer.pageLayout().orientation(), c.orientation) << "the dialog's choice is replaced";
    EXPECT_TRUE(Bytes(printer.outputFileName()).startsWith("%PDF"));
    EXPECT_TRUE(Bytes(printer.outputFileName()).contains(c.mediaBox)) << c.mediaBox;
  }
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(TempPath("broken.pdf"));
  const QString broken = File("broken.png", "\x89PNG\r\n\x1a\n garbage");
  // The user's words; the loader's own text goes to the log.
  EXPECT_EQ(PrintSheetPicture(printer, broken),
            kMsgPrintPictureFailed + "\n" + LoadFailureText(LoadFailure::NotAPicture));
  EXPECT_EQ(PrintSheetPicture(printer, TempPath("gone.png")), QString()) << "a missing file prints nothing";
  EXPECT_FALSE(QFile::exists(TempPath("broken.pdf")));
}

// A print to a file the disk cuts short is told as a full disk, and an older
// file of that name stays as it was.
TEST_F(RecentsTest, ASheetPrintToAFileTheDiskCutsShortKeepsTheOldFile) {
  const QString sheet = Picture("sheet.png", QSize(300, 450), 300);
  const QString out = File("out.pdf", "an older print");
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(out);
  const QString error = WithFileSizeLimit(512, [&] { return PrintSheetPicture(printer, sheet); });
  EXPECT_EQ(error, WriteFailureText(WriteFailure::DiskFull, out));
  EXPECT_EQ(Bytes(out), "an older print");
  EXPECT_EQ(QDir(TempPath(".")).entryList(QDir::Files), (QStringList{"out.pdf", "sheet.png"})) << "no stray file";
  EXPECT_EQ(PrintSheetPicture(printer, sheet), QString()) << "with room the print goes";
  EXPECT_TRUE(Bytes(out).startsWith("%PDF"));
}

TEST(RecentsGrid, GapSpreadsTheColumns) {
  const struct {
    int client, bar, cell, gap;
  } cases[] = {
      {674, 17, 86, 6},  // 7 columns, 55 left over, 8 gaps
      {103, 17, 86, 0},  // one column exactly
      {189, 17, 86, 0},  // 2 columns, nothing over
      {200, 17, 86, 3},  // 2 columns, 11 over, 3 gaps
      {90, 17, 86, 0},   // no column: no gap
  };
  for (const auto& c : cases) EXPECT_EQ(RecentsGridGap(c.client, c.bar, c.cell), c.gap) << c.client;
}

// --- The window -----------------------------------------------------------------------

class FakeRecentsHost : public RecentsHost {
 public:
  std::deque<OpenFileResult> results;
  QStringList opened;
  QPrinter printer{QPrinter::HighResolution};
  OpenFileResult OpenRecentPhoto(const QString& fileName) override {
    opened << fileName;
    if (results.empty()) return OpenFileResult::Nothing;
    const OpenFileResult r = results.front();
    results.pop_front();
    return r;
  }
  QPrinter& RecentsPrinter() override { return printer; }
};

class RecentsWindowTest : public RecentsTest {
 protected:
  void SetUp() override {
    RecentsTest::SetUp();
    photoA = Picture("a.jpg", QSize(40, 30), 300);
    photoB = Picture("b.jpg", QSize(30, 40), 300);
    sheet = Picture("sheet.png", QSize(60, 90), 300);
    recents.AddRecentPhoto(photoB);
    recents.AddRecentPhoto(photoA);
    recents.AddRecentMaket(sheet);
  }
  std::unique_ptr<TFormRecents> Open() {
    auto form = std::make_unique<TFormRecents>(recents, host, false);
    form->show();
    return form;
  }
  ScopedPrompts prompts;
  TActionsRecents recents;
  FakeRecentsHost host;
  QString photoA, photoB, sheet;
};

// Deleted files are hidden but stay in the list; the pages set the buttons.
TEST_F(RecentsWindowTest, ShowsExistingFilesAndSetsTheButtonsByPage) {
  QFile::remove(photoB);
  auto form = Open();
  EXPECT_EQ(form->windowTitle(), "Недавние файлы");
  EXPECT_EQ(form->PageControl->currentWidget(), form->PagePhotos);
  ASSERT_EQ(form->modelPhotos_->Count(), 1);
  EXPECT_EQ(form->modelPhotos_->PathAt(0), photoA);
  EXPECT_EQ(recents.RecentPhotos(), (QStringList{photoA, photoB}));
  EXPECT_EQ(form->ButtonOK->text(), "Открыть фото");
  EXPECT_TRUE(form->ButtonOK->isEnabled()) << "the first thumbnail is selected";
  EXPECT_TRUE(form->ButtonClear->isEnabled());
  EXPECT_FALSE(form->labelEmptyPhotos_->isVisible());
  EXPECT_EQ(form->ButtonCancel->text(), "Закрыть");

  form->PageControl->setCurrentWidget(form->PageMakets);
  EXPECT_EQ(form->ButtonOK->text(), "Печать макета");
  EXPECT_TRUE(form->ButtonOK->isEnabled());
  form->BrowserMakets->clearSelection();
  EXPECT_FALSE(form->ButtonOK->isEnabled());
  EXPECT_TRUE(form->ButtonClear->isEnabled());

  recents.ClearMakets();
  QFile::remove(photoA);
  auto empty = Open();
  EXPECT_TRUE(empty->labelEmptyPhotos_->isVisible());
  EXPECT_EQ(empty->labelEmptyPhotos_->text(), "(Файлов не найдено)");
  EXPECT_FALSE(empty->ButtonOK->isEnabled());
  EXPECT_FALSE(empty->ButtonClear->isEnabled());
}

// Loaded closes the window; anything else keeps it, and the window adds no
// message to the one the photo road gave.
TEST_F(RecentsWindowTest, OpeningAPhotoClosesOnlyWhenLoaded) {
  auto form = Open();
  host.results = {OpenFileResult::Cancelled, OpenFileResult::Nothing, OpenFileResult::Loaded};
  form->ButtonOK->click();
  EXPECT_TRUE(form->isVisible());
  form->ButtonOK->click();
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(prompts.messages.empty());
  // A double click on a thumbnail does the same.
  QListView* view = form->BrowserPhotos;
  view->doItemsLayout();
  const QRect cell = view->visualRect(view->model()->index(0, 0));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(form->result(), int(MsgResult::OK));
  EXPECT_EQ(host.opened, (QStringList{photoA, photoA, photoA}));
}

// Each page asks its own question; No keeps the list.
TEST_F(RecentsWindowTest, ClearingAsksAndEmptiesTheViewAndTheList) {
  auto form = Open();
  prompts.messageAnswers = {MsgResult::No, MsgResult::Yes, MsgResult::Yes};
  form->ButtonClear->click();
  EXPECT_EQ(recents.RecentPhotos().size(), 2);
  form->ButtonClear->click();
  EXPECT_TRUE(recents.RecentPhotos().isEmpty());
  EXPECT_EQ(form->modelPhotos_->Count(), 0);
  EXPECT_FALSE(form->ButtonClear->isEnabled());
  EXPECT_EQ(recents.RecentMakets(), QStringList{sheet});
  form->PageControl->setCurrentWidget(form->PageMakets);
  form->ButtonClear->click();
  EXPECT_TRUE(recents.RecentMakets().isEmpty());
  ASSERT_EQ(prompts.messages.size(), 3u);
  EXPECT_EQ(prompts.messages[0].text, "Очистить список недавних фотографий?");
  EXPECT_EQ(prompts.messages[0].flags.buttons, MsgButtons::YesNo);
  EXPECT_EQ(prompts.messages[2].text, "Очистить список недавних макетов печати?");
}

// The sheet page prints through the print dialog and closes; a sheet that
// cannot be read is reported.
TEST_F(RecentsWindowTest, SheetPagePrintsThroughTheDialogAndReportsFailures) {
  host.printer.setOutputFormat(QPrinter::PdfFormat);
  host.printer.setOutputFileName(TempPath("printed.pdf"));
  {
    auto form = Open();
    form->PageControl->setCurrentWidget(form->PageMakets);
    form->ButtonOK->click();  // the dialog is cancelled: nothing printed
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(QFile::exists(TempPath("printed.pdf")));
  }
  prompts.printAnswers = {PrintChoice{true, 1}, PrintChoice{true, 1}};
  {
    auto form = Open();
    form->PageControl->setCurrentWidget(form->PageMakets);
    form->ButtonOK->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(Bytes(TempPath("printed.pdf")).startsWith("%PDF"));
    EXPECT_EQ(host.printer.pageLayout().orientation(), QPageLayout::Portrait);
    EXPECT_TRUE(prompts.messages.empty());
  }
  Write(sheet, "not a picture at all");
  auto form = Open();
  form->PageControl->setCurrentWidget(form->PageMakets);
  form->ButtonOK->click();
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].text, kMsgPrintPictureFailed + "\n" + LoadFailureText(LoadFailure::NotAPicture));
  EXPECT_EQ(prompts.printDialogs.size(), 3u);
}

TEST_F(RecentsWindowTest, FitsASmallScreen) {
  auto form = Open();
  EXPECT_EQ(SmallScreenFaults(*form), "");
}

}  // namespace
}  // namespace idsnap::test
