#include "retouch/parallel_stripes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

using idsnap::retouch::RunInStripes;

namespace {

// The parts one job handed out, in stripe order.
std::vector<std::pair<int, int>> Parts(int count, int stripes) {
  std::mutex m;
  std::vector<std::pair<int, int>> parts;
  RunInStripes(count, stripes, [&](int first, int last) {
    std::lock_guard lock(m);
    parts.emplace_back(first, last);
  });
  std::sort(parts.begin(), parts.end());
  return parts;
}

}  // namespace

TEST(ParallelStripesTest, EveryIndexOnceInConsecutiveParts) {
  struct Case {
    int count, stripes;
    size_t parts;
  };
  for (const Case& c : {Case{0, 4, 4}, Case{10, 1, 1}, Case{10, 3, 3}, Case{7, 8, 8}, Case{202, 8, 8},
                        Case{1000, 64, 64}, Case{1000, 500, 64}, Case{5, 0, 1}}) {
    SCOPED_TRACE(testing::Message() << c.count << " in " << c.stripes);
    const auto parts = Parts(c.count, c.stripes);
    ASSERT_EQ(parts.size(), c.parts);
    int next = 0;
    for (const auto& [first, last] : parts) {
      EXPECT_EQ(first, next);
      EXPECT_LE(first, last);
      next = last;
    }
    EXPECT_EQ(next, c.count);
  }
}

// Many short jobs one after another: a worker still busy with one job, or
// waking late for it, must never run a part of the next one twice or miss it.
TEST(ParallelStripesTest, BackToBackJobsEachRunWhole) {
  std::vector<std::atomic<int>> hits(256);
  for (int job = 1; job <= 2000; ++job) {
    RunInStripes(256, 8, [&](int first, int last) {
      for (int i = first; i < last; ++i) hits[size_t(i)].fetch_add(1, std::memory_order_relaxed);
    });
    // Everything the job did is seen once it returns.
    ASSERT_EQ(hits[0].load(std::memory_order_relaxed), job);
    ASSERT_EQ(hits[255].load(std::memory_order_relaxed), job);
  }
  for (const auto& h : hits) EXPECT_EQ(h.load(), 2000);
}

TEST(ParallelStripesTest, CallersOnSeveralThreadsTakeTurns) {
  std::vector<std::thread> callers;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 3; ++t)
    callers.emplace_back([&, t] {
      for (int job = 0; job < 300; ++job) {
        std::vector<int> seen(64 + t, 0);
        RunInStripes(int(seen.size()), 5, [&](int first, int last) {
          for (int i = first; i < last; ++i) ++seen[size_t(i)];
        });
        for (int v : seen)
          if (v != 1) ++wrong;
      }
    });
  for (std::thread& c : callers) c.join();
  EXPECT_EQ(wrong.load(), 0);
}
