#include "searchkit/tests/reference_scan.h"

namespace fleetscan::reference {
namespace {

bool Equal(unsigned char a, unsigned char b, bool folded) {
  return folded ? ((a ^ b) & 0xDF) == 0 : a == b;
}

// The string occurs at p, with all of its bytes inside the file.
bool OccursAt(const std::vector<unsigned char>& file, std::uint64_t p,
              const std::string& text, bool folded) {
  if (p + text.size() > file.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!Equal(file[p + i], static_cast<unsigned char>(text[i]), folded)) {
      return false;
    }
  }
  return true;
}

// An occurrence begins in the R bytes from `window`; an empty string always
// counts as met.
bool InWindow(const std::vector<unsigned char>& file, std::uint64_t window,
              std::uint32_t R, const std::string& text, bool folded) {
  if (text.empty()) return true;
  for (std::uint64_t q = window; q < window + R; ++q) {
    if (OccursAt(file, q, text, folded)) return true;
  }
  return false;
}

}  // namespace

std::vector<std::uint32_t> Matches(const std::vector<unsigned char>& file,
                                   const std::array<std::string, 4>& strings,
                                   const std::string& modeText, std::uint32_t startRecord,
                                   std::size_t limit) {
  std::vector<std::uint32_t> found;
  if (strings[0].empty() || file.size() < 25) return found;
  const std::uint32_t R = file[19] | (file[20] << 8);
  const std::uint32_t D = file[21] | (file[22] << 8);
  if (R < 69 || R > 32640 || D > 65530) return found;
  const bool folded = !modeText.empty() && (modeText[0] == 'A' || modeText[0] == 'a');

  const std::uint64_t first = D + 5 + std::uint64_t{startRecord} * R;
  // The test depends on the window alone: one that was tested is not tested
  // again (only to keep the tests quick).
  std::uint64_t tested = UINT64_MAX;
  for (std::uint64_t p = first; p < file.size() && found.size() < limit; ++p) {
    if (!OccursAt(file, p, strings[0], folded)) continue;
    const std::uint64_t window = first + (p - first) / R * R;
    if (window == tested) continue;
    tested = window;
    if (InWindow(file, window, R, strings[1], folded) &&
        InWindow(file, window, R, strings[2], folded) &&
        InWindow(file, window, R, strings[3], folded)) {
      const std::uint64_t record = startRecord + 1 + (p - first) / R;
      if (record > UINT32_MAX) break;
      found.push_back(static_cast<std::uint32_t>(record));
    }
  }
  return found;
}

std::uint32_t Scan(const std::vector<unsigned char>& file,
                   const std::array<std::string, 4>& strings,
                   const std::string& modeText, std::uint32_t startRecord) {
  const std::vector<std::uint32_t> first = Matches(file, strings, modeText, startRecord, 1);
  return first.empty() ? 0 : first[0];
}

}  // namespace fleetscan::reference
