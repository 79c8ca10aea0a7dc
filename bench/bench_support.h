// Times our work beside a reference doing comparable work on the same data in
// the same run, and reports both medians and their ratio. The order of the two
// alternates between rounds, so neither always runs on a warm cache.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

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

}  // namespace idsnap::bench
