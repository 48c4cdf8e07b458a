// The dispatcher: the scan starts on the portable kernels, which every
// processor runs, and moves up to the best table the processor has on first
// use.
#include "searchkit/isa.h"

#include <array>
#include <atomic>
#include <iterator>

#include "searchkit/kernels.h"

namespace fleetscan::searchkit {

namespace {

// One instruction set as the dispatch knows it. `supported` is compiled
// here, for every processor: a function of a vector file could use the
// very instructions it asks about.
struct IsaImplementation {
  Isa isa;
  const char* name;
  bool (*supported)();
  const Kernels* kernels;
};

#ifdef FLEETSCAN_X86_KERNELS
bool HasSse2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse2");
}
bool HasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
#endif

// Every instruction set this build has kernels for, slowest first: the one
// list behind the dispatch, the names, and the tests' and the fuzzer's runs
// of each. A new set is a kernel file with its lines in the kit's
// CMakeLists.txt, a value of Isa (isa.h), its Kernels declared in
// kernels.h, and a line here.
constexpr IsaImplementation kImplementations[] = {
    {Isa::kPortable, "portable", [] { return true; }, &kPortableKernels},
#ifdef FLEETSCAN_X86_KERNELS
    {Isa::kSse2, "sse2", HasSse2, &kSse2Kernels},
    {Isa::kAvx2, "avx2", HasAvx2, &kAvx2Kernels},
#endif
};

constexpr auto kBuiltIsas = [] {
  std::array<Isa, std::size(kImplementations)> isas{};
  for (std::size_t i = 0; i < isas.size(); ++i) isas[i] = kImplementations[i].isa;
  return isas;
}();

// The entry of `isa`; nullptr when the build has none.
const IsaImplementation* Find(Isa isa) {
  for (const IsaImplementation& implementation : kImplementations) {
    if (implementation.isa == isa) return &implementation;
  }
  return nullptr;
}

const IsaImplementation& Best() {
  for (std::size_t i = std::size(kImplementations); i-- > 1;) {
    if (kImplementations[i].supported()) return kImplementations[i];
  }
  return kImplementations[0];
}

// Sessions on several threads read the choice at once; tests change it.
std::atomic<Isa> active{Isa::kPortable};
std::atomic<const Kernels*> table{&kPortableKernels};

void Store(const IsaImplementation& implementation) {
  active.store(implementation.isa, std::memory_order_relaxed);
  table.store(implementation.kernels, std::memory_order_release);
}

// Thread-safe, once: a choice made before it is never overridden by it.
void UpgradeOnce() {
  static const bool upgraded = [] {
    Store(Best());
    return true;
  }();
  (void)upgraded;
}

}  // namespace

std::span<const Isa> BuiltIsas() { return kBuiltIsas; }

bool IsaAvailable(Isa isa) {
  const IsaImplementation* implementation = Find(isa);
  return implementation != nullptr && implementation->supported();
}

void SelectIsa(Isa isa) {
  UpgradeOnce();
  if (const IsaImplementation* implementation = Find(isa);
      implementation != nullptr && implementation->supported()) {
    Store(*implementation);
  }
}

Isa ActiveIsa() {
  UpgradeOnce();
  return active.load(std::memory_order_relaxed);
}

const char* IsaName(Isa isa) {
  const IsaImplementation* implementation = Find(isa);
  return implementation != nullptr ? implementation->name : "not built";
}

const char* ActiveInstructionSet() { return IsaName(ActiveIsa()); }

const Kernels& ActiveKernels() {
  UpgradeOnce();
  return *table.load(std::memory_order_acquire);
}

}  // namespace fleetscan::searchkit
