/*
 * Builds demo data files in memory, header first and then fixed-stride records, and writes them to
 * disk, with record positions taken from the layout library.
 */
#include "searchkit/tests/scan_files.h"

#include <fstream>
#include <stdexcept>

#include "layout/layout.h"

namespace fleetscan::scantest {

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Output is buffered, so a failed write may show only at the flush; a failed open is caught here
  // too.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

void SetHeader(std::vector<unsigned char>& bytes, std::uint32_t R, std::uint32_t D) {
  // Both words are stored low byte first, so 74 becomes 0x4A, 0x00; the vector must already reach
  // past them.
  bytes[layout::kSlotLengthOffset] = static_cast<unsigned char>(R);
  bytes[layout::kSlotLengthOffset + 1] = static_cast<unsigned char>(R >> 8);
  bytes[layout::kDataOffsetOffset] = static_cast<unsigned char>(D);
  bytes[layout::kDataOffsetOffset + 1] = static_cast<unsigned char>(D >> 8);
}

std::uint64_t RecordStart(std::uint32_t R, std::uint32_t D, std::uint32_t number) {
  return layout::RecordOffset(D, R, number);
}

std::vector<unsigned char> DemoBytes(std::uint32_t R, std::uint32_t D,
                                     std::uint32_t records,
                                     unsigned char fieldByte,
                                     unsigned char driverByte) {
  // The start of the record after the last is the file's size: R 74, D 40 and 3 records give 40 +
  // 5 + 3 * 74 = 267 bytes.
  std::vector<unsigned char> bytes(RecordStart(R, D, records + 1), driverByte);
  for (std::size_t i = 0; i < D; ++i) bytes[i] = 'H';
  // Must follow the 'H' fill, which would overwrite both words.
  SetHeader(bytes, R, D);
  for (std::uint32_t k = 1; k <= records; ++k) {
    const std::uint64_t start = RecordStart(R, D, k);
    for (std::size_t i = 0; i < layout::kRecordLength; ++i) bytes[start + i] = fieldByte;
  }
  return bytes;
}

}  // namespace fleetscan::scantest
