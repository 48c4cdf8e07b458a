#include "procedures/record_generator.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "runtime/core/random.h"
#include "runtime/core/texts.h"

namespace fleetscan::procedures {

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

// A field's text built piece by piece: each piece follows the text so far
// without its trailing blanks, and what passes the field's width is cut.
// Kept with its length and padded once when stored: this runs for every
// record of builds of millions.
template <std::size_t Width>
class FieldText {
 public:
  void Append(std::string_view piece) {
    while (used_ > 0 && text_[used_ - 1] == ' ') --used_;
    const std::size_t kept = std::min(piece.size(), Width - used_);
    std::memcpy(text_ + used_, piece.data(), kept);
    used_ += kept;
  }
  void StoreIn(char (&field)[Width]) const { AssignString(field, Width, text_, used_); }

 private:
  char text_[Width];
  std::size_t used_ = 0;
};

// A number's plain decimal digits.
std::string_view Digits(std::int32_t number, char (&digits)[12]) {
  const char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  return {digits, static_cast<std::size_t>(end - digits)};
}

std::int32_t DrawGroup() { return RandomInRange(1000, 9999); }

}  // namespace

void GenerateRecord(DemRecord& DEM) {
  FieldText<sizeof DEM.NAME> name;
  name.Append(Draw(kInitials));
  name.Append(Draw(kSyllables));
  name.Append(Draw(kMiddles));
  name.Append(Draw(kEndings));
  name.StoreIn(DEM.NAME);

  AssignString(DEM.CODE, sizeof DEM.CODE, DEM.NAME, sizeof DEM.CODE);

  char digits[12];
  FieldText<sizeof DEM.NUMBER> number;
  number.Append(Digits(DrawGroup(), digits));
  for (int group = 2; group <= 4; ++group) {
    number.Append("-");
    number.Append(Digits(DrawGroup(), digits));
  }
  number.StoreIn(DEM.NUMBER);

  const std::string_view product = Draw(kProducts);
  AssignString(DEM.PURCH, sizeof DEM.PURCH, product.data(), product.size());
}

}  // namespace fleetscan::procedures
