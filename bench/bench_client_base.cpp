// The client base beside Qt doing comparable work on the same data in the
// same run: a "Clients.data" of 10,000 clients with two photos each.
//  - ours: LoadUserDB, FillStartEndDateBasic(True) and one GetUsersByFiltersOne
//    (a name fragment, a format and a date range);
//  - reference: reading the same file, QXmlStreamReader over its index
//    collecting every photo's fields as texts, and a case-insensitive scan of
//    the names.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtEndian>

#include "bench_support.h"
#include "foundation/clock.h"
#include "foundation/project_file.h"
#include "print/client_base.h"

using namespace idsnap;
using namespace idsnap::print;

namespace {

// Returns one fixed moment, so date-dependent code sees the same now in every run.
class FixedClock : public Clock {
 public:
  QDateTime Now() override { return QDateTime(QDate(2024, 5, 15), QTime(12, 0, 0)); }
};

FixedClock gClock;

constexpr int kClients = 10000;

// Writes the base through TProjectFile. Every field is derived from i, so each run builds
// identical data: formats cycle over five names, surnames over seven.
void WriteBase(const QString& fileName) {
  const QStringList surnames = {"Петрова", "Иванов", "Смирнова", "Кузнецов", "Соколова", "Попов", "Лебедева"};
  const QStringList formats = {"Паспорт РФ", "Виза США", "Загранпаспорт", "Шенгенская виза", "Военный билет"};
  TProjectFile file;
  file.SetFileName(fileName);
  file.OpenFile(false);
  file.SimploXML().CreateRoot(QStringLiteral("UserBase"));
  for (int i = 0; i < kClients; ++i) {
    TClients client;
    // Zero-padded to nine digits: i = 42 gives C000000042.
    client.SetID(QStringLiteral("C%1").arg(i, 9, 10, QLatin1Char('0')));
    client.SetFIO(surnames[i % surnames.size()] + QStringLiteral(" Клиент %1 Отчество").arg(i));
    for (int p = 0; p < 2; ++p) {
      TClientPhotos photo;
      // Eight digits of i followed by p: i = 42, p = 1 gives P000000421.
      const QString stem = QStringLiteral("P%1%2").arg(i, 8, 10, QLatin1Char('0')).arg(p);
      photo.SrcPhoto = stem + "A.jpg";
      photo.ApparelIMG = stem + "B.jpg";
      photo.EffectsFile = stem + "C.efcts";
      photo.SmallPreview = stem + "D.jpg";
      // Day (i × 2 + p) mod 1500 after 2020-01-01: i = 3, p = 1 gives 2020-01-08.
      photo.EditDate = QDateTime(QDate(2020, 1, 1).addDays((i * 2 + p) % 1500), QTime(0, 0));
      photo.CropInfo.LeftEye = {1000 + i % 50, 1200};
      photo.CropInfo.RightEye = {1500, 1210 + p};
      photo.CropInfo.TopBorder = 400;
      photo.CropInfo.BottomBorder = 2400;
      photo.CropInfo.CenterX = 1250;
      photo.CropInfo.AngleEye = 0.75;
      photo.PhotoFormat.Id = i % formats.size();
      // Uses (i + p), so a client's two photos carry different format names.
      photo.PhotoFormat.Name = formats[(i + p) % formats.size()];
      photo.PhotoFormat.PriceArray = {150, 250, 300};
      client.ClientPhotos.push_back(photo);
    }
    client.SaveToXML(file, file.AddElementXML(QStringLiteral("User_%1").arg(i), file.GetRoot()));
  }
  file.FlushXML();
  file.CloseFile();
}

// The container's index text: an Int32 count of UTF-16 units before the
// Int64 offset that ends the file.
QString IndexText(const QByteArray& bytes) {
  // Twelve bytes is the least that can hold a 4-byte count and the 8-byte offset; anything shorter
  // yields an empty text.
  if (bytes.size() < 12) return {};
  const qint64 offset = qFromLittleEndian<qint64>(bytes.constData() + bytes.size() - 8);
  if (offset < 0 || offset + 4 > bytes.size()) return {};
  const qint32 units = qFromLittleEndian<qint32>(bytes.constData() + offset);
  // Computed in qint64 so a large count cannot overflow before the bounds check.
  if (units < 0 || offset + 4 + qint64(units) * 2 > bytes.size()) return {};
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + offset + 4), units);
}

// Returns −1 if the file cannot be opened and 0 when nothing is read; the caller treats both as
// failure.
qint64 ReferenceRun(const QString& fileName, const QString& needle) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QString text = IndexText(f.readAll());
  QXmlStreamReader xml(text);
  std::vector<QString> fields;
  QStringList names;
  // photoDepth is the depth of the open TempPhoto_Num_ element, or −1 outside one. Text anywhere
  // inside it counts as a field; text at depth 3 outside it counts as a name.
  int photoDepth = -1, depth = 0;
  while (!xml.atEnd()) {
    switch (xml.readNext()) {
      case QXmlStreamReader::StartElement:
        ++depth;
        if (xml.name().startsWith(u"TempPhoto_Num_")) photoDepth = depth;
        break;
      case QXmlStreamReader::EndElement:
        // Compared before the decrement, while depth still counts the closing element.
        if (depth == photoDepth) photoDepth = -1;
        --depth;
        break;
      case QXmlStreamReader::Characters:
        if (photoDepth > 0)
          fields.push_back(xml.text().toString());
        else if (depth == 3)
          names << xml.text().toString();
        break;
      default:
        break;
    }
  }
  qint64 hits = 0;
  for (const QString& name : std::as_const(names)) hits += name.contains(needle, Qt::CaseInsensitive);
  return hits + qint64(fields.size());
}

void BM_LoadAndSearch(benchmark::State& state) {
  QLocale::setDefault(QLocale(QLocale::Russian));
  Clock::Install(&gClock);
  QTemporaryDir dir;
  const QString folder = dir.path() + "/Clients/";
  QDir().mkpath(folder);
  const QString fileName = folder + kClientsFile;
  WriteBase(fileName);
  // Matches names case-insensitively: i = 14 gives "Петрова Клиент 14 Отчество", which contains
  // it.
  const QString needle = QStringLiteral("ова клиент 1");
  TClientBase base;
  TSearchUserIDxs hits;
  // One untimed load and one reference run check that both sides read the whole base.
  base.LoadUserDB(fileName);
  if (base.GetClientCount() != kClients) state.SkipWithError("not every client loaded");
  if (ReferenceRun(fileName, needle) <= 0) state.SkipWithError("the reference read nothing");
  bench::PairTimer timer;
  for (auto _ : state) {
    timer.Run(
        [&] {
          base.LoadUserDB(fileName);
          base.FillStartEndDateBasic(true);
          // Assigned after FillStartEndDateBasic, so the fixed range is the one searched, whatever
          // that call leaves in the filters.
          base.Filter_Format = QStringLiteral("Паспорт РФ");
          base.Filter_Start_Date = QDateTime(QDate(2020, 6, 1), QTime(0, 0));
          base.Filter_End_Date = QDateTime(QDate(2022, 6, 1), QTime(0, 0));
          hits.clear();
          base.GetUsersByFiltersOne(needle, hits);
          benchmark::DoNotOptimize(hits.size());
        },
        [&] { benchmark::DoNotOptimize(ReferenceRun(fileName, needle)); });
  }
  timer.Report(state);
  state.counters["hits"] = double(hits.size());
  // Removes the fixed clock once the benchmark finishes.
  Clock::Install(nullptr);
}

BENCHMARK(BM_LoadAndSearch)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv); }
