/*
 * Moves whole files between disk and strings in binary mode, so no byte is translated, and builds
 * raw headers in memory.
 */
#include "tests/support/whole_files.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "layout/layout.h"
#include "layout/little_endian.h"

namespace fleetscan::testsupport {

std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteWholeFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The stream buffers, so a full disk may show only at the flush. A failed open is caught here
  // too, as the stream stays failed.
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

std::string RawHeader(std::uint16_t slotLength, std::uint16_t dataOffset, std::size_t size) {
  std::string header(std::max<std::size_t>(size, layout::kHeaderSize), '\0');
  auto* bytes = reinterpret_cast<unsigned char*>(header.data());
  // Two bytes, low one first: a slot length of 300 (0x012C) is stored as 2C 01.
  layout::StoreLittleEndian(bytes + layout::kSlotLengthOffset, slotLength, 2);
  layout::StoreLittleEndian(bytes + layout::kDataOffsetOffset, dataOffset, 2);
  return header;
}

}  // namespace fleetscan::testsupport
