// The demo data file's format as this driver writes it, and its key file.
//
// Data file (all integers unsigned, little-endian):
//   0..7    signature "FSDEMDAT"
//   8..9    format version, 1
//   10..13  record count N
//   14..18  zero
//   19..20  slot length R = 69: records follow one another without driver
//           bytes, so no bookkeeping byte lies in any record window
//   21..22  data offset D = 35
//   23..26  fingerprint: CRC-32 of the DEM:CODE of records 1 ... N in order,
//           all that the key depends on; repeated in the key, so that a key
//           made for other records is recognised
//   27..30  zero
//   31..34  CRC-32 of bytes 0..30
//   35..39  zero: the 5-byte gap before record 1
//   40..    records 1 ... N, 69 bytes each, laid out as DEM
// The file's size is exactly 40 + 69 * N. Nothing in it but the records
// and what follows from them, so the same records make the same file.
//
// Key DEM:BY_CODE, in the side file "<data file>.<fingerprint, 8 hex digits>.key"
// (see KeyFileName):
//   0..7    signature "FSDEMKEY"
//   8..9    format version, 1
//   10..13  fingerprint of its data file
//   14..17  N of its data file
//   18..    N entries of 8 bytes: the 4 bytes of DEM:CODE, then the record
//           number; sorted by code (bytewise), then by number; duplicates kept
//   last 4  CRC-32 of every byte before it
// Its size is exactly 22 + 8 * N. Naming the key by fingerprint makes the
// data file's rename the one step that switches a build in: until then the
// old data file and its old key stay a matching pair. Reading records needs
// no key: a data file copied, renamed or linked without its key opens.
#ifndef FLEETSCAN_RUNTIME_DATAFILE_FORMAT_H_
#define FLEETSCAN_RUNTIME_DATAFILE_FORMAT_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "layout/geometry.h"
#include "layout/layout.h"
#include "layout/little_endian.h"
#include "runtime/core/status.h"
#include "runtime/core/status_or.h"

namespace fleetscan::rt::datafile {

inline constexpr std::uint16_t kVersion = 1;
inline constexpr std::uint16_t kSlotLength = layout::kRecordLength;
inline constexpr std::uint16_t kDataOffset = 35;
// The driver's whole header, up to record 1: the layout's first
// layout::kHeaderSize bytes that every reader takes, and the driver's own.
inline constexpr std::size_t kDriverHeaderSize = kDataOffset + layout::kDataGap;
// The one geometry this driver writes, as every reader of the layout takes it.
inline constexpr layout::Geometry kGeometry{kSlotLength, kDataOffset};
inline constexpr std::size_t kKeyHeaderSize = 18;
inline constexpr std::size_t kKeyEntrySize = 8;
inline constexpr std::size_t kKeyTrailerSize = 4;

using HeaderBytes = std::array<unsigned char, kDriverHeaderSize>;
using KeyHeaderBytes = std::array<unsigned char, kKeyHeaderSize>;

struct Header {
  std::uint32_t records = 0;
  std::uint32_t fingerprint = 0;  // CRC-32 of the codes in record order
};

HeaderBytes EncodeDriverHeader(const Header& header);

// "<file>: <why>": a file of the wrong kind, damaged or cut short.
Status Corrupt(std::string_view file, std::string_view why);

// Reads the header of the data file `file`; a fault is Corrupt, saying why
// ("<file>: not a demo data file", ...).
StatusOr<Header> DecodeDriverHeader(const HeaderBytes& bytes, std::string_view file);

// The checks OpenFile makes of a file's first bytes and of its size, in its
// words, for a reader that has only the bytes (a stream, whose size is
// known at its end): `first` holds the first kDriverHeaderSize bytes, or all
// there were when fewer.
StatusOr<Header> CheckHeaderBytes(std::span<const unsigned char> first, std::string_view file);
// `size` bytes, or `size` and more where the reader stopped there, for a
// file whose header is `header`.
Status CheckFileSize(const Header& header, std::uint64_t size, std::string_view file, bool orMore = false);

KeyHeaderBytes EncodeKeyHeader(const Header& header);

// One key entry, ordered as the key sorts: the code in the high 32 bits in
// byte order, the record number in the low 32.
constexpr std::uint64_t KeyEntry(const char (&code)[layout::kCodeWidth], std::uint32_t number) {
  std::uint64_t packed = 0;
  for (char c : code) packed = packed << 8 | static_cast<unsigned char>(c);
  return packed << 32 | number;
}
// The entry's bytes in the key: the code's 4 bytes, then the record number,
// little-endian. In line: the key writer encodes every record's.
constexpr std::array<unsigned char, kKeyEntrySize> EncodeKeyEntry(std::uint64_t entry) {
  std::array<unsigned char, kKeyEntrySize> b{};
  for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(entry >> (56 - 8 * i));
  layout::StoreLittleEndian(&b[4], entry, 4);
  return b;
}

// Sizes in 64 bits: N * 69 for N near 2^32 does not fit 32.
constexpr std::uint64_t DataFileSize(std::uint32_t records) {
  return kDriverHeaderSize + std::uint64_t{records} * kSlotLength;
}
constexpr std::uint64_t KeyFileSize(std::uint32_t records) {
  return kKeyHeaderSize + std::uint64_t{records} * kKeyEntrySize + kKeyTrailerSize;
}

// The key's name within the data file's folder: "<base>.<fingerprint in 8
// hex digits>.key" when that fits `nameMax` bytes; else the base is cut and
// marked with its own CRC, "<first bytes of base>~<CRC-32 of base>.<...>.key",
// so that the name fits and still belongs to this one base.
std::string KeyFileName(std::string_view base, std::uint32_t fingerprint, std::size_t nameMax);

// True when `entry` is the name KeyFileName gives for `base` and some
// fingerprint, which it then stores in `fingerprint`.
bool IsKeyFileNameOf(std::string_view base, std::string_view entry, std::size_t nameMax,
                     std::uint32_t& fingerprint);

// Reads a key header of ours (signature and version): its data file's
// fingerprint and N.
bool DecodeKeyHeader(const KeyHeaderBytes& bytes, Header& header);

// A build's files beside the data file, named by the CRC-32 of the data
// file's name: ".fleetscan-build-<8 hex digits><suffix>". A name no user
// picks, short whatever the data file's name. While a build runs it holds
// a lock on the first of them, which also keeps a second build of the same
// file out.
inline constexpr std::string_view kTemporaryDataSuffix = ".tmp";
inline constexpr std::string_view kTemporaryKeySuffix = ".key.tmp";
inline constexpr std::string_view kTemporaryRunSuffix = ".run.tmp";
std::string TemporaryName(std::string_view base, std::string_view suffix);

// The first bytes of a build's temporary until it gets its real content.
inline constexpr std::string_view kTemporarySignature = "FSDEMTMP";

// True when `head`, the first bytes of a file (up to 8), show one of this
// driver's files: empty, or beginning with the signature of a data file, a
// key or a temporary.
bool LooksLikeOurs(std::string_view head);

// True when `head` begins with the data file signature, whatever follows:
// a file of ours, complete or damaged.
bool HasDataSignature(std::string_view head);

}  // namespace fleetscan::rt::datafile

#endif  // FLEETSCAN_RUNTIME_DATAFILE_FORMAT_H_
