// Runs a parametrised test once with each instruction set the scan can use,
// skipping those the processor lacks; ctest shows them as .../Portable,
// .../Sse2 and .../Avx2.
#ifndef FLEETSCAN_SEARCHKIT_TESTS_EVERY_ISA_H_
#define FLEETSCAN_SEARCHKIT_TESTS_EVERY_ISA_H_

#include <gtest/gtest.h>

#include <string>

#include "searchkit/isa.h"

namespace fleetscan::scantest {

// Selects the test's instruction set before each test, or skips the test.
class EveryIsaTest : public ::testing::TestWithParam<searchkit::Isa> {
 protected:
  void SetUp() override {
    if (!searchkit::IsaAvailable(GetParam())) GTEST_SKIP() << "not on this processor";
    searchkit::SelectIsa(GetParam());
  }
};

inline const auto kEveryIsa = ::testing::Values(
    searchkit::Isa::kPortable, searchkit::Isa::kSse2, searchkit::Isa::kAvx2);

inline std::string IsaName(const ::testing::TestParamInfo<searchkit::Isa>& info) {
  switch (info.param) {
    case searchkit::Isa::kPortable:
      return "Portable";
    case searchkit::Isa::kSse2:
      return "Sse2";
    case searchkit::Isa::kAvx2:
      return "Avx2";
  }
  return "Isa" + std::to_string(info.index);
}

}  // namespace fleetscan::scantest

#endif  // FLEETSCAN_SEARCHKIT_TESTS_EVERY_ISA_H_
