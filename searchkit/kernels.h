// The search kernels behind FindPattern, one table per instruction set, and
// the table in use. Internal to the search kit.
#ifndef FLEETSCAN_SEARCHKIT_KERNELS_H_
#define FLEETSCAN_SEARCHKIT_KERNELS_H_

#include <cstddef>
#include <cstdint>

#include "searchkit/pattern.h"

namespace fleetscan::searchkit {

// A kernel returns the first start in [from, last) at which the pattern
// occurs, or `last`; every start below `last` leaves the whole pattern
// readable.
using Kernel = std::size_t (*)(const Pattern&, const unsigned char*,
                               std::size_t, std::size_t);

// A marker sets bit k of `marks` for each window k (windows of R bytes
// tiling the data from 0) in which the pattern occurs at a start below
// `last`, by its kernel's rule.
using Marker = void (*)(const Pattern&, const unsigned char*, std::size_t last,
                        std::size_t R, std::uint64_t* marks);

// kernel[folded][probes - 1], marker likewise
struct Kernels {
  Kernel kernel[2][3];
  Marker marker[2][3];
};

// Each defined in a file of its own, compiled for its instruction set; the
// vector ones exist only where the build targets x86. The dispatch lists
// them in isa.cpp.
extern const Kernels kPortableKernels;
extern const Kernels kSse2Kernels;
extern const Kernels kAvx2Kernels;

// The table of the active instruction set.
const Kernels& ActiveKernels();

}  // namespace fleetscan::searchkit

#endif  // FLEETSCAN_SEARCHKIT_KERNELS_H_
