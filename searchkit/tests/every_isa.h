// Runs a parametrised test once with each instruction set the build has
// kernels for, skipping those the processor lacks; ctest shows them as
// .../Portable, .../Sse2 and .../Avx2.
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

inline const auto kEveryIsa =
    ::testing::ValuesIn(searchkit::BuiltIsas().begin(), searchkit::BuiltIsas().end());

// The set's name, capitalised: "Portable", "Sse2", "Avx2".
inline std::string IsaName(const ::testing::TestParamInfo<searchkit::Isa>& info) {
  std::string name = searchkit::IsaName(info.param);
  name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return name;
}

}  // namespace fleetscan::scantest

#endif  // FLEETSCAN_SEARCHKIT_TESTS_EVERY_ISA_H_
