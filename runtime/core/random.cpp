#include "runtime/core/random.h"

#include <cstdio>
#include <cstdlib>
#include <random>

namespace fleetscan::rt {
namespace {

// xoshiro256** (Blackman and Vigna), its state filled by splitmix64 from
// the seed as its authors advise. Both are fixed integer arithmetic, so a
// seed gives the same draws with every compiler and standard library,
// which the standard distributions do not promise.
class Generator {
 public:
  explicit Generator(std::uint64_t seed) {
    for (std::uint64_t& word : state_) word = SplitMix64(seed);
  }

  std::uint64_t Next() {
    const std::uint64_t result = RotateLeft(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = RotateLeft(state_[3], 45);
    return result;
  }

  // The upper half: the generator's strongest bits.
  std::uint32_t Next32() { return static_cast<std::uint32_t>(Next() >> 32); }

 private:
  static std::uint64_t RotateLeft(std::uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
  }
  static std::uint64_t SplitMix64(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }

  std::uint64_t state_[4];
};

std::uint64_t EntropySeed() {
  std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

// Inlined: it is asked for at every draw, millions of times a build.
[[gnu::always_inline]] inline Generator& TheGenerator() {
  static Generator generator(EntropySeed());
  return generator;
}

}  // namespace

std::int32_t RandomInRange(std::int32_t low, std::int32_t high) {
  if (low > high) {  // a fault in the caller: there is nothing to draw from
    std::fprintf(stderr, "RandomInRange: low %d is above high %d\n", low, high);
    std::abort();
  }
  Generator& generator = TheGenerator();
  // The offset from low, in unsigned arithmetic so that the full range
  // -2^31 .. 2^31-1 does not overflow.
  const std::uint32_t span = static_cast<std::uint32_t>(high) - static_cast<std::uint32_t>(low);
  std::uint32_t offset;
  if (span == UINT32_MAX) {
    offset = generator.Next32();  // every 32-bit value is in range
  } else {
    // Lemire's multiply-and-shift with rejection: uniform, no modulo bias.
    const std::uint32_t count = span + 1;
    std::uint64_t product = std::uint64_t{generator.Next32()} * count;
    if (static_cast<std::uint32_t>(product) < count) {
      const std::uint32_t threshold = -count % count;  // 2^32 mod count
      while (static_cast<std::uint32_t>(product) < threshold) {
        product = std::uint64_t{generator.Next32()} * count;
      }
    }
    offset = static_cast<std::uint32_t>(product >> 32);
  }
  // Modular conversion back to signed, well defined since C++20.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(low) + offset);
}

void SeedRandom(std::uint64_t seed) { TheGenerator() = Generator(seed); }

}  // namespace fleetscan::rt
