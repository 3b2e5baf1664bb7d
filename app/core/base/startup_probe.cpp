#include "app/core/base/startup_probe.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <set>
#include <string>

namespace velmora {

void reportStartupMilestone(std::string_view name) {
  static const bool enabled = std::getenv("VELMORA_STARTUP_PROBE") != nullptr;
  if (!enabled) return;
  static std::set<std::string, std::less<>> reported;
  if (!reported.emplace(name).second) return;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const long long ns = static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
  std::fprintf(stderr, "velmora-startup %.*s %lld\n", static_cast<int>(name.size()), name.data(),
               ns);
  std::fflush(stderr);
}

}  // namespace velmora
