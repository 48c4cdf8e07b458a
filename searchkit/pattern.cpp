#include "searchkit/pattern.h"

#include <algorithm>
#include <iterator>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define FLEETSCAN_X86 1
#endif

namespace searchkit {

void CountKeys(const unsigned char* data, std::size_t n, unsigned char fold,
               ByteCounts& counts) {
  std::fill(std::begin(counts), std::end(counts), 0u);
  for (std::size_t i = 0; i < n; ++i) ++counts[Key(data[i], fold)];
}

Pattern MakePattern(const unsigned char* bytes, std::size_t length,
                     unsigned char fold, const ByteCounts& counts) {
  Pattern pattern{bytes, length, fold, {0, length / 2, length - 1}};
  for (std::size_t i = 1; i + 1 < length; ++i) {
    if (counts[Key(bytes[i], fold)] <
        counts[Key(bytes[pattern.probe[1]], fold)]) {
      pattern.probe[1] = i;
    }
  }
  return pattern;
}

double ExpectedProbeHits(const Pattern& pattern, const ByteCounts& counts) {
  double total = 1;
  for (std::uint32_t count : counts) total += count;
  // +1 keeps a byte the sample lacks above zero. The probes are distinct
  // positions except in strings under three bytes.
  auto share = [&](std::size_t probe) {
    return (counts[Key(pattern.bytes[probe], pattern.fold)] + 1) / total;
  };
  double hits = share(pattern.probe[0]);
  if (pattern.length >= 2) hits *= share(pattern.probe[2]);
  if (pattern.length >= 3) hits *= share(pattern.probe[1]);
  return hits;
}

bool OccursAt(const Pattern& pattern, const unsigned char* at) {
  const unsigned char mask = static_cast<unsigned char>(~pattern.fold);
  for (std::size_t i = 0; i < pattern.length; ++i) {
    if (((at[i] ^ pattern.bytes[i]) & mask) != 0) return false;
  }
  return true;
}

namespace {

// Every kernel returns the first start in [from, last) at which the pattern
// occurs, or `last`; a start below `last` leaves the whole pattern readable.
using Kernel = std::size_t (*)(const Pattern&, const unsigned char*,
                               std::size_t, std::size_t);

std::size_t FindPortable(const Pattern& pattern, const unsigned char* data,
                         std::size_t from, std::size_t last) {
  const unsigned char fold = pattern.fold;
  const unsigned char first = Key(pattern.bytes[pattern.probe[0]], fold);
  const unsigned char middle = Key(pattern.bytes[pattern.probe[1]], fold);
  const unsigned char tail = Key(pattern.bytes[pattern.probe[2]], fold);
  for (std::size_t p = from; p < last; ++p) {
    if (Key(data[p + pattern.probe[0]], fold) == first &&
        Key(data[p + pattern.probe[1]], fold) == middle &&
        Key(data[p + pattern.probe[2]], fold) == tail &&
        OccursAt(pattern, data + p)) {
      return p;
    }
  }
  return last;
}

#ifdef FLEETSCAN_X86

// Tests the candidates of one block, lowest first; `bits` has bit i set when
// all three probes meet at start p + i.
inline bool FirstCandidate(const Pattern& pattern, const unsigned char* data,
                           std::size_t p, std::uint64_t bits,
                           std::size_t& found) {
  for (; bits != 0; bits &= bits - 1) {
    const std::size_t at = p + static_cast<std::size_t>(__builtin_ctzll(bits));
    if (OccursAt(pattern, data + at)) {
      found = at;
      return true;
    }
  }
  return false;
}

template <bool kFolded>
std::size_t FindSse2(const Pattern& pattern, const unsigned char* data,
                     std::size_t from, std::size_t last) {
  const __m128i fold = _mm_set1_epi8(static_cast<char>(pattern.fold));
  const __m128i first = _mm_set1_epi8(
      static_cast<char>(Key(pattern.bytes[pattern.probe[0]], pattern.fold)));
  const __m128i middle = _mm_set1_epi8(
      static_cast<char>(Key(pattern.bytes[pattern.probe[1]], pattern.fold)));
  const __m128i tail = _mm_set1_epi8(
      static_cast<char>(Key(pattern.bytes[pattern.probe[2]], pattern.fold)));
  auto probe = [&](std::size_t at, __m128i want) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    if constexpr (kFolded) v = _mm_or_si128(v, fold);
    return _mm_cmpeq_epi8(v, want);
  };
  std::size_t p = from;
  for (; p + 16 <= last; p += 16) {
    const __m128i hits =
        _mm_and_si128(_mm_and_si128(probe(p + pattern.probe[0], first),
                                    probe(p + pattern.probe[1], middle)),
                      probe(p + pattern.probe[2], tail));
    const auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(hits));
    std::size_t found;
    if (bits != 0 && FirstCandidate(pattern, data, p, bits, found)) return found;
  }
  return FindPortable(pattern, data, p, last);
}

template <bool kFolded>
__attribute__((target("avx2"))) std::size_t FindAvx2(
    const Pattern& pattern, const unsigned char* data, std::size_t from,
    std::size_t last) {
  const __m256i fold = _mm256_set1_epi8(static_cast<char>(pattern.fold));
  const __m256i first = _mm256_set1_epi8(
      static_cast<char>(Key(pattern.bytes[pattern.probe[0]], pattern.fold)));
  const __m256i middle = _mm256_set1_epi8(
      static_cast<char>(Key(pattern.bytes[pattern.probe[1]], pattern.fold)));
  const __m256i tail = _mm256_set1_epi8(
      static_cast<char>(Key(pattern.bytes[pattern.probe[2]], pattern.fold)));
  auto probe = [&](std::size_t at, __m256i want)
                   __attribute__((target("avx2"))) {
    __m256i v =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at));
    if constexpr (kFolded) v = _mm256_or_si256(v, fold);
    return _mm256_cmpeq_epi8(v, want);
  };
  auto block = [&](std::size_t at) __attribute__((target("avx2"))) {
    const __m256i hits = _mm256_and_si256(
        _mm256_and_si256(probe(at + pattern.probe[0], first),
                         probe(at + pattern.probe[1], middle)),
        probe(at + pattern.probe[2], tail));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(hits));
  };
  std::size_t p = from;
  std::size_t found;
  // Two blocks a pass: one test and branch for 64 starts.
  for (; p + 64 <= last; p += 64) {
    const std::uint64_t bits =
        block(p) | (std::uint64_t{block(p + 32)} << 32);
    if (bits != 0 && FirstCandidate(pattern, data, p, bits, found)) return found;
  }
  for (; p + 32 <= last; p += 32) {
    const std::uint32_t bits = block(p);
    if (bits != 0 && FirstCandidate(pattern, data, p, bits, found)) return found;
  }
  return FindPortable(pattern, data, p, last);
}

#endif  // FLEETSCAN_X86

struct Kernels {
  Kernel exact, folded;
};

Kernels KernelsFor(Isa isa) {
  switch (isa) {
#ifdef FLEETSCAN_X86
    case Isa::kAvx2:
      return {FindAvx2<false>, FindAvx2<true>};
    case Isa::kSse2:
      return {FindSse2<false>, FindSse2<true>};
#endif
    default:
      return {FindPortable, FindPortable};
  }
}

Isa BestIsa() {
  if (IsaAvailable(Isa::kAvx2)) return Isa::kAvx2;
  if (IsaAvailable(Isa::kSse2)) return Isa::kSse2;
  return Isa::kPortable;
}

Kernels& Selected() {
  static Kernels kernels = KernelsFor(BestIsa());
  return kernels;
}

}  // namespace

bool IsaAvailable(Isa isa) {
  switch (isa) {
    case Isa::kPortable:
      return true;
#ifdef FLEETSCAN_X86
    case Isa::kSse2:
      __builtin_cpu_init();
      return __builtin_cpu_supports("sse2");
    case Isa::kAvx2:
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2");
#endif
    default:
      return false;
  }
}

void SelectIsa(Isa isa) { Selected() = KernelsFor(isa); }

std::size_t FindPattern(const Pattern& pattern, const unsigned char* data,
                        std::size_t from, std::size_t to, std::size_t end) {
  if (end < pattern.length) return to;
  const std::size_t last = std::min(to, end - pattern.length + 1);
  if (from >= last) return to;
  const Kernels& kernels = Selected();
  const std::size_t found = (pattern.fold != 0 ? kernels.folded : kernels.exact)(
      pattern, data, from, last);
  return found < last ? found : to;
}

}  // namespace searchkit
