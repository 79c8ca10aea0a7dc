// idsnap_fuzz_replay [options] TARGET PATH...
//
// Runs the target's entry on each file, or on every file of a folder (names
// starting with "." are skipped), as the libFuzzer program would, without
// needing clang. Exits non-zero when an input crashes the entry (the process
// dies with it), takes longer than the timeout, or drives the resident
// memory past the limits:
//   --timeout=S          seconds one input may take (default 10)
//   --rss-limit-mb=N     resident memory of the whole process (default 2048)
//   --input-limit-mb=N   peak growth of resident memory one input may cause
//                        (default: no limit)
//   -v                   one line per input: time and peak growth
//   --check-targets T... the targets given are exactly the entries built in
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fuzz_support.h"
#include "fuzz_targets.h"

namespace {

using Entry = int (*)(const uint8_t*, size_t);

struct Target {
  const char* name;
  Entry entry;
};

const std::vector<Target>& Targets() {
#define IDSNAP_LIST_FUZZ_ENTRY(name, entry) {#name, &idsnap::fuzz::entry},
  static const std::vector<Target> targets = {IDSNAP_FUZZ_TARGETS(IDSNAP_LIST_FUZZ_ENTRY)};
#undef IDSNAP_LIST_FUZZ_ENTRY
  return targets;
}

// A field of /proc/self/status in kilobytes ("VmRSS", "VmHWM"); 0 when absent.
long StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(field);
  while (std::getline(status, line))
    if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') return std::atol(line.c_str() + n + 1);
  return 0;
}

// Starts a new peak of resident memory (Linux 4.0 and later).
void ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

long ResidentKb() {
  long pages = 0, resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Stops the process when the input being run takes too long or the process
// grows past the limit.
class Watchdog {
 public:
  Watchdog(double timeoutSeconds, long rssLimitKb) : timeout_(timeoutSeconds), rssLimitKb_(rssLimitKb) {
    thread_ = std::thread([this] { Run(); });
  }
  ~Watchdog() {
    stop_ = true;
    thread_.join();
  }
  void Begin(const std::string& input) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      input_ = input;
    }
    start_ = std::chrono::steady_clock::now().time_since_epoch().count();
    running_ = true;
  }
  void End() { running_ = false; }

 private:
  void Run() {
    while (!stop_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (!running_) continue;
      const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
      const double elapsed =
          std::chrono::duration<double>(std::chrono::steady_clock::duration(now - start_.load())).count();
      const long rss = ResidentKb();
      if (elapsed > timeout_) Fail("timeout", elapsed, rss);
      if (rss > rssLimitKb_) Fail("resident memory limit exceeded", elapsed, rss);
    }
  }
  [[noreturn]] void Fail(const char* what, double elapsed, long rssKb) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::fprintf(stderr, "FAIL %s: %s (%.1f s, %ld MB resident)\n", input_.c_str(), what, elapsed, rssKb / 1024);
    std::fflush(stderr);
    _exit(3);
  }

  const double timeout_;
  const long rssLimitKb_;
  std::atomic<bool> stop_{false}, running_{false};
  std::atomic<std::chrono::steady_clock::rep> start_{0};
  std::mutex mutex_;
  std::string input_;
  std::thread thread_;
};

QStringList InputsOf(const QString& path, bool& ok) {
  const QFileInfo info(path);
  if (info.isFile()) return {info.absoluteFilePath()};
  if (!info.isDir()) {
    std::fprintf(stderr, "no such file or folder: %s\n", qPrintable(path));
    ok = false;
    return {};
  }
  QStringList files;
  for (const QFileInfo& f : QDir(path).entryInfoList(QDir::Files, QDir::Name)) files << f.absoluteFilePath();
  return files;
}

int Usage() {
  std::fprintf(stderr,
               "usage: idsnap_fuzz_replay [--timeout=S] [--rss-limit-mb=N] [--input-limit-mb=N] [-v] TARGET PATH...\n"
               "       idsnap_fuzz_replay --check-targets TARGET...\ntargets:");
  for (const Target& t : Targets()) std::fprintf(stderr, " %s", t.name);
  std::fprintf(stderr, "\n");
  return 2;
}

int CheckTargets(const QStringList& names) {
  QSet<QString> built;
  for (const Target& t : Targets()) built.insert(QString::fromLatin1(t.name));
  const QSet<QString> given(names.begin(), names.end());
  if (built == given && qsizetype(names.size()) == given.size()) return 0;
  for (const QString& n : built - given) std::fprintf(stderr, "built but not listed: %s\n", qPrintable(n));
  for (const QString& n : given - built) std::fprintf(stderr, "listed but not built: %s\n", qPrintable(n));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  double timeout = 10;
  long rssLimitMb = 2048, inputLimitMb = 0;
  bool verbose = false, checkTargets = false;
  QStringList rest;
  for (int i = 1; i < argc; ++i) {
    const QString a = QString::fromLocal8Bit(argv[i]);
    if (a.startsWith(QLatin1String("--timeout=")))
      timeout = a.mid(10).toDouble();
    else if (a.startsWith(QLatin1String("--rss-limit-mb=")))
      rssLimitMb = a.mid(15).toLong();
    else if (a.startsWith(QLatin1String("--input-limit-mb=")))
      inputLimitMb = a.mid(17).toLong();
    else if (a == QLatin1String("-v"))
      verbose = true;
    else if (a == QLatin1String("--check-targets"))
      checkTargets = true;
    else if (a.startsWith(QLatin1String("-")))
      return Usage();
    else
      rest << a;
  }
  if (checkTargets) return CheckTargets(rest);
  if (rest.size() < 2 || timeout <= 0 || rssLimitMb <= 0) return Usage();
  const auto target = std::find_if(Targets().begin(), Targets().end(),
                                   [&](const Target& t) { return rest[0] == QLatin1String(t.name); });
  if (target == Targets().end()) return Usage();

  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  char** qtArgvPtr = qtArgv;
  idsnap::fuzz::InitEnvironment(&qtArgc, &qtArgvPtr);

  bool ok = true;
  QStringList inputs;
  for (qsizetype i = 1; i < rest.size(); ++i) inputs << InputsOf(rest[i], ok);
  if (!ok) return 2;

  Watchdog watchdog(timeout, rssLimitMb * 1024);
  double slowest = 0;
  long largestKb = 0;
  QString slowestInput, largestInput;
  int failures = 0;
  QElapsedTimer total;
  total.start();
  for (const QString& input : inputs) {
    QFile file(input);
    if (!file.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "FAIL %s: cannot read\n", qPrintable(input));
      ++failures;
      continue;
    }
    // The entry gets a buffer of exactly the input's size, as under libFuzzer.
    const QByteArray bytes = file.readAll();
    std::vector<uint8_t> data(bytes.begin(), bytes.end());
    ResetPeak();
    const long before = StatusKb("VmRSS");
    QElapsedTimer timer;
    timer.start();
    watchdog.Begin(input.toStdString());
    target->entry(data.data(), data.size());
    watchdog.End();
    const double seconds = timer.nsecsElapsed() / 1e9;
    const long growthKb = std::max(0L, StatusKb("VmHWM") - before);
    if (verbose) std::printf("%8.3f s %8ld KB  %s\n", seconds, growthKb, qPrintable(input));
    if (seconds > slowest) slowest = seconds, slowestInput = input;
    if (growthKb > largestKb) largestKb = growthKb, largestInput = input;
    if (inputLimitMb > 0 && growthKb > inputLimitMb * 1024) {
      std::fprintf(stderr, "FAIL %s: resident memory grew by %ld MB\n", qPrintable(input), growthKb / 1024);
      ++failures;
    }
  }
  std::printf("%s: %lld inputs in %.1f s; slowest %.3f s (%s); largest growth %ld MB (%s)\n", target->name,
              static_cast<long long>(inputs.size()), total.elapsed() / 1000.0, slowest,
              qPrintable(QFileInfo(slowestInput).fileName()), largestKb / 1024,
              qPrintable(QFileInfo(largestInput).fileName()));
  return failures == 0 ? 0 : 1;
}
