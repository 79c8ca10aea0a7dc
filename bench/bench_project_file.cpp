// The data-file container with a format catalogue of 2000 formats (an index
// of about 3 million characters), beside Qt doing comparable work on the same
// data in the same run:
//  - opening and parsing the index vs QFile::readAll + QXmlStreamReader
//    reading every token of the same text;
//  - writing the same tree vs QXmlStreamWriter building the text + a QSaveFile
//    write of the same container bytes.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QLocale>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtEndian>
#include <chrono>

#include "bench_support.h"
#include "foundation/project_file.h"
#include "photo/types.h"

using namespace idsnap;

namespace {

constexpr int kFormats = 2000;

// The scratch folder owns the container file, so the file lasts as long as this object; indexChars
// is the index text's length in UTF-16 characters, reported as a counter by Report.
struct Catalogue {
  QTemporaryDir dir;
  QString path;
  qsizetype indexChars = 0;
};

const Catalogue& Data() {
  // Built on the first call only and never deleted, so the temporary folder and its file stay
  // until the process ends and every benchmark reads the same catalogue.
  static Catalogue* c = [] {
    auto* cat = new Catalogue;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    cat->path = cat->dir.filePath("Formats.data");
    const QStringList countries = {"Россия", "Беларусь", "Казахстан", "Украина", "Германия", "США", "Китай"};
    const QString requirement = QStringLiteral(
        "Фотография должна быть цветной или черно-белой, на однородном светлом фоне без теней, "
        "лицо смотрит прямо в камеру, глаза открыты, рот закрыт, очки без бликов; ");
    TProjectFile pf;
    pf.SetFileName(cat->path);
    // Opened for writing (false); the tree is built under root, then FlushXML writes it and must
    // run before CloseFile.
    pf.OpenFile(false, 0);
    TElementDocXML* root = pf.AddElementXML(QStringLiteral("DataBase"));
    for (int i = 0; i < kFormats; ++i) {
      TFormatInfo f;
      f.Id = i + 1;
      // For example, i = 25 gives countries[25 % 7] = "Германия" and a size of 35×50, so the name
      // is "Германия документ №25 (35×50)".
      f.Name = QStringLiteral("%1 документ №%2 (%3×%4)")
                   .arg(countries[i % countries.size()])
                   .arg(i)
                   .arg(30 + i % 20)
                   .arg(40 + i % 15);
      f.Category = countries[i % countries.size()];
      f.Info1 = QStringLiteral("Однородный светлый фон, вариант %1").arg(i % 13);
      QString info2;
      // Even i gives two requirement lines and odd i three, each ending in i * 7 + k; for i = 3
      // the lines end in 21, 22 and 23.
      for (int k = 0; k < 2 + i % 2; ++k) info2 += requirement + QString::number(i * 7 + k) + QStringLiteral("\r\n");
      f.Info2 = info2;
      f.W = 35 + (i % 10) * 0.1f;
      f.H = 45 + (i % 7) * 0.25f;
      f.BorderTop = 4.3f;
      f.FaceSizeMin = 70 + i % 5;
      // For example, i = 60 and p = 0 give 150.5 + 10 = 160.5.
      for (int p = 0; p < kFormatPriceCount; ++p) f.PriceArray[size_t(p)] = 150.5f * float(p + 1) + float(i % 50);
      f.SaveToXML(pf, root);
    }
    pf.FlushXML();
    pf.CloseFile();
    cat->indexChars = pf.SimploXML().AsString().size();
    return cat;
  }();
  return *c;
}

void Report(benchmark::State& state, const bench::PairTimer& timer) {
  timer.Report(state);
  state.counters["index_chars"] = double(Data().indexChars);
}

// The index region of a container file: after the Int32 count, up to the
// trailer.
QByteArray IndexBytes(const QByteArray& file) {
  // The file's last 8 bytes are the little-endian offset of the index. At that offset an Int32
  // gives the character count n, and the text follows as n UTF-16 units, so 2n bytes. fromRawData
  // does not copy, so file must outlive the returned array.
  const qint64 begin = qFromLittleEndian<qint64>(file.constData() + file.size() - 8);
  const qint32 n = qFromLittleEndian<qint32>(file.constData() + begin);
  return QByteArray::fromRawData(file.constData() + begin + 4, qsizetype(n) * 2);
}

void BM_OpenAndParse(benchmark::State& state) {
  const Catalogue& data = Data();
  {  // The reference must read the same text to its end.
    QFile f(data.path);
    f.open(QIODevice::ReadOnly);
    const QByteArray all = f.readAll();
    QXmlStreamReader xml(IndexBytes(all));
    while (!xml.atEnd()) xml.readNext();
    if (xml.hasError()) state.SkipWithError(xml.errorString().toUtf8().constData());
  }
  bench::PairTimer timer;
  for (auto _ : state) {
    timer.Run(
        [&] {
          // A fresh container object each iteration, so every pass opens and parses the whole
          // index.
          TProjectFile pf;
          pf.SetFileName(data.path);
          pf.OpenFile(true, 0);
          benchmark::DoNotOptimize(pf.GetRoot());
          pf.CloseFile();
        },
        [&] {
          QFile f(data.path);
          f.open(QIODevice::ReadOnly);
          const QByteArray all = f.readAll();
          QXmlStreamReader xml(IndexBytes(all));
          qint64 tokens = 0;
          while (!xml.atEnd()) {
            xml.readNext();
            ++tokens;
          }
          benchmark::DoNotOptimize(tokens);
        });
  }
  Report(state, timer);
}

void WriteWithQt(QXmlStreamWriter& w, const TElementDocXML* e) {
  w.writeStartElement(e->Name());
  if (!e->Text().isEmpty()) w.writeCharacters(e->Text());
  for (const auto& c : e->Elements()) WriteWithQt(w, c.get());
  w.writeEndElement();
}

void BM_Write(benchmark::State& state) {
  const Catalogue& data = Data();
  // Read once so the tree is loaded; the loop then reuses this object, pointing it at oursPath and
  // writing that tree each pass. The reference walks the same root.
  TProjectFile pf;
  pf.SetFileName(data.path);
  pf.OpenFile(true, 0);
  pf.CloseFile();
  const QString oursPath = data.path + ".ours", refPath = data.path + ".ref";
  bench::PairTimer timer;
  for (auto _ : state) {
    timer.Run(
        [&] {
          pf.SetFileName(oursPath);
          pf.OpenFile(false, 0);
          pf.FlushXML();
          pf.CloseFile();
        },
        [&] {
          QString text;
          QXmlStreamWriter w(&text);
          w.writeStartDocument();
          WriteWithQt(w, pf.GetRoot());
          w.writeEndDocument();
          QSaveFile out(refPath);
          out.open(QIODevice::WriteOnly);
          // Lays out the bytes as IndexBytes reads them: the Int32 count, the text at 2 bytes per
          // character, then an 8-byte trailer of 0, which places the index at the file's start.
          uchar raw[8];
          qToLittleEndian<qint32>(qint32(text.size()), raw);
          out.write(reinterpret_cast<const char*>(raw), 4);
          out.write(reinterpret_cast<const char*>(text.constData()), text.size() * 2);
          qToLittleEndian<qint64>(0, raw);
          out.write(reinterpret_cast<const char*>(raw), 8);
          // QSaveFile writes to a temporary file and replaces refPath only on commit; without
          // commit the written bytes are discarded.
          out.commit();
        });
  }
  Report(state, timer);
}

// Both run for at least 2 seconds each rather than a fixed iteration count.
BENCHMARK(BM_OpenAndParse)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
