// Reading the settings text beside Qt doing comparable work on the same file
// in the same run: reading it, splitting it into lines and keeping every key
// and value in a hash by its case-folded name. Parameterised over the count
// of keys and values, so a read that grows faster than the file shows as a
// ratio that climbs with the count.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include "bench_support.h"
#include "foundation/settings_store.h"

using namespace idsnap;

namespace {

const QString kKey = QStringLiteral("Software\\Orvel Software\\Idsnap");

// `count` keys, then the product key with `count` integer values.
QByteArray SettingsText(int count) {
  QByteArray text;
  for (int i = 0; i < count; ++i) text += "[Software\\Orvel Software\\Idsnap\\K" + QByteArray::number(i) + "]\n";
  text += "[Software\\Orvel Software\\Idsnap]\n";
  for (int i = 0; i < count; ++i) text += "\"V" + QByteArray::number(i) + "\"=int:" + QByteArray::number(i) + "\n";
  return text;
}

qsizetype ReadWithQt(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return 0;
  const QString text = QString::fromUtf8(file.readAll());
  QHash<QString, QString> values;
  QString key;
  for (QStringView line : QStringView(text).split(u'\n')) {
    if (line.startsWith(u'[')) {
      key = line.mid(1, line.size() - 2).toString().toCaseFolded();
      values.insert(key, QString());
    } else if (const qsizetype eq = line.indexOf(u'='); eq > 0) {
      values.insert(key + u'\0' + line.left(eq).toString().toCaseFolded(), line.mid(eq + 1).toString());
    }
  }
  return values.size();
}

void BM_ReadSettings(benchmark::State& state) {
  const int count = int(state.range(0));
  QTemporaryDir dir;
  const QString folder = dir.path() + "/";
  QFile file(folder + "Idsnap.conf");
  if (!file.open(QIODevice::WriteOnly) || file.write(SettingsText(count)) < 0) {
    state.SkipWithError("cannot write the settings text");
    return;
  }
  file.close();
  bench::PairTimer timer;
  for (auto _ : state) {
    timer.Run(
        [&] {
          SettingsStore store(folder);
          benchmark::DoNotOptimize(store.ReadInteger(kKey, "v" + QString::number(count - 1)));
        },
        [&] { benchmark::DoNotOptimize(ReadWithQt(file.fileName())); });
  }
  timer.Report(state);
}

BENCHMARK(BM_ReadSettings)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
