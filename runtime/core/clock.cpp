/*
 * Time comes from one shared, replaceable function; while that is empty, as at the start, the
 * steady clock is read.
 */
#include "runtime/core/clock.h"

#include <utility>

namespace fleetscan::rt {
namespace {

std::function<Clock::time_point()>& Replacement() {
  static std::function<Clock::time_point()> clock;
  return clock;
}

}  // namespace

Clock::time_point Now() { return Replacement() ? Replacement()() : Clock::now(); }

void testing::SetClock(std::function<Clock::time_point()> clock) { Replacement() = std::move(clock); }

}  // namespace fleetscan::rt
