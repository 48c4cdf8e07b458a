// Text operations on the two kinds of text the procedures use: fixed-length
// texts (blank-padded to their width, cut when longer) and NUL-terminated
// texts of a stated capacity. One byte per character, ISO-8859-1.
#ifndef FLEETSCAN_RUNTIME_CORE_TEXTS_H_
#define FLEETSCAN_RUNTIME_CORE_TEXTS_H_

#include <cstddef>
#include <string_view>

namespace fleetscan::rt {

// Fills `text` with `width` blanks.
void ClearString(char* text, std::size_t width);

// Copies `length` bytes of `source` into the fixed-length `target`,
// blank-padded (or cut) to `width`.
void AssignString(char* target, std::size_t width, const char* source,
                  std::size_t length);

// Copies the NUL-terminated `source` into `target` of `capacity` bytes,
// cut to capacity - 1 characters, always NUL-terminated (nothing is
// written when capacity is 0).
void AssignZString(char* target, std::size_t capacity, const char* source);

// The number of bytes before the NUL.
std::size_t ZStringLength(const char* text);

// 0 when the texts are equal with trailing blanks not counting (the shorter
// is taken as padded with blanks), negative when a sorts first, else
// positive. A text of blanks equals the empty text. Bytes compare as
// unsigned, exactly (no case folding).
int CompareStrings(const char* a, std::size_t lengthA, const char* b,
                   std::size_t lengthB);

// `text` without the blanks that pad it at the end (leading blanks stay).
constexpr std::string_view TrimTrailingBlanks(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

}  // namespace fleetscan::rt

#endif  // FLEETSCAN_RUNTIME_CORE_TEXTS_H_
