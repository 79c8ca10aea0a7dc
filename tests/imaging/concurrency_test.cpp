#include "imaging/concurrency.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "imaging/thumbnail_loader.h"

namespace idsnap {
namespace {

// Puts back the budget and OpenCV's threads the test found.
class ConcurrencyBudgetTest : public ::testing::Test {
 protected:
  ~ConcurrencyBudgetTest() override {
    ConcurrencyBudget::Set(saved_);
    cv::setNumThreads(savedOpenCv_);
  }

 private:
  ConcurrencyBudget saved_ = ConcurrencyBudget::Current();
  int savedOpenCv_ = cv::getNumThreads();
};

TEST_F(ConcurrencyBudgetTest, ThePoolsTakeTheirSizeFromTheOneBudget) {
  for (int threads : {1, 3, 5}) {
    ApplyConcurrencyBudget(ConcurrencyBudget(threads));
    EXPECT_EQ(ConcurrencyBudget::Current().Threads(), threads);
    EXPECT_EQ(cv::getNumThreads(), threads);
    ThumbnailLoader loader(/*autoRotatePhoto=*/true);
    EXPECT_EQ(loader.MaxThreads(), threads);
  }
}

// OpenCV reads 0 as "no threads of its own" and a negative count as "all the
// machine's": neither may come from a budget.
TEST_F(ConcurrencyBudgetTest, ABudgetIsAtLeastOneThread) {
  for (int asked : {0, -1, -8}) EXPECT_EQ(ConcurrencyBudget(asked).Threads(), 1) << asked;
  EXPECT_GE(ConcurrencyBudget::ForMachine().Threads(), 1);
}

}  // namespace
}  // namespace idsnap
