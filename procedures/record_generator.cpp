#include "procedures/record_generator.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "runtime/core/random.h"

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

// The draws of RandomInRange, from the program's generator or a stream.
struct ProgramGenerator {
  std::int32_t InRange(std::int32_t low, std::int32_t high) { return RandomInRange(low, high); }
};

template <class Source, std::size_t N>
std::string_view Draw(Source& random, const std::string_view (&table)[N]) {
  return table[random.InRange(1, static_cast<std::int32_t>(N)) - 1];
}

// A field's text built piece by piece: each piece follows the text so far
// without its trailing blanks, and what passes the field's width is cut.
// Built in place over blanks, in fixed-size copies: this runs for every
// record of builds of millions.
template <std::size_t Width>
class FieldText {
 public:
  FieldText() { std::memset(text_, ' ', Width); }
  void Append(std::string_view piece) {
    while (used_ > 0 && text_[used_ - 1] == ' ') --used_;
    const std::size_t kept = std::min(piece.size(), Width - used_);
    for (std::size_t i = 0; i < kept; ++i) text_[used_ + i] = piece[i];
    used_ += kept;
  }
  void StoreIn(char (&field)[Width]) const { std::memcpy(field, text_, Width); }

 private:
  char text_[Width];
  std::size_t used_ = 0;
};

// The product names blank-padded to the field, drawn by the same index.
template <std::size_t Width, std::size_t N>
struct PaddedTable {
  explicit constexpr PaddedTable(const std::string_view (&table)[N]) : texts{} {
    for (std::size_t i = 0; i < N; ++i) {
      for (std::size_t k = 0; k < Width; ++k) texts[i][k] = k < table[i].size() ? table[i][k] : ' ';
    }
  }
  char texts[N][Width];
};
constexpr PaddedTable<layout::kPurchWidth, std::size(kProducts)> kPaddedProducts(kProducts);

// A number of 1000-9999 as its four decimal digits.
void StoreGroup(std::int32_t group, char* out) {
  const auto n = static_cast<unsigned>(group);
  out[0] = static_cast<char>('0' + n / 1000);
  out[1] = static_cast<char>('0' + n / 100 % 10);
  out[2] = static_cast<char>('0' + n / 10 % 10);
  out[3] = static_cast<char>('0' + n % 10);
}

template <class Source>
void Generate(Source& random, DemRecord& DEM) {
  FieldText<sizeof DEM.NAME> name;
  name.Append(Draw(random, kInitials));
  name.Append(Draw(random, kSyllables));
  name.Append(Draw(random, kMiddles));
  name.Append(Draw(random, kEndings));
  name.StoreIn(DEM.NAME);

  // The name has at least the code's four characters: initial, syllable
  // and middle alone make eight.
  std::memcpy(DEM.CODE, DEM.NAME, sizeof DEM.CODE);

  // Four groups of four digits joined by "-": "1234-5678-9012-3456 ".
  static_assert(sizeof DEM.NUMBER >= 4 * 5 - 1);
  char number[sizeof DEM.NUMBER];
  std::memset(number, ' ', sizeof number);
  for (int group = 0; group < 4; ++group) {
    if (group > 0) number[group * 5 - 1] = '-';
    StoreGroup(random.InRange(1000, 9999), number + group * 5);
  }
  std::memcpy(DEM.NUMBER, number, sizeof number);

  const int product = random.InRange(1, static_cast<std::int32_t>(std::size(kProducts))) - 1;
  std::memcpy(DEM.PURCH, kPaddedProducts.texts[product], sizeof DEM.PURCH);
}

}  // namespace

void GenerateRecord(DemRecord& DEM) {
  ProgramGenerator program;
  Generate(program, DEM);
}

void GenerateRecord(RandomStream& random, DemRecord& DEM) { Generate(random, DEM); }

}  // namespace fleetscan::procedures
