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
  // The probes in registers, unrolled: a loop over them would reload each
  // offset and byte at every block.
  const __m128i fold = _mm_set1_epi8(static_cast<char>(pattern.fold));
  auto want = [&](int i) {
    return _mm_set1_epi8(static_cast<char>(KeyOf(pattern.bytes[pattern.probe[i]], pattern.fold)));
  };
  const std::size_t at0 = pattern.probe[0];
  const std::size_t at1 = kProbes > 1 ? pattern.probe[1] : 0;
  const std::size_t at2 = kProbes > 2 ? pattern.probe[2] : 0;
  const __m128i want0 = want(0);
  const __m128i want1 = kProbes > 1 ? want(1) : want0;
  const __m128i want2 = kProbes > 2 ? want(2) : want0;
  auto meets = [&](std::size_t at, __m128i wanted) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    if constexpr (kFolded) v = _mm_or_si128(v, fold);
    return _mm_cmpeq_epi8(v, wanted);
  };
  auto block = [&](std::size_t at) {
    __m128i hits = meets(at + at0, want0);
    if constexpr (kProbes > 1) hits = _mm_and_si128(hits, meets(at + at1, want1));
    if constexpr (kProbes > 2) hits = _mm_and_si128(hits, meets(at + at2, want2));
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
