/*
 * Encodes and decodes the fixed headers of the data file and the key, and makes and recognises the
 * names of the files beside a data file. It works on bytes, names and sizes handed in by the
 * caller and does no file access of its own. A reader's bytes pass CheckHeaderBytes, then
 * DecodeDriverHeader, and the record count found there gives the size CheckFileSize demands.
 * KeyFileName and IsKeyFileNameOf both build on KeyPrefix, so they agree as long as both get the
 * same base and nameMax.
 */
#include "runtime/datafile/format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "layout/geometry.h"
#include "layout/header.h"
#include "layout/little_endian.h"
#include "runtime/datafile/crc32.h"

namespace fleetscan::rt::datafile {
namespace {

constexpr char kDataSignature[8] = {'F', 'S', 'D', 'E', 'M', 'D', 'A', 'T'};
constexpr char kKeySignature[8] = {'F', 'S', 'D', 'E', 'M', 'K', 'E', 'Y'};
// Also the offset of the stored CRC, which follows directly on the bytes it covers.
constexpr std::size_t kHeaderCheckedBytes = 31;  // bytes 0..30 under the CRC
constexpr std::size_t kFingerprintDigits = 8;

// Takes just the form Hex8 writes, eight digits in lower case, so each value has one spelling.
// After a false return `id` may hold part of a value.
bool ParseFingerprint(std::string_view text, std::uint32_t& id) {
  if (text.size() != kFingerprintDigits) return false;
  id = 0;
  for (char c : text) {
    const bool decimal = c >= '0' && c <= '9';
    if (!decimal && !(c >= 'a' && c <= 'f')) return false;
    // Each digit moves the earlier ones up four bits: "0000001f" ends as 1 << 4 | 15 = 31. Eight
    // digits fill the 32 bits exactly.
    id = id << 4 | static_cast<std::uint32_t>(decimal ? c - '0' : c - 'a' + 10);
  }
  return true;
}

}  // namespace

HeaderBytes EncodeDriverHeader(const Header& header) {
  HeaderBytes b{};
  std::memcpy(b.data(), kDataSignature, sizeof kDataSignature);
  layout::StoreLittleEndian(&b[8], kVersion, 2);
  layout::StoreLittleEndian(&b[10], header.records, 4);
  layout::StoreLittleEndian(&b[layout::kSlotLengthOffset], kSlotLength, 2);
  layout::StoreLittleEndian(&b[layout::kDataOffsetOffset], kDataOffset, 2);
  layout::StoreLittleEndian(&b[23], header.fingerprint, 4);
  // Must come last: the CRC covers every field stored above, and the zeros between them.
  layout::StoreLittleEndian(&b[kHeaderCheckedBytes], Crc32(0, b.data(), kHeaderCheckedBytes), 4);
  return b;
}

Status Corrupt(std::string_view file, std::string_view why) {
  std::string message(file);
  message += ": ";
  message += why;
  return Status::Corrupt(std::move(message));
}

// The order of the checks decides the message: a foreign file fails on its signature before its
// checksum could call it damaged, and a version is judged only in a header that is intact.
StatusOr<Header> DecodeDriverHeader(const HeaderBytes& b, std::string_view file) {
  if (std::memcmp(b.data(), kDataSignature, sizeof kDataSignature) != 0) {
    return Corrupt(file, "not a demo data file");
  }
  if (layout::LoadLittleEndian(&b[kHeaderCheckedBytes], 4) !=
      Crc32(0, b.data(), kHeaderCheckedBytes)) {
    return Corrupt(file, "damaged header (checksum mismatch)");
  }
  // R and D as every reader of the layout takes them; this driver writes
  // one geometry only.
  const layout::DecodedHeader decoded = layout::DecodeHeader(b);
  if (layout::LoadLittleEndian(&b[8], 2) != kVersion || !decoded.ok() ||
      decoded.geometry != kGeometry) {
    return Corrupt(file, "unsupported demo data file version or layout");
  }
  Header header;
  header.records = static_cast<std::uint32_t>(layout::LoadLittleEndian(&b[10], 4));
  header.fingerprint = static_cast<std::uint32_t>(layout::LoadLittleEndian(&b[23], 4));
  return header;
}

StatusOr<Header> CheckHeaderBytes(std::span<const unsigned char> first, std::string_view file) {
  // Must precede the copy, which takes kDriverHeaderSize bytes whatever the span holds.
  if (first.size() < kDriverHeaderSize) return Corrupt(file, "not a demo data file (too short)");
  HeaderBytes bytes;
  std::copy_n(first.begin(), kDriverHeaderSize, bytes.begin());
  return DecodeDriverHeader(bytes, file);
}

Status CheckFileSize(const Header& header, std::uint64_t size, std::string_view file, bool orMore) {
  const std::uint64_t expected = DataFileSize(header.records);
  // A header with 2 records asks for 40 + 2 * 69 = 178 bytes. With `orMore` even 178 is refused,
  // as `size` is then only a lower bound.
  if (size == expected && !orMore) return Status::Ok();
  return Corrupt(file, "size is " + std::to_string(size) + (orMore ? " bytes or more" : " bytes") +
                           ", but its header says " + std::to_string(expected) + " (truncated or extended)");
}

// The fingerprint comes before the record count here, the reverse of the data file's header.
KeyHeaderBytes EncodeKeyHeader(const Header& header) {
  KeyHeaderBytes b{};
  std::memcpy(b.data(), kKeySignature, sizeof kKeySignature);
  layout::StoreLittleEndian(&b[8], kVersion, 2);
  layout::StoreLittleEndian(&b[10], header.fingerprint, 4);
  layout::StoreLittleEndian(&b[14], header.records, 4);
  return b;
}

namespace {

// Leading zeros are kept, 31 giving "0000001f", because IsKeyFileNameOf counts on a fixed width.
std::string Hex8(std::uint32_t value) {
  char digits[kFingerprintDigits + 1];
  std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(value));
  return digits;
}

// What KeyFileName puts before ".<fingerprint>.key".
std::string KeyPrefix(std::string_view base, std::size_t nameMax) {
  constexpr std::size_t kSuffix = 1 + kFingerprintDigits + 4;  // ".<8 hex>.key"
  if (base.size() + kSuffix <= nameMax) return std::string(base);
  constexpr std::size_t kMark = 1 + kFingerprintDigits;  // "~<8 hex>"
  // With a nameMax of 255, bases up to 242 bytes stay whole and longer ones keep at most 255 - 13
  // - 9 = 233. The comparison keeps the unsigned subtraction from wrapping when nameMax is small.
  const std::size_t keep = nameMax > kSuffix + kMark ? nameMax - kSuffix - kMark : 0;
  std::string prefix(base.substr(0, std::min(keep, base.size())));
  // Cut on a whole UTF-8 character, so the name stays readable.
  while (!prefix.empty() && (static_cast<unsigned char>(prefix.back()) & 0xC0) == 0x80) {
    prefix.pop_back();
  }
  // The loop has removed the continuation bytes, so their lead byte must go too. A last multi-byte
  // character is dropped even if the cut left it whole.
  if (!prefix.empty() && static_cast<unsigned char>(prefix.back()) >= 0xC0) prefix.pop_back();
  // The CRC is of the whole base, not the cut one, to tell apart long names that begin alike.
  return prefix + "~" + Hex8(Crc32(0, base.data(), base.size()));
}

}  // namespace

std::string KeyFileName(std::string_view base, std::uint32_t fingerprint, std::size_t nameMax) {
  return KeyPrefix(base, nameMax) + "." + Hex8(fingerprint) + ".key";
}

bool IsKeyFileNameOf(std::string_view base, std::string_view entry, std::size_t nameMax,
                     std::uint32_t& fingerprint) {
  const std::string prefix = KeyPrefix(base, nameMax);
  constexpr std::string_view kKeySuffix = ".key";
  // The length is compared first, which keeps the index and the substr below within `entry`.
  if (entry.size() != prefix.size() + 1 + kFingerprintDigits + kKeySuffix.size() ||
      !entry.starts_with(prefix) || entry[prefix.size()] != '.' || !entry.ends_with(kKeySuffix)) {
    return false;
  }
  return ParseFingerprint(entry.substr(prefix.size() + 1, kFingerprintDigits), fingerprint);
}

// `header` is written only when signature and version match.
bool DecodeKeyHeader(const KeyHeaderBytes& b, Header& header) {
  if (std::memcmp(b.data(), kKeySignature, sizeof kKeySignature) != 0 ||
      layout::LoadLittleEndian(&b[8], 2) != kVersion) {
    return false;
  }
  header.fingerprint = static_cast<std::uint32_t>(layout::LoadLittleEndian(&b[10], 4));
  header.records = static_cast<std::uint32_t>(layout::LoadLittleEndian(&b[14], 4));
  return true;
}

// The same base gives the same name each time, so two builds of one file meet at the same
// temporary.
std::string TemporaryName(std::string_view base, std::string_view suffix) {
  return ".fleetscan-build-" + Hex8(Crc32(0, base.data(), base.size())) + std::string(suffix);
}

bool HasDataSignature(std::string_view head) {
  return head.size() >= sizeof kDataSignature &&
         std::memcmp(head.data(), kDataSignature, sizeof kDataSignature) == 0;
}

bool LooksLikeOurs(std::string_view head) {
  if (head.empty()) return true;
  // The length is given because the array has no terminating zero.
  const std::string_view key(kKeySignature, sizeof kKeySignature);
  return HasDataSignature(head) || head.starts_with(key) || head.starts_with(kTemporarySignature);
}

}  // namespace fleetscan::rt::datafile
