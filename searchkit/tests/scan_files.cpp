/*
 * Builds data files in memory and puts them on disk, throwing std::runtime_error when a write
 * fails. DemoBytes lays out header and records, and VariedBytes starts from its result and
 * overwrites the record windows with repeatable text. Both take their offsets from RecordStart, so
 * tests that use it too land on the same bytes.
 */
#include "searchkit/tests/scan_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "layout/layout.h"

namespace fleetscan::scantest {

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Flushed before the check, since an error that surfaced only in the destructor would be lost.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

// The descriptor stays the caller's to close, on failure too. Gives up after 1000 rewrites, a
// millisecond apart.
void RewriteInPlace(int fd, const std::vector<unsigned char>& bytes) {
  struct stat before, after;
  if (fstat(fd, &before) != 0) throw std::runtime_error("cannot examine the file to rewrite");
  for (int attempt = 0; attempt < 1000; ++attempt) {
    // pwrite leaves the descriptor's offset alone, so every attempt starts at byte 0.
    if (ftruncate(fd, 0) != 0 ||
        pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()) || fstat(fd, &after) != 0) {
      throw std::runtime_error("cannot rewrite the file");
    }
    if (after.st_ctim.tv_sec != before.st_ctim.tv_sec || after.st_ctim.tv_nsec != before.st_ctim.tv_nsec) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  throw std::runtime_error("the rewritten file's change time never moved");
}

void RewriteInPlace(const std::string& path, const std::vector<unsigned char>& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  try {
    RewriteInPlace(fd, bytes);
  } catch (...) {
    close(fd);
    throw;
  }
  close(fd);
}

// Low byte first: R 300 is stored as 44, 1. Bits above the sixteenth are dropped.
void SetHeader(std::vector<unsigned char>& bytes, std::uint32_t R, std::uint32_t D) {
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
  // Ends where record `records` + 1 would start, so the last window is whole.
  std::vector<unsigned char> bytes(RecordStart(R, D, records + 1), driverByte);
  for (std::size_t i = 0; i < D; ++i) bytes[i] = 'H';
  // After the 'H' fill, which would overwrite these words.
  SetHeader(bytes, R, D);
  for (std::uint32_t k = 1; k <= records; ++k) {
    const std::uint64_t start = RecordStart(R, D, k);
    for (std::size_t i = 0; i < layout::kRecordLength; ++i) bytes[start + i] = fieldByte;
  }
  return bytes;
}

std::vector<unsigned char> VariedBytes(std::uint32_t R, std::uint32_t D, std::uint32_t records, bool cutShort) {
  static constexpr char kBytes[] = "abcdefghijklmnoprstuvwxyzABCDEFGHIJKLMNOPRSTUVWXYZ0123456789 ";
  std::vector<unsigned char> bytes = DemoBytes(R, D, records);
  std::uint64_t state = 0x9E3779B97F4A7C15u ^ R;
  for (std::uint32_t k = 1; k <= records; ++k) {
    const std::uint64_t start = RecordStart(R, D, k);
    for (std::size_t i = 0; i < R; ++i) {
      state = state * 6364136223846793005u + 1442695040888963407u;
      // The generator's low bits repeat soon, so the high ones choose; the - 1 leaves out the
      // terminating zero.
      bytes[start + i] = static_cast<unsigned char>(kBytes[(state >> 33) % (sizeof kBytes - 1)]);
    }
    // With R 74, record 3 gets 'q' at byte 39 and record 6 'Q' at 78 % 74 = 4.
    if (k % 3 == 0) bytes[start + (std::uint64_t{k} * 13) % R] = k % 2 == 0 ? 'Q' : 'q';
  }
  // A "q" planted past byte 9 of the last record is cut off with the rest.
  if (cutShort) bytes.resize(RecordStart(R, D, records) + 10);
  return bytes;
}

}  // namespace fleetscan::scantest
