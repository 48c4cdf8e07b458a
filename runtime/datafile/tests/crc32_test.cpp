#include "runtime/datafile/crc32.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace fleetscan::rt::datafile {
namespace {

TEST(Crc32Test, GivesTheCheckValueOfItsPolynomial) {
  EXPECT_EQ(Crc32(0, "123456789", 9), 0xCBF43926u);  // CRC-32 of zip and PNG
  EXPECT_EQ(Crc32(0, "", 0), 0u);
}

// Pieces checksummed apart and joined give the CRC of the whole, wherever
// the cut falls: in an empty piece, within the table's 8-byte steps, and
// far beyond them.
TEST(Crc32Test, CombinedPiecesGiveTheCrcOfTheWhole) {
  std::mt19937 random(3);
  std::string bytes(3 << 20, '\0');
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
