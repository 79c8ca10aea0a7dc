// Times our work beside a reference doing comparable work on the same data in
// the same run, and reports both medians and their ratio. The order of the two
// alternates between rounds, so neither always runs on a warm cache.
#pragma once

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <QApplication>
#include <QImage>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/bitmap32.h"
#include "foundation/numeric_locale.h"
#include "imaging/concurrency.h"

namespace idsnap::bench {

class PairTimer {
 public:
  template <typename Ours, typename Reference>
  void Run(Ours&& ours, Reference&& reference) {
    oursFirst_ = !oursFirst_;
    if (oursFirst_) {
      ours_.push_back(Time(ours));
      reference_.push_back(Time(reference));
    } else {
      reference_.push_back(Time(reference));
      ours_.push_back(Time(ours));
    }
  }

  // Counters ours_ms, ref_ms and ratio (medians: the machines are shared).
  void Report(benchmark::State& state) const {
    const double o = Median(ours_), r = Median(reference_);
    state.counters["ours_ms"] = o;
    state.counters["ref_ms"] = r;
    state.counters["ratio"] = r > 0 ? o / r : 0;
  }

 private:
  template <typename F>
  static double Time(F& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
  static double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
  }

  std::vector<double> ours_, reference_;
  bool oursFirst_ = false;
};

// Writes an ARGB32 picture as a 4:2:0 JPEG of the given quality.
inline void WriteJpeg(const QImage& argb32, const QString& path, int quality = 90) {
  tjhandle c = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  if (tjCompress2(c, argb32.constBits(), argb32.width(), int(argb32.bytesPerLine()), argb32.height(), TJPF_BGRA, &jpeg,
                  &size, TJSAMP_420, quality, 0) != 0)
    throw std::runtime_error(tjGetErrorStr2(c));
  FILE* f = std::fopen(path.toLocal8Bit().constData(), "wb");
  const bool written = f && std::fwrite(jpeg, 1, size, f) == size;
  if (f) std::fclose(f);
  tjFree(jpeg);
  tjDestroy(c);
  if (!written) throw std::runtime_error("cannot write the JPEG");
}

// The whole file, as a reference reads it.
inline std::vector<unsigned char> ReadAll(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw std::runtime_error("cannot open");
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  std::vector<unsigned char> data(size_t(size > 0 ? size : 0));
  const size_t n = std::fread(data.data(), 1, data.size(), f);
  std::fclose(f);
  data.resize(n);
  return data;
}

// The entry of the benchmarks that need Qt: an offscreen application, the
// raised image allocation limit and the one concurrency budget (OpenCV's
// loops sized by the processors the run may use), as the programs have them.
inline int RunBenchmarks(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  idsnap::KeepCNumbersForCLibraries();
  RaiseImageAllocationLimit();
  ApplyConcurrencyBudget(ConcurrencyBudget::ForMachine());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace idsnap::bench
