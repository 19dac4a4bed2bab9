// Runs `each(i)` for every i below `count` on several threads (two at least, one a
// processor at most otherwise) and returns when all have run: for work in independent pieces
// (slices of an answer, pages of a PDF) that the caller then joins in order. The first exception a
// piece throws is thrown here.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace penrook {

template <class Each>
void in_parallel(std::size_t count, Each each) {
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::mutex failure_lock;
  auto work = [&] {
    for (std::size_t i; (i = next++) < count;) {
      try {
        each(i);
      } catch (...) {
        const std::lock_guard lock(failure_lock);
        if (!failure) failure = std::current_exception();
      }
    }
  };
  const std::size_t threads =
      std::min<std::size_t>(count, std::max(2u, std::thread::hardware_concurrency()));
  {
    // Joined however the block is left (a thread that cannot be started throws).
    // std::thread rather than std::jthread: the pdf room is also built as C++17.
    std::vector<std::thread> helpers;
    struct Joiner {
      std::vector<std::thread>& threads;
      ~Joiner() {
        for (std::thread& t : threads) t.join();
      }
    } joiner{helpers};
    for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
    work();
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace penrook
