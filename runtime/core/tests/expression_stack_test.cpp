/*
 * Checks the expression stack through its public functions: texts and numbers are pushed, changed
 * on the stack and popped into fixed-length strings that are compared byte for byte. All tests
 * share the program's one stack, so an entry left behind would disturb the next test; the fixture
 * therefore expects depth 0 after each. Since a pop pads with blanks, the tests of clipping and
 * cutting first join a "|" to the result, which makes its exact end visible.
 */
#include "runtime/core/expression_stack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace fleetscan::rt {
namespace {

void Push(std::string_view text) { PushString(text.data(), text.size()); }

// Pops the top entry into a fixed-length text of `width`.
std::string Pop(std::size_t width) {
  // No expected text contains '#', so a byte that PopString left unwritten would show in the
  // comparison.
  std::string target(width, '#');
  PopString(target.data(), width);
  return target;
}

// Every test leaves the stack as it found it: empty.
class ExpressionStackTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(ExpressionStackDepth(), 0u); }
};

TEST_F(ExpressionStackTest, PopStringPadsWithBlanksOrCutsToTheWidth) {
  Push("ABC");
  EXPECT_EQ(Pop(6), "ABC   ");
  Push("ABCDEFG");
  EXPECT_EQ(Pop(4), "ABCD");
  // An empty text is still an entry: it needs its own pop and comes out as blanks.
  Push("");
  EXPECT_EQ(Pop(3), "   ");
}

TEST_F(ExpressionStackTest, NumbersBecomePlainDecimalDigits) {
  struct Case {
    std::int32_t value;
    std::string_view digits;
  };
  const Case cases[] = {
      {0, "0"},
      {7, "7"},
      {1000, "1000"},
      {-42, "-42"},
      {std::numeric_limits<std::int32_t>::max(), "2147483647"},
      {std::numeric_limits<std::int32_t>::min(), "-2147483648"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    PushLong(c.value);  // popped
    // Width 12 is one more than the eleven characters of "-2147483648", so even the longest number
    // is checked for padding.
    EXPECT_EQ(Pop(12), std::string(c.digits) + std::string(12 - c.digits.size(), ' '));
    Push("[");  // and joined, on either side
    PushLong(c.value);
    ConcatStrings();
    Push("]");
    ConcatStrings();
    EXPECT_EQ(Pop(c.digits.size() + 2), "[" + std::string(c.digits) + "]");
  }
}

TEST_F(ExpressionStackTest, ConcatStringsPutsTheDeeperEntryFirst) {
  Push("You now created a random DemoFile with ");
  PushLong(500);
  ConcatStrings();
  Push(" records");
  ConcatStrings();
  EXPECT_EQ(ExpressionStackDepth(), 1u);
  const std::string_view expected = "You now created a random DemoFile with 500 records";
  EXPECT_EQ(Pop(expected.size()), expected);
}

TEST_F(ExpressionStackTest, ClipStringDropsOnlyTrailingBlanks) {
  struct Case {
    std::string_view text;
    std::string_view clipped;
  };
  const Case cases[] = {
      {"AB  ", "AB"}, {"  AB", "  AB"}, {" A B ", " A B"}, {"    ", ""}, {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + std::string(c.text) + "'");
    Push(c.text);
    ClipString();
    Push("|");  // shows where the clipped text ends
    ConcatStrings();
    EXPECT_EQ(Pop(c.clipped.size() + 1), std::string(c.clipped) + "|");
  }
}

TEST_F(ExpressionStackTest, SubStringKeepsAPartFromAOneBasedPosition) {
  struct Case {
    std::size_t position;
    std::size_t length;
    std::string_view part;
  };
  // The text has 9 characters: from position 6 only 4 of the 100 asked for remain, and positions
  // 10 and 20 lie past the end and leave an empty entry.
  const Case cases[] = {
      {1, 4, "BABA"},    {3, 4, "BASH"}, {6, 100, "HIPA"}, {9, 1, "A"},
      {10, 1, ""},       {20, 5, ""},    {2, 0, ""},       {1, 9, "BABASHIPA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.position) + " for " + std::to_string(c.length));
    Push("BABASHIPA");
    SubString(c.position, c.length);
    Push("|");
    ConcatStrings();
    EXPECT_EQ(Pop(c.part.size() + 1), std::string(c.part) + "|");
  }
}

TEST_F(ExpressionStackTest, OperationsOnTheTopLeaveDeeperEntriesAlone) {
  Push("KEEP");
  Push("TOP   ");
  ClipString();
  SubString(2, 1);
  EXPECT_EQ(ExpressionStackDepth(), 2u);
  // Clipping gives "TOP", the cut leaves "O", and the pop pads that to two characters.
  EXPECT_EQ(Pop(2), "O ");
  EXPECT_EQ(Pop(4), "KEEP");
}

// How a name is built up in a blank-padded record field: the field is
// pushed at its full width and clipped before each piece is joined.
TEST_F(ExpressionStackTest, BuildsANameInAFixedLengthField) {
  std::string name(15, ' ');
  name.replace(0, 1, "B");
  // The blank piece makes the joined text 13 characters long, but in the 15-character field it
  // cannot be told from padding, so the name stays the same.
  for (std::string_view piece : {"ABA", "SHIP", "A", "    "}) {
    Push(name);
    ClipString();
    Push(piece);
    ConcatStrings();
    PopString(name.data(), name.size());
  }
  EXPECT_EQ(name, "BABASHIPA      ");
  Push(name);
  SubString(1, 4);
  EXPECT_EQ(Pop(4), "BABA");
}

// A 300-character text grown piece by piece: each step holds the whole
// text and the next piece at once, more than the text's own capacity.
TEST_F(ExpressionStackTest, BuildsATextOfThreeHundredCharacters) {
  std::string text(300, ' ');
  text.replace(0, 50, std::string(50, 'a'));
  // The lengths 50, 120, 100 and 53 add up to 323, so the last pop cuts 23 and keeps 30 of the
  // d's. The two blanks before the c's survive each clip because text follows them.
  const std::string pieces[] = {std::string(120, 'b'), "  " + std::string(98, 'c'),
                                std::string(53, 'd')};
  for (const std::string& piece : pieces) {
    Push(text);
    ClipString();
    Push(piece);
    ConcatStrings();
    PopString(text.data(), text.size());
  }
  const std::string expected = std::string(50, 'a') + std::string(120, 'b') + "  " +
                               std::string(98, 'c') + std::string(30, 'd');
  EXPECT_EQ(text, expected);
}

TEST_F(ExpressionStackTest, JoinsTextsLongerThanAnyTheProgramBuilds) {
  // Together far more than the 1024 bytes the stack reserves at the start, so its byte store has
  // to grow.
  const std::string a(5000, 'a');
  const std::string b(7000, 'b');
  Push(a);
  Push(b);
  ConcatStrings();
  EXPECT_EQ(Pop(12000), a + b);
}

using ExpressionStackDeathTest = ExpressionStackTest;

TEST_F(ExpressionStackDeathTest, TakingMoreEntriesThanPushedStopsTheProgram) {
  // The depth is checked before the target is touched, so the null pointer is never used.
  EXPECT_DEATH(PopString(nullptr, 0), "PopString: the expression stack holds 0 entries, 1 needed");
  EXPECT_DEATH(ClipString(), "ClipString: the expression stack holds 0");
  EXPECT_DEATH(SubString(1, 1), "SubString: the expression stack holds 0");
  // EXPECT_DEATH runs its statement in a child process, so this entry outlives both checks below
  // and must be popped at the end.
  Push("ONE");
  EXPECT_DEATH(ConcatStrings(), "ConcatStrings: the expression stack holds 1 entries, 2 needed");
  EXPECT_DEATH(SubString(0, 1), "positions start at 1");
  Pop(3);
}

}  // namespace

}  // namespace fleetscan::rt
