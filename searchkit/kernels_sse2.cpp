// The SSE2 kernels: 16 starts a step. This file alone is compiled with -msse2.
#include <emmintrin.h>

#include "searchkit/kernel_probes.h"
#include "searchkit/kernel_steps.h"
#include "searchkit/kernels.h"

namespace fleetscan::searchkit {

namespace {

// The probe test's operations on SSE2's 16-byte vectors.
struct Sse2 {
  using Vector = __m128i;
  static Vector Splat(unsigned char byte) { return _mm_set1_epi8(static_cast<char>(byte)); }
  // Unaligned, since a start plus a probe's offset can fall at any address.
  static Vector Load(const unsigned char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
  static Vector Xor(Vector a, Vector b) { return _mm_xor_si128(a, b); }
  static Vector Or(Vector a, Vector b) { return _mm_or_si128(a, b); }
  // The complement is taken of `a`, so the order of the operands matters: AndNot(fold, d) clears
  // the fold bit in d.
  static Vector AndNot(Vector a, Vector b) { return _mm_andnot_si128(a, b); }
  static Vector IsZero(Vector a) { return _mm_cmpeq_epi8(a, _mm_setzero_si128()); }
};

template <bool kFolded, int kProbes>
[[gnu::always_inline]] inline std::size_t FindSse2(const Pattern& pattern, const unsigned char* data,
                     std::size_t from, std::size_t last) {
  const auto block = ProbeTest<Sse2, kFolded, kProbes>(pattern, data);
  std::size_t p = from;
  std::size_t found;
  // A block needs 16 starts below `last`. Each of them leaves the whole pattern readable, so loads
  // at the probes' offsets stay inside the data. From 0 with `last` 40, blocks begin at 0 and 16.
  for (; p + 16 <= last; p += 16) {
    // Bit i comes from byte i, hence from start p + i, as FirstCandidate expects.
    const auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(block(p)));
    if (bits != 0 && FirstCandidate(pattern, data, p, bits, found)) return found;
  }
  // Fewer than 16 starts remain, 32 to 39 in the example above; with none left this returns
  // `last`.
  return FindByByte(pattern, data, p, last);
}

}  // namespace

const Kernels kSse2Kernels = {
    {{FindSse2<false, 1>, FindSse2<false, 2>, FindSse2<false, 3>},
     {FindSse2<true, 1>, FindSse2<true, 2>, FindSse2<true, 3>}},
    {{MarkWindows<FindSse2<false, 1>>, MarkWindows<FindSse2<false, 2>>, MarkWindows<FindSse2<false, 3>>},
     {MarkWindows<FindSse2<true, 1>>, MarkWindows<FindSse2<true, 2>>, MarkWindows<FindSse2<true, 3>>}}};

}  // namespace fleetscan::searchkit
