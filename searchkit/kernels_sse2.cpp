// The SSE2 kernels: 16 starts a step. This file alone is compiled with -msse2.
//
// After Muła's "SIMD-friendly algorithms for substring searching": at each
// of `kProbes` offsets into the pattern, test a vector of bytes against that
// pattern byte (folded: bit 0x20 aside) at once, and compare in full only
// where all met.
#include <emmintrin.h>

#include "searchkit/kernel_steps.h"
#include "searchkit/kernels.h"

namespace fleetscan::searchkit {

namespace {

template <bool kFolded, int kProbes>
[[gnu::always_inline]] inline std::size_t FindSse2(const Pattern& pattern, const unsigned char* data,
                     std::size_t from, std::size_t last) {
  // The probes in registers, unrolled: a loop over them would reload each
  // offset and byte at every block. A probe's bytes are XORed with its
  // byte, the differences ORed, and the fold bit cleared once for all:
  // fewer operations a block than folding and comparing each probe.
  const __m128i fold = _mm_set1_epi8(static_cast<char>(pattern.fold));
  auto want = [&](int i) { return _mm_set1_epi8(static_cast<char>(pattern.bytes[pattern.probe[i]])); };
  const unsigned char* const at0 = data + pattern.probe[0];
  const unsigned char* const at1 = data + (kProbes > 1 ? pattern.probe[1] : 0);
  const unsigned char* const at2 = data + (kProbes > 2 ? pattern.probe[2] : 0);
  const __m128i want0 = want(0);
  const __m128i want1 = kProbes > 1 ? want(1) : want0;
  const __m128i want2 = kProbes > 2 ? want(2) : want0;
  auto differs = [](const unsigned char* at, __m128i wanted) {
    return _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), wanted);
  };
  auto block = [&](std::size_t at) {
    __m128i d = differs(at0 + at, want0);
    if constexpr (kProbes > 1) d = _mm_or_si128(d, differs(at1 + at, want1));
    if constexpr (kProbes > 2) d = _mm_or_si128(d, differs(at2 + at, want2));
    if constexpr (kFolded) d = _mm_andnot_si128(fold, d);
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(d, _mm_setzero_si128())));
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
     {FindSse2<true, 1>, FindSse2<true, 2>, FindSse2<true, 3>}},
    {{MarkWindows<FindSse2<false, 1>>, MarkWindows<FindSse2<false, 2>>, MarkWindows<FindSse2<false, 3>>},
     {MarkWindows<FindSse2<true, 1>>, MarkWindows<FindSse2<true, 2>>, MarkWindows<FindSse2<true, 3>>}}};

}  // namespace fleetscan::searchkit
