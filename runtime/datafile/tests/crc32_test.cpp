#include "runtime/datafile/crc32.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace fleetscan::rt::datafile {
namespace {

TEST(Crc32Test, GivesTheCheckValueOfItsPolynomial) {
  EXPECT_EQ(Crc32(0, "123456789", 9), 0xCBF43926u);  // CRC-32 of zip and PNG
  EXPECT_EQ(Crc32(0, "", 0), 0u);
}

// The CRC bit by bit, as its polynomial defines it.
std::uint32_t BitwiseCrc32(const unsigned char* p, std::size_t size) {
  std::uint32_t crc = ~0u;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= p[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

// Every size, whole or in two calls, from any alignment: the tables for
// short pieces and the tail, the CPU's carry-less multiplication for long
// ones where it has it, and the two joined at any point.
TEST(Crc32Test, MatchesTheBitwiseDefinitionAtEverySize) {
  std::mt19937 random(9);
  std::vector<unsigned char> bytes(70000);
  for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
  std::vector<std::size_t> sizes;
  for (std::size_t n = 0; n <= 300; ++n) sizes.push_back(n);
  sizes.insert(sizes.end(), {4095, 4096, 4097, 65536 + 13});
  for (const std::size_t size : sizes) {
    for (const std::size_t offset : {0u, 1u, 7u}) {
      SCOPED_TRACE(testing::Message() << size << " bytes at offset " << offset);
      const unsigned char* p = bytes.data() + offset;
      const std::uint32_t expected = BitwiseCrc32(p, size);
      ASSERT_EQ(Crc32(0, p, size), expected);
      ASSERT_EQ(Crc32(Crc32(0, p, size / 3), p + size / 3, size - size / 3), expected);
    }
  }
}

// Pieces checksummed apart and joined give the CRC of the whole, wherever
// the cut falls: in an empty piece, within the table's 8-byte steps, and
// far beyond them.
TEST(Crc32Test, CombinedPiecesGiveTheCrcOfTheWhole) {
  std::mt19937 random(3);
  std::string bytes((3 << 20) + 64, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  for (const std::size_t first : {0u, 1u, 7u, 8u, 9u, 1000u, 1u << 20}) {
    for (const std::size_t second : {0u, 1u, 5u, 8u, 65u, 4096u, (1u << 21) + 3}) {
      SCOPED_TRACE(testing::Message() << first << " + " << second << " bytes");
      const std::uint32_t a = Crc32(0, bytes.data(), first);
      const std::uint32_t b = Crc32(0, bytes.data() + first, second);
      EXPECT_EQ(Crc32Combine(a, b, second), Crc32(0, bytes.data(), first + second));
    }
  }
}

}  // namespace
}  // namespace fleetscan::rt::datafile
