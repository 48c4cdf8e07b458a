/*
 * Runs BindProblem against the program's own window definitions. Each entry of a table names a
 * window, a kind of binding and a list of variable references, and one parameterized test expects
 * either no problem or a text that contains the given part. The references come from Ref and point
 * at static variables whose contents are not used here.
 */
#include "windows/bind_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "windows/catalog.h"

namespace fleetscan::windows {
namespace {

using T = VariableType;

// Stand-ins for the procedures' variables: only their addresses count.
char text[300];
std::int32_t number;
char queue;

// Chooses the address from the type, so a case states only type and size. Types other than long
// and queue share the text buffer. The size is passed on unchecked against that buffer:
// Ref(T::kZText, 21) still points at all 300 bytes.
VariableRef Ref(T type, std::size_t size = 0) {
  void* address = type == T::kLong ? static_cast<void*>(&number)
                  : type == T::kQueue ? static_cast<void*>(&queue)
                                      : static_cast<void*>(text);
  return {type, address, size};
}

// The variables stand in binding order, which follows the bound controls of the definition and not
// their equates: on the parameters window the fourth variable belongs to control 8.
struct Case {
  // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
  // and underscores.
  const char* name;
  std::string_view moduleId;
  std::string_view windowId;
  BindKind kind;
  std::vector<VariableRef> variables;
  const char* problem;  // a part of the text; nullptr: the binding fits
};

const VariableRef kZ31 = Ref(T::kZText, 31);

class BindCheckTest : public ::testing::TestWithParam<Case> {};

TEST_P(BindCheckTest, NamesWhatIsWrongOrLetsTheBindingPass) {
  const Case& c = GetParam();
  const auto problem = BindProblem(ProgramWindows(), c.moduleId, c.windowId, c.kind, c.variables);
  if (c.problem == nullptr) {
    // The streamed part is evaluated only when the comparison fails; problem then holds a text, so
    // an empty optional is not dereferenced.
    EXPECT_EQ(problem, std::nullopt) << *problem;
  } else {
    // Ends the case if no problem came back, because the next check dereferences it.
    ASSERT_TRUE(problem.has_value());
    // A substring is enough, so a case may give just "control 1:" and leave the rest of the
    // wording open.
    EXPECT_NE(problem->find(c.problem), std::string::npos) << *problem;
  }
}

// Where two variables are wrong, the expected text names the first: in SwappedTypes both types are
// exchanged, yet control 2 with variable 1 is what must be reported.
INSTANTIATE_TEST_SUITE_P(
    Bindings, BindCheckTest,
    ::testing::Values(
        // What the procedures and the frame bind.
        Case{"Frame", kModuleId, "$APPWIN", BindKind::kFrame, {}, nullptr},
        Case{"Results", kModuleId, "VESKO$SKREL", BindKind::kWindow, {Ref(T::kQueue), Ref(T::kLong, 4)}, nullptr},
        Case{"Parameters", kModuleId, "VESKO$SPWIN", BindKind::kWindow, {kZ31, kZ31, kZ31, kZ31}, nullptr},
        Case{"Creator", kModuleId, "CREATOR$CREWIN", BindKind::kWindow,
             {Ref(T::kLong, 4), Ref(T::kFixedText, 30)}, nullptr},
        Case{"Info", kModuleId, "INFO$INFWIN", BindKind::kWindow, {Ref(T::kFixedText, 300)}, nullptr},
        // What they must never bind.
        Case{"TooFew", kModuleId, "VESKO$SPWIN", BindKind::kWindow, {kZ31, kZ31, kZ31},
             "window \"VESKO$SPWIN\", control 8: expects a NUL-terminated text of 31 bytes as variable 4, "
             "but only 3 were given"},
        Case{"TooMany", kModuleId, "INFO$INFWIN", BindKind::kWindow, {Ref(T::kFixedText, 300), Ref(T::kLong, 4)},
             "window \"INFO$INFWIN\" takes 1 variables, but 2 were given"},
        Case{"FrameWithAVariable", kModuleId, "$APPWIN", BindKind::kFrame, {Ref(T::kLong, 4)},
             "window \"$APPWIN\" takes 0 variables"},
        Case{"SwappedTypes", kModuleId, "CREATOR$CREWIN", BindKind::kWindow,
             {Ref(T::kFixedText, 30), Ref(T::kLong, 4)},
             "control 2: expects a 32-bit whole number as variable 1, but was given a fixed-length text of 30"},
        Case{"WrongCapacity", kModuleId, "VESKO$SPWIN", BindKind::kWindow, {kZ31, Ref(T::kZText, 21), kZ31, kZ31},
             "control 4: expects a NUL-terminated text of 31 bytes as variable 2, but was given a "
             "NUL-terminated text of 21 bytes"},
        Case{"FixedForNulText", kModuleId, "VESKO$SPWIN", BindKind::kWindow,
             {Ref(T::kFixedText, 31), kZ31, kZ31, kZ31}, "control 1:"},
        Case{"NoAddress", kModuleId, "VESKO$SKREL", BindKind::kWindow,
             {VariableRef{T::kQueue, nullptr, 0}, Ref(T::kLong, 4)}, "control 1: expects a queue as variable 1, "
                                                                    "but was given no address"},
        Case{"WrongKind", kModuleId, "INFO$INFWIN", BindKind::kFrame, {Ref(T::kFixedText, 300)},
             "window \"INFO$INFWIN\" is bound with kind 3, its definition has kind 1"},
        Case{"UnknownWindow", kModuleId, "VESKO$NOWIN", BindKind::kWindow, {},
             "no window \"VESKO$NOWIN\" in module \"skrel$skrel\""},
        Case{"OtherModule", "other$module", "VESKO$SPWIN", BindKind::kWindow, {kZ31, kZ31, kZ31, kZ31},
             "no window \"VESKO$SPWIN\" in module \"other$module\""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fleetscan::windows
