// The instruction sets the scan's search kernels are built for, and which
// of them is in use.
#ifndef FLEETSCAN_SEARCHKIT_ISA_H_
#define FLEETSCAN_SEARCHKIT_ISA_H_

namespace fleetscan::searchkit {

enum class Isa { kPortable, kSse2, kAvx2 };

// Whether this processor can run the kernels of `isa`.
bool IsaAvailable(Isa isa);

// The instruction set the scan uses now: the best one the processor has,
// unless SelectIsa chose another.
Isa ActiveIsa();

// Makes the scan use `isa` from now on, for every session; `isa` must be
// available. For tests and benchmarks.
void SelectIsa(Isa isa);

// "portable", "sse2" or "avx2".
const char* IsaName(Isa isa);

// The name of the active instruction set, as --stats and the benchmark
// print it: IsaName(ActiveIsa()).
const char* ActiveInstructionSet();

}  // namespace fleetscan::searchkit

#endif  // FLEETSCAN_SEARCHKIT_ISA_H_
