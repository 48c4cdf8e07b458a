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
  // The builds' own way: from a stream of the seed.
  rt::RandomStream random(20240607, 3);
  rt::DemRecord DEM;
  for (int record = 0; record < 5000; ++record) {
    // Leftovers of the record before must not survive.
    std::fill_n(reinterpret_cast<char*>(&DEM), sizeof DEM, 'X');
    GenerateRecord(random, DEM);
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

// Each draw reaches every value of its range and nothing beyond: every
// table entry turns up in its place, and the number groups run from 1000 to
// 9999. A bound off by one either way shows as an entry never seen or a
// piece that is no entry. (The order of the draws is pinned below.)
TEST(RecordGeneratorTest, EachDrawCoversItsWholeRange) {
  struct Piece {
    const char* name;
    std::size_t offset;
    std::size_t length;  // 0: to the end of the name
    std::set<std::string> table;
  };
  const Piece pieces[] = {
      {"initial", 0, 1, {"B", "C", "D", "F", "G", "H", "J", "K", "L", "M", "N", "P", "R", "S", "T", "V", "W"}},
      {"syllable", 1, 3, {"ABA", "OCE", "IDO", "UFI", "EGU"}},
      {"middle", 4, 4, {"SHIP", "SHAQ", "AKAR", "OMAS", "SUCT", "LOUW", "PIRX"}},
      {"ending", 8, 0, {"A", "OH", "AKOM", "OMALT", "IF", "EWANGO", ""}},
  };
  std::vector<std::set<std::string>> seen(std::size(pieces));
  std::set<std::string> products;
  int lowestGroup = 10000, highestGroup = 0;
  rt::RandomStream random(42, 1);
  rt::DemRecord DEM;
  for (int record = 0; record < 50000; ++record) {
    GenerateRecord(random, DEM);
    std::string name = Text(DEM.NAME, sizeof DEM.NAME);
    name.erase(name.find_last_not_of(' ') + 1);
    for (std::size_t p = 0; p < std::size(pieces); ++p) {
      seen[p].insert(pieces[p].length == 0 ? name.substr(pieces[p].offset)
                                           : name.substr(pieces[p].offset, pieces[p].length));
    }
    products.insert(Text(DEM.PURCH, sizeof DEM.PURCH));
    for (std::size_t group = 0; group < 4; ++group) {
      const int value = std::stoi(Text(DEM.NUMBER + group * 5, 4));
      lowestGroup = std::min(lowestGroup, value);
      highestGroup = std::max(highestGroup, value);
    }
  }
  for (std::size_t p = 0; p < std::size(pieces); ++p) EXPECT_EQ(seen[p], pieces[p].table) << pieces[p].name;
  std::set<std::string> padded;
  for (const std::string& product : kProducts) padded.insert(Padded(product, 30));
  EXPECT_EQ(products, padded);
  EXPECT_EQ(lowestGroup, 1000);
  EXPECT_EQ(highestGroup, 9999);
}

// Pinned, so that a change of the generator or of the order of its draws,
// which would change every seeded file, cannot pass unnoticed.
// The program's generator after SeedRandom and a build's first stream of
// the same seed make the same record.
TEST(RecordGeneratorTest, TheFirstRecordOfSeedOne) {
  rt::SeedRandom(1);
  rt::DemRecord program;
  GenerateRecord(program);
  rt::RandomStream random(1);
  rt::DemRecord stream;
  GenerateRecord(random, stream);
  for (const rt::DemRecord* DEM : {&program, &stream}) {
    EXPECT_EQ(Text(DEM->CODE, 4), "PIDO");
    EXPECT_EQ(Text(DEM->NAME, 15), Padded("PIDOSUCTAKOM", 15));
    EXPECT_EQ(Text(DEM->NUMBER, 20), Padded("7274-2292-1639-4430", 20));
    EXPECT_EQ(Text(DEM->PURCH, 30), Padded("PROFESSIONAL TECHNOLOGICAL BLA", 30));
  }
}

}  // namespace

}  // namespace fleetscan::procedures
