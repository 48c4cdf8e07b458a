// The AVX2 kernels: 64 starts a step. This file alone is compiled with
// -mavx2; nothing in it runs unless the processor has AVX2.
//
// The same method as the SSE2 kernels, on 32-byte vectors, two of them
// tested together so that one branch serves 64 starts.
#include <immintrin.h>

#include "searchkit/kernel_steps.h"
#include "searchkit/kernels.h"

namespace fleetscan::searchkit {

namespace {

template <bool kFolded, int kProbes>
[[gnu::always_inline]] inline std::size_t FindAvx2(const Pattern& pattern, const unsigned char* data,
                     std::size_t from, std::size_t last) {
  // The probes in registers, unrolled: a loop over them would reload each
  // offset and byte at every block. A probe's bytes are XORed with its
  // byte, the differences ORed, and the fold bit cleared once for all:
  // fewer operations a block than folding and comparing each probe.
  const __m256i fold = _mm256_set1_epi8(static_cast<char>(pattern.fold));
  auto want = [&](int i) { return _mm256_set1_epi8(static_cast<char>(pattern.bytes[pattern.probe[i]])); };
  const unsigned char* const at0 = data + pattern.probe[0];
  const unsigned char* const at1 = data + (kProbes > 1 ? pattern.probe[1] : 0);
  const unsigned char* const at2 = data + (kProbes > 2 ? pattern.probe[2] : 0);
  const __m256i want0 = want(0);
  const __m256i want1 = kProbes > 1 ? want(1) : want0;
  const __m256i want2 = kProbes > 2 ? want(2) : want0;
  auto differs = [](const unsigned char* at, __m256i wanted) {
    return _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), wanted);
  };
  auto block = [&](std::size_t at) {
    __m256i d = differs(at0 + at, want0);
    if constexpr (kProbes > 1) d = _mm256_or_si256(d, differs(at1 + at, want1));
    if constexpr (kProbes > 2) d = _mm256_or_si256(d, differs(at2 + at, want2));
    if constexpr (kFolded) d = _mm256_andnot_si256(fold, d);
    return _mm256_cmpeq_epi8(d, _mm256_setzero_si256());
  };
  auto bitsOf = [](__m256i hits) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(hits)); };
  std::size_t p = from;
  std::size_t found;
  for (; p + 64 <= last; p += 64) {
    const __m256i low = block(p), high = block(p + 32);
    if (bitsOf(_mm256_or_si256(low, high)) == 0) continue;
    const std::uint64_t bits = bitsOf(low) | (std::uint64_t{bitsOf(high)} << 32);
    if (FirstCandidate(pattern, data, p, bits, found)) return found;
  }
  for (; p + 32 <= last; p += 32) {
    const std::uint32_t bits = bitsOf(block(p));
    if (bits != 0 && FirstCandidate(pattern, data, p, bits, found)) return found;
  }
  return FindByByte(pattern, data, p, last);
}

}  // namespace

const Kernels kAvx2Kernels = {
    {{FindAvx2<false, 1>, FindAvx2<false, 2>, FindAvx2<false, 3>},
     {FindAvx2<true, 1>, FindAvx2<true, 2>, FindAvx2<true, 3>}},
    {{MarkWindows<FindAvx2<false, 1>>, MarkWindows<FindAvx2<false, 2>>, MarkWindows<FindAvx2<false, 3>>},
     {MarkWindows<FindAvx2<true, 1>>, MarkWindows<FindAvx2<true, 2>>, MarkWindows<FindAvx2<true, 3>>}}};

}  // namespace fleetscan::searchkit
