// The dispatcher: the scan starts on the portable kernels, which every
// processor runs, and moves up to the best table the processor has on first
// use.
#include "searchkit/isa.h"

#include <atomic>

#include "searchkit/kernels.h"

namespace fleetscan::searchkit {

namespace {

const Kernels* TableOf(Isa isa) {
#ifdef FLEETSCAN_X86_KERNELS
  if (isa == Isa::kAvx2) return &kAvx2Kernels;
  if (isa == Isa::kSse2) return &kSse2Kernels;
#else
  (void)isa;
#endif
  return &kPortableKernels;
}

Isa BestIsa() {
  if (IsaAvailable(Isa::kAvx2)) return Isa::kAvx2;
  if (IsaAvailable(Isa::kSse2)) return Isa::kSse2;
  return Isa::kPortable;
}

// Sessions on several threads read the choice at once; tests change it.
std::atomic<Isa> active{Isa::kPortable};
std::atomic<const Kernels*> table{&kPortableKernels};

void Store(Isa isa) {
  active.store(isa, std::memory_order_relaxed);
  table.store(TableOf(isa), std::memory_order_release);
}

// Thread-safe, once: a choice made before it is never overridden by it.
void UpgradeOnce() {
  static const bool upgraded = [] {
    Store(BestIsa());
    return true;
  }();
  (void)upgraded;
}

}  // namespace

bool IsaAvailable(Isa isa) {
  switch (isa) {
    case Isa::kPortable:
      return true;
#ifdef FLEETSCAN_X86_KERNELS
    case Isa::kSse2:
      __builtin_cpu_init();
      return __builtin_cpu_supports("sse2");
    case Isa::kAvx2:
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2");
#endif
    default:
      return false;
  }
}

void SelectIsa(Isa isa) {
  UpgradeOnce();
  if (IsaAvailable(isa)) Store(isa);
}

Isa ActiveIsa() {
  UpgradeOnce();
  return active.load(std::memory_order_relaxed);
}

const char* IsaName(Isa isa) {
  switch (isa) {
    case Isa::kSse2:
      return "sse2";
    case Isa::kAvx2:
      return "avx2";
    case Isa::kPortable:
      break;
  }
  return "portable";
}

const char* ActiveInstructionSet() { return IsaName(ActiveIsa()); }

const Kernels& ActiveKernels() {
  UpgradeOnce();
  return *table.load(std::memory_order_acquire);
}

}  // namespace fleetscan::searchkit
