// A command closed by the password, as opening the settings runs it: the
// guard asks for the password and checks it, then the settings window asks
// twice more whether a password is set (its access page and its buttons).
// The reference is one check of the typed password against the stored digest
// on the same digest in the same run, so a ratio near 1 means the command
// derives the key once.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include "bench_support.h"
#include "fakes.h"
#include "foundation/pass_lock.h"
#include "foundation/paths.h"

using namespace idsnap;

namespace {

const QString kPassword = QStringLiteral("пароль");

void BM_GuardedCommand(benchmark::State& state) {
  QTemporaryDir dir;
  PathsOverride paths(QString(), dir.filePath(QStringLiteral("appdata")), dir.filePath(QStringLiteral("config")),
                      dir.filePath(QStringLiteral("tmp")));
  for (const char* sub : {"appdata", "config", "tmp"}) QDir(dir.path()).mkpath(QLatin1String(sub));
  StorePasswordHash(HashPassword(kPassword));
  StorePassFunctions(QStringLiteral("000E0000"));
  const QString digest = LoadPasswordHash();
  test::ScopedPrompts prompts;
  bench::PairTimer timer;
  for (auto _ : state) {
    timer.Run(
        [&] {
          prompts.editAnswers = {kPassword};
          if (!AllowPassFunction(PassFunction::Settings)) state.SkipWithError("the password was refused");
          benchmark::DoNotOptimize(IsPasswordSet());
          benchmark::DoNotOptimize(IsPasswordSet());
        },
        [&] { benchmark::DoNotOptimize(VerifyPassword(kPassword, digest)); });
  }
  timer.Report(state);
}

BENCHMARK(BM_GuardedCommand)->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv); }
