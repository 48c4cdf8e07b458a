#include "searchkit/scanfile.h"

#include <cstring>
#include <string_view>

#include "searchkit/scan_session.h"
#include "searchkit/search_strings.h"

namespace fleetscan::searchkit {

std::uint32_t SCANFILE(const char* fileName, const char* string1, const char* string2,
                       const char* string3, const char* string4, const char* modeText,
                       std::uint32_t startRecord) {
  const char* const texts[] = {string1, string2, string3, string4};
  if (fileName == nullptr || modeText == nullptr) return 0;
  std::string_view strings[std::size(texts)];
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    if (texts[i] == nullptr) return 0;
    // One byte past the longest string the scan takes: the session refuses
    // a longer one rather than search it cut short, and an empty first one.
    strings[i] = std::string_view(texts[i], strnlen(texts[i], kMaxStringLength + 1));
  }
  if (strnlen(modeText, kMaxModeTextLength + 1) > kMaxModeTextLength) return 0;
  ScanSession session(fileName, strings, ScanModeOfText(modeText), startRecord);
  return session.Next().value_or(0);
}

}  // namespace fleetscan::searchkit
