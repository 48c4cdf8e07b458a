/*
 * Converts the data file's header, the key file's header and key entries to fixed byte layouts,
 * and recognises related files by name. Integers go through Put and Get, low byte first, apart
 * from the leading half of a key entry. The build id links the two kinds of file: it is in both
 * headers and, as 16 hex digits, in the name that KeyFileName makes and ClassifyEntry takes apart.
 */
#include "runtime/datafile_format.h"

#include <cstdio>
#include <cstring>

#include "runtime/datafile_crc32.h"

namespace rt::datafile {
namespace {

constexpr char kDataSignature[8] = {'F', 'S', 'D', 'E', 'M', 'D', 'A', 'T'};
constexpr char kKeySignature[8] = {'F', 'S', 'D', 'E', 'M', 'K', 'E', 'Y'};
constexpr std::size_t kHeaderCheckedBytes = 31;  // bytes 0..30 under the CRC
constexpr std::size_t kBuildIdDigits = 16;

void Put(unsigned char* at, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::uint64_t Get(const unsigned char* at, int bytes) {
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | at[i];
  return value;
}

bool IsTag(std::string_view text) {
  if (text.size() != kTemporaryTagLength) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
      return false;
    }
  }
  return true;
}

// Takes only the lower-case digits that KeyFileName prints, so one id has one spelling. A failure
// can leave `id` partly filled.
bool ParseBuildId(std::string_view text, std::uint64_t& id) {
  if (text.size() != kBuildIdDigits) return false;
  id = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else return false;
    id = id << 4 | static_cast<std::uint64_t>(digit);
  }
  return true;
}

}  // namespace

HeaderBytes EncodeHeader(const Header& header) {
  HeaderBytes b{};
  std::memcpy(b.data(), kDataSignature, sizeof kDataSignature);
  Put(&b[8], kVersion, 2);
  Put(&b[10], header.records, 4);
  Put(&b[layout::kSlotLengthOffset], kSlotLength, 2);
  Put(&b[layout::kDataOffsetOffset], kDataOffset, 2);
  Put(&b[23], header.buildId, 8);
  // Comes last, as it covers bytes 0 to 30 and is itself stored at 31 to 34.
  Put(&b[kHeaderCheckedBytes], Crc32(0, b.data(), kHeaderCheckedBytes), 4);
  return b;
}

bool DecodeHeader(const HeaderBytes& b, Header& header, std::string& why) {
  if (std::memcmp(b.data(), kDataSignature, sizeof kDataSignature) != 0) {
    why = "not a demo data file";
    return false;
  }
  // Checked before any field is used, so a flipped bit in the version reads as damage and not as
  // an unsupported version. `header` is left alone on every failure.
  if (Get(&b[kHeaderCheckedBytes], 4) != Crc32(0, b.data(), kHeaderCheckedBytes)) {
    why = "damaged header (checksum mismatch)";
    return false;
  }
  if (Get(&b[8], 2) != kVersion || Get(&b[layout::kSlotLengthOffset], 2) != kSlotLength ||
      Get(&b[layout::kDataOffsetOffset], 2) != kDataOffset) {
    why = "unsupported demo data file version or layout";
    return false;
  }
  header.records = static_cast<std::uint32_t>(Get(&b[10], 4));
  header.buildId = Get(&b[23], 8);
  return true;
}

KeyHeaderBytes EncodeKeyHeader(const Header& header) {
  KeyHeaderBytes b{};
  std::memcpy(b.data(), kKeySignature, sizeof kKeySignature);
  Put(&b[8], kVersion, 2);
  Put(&b[10], header.buildId, 8);
  Put(&b[18], header.records, 4);
  return b;
}

bool KeyHeaderMatches(const KeyHeaderBytes& bytes, const Header& header) {
  // Comparing whole encodings checks the signature and version along with the build id and record
  // count.
  return bytes == EncodeKeyHeader(header);
}

std::array<unsigned char, kKeyEntrySize> EncodeKeyEntry(std::uint64_t entry) {
  std::array<unsigned char, kKeyEntrySize> b{};
  // High half big-endian, low half little-endian: 0x0102030405060708 becomes 01 02 03 04 08 07 06
  // 05. Comparing the first four bytes in order thus compares the high halves as numbers.
  for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(entry >> (56 - 8 * i));
  Put(&b[4], static_cast<std::uint32_t>(entry), 4);
  return b;
}

std::string KeyFileName(std::string_view dataFileName, std::uint64_t buildId) {
  char id[kBuildIdDigits + 1];
  std::snprintf(id, sizeof id, "%016llx", static_cast<unsigned long long>(buildId));
  std::string name(dataFileName);
  name += '.';
  name += id;
  name += ".key";
  return name;
}

// `keyBuildId` may be null and is written only for kKey. For base "demo.dat", the entry
// "demo.dat.00000000000000ff.key" is a key with id 255, while the bare base, or a name with no dot
// right after it, is kNone.
Leftover ClassifyEntry(std::string_view base, std::string_view entry,
                       std::uint64_t* keyBuildId) {
  if (entry.size() <= base.size() || entry.substr(0, base.size()) != base ||
      entry[base.size()] != '.') {
    return Leftover::kNone;
  }
  std::string_view rest = entry.substr(base.size());  // begins with '.'
  auto endsAsTemporary = [](std::string_view text, std::string_view& before) {
    const std::size_t tail = kTemporaryMark.size() + kTemporaryTagLength;
    if (text.size() < tail || text.substr(text.size() - tail, kTemporaryMark.size()) != kTemporaryMark ||
        !IsTag(text.substr(text.size() - kTemporaryTagLength))) {
      return false;
    }
    before = text.substr(0, text.size() - tail);
    return true;
  };
  // Stays the whole rest unless a temporary ending is cut off, so finished and temporary key files
  // go through the same test below.
  std::string_view keyPart = rest;
  const bool temporary = endsAsTemporary(rest, keyPart);
  if (temporary && keyPart.empty()) return Leftover::kTemporary;  // a data temporary
  constexpr std::string_view kKeySuffix = ".key";
  std::uint64_t id = 0;
  if (keyPart.size() != 1 + kBuildIdDigits + kKeySuffix.size() ||
      keyPart.substr(1 + kBuildIdDigits) != kKeySuffix ||
      !ParseBuildId(keyPart.substr(1, kBuildIdDigits), id)) {
    return Leftover::kNone;
  }
  if (temporary) return Leftover::kTemporary;
  if (keyBuildId != nullptr) *keyBuildId = id;
  return Leftover::kKey;
}

}  // namespace rt::datafile
