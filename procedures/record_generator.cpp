#include "procedures/record_generator.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/random.h"
#include "runtime/texts.h"

using namespace rt;

namespace {

// The tables are indexed from 1, as the draws are.
constexpr std::string_view kInitials[] = {"B", "C", "D", "F", "G", "H", "J", "K", "L",
                                          "M", "N", "P", "R", "S", "T", "V", "W"};
constexpr std::string_view kSyllables[] = {"ABA", "OCE", "IDO", "UFI", "EGU"};
constexpr std::string_view kMiddles[] = {"SHIP", "SHAQ", "AKAR", "OMAS",
                                         "SUCT", "LOUW", "PIRX"};
// The trailing blanks vanish in the blank-padded name: ending 7 adds nothing.
constexpr std::string_view kEndings[] = {"A  ", "OH ", "AKOM", "OMALT",
                                         "IF ", "EWANGO", "   "};
constexpr std::string_view kProducts[] = {
    "UPGRADABLE DOT MATRIX MONITOR",  "MODULAR HARD DRIVE CONNECTION",
    "REMOTE PRINTING KEYBOARDPLUG",   "COMMUNICATION SOURCEWINDOW KIT",
    "MULTI-USER MOUSE-BUTTON",        "COMPATIBLE FOOT HELD SCANNER",
    "PROFESSIONAL TECHNOLOGICAL BLA", "REMOVABLE RESET BUTTON TOOL"};

template <std::size_t N>
std::string_view Draw(const std::string_view (&table)[N]) {
  return table[RandomInRange(1, static_cast<std::int32_t>(N)) - 1];
}

// field = field without its trailing blanks, followed by the piece, cut to
// the field's width. Worked in place: this runs nine times per record of
// builds of millions.
template <std::size_t Width>
void AppendClipped(char (&field)[Width], std::string_view piece) {
  std::size_t used = Width;
  while (used > 0 && field[used - 1] == ' ') --used;
  AssignString(field + used, Width - used, piece.data(), piece.size());
}

// A number's plain decimal digits.
std::string_view Digits(std::int32_t number, char (&digits)[12]) {
  const char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  return {digits, static_cast<std::size_t>(end - digits)};
}

std::int32_t DrawGroup() { return RandomInRange(1000, 9999); }

}  // namespace

void GenerateRecord(DemRecord& DEM) {
  const std::string_view initial = Draw(kInitials);
  AssignString(DEM.NAME, sizeof DEM.NAME, initial.data(), initial.size());
  AppendClipped(DEM.NAME, Draw(kSyllables));
  AppendClipped(DEM.NAME, Draw(kMiddles));
  AppendClipped(DEM.NAME, Draw(kEndings));

  AssignString(DEM.CODE, sizeof DEM.CODE, DEM.NAME, sizeof DEM.CODE);

  char digits[12];
  const std::string_view firstGroup = Digits(DrawGroup(), digits);
  AssignString(DEM.NUMBER, sizeof DEM.NUMBER, firstGroup.data(), firstGroup.size());
  for (int group = 2; group <= 4; ++group) {
    AppendClipped(DEM.NUMBER, "-");
    AppendClipped(DEM.NUMBER, Digits(DrawGroup(), digits));
  }

  const std::string_view product = Draw(kProducts);
  AssignString(DEM.PURCH, sizeof DEM.PURCH, product.data(), product.size());
}
