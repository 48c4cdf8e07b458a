#include "runtime/core/texts.h"

#include <algorithm>
#include <cstring>

namespace fleetscan::rt {

void ClearString(char* text, std::size_t width) { std::memset(text, ' ', width); }

void AssignString(char* target, std::size_t width, const char* source,
                  std::size_t length) {
  const std::size_t kept = std::min(length, width);
  // memmove: a procedure may assign a field from a part of itself.
  std::memmove(target, source, kept);
  std::memset(target + kept, ' ', width - kept);
}

void AssignZString(char* target, std::size_t capacity, const char* source) {
  if (capacity == 0) return;  // no room even for the NUL
  const std::size_t kept = std::min(std::strlen(source), capacity - 1);
  std::memmove(target, source, kept);
  target[kept] = '\0';
}

std::size_t ZStringLength(const char* text) { return std::strlen(text); }

int CompareStrings(const char* a, std::size_t lengthA, const char* b,
                   std::size_t lengthB) {
  // Bytes compare as unsigned so that ISO-8859-1 letters sort after ASCII.
  const auto byteAt = [](const char* text, std::size_t length, std::size_t i) {
    return i < length ? static_cast<unsigned char>(text[i])
                      : static_cast<unsigned char>(' ');
  };
  const std::size_t longer = std::max(lengthA, lengthB);
  for (std::size_t i = 0; i < longer; ++i) {
    const int difference = byteAt(a, lengthA, i) - byteAt(b, lengthB, i);
    if (difference != 0) return difference;
  }
  return 0;
}

}  // namespace fleetscan::rt
