#pragma once
// The CPU time of the calling thread: ratios measured with it do not depend on what
// else the machine is running.

#include <chrono>
#include <time.h>

namespace velmora {

struct ThreadCpuClock {
  using duration = std::chrono::nanoseconds;
  static duration now() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
  }
};

}  // namespace velmora
