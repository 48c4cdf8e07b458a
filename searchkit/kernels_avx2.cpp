// The AVX2 kernels: 64 starts a step. This file alone is compiled with
// -mavx2; nothing in it runs unless the processor has AVX2.
//
// The same probe test as the SSE2 kernels, on 32-byte vectors, two of them
// tested together so that one branch serves 64 starts.
#include <immintrin.h>

#include "searchkit/kernel_probes.h"
#include "searchkit/kernel_steps.h"
#include "searchkit/kernels.h"

namespace fleetscan::searchkit {

namespace {

// The probe test's operations on AVX2's 32-byte vectors.
struct Avx2 {
  using Vector = __m256i;
  static Vector Splat(unsigned char byte) { return _mm256_set1_epi8(static_cast<char>(byte)); }
  static Vector Load(const unsigned char* at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); }
  static Vector Xor(Vector a, Vector b) { return _mm256_xor_si256(a, b); }
  static Vector Or(Vector a, Vector b) { return _mm256_or_si256(a, b); }
  static Vector AndNot(Vector a, Vector b) { return _mm256_andnot_si256(a, b); }
  static Vector IsZero(Vector a) { return _mm256_cmpeq_epi8(a, _mm256_setzero_si256()); }
};

template <bool kFolded, int kProbes>
[[gnu::always_inline]] inline std::size_t FindAvx2(const Pattern& pattern, const unsigned char* data,
                     std::size_t from, std::size_t last) {
  const auto block = ProbeTest<Avx2, kFolded, kProbes>(pattern, data);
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
