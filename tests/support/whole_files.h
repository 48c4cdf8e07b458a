// Whole files for tests: read one into a string, write one from bytes, and
// the raw header of the demo layout that the scan reads.
#ifndef FLEETSCAN_TESTS_SUPPORT_WHOLE_FILES_H_
#define FLEETSCAN_TESTS_SUPPORT_WHOLE_FILES_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace fleetscan::testsupport {

// Every byte of the file; empty when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& path);

// Replaces the file's content with `bytes`; throws std::runtime_error
// naming the file when it cannot, so the test fails there.
void WriteWholeFile(const std::filesystem::path& path, std::string_view bytes);

// `size` bytes (at least 25) of zeros with the slot length R at offset 19
// and the data offset D at offset 21, little-endian: the two fields the
// scan takes from a demo data file's header.
std::string RawHeader(std::uint16_t slotLength, std::uint16_t dataOffset, std::size_t size = 25);

}  // namespace fleetscan::testsupport

#endif  // FLEETSCAN_TESTS_SUPPORT_WHOLE_FILES_H_
