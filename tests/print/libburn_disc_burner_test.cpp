/*
 * Tests LibburnDiscBurner against a pseudo-drive, a plain file given as "stdio:" plus its path.
 * The tests select the drive, burn a dated folder, and burn again into the same file, which adds a
 * second folder. What was written is read back with libisofs through ReadBack. The last test
 * drives the TFormBurnCD window by clicks and checks the disc, the emptied temp folder, and the
 * single order and log record. Burn installs the OnWriteDone callback and waits for it, bounded by
 * the hang timeout.
 */
#include "print/libburn_disc_burner.h"

#include <gtest/gtest.h>
#include <libisofs/libisofs.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QPushButton>
#include <QTest>

#include "fakes.h"
#include "foundation/application_settings.h"
#include "foundation/settings_store.h"
#include "journal/log_manager.h"
#include "journal/orders_manager.h"
#include "print/ui/form_burn_cd.h"
#include "test_support.h"

namespace idsnap::print {
namespace {

// The image on a pseudo-drive's file, read back with libisofs.
class ReadBack {
 public:
  // Each libisofs object is made on its own; Ok is true only if the import succeeded, and the
  // destructor frees whichever objects exist.
  explicit ReadBack(const QString& path) {
    EXPECT_GE(iso_data_source_new_from_file(QFile::encodeName(path).constData(), &src_), 0);
    EXPECT_GE(iso_read_opts_new(&opts_, 0), 0);
    EXPECT_GE(iso_image_new("r", &image_), 0);
    ok_ = src_ && iso_image_import(image_, src_, opts_, nullptr) >= 0;
  }
  ~ReadBack() {
    if (image_) iso_image_unref(image_);
    if (opts_) iso_read_opts_free(opts_);
    if (src_) iso_data_source_unref(src_);
  }
  bool Ok() const { return ok_; }
  QString VolumeId() const { return QString::fromUtf8(iso_image_get_volume_id(image_)); }
  // Gives nullopt when the path is not found, is not a plain file, or its stream cannot be opened;
  // otherwise reads 64 KiB at a time until a read returns zero or less.
  std::optional<QByteArray> File(const QString& path) const {
    IsoNode* node = nullptr;
    if (iso_image_path_to_node(image_, path.toUtf8().constData(), &node) != 1 || iso_node_get_type(node) != LIBISO_FILE)
      return std::nullopt;
    IsoStream* stream = iso_file_get_stream(reinterpret_cast<IsoFile*>(node));
    if (iso_stream_open(stream) < 0) return std::nullopt;
    QByteArray bytes;
    char buf[65536];
    for (int n; (n = iso_stream_read(stream, buf, sizeof buf)) > 0;) bytes.append(buf, n);
    iso_stream_close(stream);
    return bytes;
  }

 private:
  IsoDataSource* src_ = nullptr;
  IsoReadOpts* opts_ = nullptr;
  IsoImage* image_ = nullptr;
  bool ok_ = false;
};

// An unreadable file gives an empty array.
QByteArray Bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class LibburnTest : public test::TempDirTest {
 protected:
  // Burns `files` into `folder` on the pseudo-drive and waits for the end.
  void Burn(LibburnDiscBurner& burner, const QString& folder, const QStringList& files) {
    bool done = false, failed = true;
    // The callback's argument is true when the write failed.
    burner.OnWriteDone = [&](bool f) {
      done = true;
      failed = f;
    };
    ASSERT_TRUE(burner.Start(folder, files)) << burner.LastError().toStdString();
    // Runs the event loop until the callback fires or kHangMs passes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, idsnap::test::kHangMs));
    EXPECT_FALSE(failed) << burner.LastError().toStdString();
  }
  // Saves the chosen items into a fresh temp subfolder and returns their paths: the test picture
  // as the source and a flat 35 × 45 bitmap as both final and source bitmap.
  QStringList Prepare(const QString& sub, const std::array<bool, kDiscItems>& chosen) {
    const QString temp = TempPath(sub);
    EXPECT_TRUE(QDir().mkpath(temp));
    DiscSources sources;
    sources.SourceFile = test::TestPicture("rocket.jpg");
    sources.FinalBitmap = Bitmap32(35, 45);
    sources.FinalBitmap.Clear(0xFF996633u);
    sources.SourceBitmap = sources.FinalBitmap;
    return SaveFiles(sources, chosen, temp);
  }
};

TEST_F(LibburnTest, BurnsTheDayFolderAndGrowsTheVolumeOnTheNextBurn) {
  const QString disc = TempPath("disc.iso");
  // Items one and three give two files: the picture's copy and a saved png.
  QStringList first = Prepare("Temp", {true, false, true, false});
  ASSERT_EQ(2, first.size());
  const QDate day(2026, 5, 20);
  {
    LibburnDiscBurner burner(disc);
    ASSERT_FALSE(burner.Drives().isEmpty());
    // The pseudo-drive is listed last, named "stdio:" plus its path.
    EXPECT_EQ("stdio:" + disc, burner.Drives().back());
    ASSERT_TRUE(burner.SelectDrive(int(burner.Drives().size()) - 1)) << burner.LastError().toStdString();
    EXPECT_TRUE(burner.DriveCanWrite());
    EXPECT_TRUE(burner.Writable());
    EXPECT_TRUE(burner.FoldersOnDisc().isEmpty());
    EXPECT_EQ("PhotoCD", burner.SetVolumeLabel("PhotoCD"));
    // The folder is named by the day as day.month.year, since the disc still holds no folders.
    const QString folder = UniqueDiscFolder(day, burner.FoldersOnDisc());
    EXPECT_EQ("20.05.2026", folder);
    Burn(burner, folder, first);
    EXPECT_EQ(QStringList{"20.05.2026"}, burner.FoldersOnDisc());
  }
  {
    ReadBack back(disc);
    ASSERT_TRUE(back.Ok());
    EXPECT_EQ("PhotoCD", back.VolumeId());
    // The first item lands byte for byte as the source picture, the second as the png saved by
    // Prepare.
    EXPECT_EQ(Bytes(test::TestPicture("rocket.jpg")), back.File("/20.05.2026/Фото 1.jpg"));
    EXPECT_EQ(Bytes(first[1]), back.File("/20.05.2026/Фото 2.png"));
  }

  // A second burn the same day keeps the first folder and adds "_0".
  QStringList second = Prepare("Temp2", {false, true, false, false});
  ASSERT_EQ(1, second.size());
  {
    LibburnDiscBurner burner(disc);
    ASSERT_TRUE(burner.SelectDrive(int(burner.Drives().size()) - 1)) << burner.LastError().toStdString();
    EXPECT_TRUE(burner.Writable());
    const QString folder = UniqueDiscFolder(day, burner.FoldersOnDisc());
    EXPECT_EQ("20.05.2026_0", folder);
    Burn(burner, folder, second);
    const QStringList now = burner.FoldersOnDisc();
    // Burning again keeps the first folder next to the new one.
    EXPECT_TRUE(now.contains("20.05.2026") && now.contains("20.05.2026_0")) << now.join(',').toStdString();
  }
  ReadBack back(disc);
  ASSERT_TRUE(back.Ok());
  EXPECT_EQ(Bytes(test::TestPicture("rocket.jpg")), back.File("/20.05.2026/Фото 1.jpg"));
  EXPECT_EQ(Bytes(first[1]), back.File("/20.05.2026/Фото 2.png"));
  EXPECT_EQ(Bytes(second[0]), back.File("/20.05.2026_0/Фото 1.jpg"));
  // Removes the files Prepare saved.
  ClearFiles(first);
  ClearFiles(second);
}

TEST_F(LibburnTest, ADriveThatCannotBeGrabbedNamesItselfAndOnlyFilesBecomeDrives) {
  // A file in a missing folder is accepted as a drive but cannot be opened.
  const QString disc = TempPath("missing/disc.iso");
  LibburnDiscBurner burner(disc);
  ASSERT_EQ("stdio:" + disc, burner.Drives().back());
  EXPECT_FALSE(burner.SelectDrive(int(burner.Drives().size()) - 1));
  // The error message begins with the drive's name.
  EXPECT_TRUE(burner.LastError().startsWith("stdio:" + disc)) << burner.LastError().toStdString();
  EXPECT_FALSE(burner.DriveCanWrite());
  EXPECT_FALSE(burner.Writable());
  EXPECT_TRUE(burner.FoldersOnDisc().isEmpty());
  // With no drive grabbed nothing is writable, and Start refuses.
  EXPECT_FALSE(burner.Start("x", {}));

  ASSERT_TRUE(QDir().mkpath(TempPath("folder")));
  LibburnDiscBurner onFolder(TempPath("folder"));
  // A folder is not accepted as a drive, so its path appears in no drive name.
  for (const QString& d : onFolder.Drives()) EXPECT_FALSE(d.contains(TempPath("folder")));
  // An index one past the last drive is refused.
  EXPECT_FALSE(onFolder.SelectDrive(int(onFolder.Drives().size())));
}

TEST_F(LibburnTest, TheWindowBurnsItemsOneAndThreeToAPseudoDriveAndRecordsOneOrder) {
  // Prompts are collected instead of shown, and the clock is fixed, which sets the folder name.
  test::ScopedPrompts prompts;
  test::ScopedClock clock(QDateTime(QDate(2026, 5, 20), QTime(12, 0)));
  ASSERT_TRUE(QDir().mkpath(TempPath("Stat")) && QDir().mkpath(TempPath("Log")));
  TOrdersManager orders(TempPath("Stat"));
  TLogManager log(TempPath("Log"));
  SettingsStore store(TempPath("config"));
  const QString disc = TempPath("disc.iso");
  LibburnDiscBurner burner(disc);
  // The stored device index points the form at the pseudo-drive, the last in the list.
  store.WriteInteger(QString(kProductKey), "FormBurnCDDevice", int(burner.Drives().size()) - 1);
  BurnCDSources sources;
  sources.Files.SourceFile = test::TestPicture("rocket.jpg");
  sources.Files.FinalBitmap = Bitmap32(35, 45);
  sources.Files.FinalBitmap.Clear(0xFF996633u);
  sources.TempFolder = TempPath("Temp");
  sources.PriceBurnCD = 100;
  sources.Orders = &orders;
  sources.Log = &log;
  QByteArray final;
  {
    TFormBurnCD form(sources, store, burner);
    form.show();
    // Clicking panels one and three chooses those items.
    QTest::mouseClick(form.PanelFile(1), Qt::LeftButton);
    QTest::mouseClick(form.PanelFile(3), Qt::LeftButton);
    form.ButtonBurn()->click();
    ASSERT_EQ(2, form.FilesForBurn().size()) << prompts.messages.size();
    // The png is read now, because the temp files are removed once the burn ends, as checked after
    // the window closes.
    final = Bytes(form.FilesForBurn()[1]);
    // The window hides itself when the burn is over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, idsnap::test::kHangMs));
    ASSERT_FALSE(prompts.messages.empty());
    EXPECT_EQ("Диск с фотографиями успешно создан.", prompts.messages.back().text);
  }
  EXPECT_TRUE(QDir(TempPath("Temp")).entryList(QDir::Files).isEmpty());
  ReadBack back(disc);
  ASSERT_TRUE(back.Ok());
  EXPECT_EQ("PhotoCD", back.VolumeId());
  EXPECT_EQ(Bytes(test::TestPicture("rocket.jpg")), back.File("/20.05.2026/Фото 1.jpg"));
  EXPECT_EQ(final, back.File("/20.05.2026/Фото 2.png"));
  TOrdersManager read(TempPath("Stat"));
  read.LoadAllOrders();
  // One burn leaves exactly one order with the burn action and one log record.
  ASSERT_EQ(1u, read.List().size());
  EXPECT_EQ(idaBurnCD, read.List()[0]->IdAction);
  TLogManager readLog(TempPath("Log"));
  readLog.LoadAllRecords();
  ASSERT_EQ(1u, readLog.List().size());
  EXPECT_EQ(LogKind::BurnDisc, readLog.List()[0]->IdAction);
}

}  // namespace
}  // namespace idsnap::print
