#include "runtime/core/random.h"

#include <cstdio>
#include <cstdlib>
#include <random>

namespace fleetscan::rt {
namespace {

std::uint64_t SplitMix64(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9E3779B97F4A7C15u);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

// Inlined: it is asked for at every draw, millions of times a build.
[[gnu::always_inline]] inline RandomStream& TheGenerator() {
  static RandomStream generator(EntropySeed());
  return generator;
}

}  // namespace

RandomStream::RandomStream(std::uint64_t seed, std::uint64_t stream) {
  // Unsigned arithmetic wraps: every stream number has its own start.
  std::uint64_t position = seed + stream * 4 * 0x9E3779B97F4A7C15u;
  for (std::uint64_t& word : state_) word = SplitMix64(position);
}

void RandomStream::BoundsFault(std::int32_t low, std::int32_t high) {
  // A fault in the caller: there is nothing to draw from.
  std::fprintf(stderr, "RandomInRange: low %d is above high %d\n", low, high);
  std::abort();
}

std::int32_t RandomInRange(std::int32_t low, std::int32_t high) {
  return TheGenerator().InRange(low, high);
}

void SeedRandom(std::uint64_t seed) { TheGenerator() = RandomStream(seed); }

std::uint64_t EntropySeed() {
  std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

}  // namespace fleetscan::rt
