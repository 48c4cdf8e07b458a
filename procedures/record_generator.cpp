#include "procedures/record_generator.h"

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

// An index of `table` (from 0) by RandomInRange from 1 to its size.
template <class Source, std::size_t N>
std::size_t Draw(Source& random, const std::string_view (&)[N]) {
  return static_cast<std::size_t>(random.InRange(1, static_cast<std::int32_t>(N)) - 1);
}

// A table's texts blank-padded to `Width`, drawn by the same index: each
// piece of a field is then one copy of a fixed size, as this runs for
// every record of builds of millions.
template <std::size_t Width, std::size_t N>
struct PaddedTable {
  explicit constexpr PaddedTable(const std::string_view (&table)[N]) : texts{} {
    for (std::size_t i = 0; i < N; ++i) {
      for (std::size_t k = 0; k < Width; ++k) texts[i][k] = k < table[i].size() ? table[i][k] : ' ';
    }
  }
  char texts[N][Width];
};

// True when every text of `table` is `width` long and holds no blank.
template <std::size_t N>
constexpr bool SolidTexts(const std::string_view (&table)[N], std::size_t width) {
  for (const std::string_view text : table) {
    if (text.size() != width || text.find(' ') != std::string_view::npos) return false;
  }
  return true;
}

// The name is each piece after the text so far without its trailing
// blanks. Initials, syllables and middles are solid, of 1, 3 and 4
// characters, so each follows the one before at a fixed place, and the
// ending's trailing blanks are the field's own padding: the name is the
// four padded pieces side by side, 15 characters, never cut.
static_assert(SolidTexts(kInitials, 1) && SolidTexts(kSyllables, 3) && SolidTexts(kMiddles, 4));
constexpr std::size_t kEndingWidth = layout::kNameWidth - 8;
constexpr bool EndingsFit() {
  for (const std::string_view ending : kEndings) {
    if (ending.size() > kEndingWidth) return false;
  }
  return true;
}
static_assert(EndingsFit());
constexpr PaddedTable<1, std::size(kInitials)> kPaddedInitials(kInitials);
constexpr PaddedTable<3, std::size(kSyllables)> kPaddedSyllables(kSyllables);
constexpr PaddedTable<4, std::size(kMiddles)> kPaddedMiddles(kMiddles);
constexpr PaddedTable<kEndingWidth, std::size(kEndings)> kPaddedEndings(kEndings);
constexpr PaddedTable<layout::kPurchWidth, std::size(kProducts)> kPaddedProducts(kProducts);

// A number of 1000-9999 as its four decimal digits.
void StoreGroup(std::int32_t group, char* out) {
  const auto n = static_cast<unsigned>(group);
  out[0] = static_cast<char>('0' + n / 1000);
  out[1] = static_cast<char>('0' + n / 100 % 10);
  out[2] = static_cast<char>('0' + n / 10 % 10);
  out[3] = static_cast<char>('0' + n % 10);
}

// Written straight into the record, never through a buffer of its own: a
// copy that reads back bytes just stored one by one waits for them.
template <class Source>
void Generate(Source& random, DemRecord& DEM) {
  const std::size_t initial = Draw(random, kInitials);
  const std::size_t syllable = Draw(random, kSyllables);
  const std::size_t middle = Draw(random, kMiddles);
  const std::size_t ending = Draw(random, kEndings);
  std::memcpy(DEM.NAME, kPaddedInitials.texts[initial], 1);
  std::memcpy(DEM.NAME + 1, kPaddedSyllables.texts[syllable], 3);
  std::memcpy(DEM.NAME + 4, kPaddedMiddles.texts[middle], 4);
  std::memcpy(DEM.NAME + 8, kPaddedEndings.texts[ending], kEndingWidth);

  // The code is the name's first four characters: the initial and the
  // syllable.
  static_assert(sizeof DEM.CODE == 4);
  std::memcpy(DEM.CODE, kPaddedInitials.texts[initial], 1);
  std::memcpy(DEM.CODE + 1, kPaddedSyllables.texts[syllable], 3);

  // Four groups of four digits joined by "-": "1234-5678-9012-3456 ".
  static_assert(sizeof DEM.NUMBER >= 4 * 5 - 1);
  std::memset(DEM.NUMBER + 4 * 5 - 1, ' ', sizeof DEM.NUMBER - (4 * 5 - 1));
  for (int group = 0; group < 4; ++group) {
    if (group > 0) DEM.NUMBER[group * 5 - 1] = '-';
    StoreGroup(random.InRange(1000, 9999), DEM.NUMBER + group * 5);
  }

  const std::size_t product = Draw(random, kProducts);
  std::memcpy(DEM.PURCH, kPaddedProducts.texts[product], sizeof DEM.PURCH);
}

}  // namespace

void GenerateRecord(DemRecord& DEM) {
  ProgramGenerator program;
  Generate(program, DEM);
}

void GenerateRecord(RandomStream& random, DemRecord& DEM) { Generate(random, DEM); }

}  // namespace fleetscan::procedures
