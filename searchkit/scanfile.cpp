#include "searchkit/scanfile.h"

#include <climits>
#include <cstring>
#include <string_view>

#include "searchkit/scan_session.h"

namespace fleetscan::searchkit {

namespace {

constexpr std::size_t kMaxStringLength = 30;
constexpr std::size_t kMaxModeLength = 10;

// The length of `text` when it has at most `limit` bytes, else limit + 1.
std::size_t BoundedLength(const char* text, std::size_t limit) { return strnlen(text, limit + 1); }

}  // namespace

std::uint32_t SCANFILE(const char* fileName, const char* string1, const char* string2,
                       const char* string3, const char* string4, const char* modeText,
                       std::uint32_t startRecord) {
  const char* const texts[] = {string1, string2, string3, string4};
  if (fileName == nullptr || modeText == nullptr) return 0;
  std::string_view strings[4];
  for (int i = 0; i < 4; ++i) {
    if (texts[i] == nullptr) return 0;
    const std::size_t length = BoundedLength(texts[i], kMaxStringLength);
    if (length > kMaxStringLength) return 0;  // never searched cut short
    strings[i] = std::string_view(texts[i], length);
  }
  if (strings[0].empty()) return 0;
  if (BoundedLength(modeText, kMaxModeLength) > kMaxModeLength) return 0;
  if (BoundedLength(fileName, PATH_MAX - 1) > PATH_MAX - 1) return 0;
  ScanSession session(fileName, strings, ScanModeOfText(modeText), startRecord);
  return session.Next().value_or(0);
}

}  // namespace fleetscan::searchkit
