// How far a field's text goes out as it is, found eight bytes at a time:
// the listings of millions of records spend their time here.
#ifndef FLEETSCAN_CLI_PLAIN_RUN_H_
#define FLEETSCAN_CLI_PLAIN_RUN_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fleetscan::cli {

namespace plain_run_internal {

constexpr std::uint64_t kOnes = 0x0101010101010101u;

// Whether the eight bytes `x` are all printable ASCII other than `a` and
// `b` (each repeated over the eight bytes).
inline bool Plain(std::uint64_t x, std::uint64_t aa, std::uint64_t bb) {
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  const std::uint64_t below = (x - kOnes * 0x20) & ~x;        // a byte under 0x20
  const std::uint64_t above = x | (x + kOnes);                // 0x7F and up
  const std::uint64_t isA = ((x ^ aa) - kOnes) & ~(x ^ aa);  // a byte equal to a
  const std::uint64_t isB = ((x ^ bb) - kOnes) & ~(x ^ bb);
  return ((below | above | isA | isB) & kHighs) == 0;
}

inline std::uint64_t Load(const char* at) {
  std::uint64_t x;
  std::memcpy(&x, at, 8);
  return x;
}

}  // namespace plain_run_internal

// The length of the run at the start of `text` of printable ASCII bytes
// (0x20 to 0x7E) other than `a` and `b`.
inline std::size_t PlainRun(std::string_view text, char a, char b) {
  using namespace plain_run_internal;
  const std::uint64_t aa = kOnes * static_cast<unsigned char>(a), bb = kOnes * static_cast<unsigned char>(b);
  std::size_t i = 0;
  while (i + 8 <= text.size() && Plain(Load(text.data() + i), aa, bb)) i += 8;
  for (; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte >= 0x7F || text[i] == a || text[i] == b) break;
  }
  return i;
}

// Whether all of `text` is such a run: eight bytes at a time, the last
// eight overlapping the ones before where the length is no multiple.
inline bool AllPlain(std::string_view text, char a, char b) {
  using namespace plain_run_internal;
  if (text.size() < 8) return PlainRun(text, a, b) == text.size();
  const std::uint64_t aa = kOnes * static_cast<unsigned char>(a), bb = kOnes * static_cast<unsigned char>(b);
  for (std::size_t i = 0; i + 8 <= text.size(); i += 8) {
    if (!Plain(Load(text.data() + i), aa, bb)) return false;
  }
  return Plain(Load(text.data() + text.size() - 8), aa, bb);
}

// The length of `text` without its trailing blanks, eight bytes at a time.
inline std::size_t WithoutTrailingBlanks(std::string_view text) {
  using namespace plain_run_internal;
  std::size_t end = text.size();
  for (; end >= 8; end -= 8) {
    const std::uint64_t other = Load(text.data() + end - 8) ^ (kOnes * ' ');
    // Little-endian: the last byte is the highest; its leading zero bytes
    // are the blanks at the end.
    if (other != 0) return end - static_cast<std::size_t>(__builtin_clzll(other)) / 8;
  }
  while (end > 0 && text[end - 1] == ' ') --end;
  return end;
}

// Writes `text` at `to`: its plain runs (PlainRun's) as they are, and each
// other byte as escape(to, byte) writes it, which returns the end of what
// it wrote. Returns the end of the whole.
template <class Escape>
char* WriteWithEscapes(char* to, std::string_view text, char a, char b, Escape&& escape) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t run = PlainRun(text.substr(i), a, b);
    std::memcpy(to, text.data() + i, run);
    to += run;
    i += run;
    if (i < text.size()) to = escape(to, static_cast<unsigned char>(text[i++]));
  }
  return to;
}

// An ISO-8859-1 byte from 0x80 up as UTF-8 at `to` (the first 256 code
// points are its bytes): two bytes; returns their end.
inline char* WriteLatin1AsUtf8(char* to, unsigned char byte) {
  to[0] = static_cast<char>(0xC0 | byte >> 6);
  to[1] = static_cast<char>(0x80 | (byte & 0x3F));
  return to + 2;
}

// For a field of `width` bytes at `field`, its width a constant: whether
// all of it is such a run (AllPlain), and in `kept` its length without its
// trailing blanks. Sixteen bytes at a time where SSE2 is (every x86-64),
// the last sixteen overlapping the first for widths from 17 to 32.
template <std::size_t width>
inline bool PlainField(const char* field, char a, char b, std::size_t& kept) {
  const std::string_view text(field, width);
#if defined(__SSE2__)
  if constexpr (width >= 16 && width <= 32) {
    constexpr std::size_t kLast = width - 16;
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(field));
    const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(field + kLast));
    // Signed, bytes from 0x80 up are below 0x20 too.
    const auto special = [a, b](__m128i x) {
      const __m128i out = _mm_or_si128(_mm_cmplt_epi8(x, _mm_set1_epi8(0x20)), _mm_cmpeq_epi8(x, _mm_set1_epi8(0x7F)));
      return _mm_movemask_epi8(_mm_or_si128(
          out, _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(a)), _mm_cmpeq_epi8(x, _mm_set1_epi8(b)))));
    };
    const auto others = [](__m128i x) {
      return ~_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(' '))) & 0xFFFF;
    };
    const std::uint32_t notBlank = static_cast<std::uint32_t>(others(first)) |
                                   static_cast<std::uint32_t>(others(last)) << kLast;
    kept = notBlank == 0 ? 0 : 32 - static_cast<std::size_t>(__builtin_clz(notBlank));
    return (special(first) | special(last)) == 0;
  }
#endif
  kept = WithoutTrailingBlanks(text);
  return AllPlain(text, a, b);
}

}  // namespace fleetscan::cli

#endif  // FLEETSCAN_CLI_PLAIN_RUN_H_
