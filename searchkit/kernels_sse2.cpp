// The SSE2 kernels: 16 starts a step. This file alone is compiled with -msse2.
//
// After Muła's "SIMD-friendly algorithms for substring searching": at each
// of `kProbes` offsets into the pattern, compare a vector of bytes (folded:
// ORed with 0x20) with that pattern byte, AND the results, and compare in
// full only where all met.
#include <emmintrin.h>

#include "searchkit/kernel_steps.h"
#include "searchkit/kernels.h"

namespace fleetscan::searchkit {

namespace {

template <bool kFolded, int kProbes>
std::size_t FindSse2(const Pattern& pattern, const unsigned char* data,
                     std::size_t from, std::size_t last) {
  const __m128i fold = _mm_set1_epi8(static_cast<char>(pattern.fold));
  __m128i want[kProbes];
  for (int i = 0; i < kProbes; ++i) {
    want[i] = _mm_set1_epi8(static_cast<char>(KeyOf(pattern.bytes[pattern.probe[i]], pattern.fold)));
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
  return FindByByte(pattern, data, p, last);
}

}  // namespace

const Kernels kSse2Kernels = {
    {{FindSse2<false, 1>, FindSse2<false, 2>, FindSse2<false, 3>},
     {FindSse2<true, 1>, FindSse2<true, 2>, FindSse2<true, 3>}}};

}  // namespace fleetscan::searchkit
