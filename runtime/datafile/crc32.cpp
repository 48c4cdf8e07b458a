#include "runtime/datafile/crc32.h"

#include <array>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace fleetscan::rt::datafile {
namespace {

// Slicing by eight: the key of a large file is checked on every open, so
// the check must run near memory speed, not a byte at a time.
constexpr std::array<std::array<std::uint32_t, 256>, 8> MakeTables() {
  std::array<std::array<std::uint32_t, 256>, 8> t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][i] = c;
  }
  for (std::size_t s = 1; s < 8; ++s) {
    for (std::size_t i = 0; i < 256; ++i) {
      t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    }
  }
  return t;
}

constexpr auto kTables = MakeTables();

// Polynomials over GF(2) modulo the CRC's, in its reflected bit order:
// bit 31 is x^0.
constexpr std::uint32_t kOne = 0x80000000u;

constexpr std::uint32_t MultiplyModulo(std::uint32_t a, std::uint32_t b) {
  std::uint32_t product = 0;
  for (std::uint32_t bit = kOne; bit != 0; bit >>= 1) {
    if (a & bit) product ^= b;
    b = (b & 1) ? (b >> 1) ^ 0xEDB88320u : b >> 1;  // b times x
  }
  return product;
}

// x^(2^k) modulo the polynomial, for k = 0 ... 63.
constexpr std::array<std::uint32_t, 64> MakePowers() {
  std::array<std::uint32_t, 64> powers{};
  powers[0] = kOne >> 1;  // x
  for (std::size_t k = 1; k < powers.size(); ++k) {
    powers[k] = MultiplyModulo(powers[k - 1], powers[k - 1]);
  }
  return powers;
}

constexpr auto kPowers = MakePowers();

// The table's steps over `size` bytes, on the register as it stands (not
// inverted at either end).
std::uint32_t TableSteps(std::uint32_t crc, const unsigned char* p, std::size_t size) {
  for (; size >= 8; size -= 8, p += 8) {
    const std::uint32_t lo = crc ^ (std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                    std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24);
    crc = kTables[7][lo & 0xFF] ^ kTables[6][(lo >> 8) & 0xFF] ^ kTables[5][(lo >> 16) & 0xFF] ^
          kTables[4][lo >> 24] ^ kTables[3][p[4]] ^ kTables[2][p[5]] ^ kTables[1][p[6]] ^
          kTables[0][p[7]];
  }
  for (; size > 0; --size, ++p) crc = kTables[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
  return crc;
}

#if defined(__x86_64__)
// Folding by carry-less multiplication (Gopal and others, "Fast CRC
// Computation for Generic Polynomials Using PCLMULQDQ", Intel 2009), for
// this CRC's polynomial: 16 bytes a step on four lanes, then Barrett
// reduction. The constants are x^k mod P for the fold distances, bit
// reflected; the tests check the result against the tables. About five
// times the tables' speed: the key of a build is checksummed whole.
// `size` is at least 64 and a multiple of 16; the register as it stands.
[[gnu::target("pclmul,sse4.1")]] inline __m128i Load(const unsigned char* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// x times the low and the high half of k (x^k for the fold's distance and
// that plus 64), plus `next`: x moved on by the distance.
[[gnu::target("pclmul,sse4.1")]] inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
  const __m128i low = _mm_clmulepi64_si128(x, k, 0x00);
  const __m128i high = _mm_clmulepi64_si128(x, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

[[gnu::target("pclmul,sse4.1")]] std::uint32_t FoldSteps(std::uint32_t crc, const unsigned char* p,
                                                           std::size_t size) {
  __m128i x1 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x2 = Load(p + 16), x3 = Load(p + 32), x4 = Load(p + 48);
  p += 64;
  size -= 64;
  __m128i k = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);  // 4 * 128 bits on
  for (; size >= 64; size -= 64, p += 64) {
    x1 = Fold(x1, k, Load(p));
    x2 = Fold(x2, k, Load(p + 16));
    x3 = Fold(x3, k, Load(p + 32));
    x4 = Fold(x4, k, Load(p + 48));
  }
  k = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);  // 128 bits on
  x1 = Fold(Fold(Fold(x1, k, x2), k, x3), k, x4);
  for (; size >= 16; size -= 16, p += 16) x1 = Fold(x1, k, Load(p));
  // 128 bits to 64, to 32, then the remainder by Barrett reduction.
  const __m128i mask = _mm_set_epi32(0, -1, 0, -1);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k, 0x10));
  x2 = _mm_srli_si128(x1, 4);
  x1 = _mm_clmulepi64_si128(_mm_and_si128(x1, mask), _mm_set_epi64x(0, 0x163cd6124), 0x00);
  x1 = _mm_xor_si128(x1, x2);
  k = _mm_set_epi64x(0x1F7011641, 0x1DB710641);  // mu, P
  x2 = _mm_clmulepi64_si128(_mm_and_si128(x1, mask), k, 0x10);
  x2 = _mm_clmulepi64_si128(_mm_and_si128(x2, mask), k, 0x00);
  return static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, x2), 1));
}

bool CanFold() {
  static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return can;
}
#endif

}  // namespace

std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  crc = ~crc;
#if defined(__x86_64__)
  if (size >= 64 && CanFold()) {
    const std::size_t folded = size & ~std::size_t{15};
    crc = FoldSteps(crc, p, folded);
    p += folded;
    size -= folded;
  }
#endif
  return ~TableSteps(crc, p, size);
}

std::uint32_t Crc32Combine(std::uint32_t first, std::uint32_t second, std::uint64_t secondSize) {
  // The first CRC moved on over as many zero bytes as the second covers:
  // times x^(8 * size); the conditioning of both cancels out.
  std::uint32_t shift = kOne;
  for (std::size_t k = 3; secondSize != 0 && k < kPowers.size(); ++k, secondSize >>= 1) {
    if (secondSize & 1) shift = MultiplyModulo(kPowers[k], shift);
  }
  return MultiplyModulo(shift, first) ^ second;
}

}  // namespace fleetscan::rt::datafile
