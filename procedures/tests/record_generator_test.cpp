#include "procedures/record_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "runtime/expression_stack.h"
#include "runtime/random.h"

namespace {

std::string Text(const char* field, std::size_t width) { return std::string(field, width); }

std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

const std::vector<std::string> kProducts = {
    "UPGRADABLE DOT MATRIX MONITOR",  "MODULAR HARD DRIVE CONNECTION",
    "REMOTE PRINTING KEYBOARDPLUG",   "COMMUNICATION SOURCEWINDOW KIT",
    "MULTI-USER MOUSE-BUTTON",        "COMPATIBLE FOOT HELD SCANNER",
    "PROFESSIONAL TECHNOLOGICAL BLA", "REMOVABLE RESET BUTTON TOOL"};

TEST(RecordGeneratorTest, EveryRecordIsMadeOfTheTables) {
  const std::regex name("[BCDFGHJKLMNPRSTVW](ABA|OCE|IDO|UFI|EGU)"
                        "(SHIP|SHAQ|AKAR|OMAS|SUCT|LOUW|PIRX)(A|OH|AKOM|OMALT|IF|EWANGO)? *");
  const std::regex number("[1-9][0-9]{3}(-[1-9][0-9]{3}){3} ");
  std::set<std::string> codes;
  rt::SeedRandom(20240607);
  rt::DemRecord DEM;
  for (int record = 0; record < 5000; ++record) {
    // Leftovers of the record before must not survive.
    std::fill_n(reinterpret_cast<char*>(&DEM), sizeof DEM, 'X');
    GenerateRecord(DEM);
    const std::string nameText = Text(DEM.NAME, sizeof DEM.NAME);
    SCOPED_TRACE(nameText);
    ASSERT_TRUE(std::regex_match(nameText, name));
    const std::size_t nameLength = nameText.find_last_not_of(' ') + 1;
    ASSERT_GE(nameLength, 8u);
    ASSERT_LE(nameLength, 14u);
    ASSERT_EQ(Text(DEM.CODE, sizeof DEM.CODE), nameText.substr(0, 4));
    ASSERT_TRUE(std::regex_match(Text(DEM.NUMBER, sizeof DEM.NUMBER), number));
    const std::string purch = Text(DEM.PURCH, sizeof DEM.PURCH);
    ASSERT_TRUE(std::any_of(kProducts.begin(), kProducts.end(),
                            [&](const std::string& p) { return Padded(p, 30) == purch; }));
    codes.insert(Text(DEM.CODE, sizeof DEM.CODE));
  }
  EXPECT_EQ(codes.size(), 85u);  // 17 initials times 5 syllables, all reached
  EXPECT_EQ(rt::ExpressionStackDepth(), 0u);
}

// The nine draws come in their fixed order with their bounds: replaying
// them from the same seed gives the same record.
TEST(RecordGeneratorTest, DrawsInTheirOrder) {
  const std::vector<std::string> initials = {"B", "C", "D", "F", "G", "H", "J", "K", "L",
                                             "M", "N", "P", "R", "S", "T", "V", "W"};
  const std::vector<std::string> syllables = {"ABA", "OCE", "IDO", "UFI", "EGU"};
  const std::vector<std::string> middles = {"SHIP", "SHAQ", "AKAR", "OMAS",
                                            "SUCT", "LOUW", "PIRX"};
  const std::vector<std::string> endings = {"A", "OH", "AKOM", "OMALT", "IF", "EWANGO", ""};
  for (std::uint64_t seed : {1u, 7u, 99u, 123456u}) {
    rt::SeedRandom(seed);
    std::string name = initials[rt::RandomInRange(1, 17) - 1];
    name += syllables[rt::RandomInRange(1, 5) - 1];
    name += middles[rt::RandomInRange(1, 7) - 1];
    name += endings[rt::RandomInRange(1, 7) - 1];
    std::string number = std::to_string(rt::RandomInRange(1000, 9999));
    for (int group = 2; group <= 4; ++group) {
      number += "-" + std::to_string(rt::RandomInRange(1000, 9999));
    }
    const std::string purch = kProducts[rt::RandomInRange(1, 8) - 1];

    rt::SeedRandom(seed);
    rt::DemRecord DEM;
    GenerateRecord(DEM);
    EXPECT_EQ(Text(DEM.CODE, 4), name.substr(0, 4));
    EXPECT_EQ(Text(DEM.NAME, 15), Padded(name, 15));
    EXPECT_EQ(Text(DEM.NUMBER, 20), Padded(number, 20));
    EXPECT_EQ(Text(DEM.PURCH, 30), Padded(purch, 30));
  }
}

}  // namespace
