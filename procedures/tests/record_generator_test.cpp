#include "procedures/record_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "runtime/core/random.h"

namespace fleetscan::procedures {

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

bool OneOf(const std::string& text, const std::vector<std::string>& table) {
  return std::find(table.begin(), table.end(), text) != table.end();
}

// initial, syllable, middle and ending (an empty one for the blank ending).
bool IsTableName(const std::string& name) {
  return name.size() >= 8 && OneOf(name.substr(0, 1), {"B", "C", "D", "F", "G", "H", "J", "K", "L",
                                                        "M", "N", "P", "R", "S", "T", "V", "W"}) &&
         OneOf(name.substr(1, 3), {"ABA", "OCE", "IDO", "UFI", "EGU"}) &&
         OneOf(name.substr(4, 4), {"SHIP", "SHAQ", "AKAR", "OMAS", "SUCT", "LOUW", "PIRX"}) &&
         OneOf(name.substr(8), {"A", "OH", "AKOM", "OMALT", "IF", "EWANGO", ""});
}

// Four groups 1000-9999 joined by "-", then the field's one blank.
bool IsGroupedNumber(const std::string& number) {
  if (number.size() != 20 || number[19] != ' ') return false;
  for (std::size_t group = 0; group < 4; ++group) {
    const std::string digits = number.substr(group * 5, 4);
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits[0] == '0') return false;
    if (group < 3 && number[group * 5 + 4] != '-') return false;
  }
  return true;
}

TEST(RecordGeneratorTest, EveryRecordIsMadeOfTheTables) {
  std::set<std::string> codes;
  rt::SeedRandom(20240607);
  rt::DemRecord DEM;
  for (int record = 0; record < 5000; ++record) {
    // Leftovers of the record before must not survive.
    std::fill_n(reinterpret_cast<char*>(&DEM), sizeof DEM, 'X');
    GenerateRecord(DEM);
    const std::string nameText = Text(DEM.NAME, sizeof DEM.NAME);
    SCOPED_TRACE(nameText);
    const std::size_t nameLength = nameText.find_last_not_of(' ') + 1;
    ASSERT_LE(nameLength, 14u);
    ASSERT_TRUE(IsTableName(nameText.substr(0, nameLength)));
    ASSERT_EQ(nameText.substr(nameLength), std::string(15 - nameLength, ' '));
    ASSERT_EQ(Text(DEM.CODE, sizeof DEM.CODE), nameText.substr(0, 4));
    ASSERT_TRUE(IsGroupedNumber(Text(DEM.NUMBER, sizeof DEM.NUMBER)));
    const std::string purch = Text(DEM.PURCH, sizeof DEM.PURCH);
    ASSERT_TRUE(std::any_of(kProducts.begin(), kProducts.end(),
                            [&](const std::string& p) { return Padded(p, 30) == purch; }));
    codes.insert(Text(DEM.CODE, sizeof DEM.CODE));
  }
  EXPECT_EQ(codes.size(), 85u);  // 17 initials times 5 syllables, all reached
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
      number += '-';
      number += std::to_string(rt::RandomInRange(1000, 9999));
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

// Pinned, so that a change of the generator or of the order of its draws,
// which would change every seeded file, cannot pass unnoticed.
TEST(RecordGeneratorTest, TheFirstRecordOfSeedOne) {
  rt::SeedRandom(1);
  rt::DemRecord DEM;
  GenerateRecord(DEM);
  EXPECT_EQ(Text(DEM.CODE, 4), "PIDO");
  EXPECT_EQ(Text(DEM.NAME, 15), Padded("PIDOSUCTAKOM", 15));
  EXPECT_EQ(Text(DEM.NUMBER, 20), Padded("7274-2292-1639-4430", 20));
  EXPECT_EQ(Text(DEM.PURCH, 30), Padded("PROFESSIONAL TECHNOLOGICAL BLA", 30));
}

}  // namespace

}  // namespace fleetscan::procedures
