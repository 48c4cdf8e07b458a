// The program's random numbers: one seedable generator, so that tests and
// the command line can make the same data twice, and independent streams
// of the same kind for work shared among threads.
#ifndef FLEETSCAN_RUNTIME_CORE_RANDOM_H_
#define FLEETSCAN_RUNTIME_CORE_RANDOM_H_

#include <cstdint>

namespace fleetscan::rt {

// xoshiro256** (Blackman and Vigna), its state filled by splitmix64 as its
// authors advise. Both are fixed integer arithmetic, so a seed gives the
// same draws with every compiler and standard library, which the standard
// distributions do not promise.
class RandomStream {
 public:
  // Stream `stream` of `seed`: its state is four splitmix64 outputs of the
  // seed from position 4 * stream on, so that each stream of one seed has a
  // state of its own (not a point of one sequence: unrelated, as from
  // different seeds) and stream 0 is the program's generator after
  // SeedRandom(seed).
  explicit RandomStream(std::uint64_t seed, std::uint64_t stream = 0);

  // A whole number from `low` to `high`, both included, uniformly drawn.
  // low above high is a fault in the caller and stops the program.
  std::int32_t InRange(std::int32_t low, std::int32_t high) {
    if (low > high) [[unlikely]] BoundsFault(low, high);
    // The offset from low, in unsigned arithmetic so that the full range
    // -2^31 .. 2^31-1 does not overflow.
    const std::uint32_t span = static_cast<std::uint32_t>(high) - static_cast<std::uint32_t>(low);
    std::uint32_t offset;
    if (span == UINT32_MAX) [[unlikely]] {
      offset = Next32();  // every 32-bit value is in range
    } else {
      // Lemire's multiply-and-shift with rejection: uniform, no modulo bias.
      const std::uint32_t count = span + 1;
      std::uint64_t product = std::uint64_t{Next32()} * count;
      if (static_cast<std::uint32_t>(product) < count) [[unlikely]] {
        const std::uint32_t threshold = -count % count;  // 2^32 mod count
        while (static_cast<std::uint32_t>(product) < threshold) {
          product = std::uint64_t{Next32()} * count;
        }
      }
      offset = static_cast<std::uint32_t>(product >> 32);
    }
    // Modular conversion back to signed, well defined since C++20.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(low) + offset);
  }

 private:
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
  static std::uint64_t RotateLeft(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  [[noreturn]] static void BoundsFault(std::int32_t low, std::int32_t high);

  std::uint64_t state_[4];
};

// The program-wide generator. Builds draw from streams of their own
// (RandomStream), so that records can be made on several threads; these
// calls remain as the one sequence that the tests take as the reference
// for stream 0 (see GenerateRecord(DEM)).

// A whole number from `low` to `high`, both included, uniformly drawn from
// the program's generator. low above high is a fault in the caller and
// stops the program.
std::int32_t RandomInRange(std::int32_t low, std::int32_t high);

// Restarts the program's generator from `seed`: the same seed gives the
// same draws on every run and every machine. Before the first call the
// generator is seeded from the system's entropy.
void SeedRandom(std::uint64_t seed);

// A seed from the system's entropy, for work that wants its own streams
// and was given no seed.
std::uint64_t EntropySeed();

}  // namespace fleetscan::rt

#endif  // FLEETSCAN_RUNTIME_CORE_RANDOM_H_
