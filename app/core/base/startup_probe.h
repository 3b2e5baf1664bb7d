#pragma once
// Start-up milestones for the start-up benchmark (bench/startup). When the environment
// variable VELMORA_STARTUP_PROBE is set, each milestone is written once to standard error
// as "velmora-startup <name> <CLOCK_MONOTONIC nanoseconds>"; otherwise nothing happens.

#include <string_view>

namespace velmora {

void reportStartupMilestone(std::string_view name);

}  // namespace velmora
