#include "searchkit/pattern.h"

#include <algorithm>
#include <iterator>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define FLEETSCAN_X86 1
#endif

namespace fleetscan::searchkit {

namespace {

// A candidate costs a mispredicted branch and a comparison, some 30 cycles;
// another probe costs about one cycle per 64 starts. Below one candidate in
// this many starts a further probe no longer pays.
constexpr double kRareEnough = 1.0 / 1024;

double Share(const ByteCounts& counts, unsigned char key) {
  double total = 1;
  for (std::uint32_t count : counts) total += count;
  return (counts[key] + 1) / total;  // +1: a byte the sample lacks is not impossible
}

}  // namespace

void CountKeys(const unsigned char* data, std::size_t n, unsigned char fold,
               ByteCounts& counts) {
  std::fill(std::begin(counts), std::end(counts), 0u);
  for (std::size_t i = 0; i < n; ++i) ++counts[Key(data[i], fold)];
}

Pattern MakePattern(const unsigned char* bytes, std::size_t length,
                     unsigned char fold, const ByteCounts& counts) {
  auto count = [&](std::size_t i) { return counts[Key(bytes[i], fold)]; };
  std::size_t middle = length / 2;
  for (std::size_t i = 1; i + 1 < length; ++i) {
    if (count(i) < count(middle)) middle = i;
  }
  Pattern pattern{bytes, length, fold, {0, length - 1, middle}, 1};
  const int distinct = static_cast<int>(std::min<std::size_t>(length, 3));
  std::sort(pattern.probe, pattern.probe + distinct,
            [&](std::size_t a, std::size_t b) { return count(a) < count(b); });
  while (pattern.probes < distinct && ExpectedProbeHits(pattern, counts) >= kRareEnough) {
    ++pattern.probes;
  }
  return pattern;
}

double ExpectedProbeHits(const Pattern& pattern, const ByteCounts& counts) {
  double hits = 1;
  for (int i = 0; i < pattern.probes; ++i) {
    hits *= Share(counts, Key(pattern.bytes[pattern.probe[i]], pattern.fold));
  }
  return hits;
}

bool OccursAt(const Pattern& pattern, const unsigned char* at) {
  const unsigned char mask = static_cast<unsigned char>(~pattern.fold);
  for (std::size_t i = 0; i < pattern.length; ++i) {
    if (((at[i] ^ pattern.bytes[i]) & mask) != 0) return false;
  }
  return true;
}

bool MayRunOn(const Pattern& pattern, const unsigned char* data, std::size_t n) {
  const unsigned char mask = static_cast<unsigned char>(~pattern.fold);
  for (std::size_t have = std::min(pattern.length - 1, n); have > 0; --have) {
    std::size_t i = 0;
    while (i < have && ((data[n - have + i] ^ pattern.bytes[i]) & mask) == 0) ++i;
    if (i == have) return true;
  }
  return false;
}

namespace {

// Every kernel returns the first start in [from, last) at which the pattern
// occurs, or `last`; a start below `last` leaves the whole pattern readable.
using Kernel = std::size_t (*)(const Pattern&, const unsigned char*,
                               std::size_t, std::size_t);

std::size_t FindPortable(const Pattern& pattern, const unsigned char* data,
                         std::size_t from, std::size_t last) {
  const unsigned char fold = pattern.fold;
  const unsigned char rarest = Key(pattern.bytes[pattern.probe[0]], fold);
  for (std::size_t p = from; p < last; ++p) {
    if (Key(data[p + pattern.probe[0]], fold) == rarest &&
        OccursAt(pattern, data + p)) {
      return p;
    }
  }
  return last;
}

#ifdef FLEETSCAN_X86

// Tests the candidates of one block, lowest first; `bits` has bit i set when
// the probes meet at start p + i.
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

// The vector kernels, after Muła's "SIMD-friendly algorithms for substring
// searching": at each of `kProbes` offsets into the pattern, compare a
// vector of bytes (folded: ORed with 0x20) with that pattern byte, AND the
// results, and compare in full only where all met.
template <bool kFolded, int kProbes>
std::size_t FindSse2(const Pattern& pattern, const unsigned char* data,
                     std::size_t from, std::size_t last) {
  const __m128i fold = _mm_set1_epi8(static_cast<char>(pattern.fold));
  __m128i want[kProbes];
  for (int i = 0; i < kProbes; ++i) {
    want[i] = _mm_set1_epi8(static_cast<char>(Key(pattern.bytes[pattern.probe[i]], pattern.fold)));
  }
  auto block = [&](std::size_t at) {
    __m128i hits = _mm_set1_epi8(-1);
    for (int i = 0; i < kProbes; ++i) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + pattern.probe[i]));
      if constexpr (kFolded) v = _mm_or_si128(v, fold);
      hits = _mm_and_si128(hits, _mm_cmpeq_epi8(v, want[i]));
    }
    return static_cast<std::uint32_t>(_mm_movemask_epi8(hits));
  };
  std::size_t p = from;
  std::size_t found;
  for (; p + 16 <= last; p += 16) {
    const std::uint32_t bits = block(p);
    if (bits != 0 && FirstCandidate(pattern, data, p, bits, found)) return found;
  }
  return FindPortable(pattern, data, p, last);
}

template <bool kFolded, int kProbes>
__attribute__((target("avx2"))) std::size_t FindAvx2(
    const Pattern& pattern, const unsigned char* data, std::size_t from,
    std::size_t last) {
  const __m256i fold = _mm256_set1_epi8(static_cast<char>(pattern.fold));
  __m256i want[kProbes];
  for (int i = 0; i < kProbes; ++i) {
    want[i] = _mm256_set1_epi8(static_cast<char>(Key(pattern.bytes[pattern.probe[i]], pattern.fold)));
  }
  auto block = [&](std::size_t at) __attribute__((target("avx2"))) {
    __m256i hits = _mm256_set1_epi8(-1);
    for (int i = 0; i < kProbes; ++i) {
      __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at + pattern.probe[i]));
      if constexpr (kFolded) v = _mm256_or_si256(v, fold);
      hits = _mm256_and_si256(hits, _mm256_cmpeq_epi8(v, want[i]));
    }
    return hits;
  };
  auto bitsOf = [](__m256i hits) __attribute__((target("avx2"))) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(hits));
  };
  std::size_t p = from;
  std::size_t found;
  // Two blocks a pass, tested together: one branch for 64 starts.
  for (; p + 64 <= last; p += 64) {
    const __m256i low = block(p), high = block(p + 32);
    const __m256i either = _mm256_or_si256(low, high);
    if (_mm256_testz_si256(either, either)) continue;
    const std::uint64_t bits = bitsOf(low) | (std::uint64_t{bitsOf(high)} << 32);
    if (FirstCandidate(pattern, data, p, bits, found)) return found;
  }
  for (; p + 32 <= last; p += 32) {
    const std::uint32_t bits = bitsOf(block(p));
    if (bits != 0 && FirstCandidate(pattern, data, p, bits, found)) return found;
  }
  return FindPortable(pattern, data, p, last);
}

#endif  // FLEETSCAN_X86

// kernel[folded][probes - 1]
struct Kernels {
  Kernel kernel[2][3];
};

Kernels KernelsFor(Isa isa) {
  switch (isa) {
#ifdef FLEETSCAN_X86
    case Isa::kAvx2:
      return {{{FindAvx2<false, 1>, FindAvx2<false, 2>, FindAvx2<false, 3>},
               {FindAvx2<true, 1>, FindAvx2<true, 2>, FindAvx2<true, 3>}}};
    case Isa::kSse2:
      return {{{FindSse2<false, 1>, FindSse2<false, 2>, FindSse2<false, 3>},
               {FindSse2<true, 1>, FindSse2<true, 2>, FindSse2<true, 3>}}};
#endif
    default:
      return {{{FindPortable, FindPortable, FindPortable},
               {FindPortable, FindPortable, FindPortable}}};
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
  const Kernel kernel = Selected().kernel[pattern.fold != 0][pattern.probes - 1];
  const std::size_t found = kernel(pattern, data, from, last);
  return found < last ? found : to;
}

}  // namespace fleetscan::searchkit
