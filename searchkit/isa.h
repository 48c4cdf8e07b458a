// The instruction sets the scan's search kernels are built for, and which
// of them is in use.
#ifndef FLEETSCAN_SEARCHKIT_ISA_H_
#define FLEETSCAN_SEARCHKIT_ISA_H_

#include <span>

namespace fleetscan::searchkit {

enum class Isa { kPortable, kSse2, kAvx2 };

// The instruction sets this build has kernels for, slowest first (the
// portable one, then the vector ones where the build targets x86): what
// the tests and the fuzzer run the scan on.
std::span<const Isa> BuiltIsas();

// Whether this build has the kernels of `isa` and this processor can run
// them.
bool IsaAvailable(Isa isa);

// The instruction set the scan uses now: the best one the processor has,
// unless SelectIsa chose another.
Isa ActiveIsa();

// Makes the scan use `isa` from now on, for every session; `isa` must be
// available. For tests and benchmarks.
void SelectIsa(Isa isa);

// "portable", "sse2" or "avx2"; "not built" for a set BuiltIsas() lacks.
const char* IsaName(Isa isa);

// The name of the active instruction set, as --stats and the benchmark
// print it: IsaName(ActiveIsa()).
const char* ActiveInstructionSet();

}  // namespace fleetscan::searchkit

#endif  // FLEETSCAN_SEARCHKIT_ISA_H_
