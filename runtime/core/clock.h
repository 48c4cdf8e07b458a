// The clock the program's figures are measured by: the system's steady
// clock, which tests may replace to see figures that do not depend on how
// fast the machine is. No Qt.
#ifndef FLEETSCAN_RUNTIME_CORE_CLOCK_H_
#define FLEETSCAN_RUNTIME_CORE_CLOCK_H_

#include <chrono>
#include <functional>

namespace fleetscan::rt {

using Clock = std::chrono::steady_clock;

// Now, by the steady clock or by the one a test has put in its place. Only
// for the thread that the figures are shown on.
Clock::time_point Now();

namespace testing {
// Puts `clock` in the steady clock's place; {} puts the steady clock back.
void SetClock(std::function<Clock::time_point()> clock);
}  // namespace testing

}  // namespace fleetscan::rt

#endif  // FLEETSCAN_RUNTIME_CORE_CLOCK_H_
