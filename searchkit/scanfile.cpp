#include "searchkit/scanfile.h"

#include <cstring>
#include <string_view>

#include "searchkit/query.h"
#include "searchkit/scan_session.h"

namespace fleetscan::searchkit {

namespace {

constexpr std::size_t kMaxModeLength = 10;

}  // namespace

std::uint32_t SCANFILE(const char* fileName, const char* string1, const char* string2,
                       const char* string3, const char* string4, const char* modeText,
                       std::uint32_t startRecord) {
  const char* const texts[] = {string1, string2, string3, string4};
  if (fileName == nullptr || modeText == nullptr) return 0;
  std::string_view strings[4];
  for (int i = 0; i < 4; ++i) {
    if (texts[i] == nullptr) return 0;
    // One byte past the longest string the scan takes: the session refuses
    // a longer one rather than search it cut short, and an empty first one.
    strings[i] = std::string_view(texts[i], strnlen(texts[i], kMaxStringLength + 1));
  }
  if (strnlen(modeText, kMaxModeLength + 1) > kMaxModeLength) return 0;
  ScanSession session(fileName, strings, ScanModeOfText(modeText), startRecord);
  return session.Next().value_or(0);
}

}  // namespace fleetscan::searchkit
