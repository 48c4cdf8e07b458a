// The probe test every vector kernel shares, on the vectors of its own
// instruction set: included by each vector kernel's file, which gives it
// that set's operations. Internal linkage, as in kernel_steps.h: each file
// compiles it for its own instruction set only.
//
// After Muła's "SIMD-friendly algorithms for substring searching": at each
// of `kProbes` offsets into the pattern, test a vector of bytes against that
// pattern byte (folded: bit 0x20 aside) at once, and compare in full only
// where all met.
#ifndef FLEETSCAN_SEARCHKIT_KERNEL_PROBES_H_
#define FLEETSCAN_SEARCHKIT_KERNEL_PROBES_H_

#include <cstddef>

#include "searchkit/pattern.h"

namespace fleetscan::searchkit {
namespace {

// `Ops` gives a vector type and its operations: Vector, Splat(byte),
// Load(at), Xor, Or, AndNot(a, b) (b without a's bits) and IsZero (each
// byte all ones where zero). Returns the test of one vector of starts: at
// `at`, a byte all ones for each start at which every probe meets its byte.
template <typename Ops, bool kFolded, int kProbes>
[[gnu::always_inline]] inline auto ProbeTest(const Pattern& pattern, const unsigned char* data) {
  using Vector = typename Ops::Vector;
  // The probes in registers, unrolled: a loop over them would reload each
  // offset and byte at every block. A probe's bytes are XORed with its
  // byte, the differences ORed, and the fold bit cleared once for all:
  // fewer operations a block than folding and comparing each probe.
  const Vector fold = Ops::Splat(pattern.fold);
  auto want = [&](int i) { return Ops::Splat(pattern.bytes[pattern.probe[i]]); };
  const unsigned char* const at0 = data + pattern.probe[0];
  const unsigned char* const at1 = data + (kProbes > 1 ? pattern.probe[1] : 0);
  const unsigned char* const at2 = data + (kProbes > 2 ? pattern.probe[2] : 0);
  const Vector want0 = want(0);
  const Vector want1 = kProbes > 1 ? want(1) : want0;
  const Vector want2 = kProbes > 2 ? want(2) : want0;
  return [=](std::size_t at) {
    Vector d = Ops::Xor(Ops::Load(at0 + at), want0);
    if constexpr (kProbes > 1) d = Ops::Or(d, Ops::Xor(Ops::Load(at1 + at), want1));
    if constexpr (kProbes > 2) d = Ops::Or(d, Ops::Xor(Ops::Load(at2 + at), want2));
    if constexpr (kFolded) d = Ops::AndNot(fold, d);
    return Ops::IsZero(d);
  };
}

}  // namespace
}  // namespace fleetscan::searchkit

#endif  // FLEETSCAN_SEARCHKIT_KERNEL_PROBES_H_
