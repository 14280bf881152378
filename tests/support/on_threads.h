// Starting a group of threads at once, for the tests and test programs that use threads.
#pragma once

#include <latch>
#include <thread>
#include <vector>

namespace zorvel::testing {

// Runs body(k) for k in 0 .. count - 1, each on a thread of its own, all released at once.
template <class Body>
void On_Threads(int count, Body body) {
  std::latch start(count);
  std::vector<std::thread> threads;
  for (int k = 0; k < count; ++k)
    threads.emplace_back([&start, &body, k] {
      start.arrive_and_wait();
      body(k);
    });
  for (std::thread& thread : threads) thread.join();
}

}  // namespace zorvel::testing
