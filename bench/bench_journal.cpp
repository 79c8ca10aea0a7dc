// The journal's week files beside Qt doing comparable work on the same data
// in the same run:
//  - AddRecord into a week that already holds 10000 records vs reading that
//    file, XOR-ing it, reading every token with QXmlStreamReader and writing
//    the same number of bytes back through QSaveFile;
//  - LoadAllRecords over 260 weeks of 2000 records each vs reading and
//    XOR-ing every file and QXmlStreamReader taking the three values of every
//    record out of the same texts.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "bench_support.h"
#include "foundation/clock.h"
#include "foundation/xor_scrambler.h"
#include "journal/log_manager.h"

using namespace idsnap;

namespace {

class FixedClock : public Clock {
 public:
  QDateTime Now() override { return QDateTime(QDate(2024, 5, 15), QTime(12, 0, 0)); }
};

FixedClock gClock;

// A week of records as the editor writes them: opened files, edits, saves.
QString WeekXml(int records, int week) {
  TSimploXML xml;
  TElementDocXML* root = xml.CreateRoot(QStringLiteral("Stats"));
  const QDateTime base(QDate(2019, 1, 7).addDays(7 * week), QTime(9, 0, 0));
  for (int i = 0; i < records; ++i) {
    TElementDocXML* lr = root->AddElement(QStringLiteral("LR"));
    const QDateTime when = base.addSecs(i * 17);
    lr->AddElement(QStringLiteral("D"))->SetText(QString::number(qint32(DateTimeToFileDate(when))));
    const int kind = 1 + i % 30;
    lr->AddElement(QStringLiteral("A"))->SetText(QString::number(kind));
    QString text;
    switch (i % 3) {
      case 0:
        text = LogText::FileOpened(QStringLiteral("/home/studio/Фото/Клиенты/IMG_%1.jpg").arg(i));
        break;
      case 1:
        text = LogText::PhotoEdited(QStringLiteral("Яркость и контраст"));
        break;
      default:
        text = LogText::SheetPrinted(4 + i % 5, QStringLiteral("10x15 (4 фото)"));
        break;
    }
    lr->AddElement(QStringLiteral("M"))->SetText(text);
  }
  return xml.AsString();
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What the reference takes out of a text: every record's three values.
qint64 ReadRecordsWithQt(const QByteArray& utf16) {
  QXmlStreamReader xml(utf16);
  qint64 sum = 0;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    const auto name = xml.name();
    if (name == u"D" || name == u"A")
      sum += xml.readElementText().toLongLong();
    else if (name == u"M")
      sum += xml.readElementText().size();
  }
  return sum;
}

QByteArray Unscrambled(QByteArray file) {
  file.chop(4);
  XorBytes(file, QString::fromLatin1(kXorKeyJournal));
  return file.mid(4, file.size() - 12);
}

void BM_AddRecordToFullWeek(benchmark::State& state) {
  Clock::Install(&gClock);
  QTemporaryDir dir;
  const QString folder = dir.path() + "/Log/";
  QDir().mkpath(folder);
  const QString path = folder + "0001.slg";
  const QByteArray week = EncodeWeekFile(WeekXml(10000, 0), DateTimeToFileDate(gClock.Now()));
  auto reset = [&] {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(week);
  };
  TLogManager log(folder);
  const QString refPath = dir.path() + "/ref.slg";
  bench::PairTimer timer;
  for (auto _ : state) {
    reset();
    timer.Run([&] { log.AddRecord(LogKind::OpenFile, LogText::FileOpened(QStringLiteral("/home/studio/new.jpg"))); },
              [&] {
                QByteArray bytes = ReadAll(path);
                XorBytes(bytes, QString::fromLatin1(kXorKeyJournal));
                QXmlStreamReader xml(QByteArray::fromRawData(bytes.constData() + 4, bytes.size() - 16));
                while (!xml.atEnd()) xml.readNext();
                benchmark::DoNotOptimize(xml.hasError());
                QSaveFile out(refPath);
                out.open(QIODevice::WriteOnly);
                out.write(bytes);
                out.commit();
              });
  }
  timer.Report(state);
  state.counters["file_bytes"] = double(week.size());
  Clock::Install(nullptr);
}

void BM_LoadAllRecords(benchmark::State& state) {
  constexpr int kWeeks = 260, kRecords = 2000;
  QTemporaryDir dir;
  const QString folder = dir.path() + "/Log/";
  QDir().mkpath(folder);
  QStringList paths;
  for (int w = 0; w < kWeeks; ++w) {
    const QString path = folder + QString::number(w + 1).rightJustified(4, u'0') + ".slg";
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    const QDateTime stamp(QDate(2019, 1, 7).addDays(7 * w), QTime(18, 0, 0));
    f.write(EncodeWeekFile(WeekXml(kRecords, w), DateTimeToFileDate(stamp)));
    paths << path;
  }
  TLogManager log(folder);
  log.LoadAllRecords();
  if (log.List().size() != size_t(kWeeks) * kRecords) state.SkipWithError("not every record loaded");
  bench::PairTimer timer;
  for (auto _ : state) {
    timer.Run(
        [&] {
          log.LoadAllRecords();
          benchmark::DoNotOptimize(log.List().size());
        },
        [&] {
          qint64 sum = 0;
          for (const QString& p : paths) sum += ReadRecordsWithQt(Unscrambled(ReadAll(p)));
          benchmark::DoNotOptimize(sum);
        });
  }
  timer.Report(state);
  state.counters["records"] = double(log.List().size());
}

BENCHMARK(BM_AddRecordToFullWeek)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadAllRecords)->Unit(benchmark::kMillisecond)->MinTime(5.0);

}  // namespace

BENCHMARK_MAIN();
