#include "procedures/record_generator.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/expression_stack.h"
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

// field = field without its trailing blanks, followed by the piece.
template <std::size_t Width>
void AppendText(char (&field)[Width], std::string_view piece) {
  PushString(field, Width);
  ClipString();
  PushString(piece.data(), piece.size());
  ConcatStrings();
  PopString(field, Width);
}

// field = field without its trailing blanks, followed by the number's digits.
template <std::size_t Width>
void AppendLong(char (&field)[Width], std::int32_t number) {
  PushString(field, Width);
  ClipString();
  PushLong(number);
  ConcatStrings();
  PopString(field, Width);
}

std::int32_t DrawGroup() { return RandomInRange(1000, 9999); }

}  // namespace

void GenerateRecord(DemRecord& DEM) {
  const std::string_view initial = Draw(kInitials);
  AssignString(DEM.NAME, sizeof DEM.NAME, initial.data(), initial.size());
  AppendText(DEM.NAME, Draw(kSyllables));
  AppendText(DEM.NAME, Draw(kMiddles));
  AppendText(DEM.NAME, Draw(kEndings));

  PushString(DEM.NAME, sizeof DEM.NAME);
  SubString(1, 4);
  PopString(DEM.CODE, sizeof DEM.CODE);

  PushLong(DrawGroup());
  PopString(DEM.NUMBER, sizeof DEM.NUMBER);
  for (int group = 2; group <= 4; ++group) {
    AppendText(DEM.NUMBER, "-");
    AppendLong(DEM.NUMBER, DrawGroup());
  }

  const std::string_view product = Draw(kProducts);
  AssignString(DEM.PURCH, sizeof DEM.PURCH, product.data(), product.size());
}
