// Pictures of the windows "Статистика" and "Запись файлов на CD/DVD", for
// people to look at:
//   idsnap_output_shots [<folder>]   (the current folder by default)
// Statistics over two months of made-up orders: the orders page, the chart
// page in each chart type and with the previous period, the journal. The
// disc window with its files, without a drive, and while writing. Prints the
// path of every file written; exits non-zero when one fails.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QToolButton>

#include "foundation/bitmap32.h"
#include "foundation/clock.h"
#include "foundation/numeric_locale.h"
#include "foundation/settings_store.h"
#include "journal/log_manager.h"
#include "journal/orders_manager.h"
#include "print/ui/form_burn_cd.h"
#include "print/ui/form_statistic.h"

using namespace idsnap;
using namespace idsnap::print;

namespace {

// A drive that writes nothing: a CD at 24x, its progress where the picture wants it.
class ShownBurner : public DiscBurner {
 public:
  // One drive by default; the no-drive picture clears this list.
  QStringList drives{QStringLiteral("0,1,0 PIONEER DVD-RW DVR-221L")};
  // Returned unchanged by Progress; the writing picture sets it before the timer handler runs.
  std::pair<int64_t, int64_t> progress{0, 0};
  QStringList Drives() override { return drives; }
  bool SelectDrive(int) override { return true; }
  bool DriveCanWrite() override { return true; }
  bool Writable() override { return true; }
  DiscKind Disc() override { return DiscKind::CD; }
  int32_t MaxWriteSpeed() override { return 4235; }
  // Accepts any requested write speed as it is.
  int32_t SetDeviceSpeed(int32_t, int32_t write) override { return write; }
  QString SetVolumeLabel(const QString& label) override { return label; }
  void SetMultisession(bool) override {}
  QStringList FoldersOnDisc() override { return {}; }
  // Reports a started burn but writes nothing.
  bool Start(const QString&, const QStringList&) override { return true; }
  std::pair<int64_t, int64_t> Progress() override { return progress; }
  void Cancel() override {}
  bool WaitIdle(int) override { return true; }
  void ReleaseDrive() override {}
  QString LastError() override { return {}; }
};

// Orders and journal records over the last two months, a few a day.
void FillData(const QString& data) {
  // The folders are made first; each manager is given its folder with a trailing slash.
  QDir().mkpath(data + QStringLiteral("Data/Stat"));
  QDir().mkpath(data + QStringLiteral("Data/Log"));
  TOrdersManager orders(data + QStringLiteral("Data/Stat/"));
  TLogManager log(data + QStringLiteral("Data/Log/"));
  // Dates count back from today, so the two months always end on the day of the run.
  const QDate today = Clock::Current().Now().date();
  const char* formats[] = {"3x4\r\n", "3.5x4.5\r\n9x12\r\n", "Паспорт РФ\r\n", "Виза США\r\n5x5\r\n"};
  // 61 days, from 60 days ago to today.
  for (int d = 60; d >= 0; --d) {
    const QDate day = today.addDays(-d);
    // 0 to 4 orders a day: d = 0 gives 3, d = 1 gives 10 % 5 = 0 (a day without orders), and d = 2
    // gives 17 % 5 = 2.
    const int count = (d * 7 + 3) % 5;
    for (int i = 0; i < count; ++i) {
      // Orders on one day are two hours apart from 9:00 (9, 11, 13, 15), with a minute taken from
      // the day, for example d = 5 gives 9:05.
      TOrderRecord o(QDateTime(day, QTime(9 + i * 2, (d * 13) % 60)));
      // Action kinds cycle through 1 to 5.
      o.IdAction = TIdAction(1 + (d + i) % 5);
      o.PageFormat = QStringLiteral("10x15");
      o.CopyCount = 1 + i % 2;
      // Cycles over the four CRLF-separated format lists, some of which hold two formats.
      o.Formats = QString::fromUtf8(formats[(d + i) % 4]);
      o.PhotosCount = QStringLiteral("1");
      // 150 to 549; for example d = 2, i = 1 gives 150 + (74 + 91) % 400 = 315.
      o.TotalPrice = 150 + ((d * 37 + i * 91) % 400);
      // QString::number ignores the locale, so the text is "315.00" with a point even under the
      // Russian default.
      o.PhotosPrice = QString::number(o.TotalPrice, 'f', 2);
      orders.AddRecord(&o);
    }
  }
  log.AddRecord(LogKind::ProgramStart, QStringLiteral("Запуск программы."));
  log.AddRecord(LogKind::OpenStatistics, LogText::StatisticsOpened());
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  idsnap::KeepCNumbersForCLibraries();
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  RaiseImageAllocationLimit();
  const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
  QTemporaryDir folder;
  SettingsStore store(folder.filePath(QStringLiteral("config")));
  // Trailing slash because FillData appends sub-folder names directly.
  const QString data = folder.filePath(QStringLiteral("data")) + u'/';
  FillData(data);

  int failures = 0;
  // Does not show the widget, so callers show it first. A failed save is only counted and prints
  // nothing.
  auto shot = [&](QWidget& w, const QString& name) {
    QApplication::processEvents();
    const QString path = out.filePath(name);
    if (w.grab().save(path)) {
      QTextStream(stdout) << path << '\n';
    } else {
      ++failures;
    }
  };
  {
    TFormStatictic form(data, store);
    form.resize(1000, 640);
    form.show();
    form.ShowPage(TFormStatictic::Page::Orders);
    shot(form, QStringLiteral("statistics_orders.png"));
    form.ShowPage(TFormStatictic::Page::Chart);
    const char* types[] = {"statistics_chart_lines.png", "statistics_chart_bars.png",
                           "statistics_chart_fast_lines.png"};
    // The three buttons, indices 0 to 2, in the order of the file names above.
    for (int i = 0; i < 3; ++i) {
      form.ButtonType(i)->click();
      shot(form, QString::fromLatin1(types[i]));
    }
    // Back to the first chart type before the previous period is added.
    form.ButtonType(0)->click();
    form.CheckBoxOldPeriod()->setChecked(true);
    shot(form, QStringLiteral("statistics_chart_compared.png"));
    form.ShowPage(TFormStatictic::Page::Log);
    shot(form, QStringLiteral("statistics_journal.png"));
  }

  BurnCDSources sources;
  const QImage portrait(QStringLiteral(IDSNAP_SAMPLE_PICTURE));
  // Exit code 2 without any disc picture; the statistics pictures are already written by then.
  if (portrait.isNull()) return 2;
  sources.Files.SourceFile = QStringLiteral(IDSNAP_SAMPLE_PICTURE);
  sources.Files.SourceBitmap = Bitmap32(portrait);
  sources.CropPicture = portrait.copy(56, 0, 400, 512);
  // Drawn only when called: six copies of the 140 × 180 photo, two columns at x = 40 and 220 by
  // three rows at y = 20, 210 and 400. The last row ends at 580, inside the 600-pixel sheet.
  sources.SheetPicture = [&] {
    QImage sheet(400, 600, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    const QImage photo = portrait.copy(56, 0, 400, 512).scaled(140, 180);
    QPainter p(&sheet);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 2; ++x) p.drawImage(40 + x * 180, 20 + y * 190, photo);
    return sheet;
  };
  sources.TempFolder = folder.filePath(QStringLiteral("Temp"));
  {
    // Each picture has its own burner and form, both destroyed at the end of the block.
    ShownBurner burner;
    TFormBurnCD form(sources, store, burner);
    form.show();
    shot(form, QStringLiteral("disc_files.png"));
  }
  {
    ShownBurner burner;
    burner.drives.clear();
    TFormBurnCD form(sources, store, burner);
    form.show();
    shot(form, QStringLiteral("disc_no_drive.png"));
  }
  {
    ShownBurner burner;
    TFormBurnCD form(sources, store, burner);
    form.show();
    // Burn starts through the burner, whose Start always succeeds. The progress is then set to
    // 4210 of 10000 and the timer handler is called by hand. The timer is stopped before the form
    // goes.
    form.ButtonBurn()->click();
    burner.progress = {4210, 10000};
    form.ProgressTimerTimer();
    shot(form, QStringLiteral("disc_progress.png"));
    form.ProgressTimer().stop();
  }
  return failures == 0 ? 0 : 1;
}
