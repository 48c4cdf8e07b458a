#include "runtime/datafile/format.h"

#include <cstdio>
#include <cstring>

#include "runtime/datafile/crc32.h"

namespace fleetscan::rt::datafile {
namespace {

constexpr char kDataSignature[8] = {'F', 'S', 'D', 'E', 'M', 'D', 'A', 'T'};
constexpr char kKeySignature[8] = {'F', 'S', 'D', 'E', 'M', 'K', 'E', 'Y'};
constexpr std::size_t kHeaderCheckedBytes = 31;  // bytes 0..30 under the CRC
constexpr std::size_t kFingerprintDigits = 8;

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

// Removes a temporary's ".~XXXXXX" from the end of `name`, if it is there.
bool StripTemporaryTag(std::string_view& name) {
  const std::size_t tail = kTemporaryMark.size() + kTemporaryTagLength;
  if (name.size() < tail ||
      name.substr(name.size() - tail, kTemporaryMark.size()) != kTemporaryMark ||
      !IsTag(name.substr(name.size() - kTemporaryTagLength))) {
    return false;
  }
  name.remove_suffix(tail);
  return true;
}

bool ParseFingerprint(std::string_view text, std::uint32_t& id) {
  if (text.size() != kFingerprintDigits) return false;
  id = 0;
  for (char c : text) {
    const bool decimal = c >= '0' && c <= '9';
    if (!decimal && !(c >= 'a' && c <= 'f')) return false;
    id = id << 4 | static_cast<std::uint32_t>(decimal ? c - '0' : c - 'a' + 10);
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
  Put(&b[23], header.fingerprint, 4);
  Put(&b[kHeaderCheckedBytes], Crc32(0, b.data(), kHeaderCheckedBytes), 4);
  return b;
}

bool DecodeHeader(const HeaderBytes& b, Header& header, std::string& why) {
  if (std::memcmp(b.data(), kDataSignature, sizeof kDataSignature) != 0) {
    why = "not a demo data file";
    return false;
  }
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
  header.fingerprint = static_cast<std::uint32_t>(Get(&b[23], 4));
  return true;
}

KeyHeaderBytes EncodeKeyHeader(const Header& header) {
  KeyHeaderBytes b{};
  std::memcpy(b.data(), kKeySignature, sizeof kKeySignature);
  Put(&b[8], kVersion, 2);
  Put(&b[10], header.fingerprint, 4);
  Put(&b[14], header.records, 4);
  return b;
}

bool KeyHeaderMatches(const KeyHeaderBytes& bytes, const Header& header) {
  return bytes == EncodeKeyHeader(header);
}

std::array<unsigned char, kKeyEntrySize> EncodeKeyEntry(std::uint64_t entry) {
  std::array<unsigned char, kKeyEntrySize> b{};
  for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(entry >> (56 - 8 * i));
  Put(&b[4], static_cast<std::uint32_t>(entry), 4);
  return b;
}

std::string KeyFileName(std::string_view dataFileName, std::uint32_t fingerprint) {
  char id[kFingerprintDigits + 1];
  std::snprintf(id, sizeof id, "%08x", static_cast<unsigned>(fingerprint));
  std::string name(dataFileName);
  name += '.';
  name += id;
  name += ".key";
  return name;
}

Leftover ClassifyEntry(std::string_view base, std::string_view entry,
                       std::uint32_t* keyFingerprint) {
  if (!entry.starts_with(base)) return Leftover::kNone;
  std::string_view rest = entry.substr(base.size());
  if (StripTemporaryTag(rest)) return rest.empty() ? Leftover::kTemporary : Leftover::kNone;
  // What remains of a key's name: ".<8 hex>.key".
  constexpr std::string_view kKeySuffix = ".key";
  std::uint32_t id = 0;
  if (rest.size() != 1 + kFingerprintDigits + kKeySuffix.size() || rest[0] != '.' ||
      !rest.ends_with(kKeySuffix) || !ParseFingerprint(rest.substr(1, kFingerprintDigits), id)) {
    return Leftover::kNone;
  }
  if (keyFingerprint != nullptr) *keyFingerprint = id;
  return Leftover::kKey;
}

}  // namespace fleetscan::rt::datafile
