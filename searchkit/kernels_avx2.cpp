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
std::size_t FindAvx2(const Pattern& pattern, const unsigned char* data,
                     std::size_t from, std::size_t last) {
  const __m256i fold = _mm256_set1_epi8(static_cast<char>(pattern.fold));
  __m256i want[kProbes];
  for (int i = 0; i < kProbes; ++i) {
    want[i] = _mm256_set1_epi8(static_cast<char>(KeyOf(pattern.bytes[pattern.probe[i]], pattern.fold)));
  }
  auto block = [&](std::size_t at) {
    __m256i hits = _mm256_set1_epi8(-1);
    for (int i = 0; i < kProbes; ++i) {
      __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at + pattern.probe[i]));
      if constexpr (kFolded) v = _mm256_or_si256(v, fold);
      hits = _mm256_and_si256(hits, _mm256_cmpeq_epi8(v, want[i]));
    }
    return hits;
  };
  auto bitsOf = [](__m256i hits) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(hits)); };
  std::size_t p = from;
  std::size_t found;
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
  return FindByByte(pattern, data, p, last);
}

}  // namespace

const Kernels kAvx2Kernels = {
    {{FindAvx2<false, 1>, FindAvx2<false, 2>, FindAvx2<false, 3>},
     {FindAvx2<true, 1>, FindAvx2<true, 2>, FindAvx2<true, 3>}}};

}  // namespace fleetscan::searchkit
