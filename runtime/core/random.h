// The program's random numbers: one seedable generator, so that tests and
// the command line can make the same data twice.
#ifndef FLEETSCAN_RUNTIME_CORE_RANDOM_H_
#define FLEETSCAN_RUNTIME_CORE_RANDOM_H_

#include <cstdint>

namespace fleetscan::rt {

// A whole number from `low` to `high`, both included, uniformly drawn.
// low above high is a fault in the caller and stops the program.
std::int32_t RandomInRange(std::int32_t low, std::int32_t high);

// Restarts the generator from `seed`: the same seed gives the same draws
// on every run and every machine. Before the first call the generator is
// seeded from the system's entropy.
void SeedRandom(std::uint64_t seed);

}  // namespace fleetscan::rt

#endif  // FLEETSCAN_RUNTIME_CORE_RANDOM_H_
