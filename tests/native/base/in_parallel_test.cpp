/*
 * Pins down what a caller of in_parallel may rely on: each index below the count runs exactly once
 * before the call returns, two pieces can overlap, and a throwing piece costs no other piece its
 * run.
 */
#include "core/base/in_parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <stdexcept>
#include <vector>

namespace penrook {
namespace {

TEST(InParallel, RunsEveryPieceOnceAndReturnsWhenAllHaveRun) {
  for (std::size_t count : {0u, 1u, 2u, 1000u}) {
    std::vector<std::atomic<int>> runs(count);
    in_parallel(count, [&](std::size_t i) { ++runs[i]; });
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(runs[i], 1) << i << " of " << count;
  }
}

TEST(InParallel, PiecesRunAtTheSameTime) {
  // Each piece waits for the other: on one thread this would never return.
  std::latch both(2);
  in_parallel(2, [&](std::size_t) { both.arrive_and_wait(); });
}

TEST(InParallel, APieceThatThrowsStopsNoOtherAndIsThrownToTheCaller) {
  std::atomic<int> runs = 0;
  EXPECT_THROW(in_parallel(64,
                           [&](std::size_t i) {
                             ++runs;
                             // Indices 3, 13, 23, 33, 43, 53 and 63 throw, after counting
                             // themselves, so a total of 64 shows that no failure cut the rest
                             // short.
                             if (i % 10 == 3)
                               throw std::runtime_error("piece " + std::to_string(i));
                           }),
               std::runtime_error);
  EXPECT_EQ(runs, 64);
}

}  // namespace
}  // namespace penrook
