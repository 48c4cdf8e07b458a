// Files for the scan's tests: demo data files laid out byte by byte.
#ifndef FLEETSCAN_SEARCHKIT_TESTS_SCAN_FILES_H_
#define FLEETSCAN_SEARCHKIT_TESTS_SCAN_FILES_H_

#include <cstdint>
#include <string>
#include <vector>

namespace fleetscan::scantest {

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes);

// Writes `bytes` over the file at `path`, or open as `fd`, in place (its
// inode kept, cut to nothing first, as cp onto it does), again until its
// change time has moved on: the clock that stamps it may tick more coarsely
// than a test runs.
void RewriteInPlace(const std::string& path, const std::vector<unsigned char>& bytes);
void RewriteInPlace(int fd, const std::vector<unsigned char>& bytes);

// Bytes of a file of the demo layout: a header whose slot length and data
// offset are `R` and `D` (at least 20, so the header comes first), then
// `records` windows. Field bytes are `fieldByte`; the 5 bytes before the
// first record and the R - 69 bytes after each record are `driverByte`.
std::vector<unsigned char> DemoBytes(std::uint32_t R, std::uint32_t D,
                                     std::uint32_t records,
                                     unsigned char fieldByte = '.',
                                     unsigned char driverByte = 0);

// A file of the layout whose records' bytes differ from record to record
// (letters, digits and blanks, no "q" of either case) and whose every third
// record holds a "q", small in some and capital in others, somewhere in its
// window, the driver's bytes after its fields included. `cutShort`: the
// last record ends 10 bytes into its fields.
std::vector<unsigned char> VariedBytes(std::uint32_t R, std::uint32_t D, std::uint32_t records,
                                       bool cutShort = false);

// Offset in DemoBytes' result of record `number`'s first byte (1-based).
std::uint64_t RecordStart(std::uint32_t R, std::uint32_t D, std::uint32_t number);

// Writes the slot length and data offset words of a header.
void SetHeader(std::vector<unsigned char>& bytes, std::uint32_t R, std::uint32_t D);

}  // namespace fleetscan::scantest

#endif  // FLEETSCAN_SEARCHKIT_TESTS_SCAN_FILES_H_
