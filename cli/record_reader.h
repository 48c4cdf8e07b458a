// Records of a file of the demo layout read by number from one open file:
// what `scan --show` prints beside each match. It takes any file the scan
// takes, another writer's included, since it needs only the header's slot
// length and data offset.
#ifndef FLEETSCAN_CLI_RECORD_READER_H_
#define FLEETSCAN_CLI_RECORD_READER_H_

#include <cstdint>
#include <optional>
#include <string>

namespace fleetscan::cli {

class RecordReader {
 public:
  // Opens `fileName` and reads its header. On failure, nullopt with `error`
  // naming the file and the reason.
  static std::optional<RecordReader> Open(const std::string& fileName, std::string& error);

  RecordReader(RecordReader&& other) noexcept;
  RecordReader& operator=(RecordReader&&) = delete;
  ~RecordReader();

  // The 69 bytes of record `number`'s fields (CODE, NAME, NUMBER, PURCH),
  // blank-padded where the file ends before them; nullopt with `error` set
  // when a read fails.
  std::optional<std::string> Read(std::uint32_t number, std::string& error) const;

 private:
  RecordReader(std::string fileName, int fd, std::uint32_t slotLength, std::uint32_t dataOffset)
      : fileName_(std::move(fileName)), fd_(fd), slotLength_(slotLength), dataOffset_(dataOffset) {}

  std::string fileName_;
  int fd_;
  std::uint32_t slotLength_;
  std::uint32_t dataOffset_;
};

}  // namespace fleetscan::cli

#endif  // FLEETSCAN_CLI_RECORD_READER_H_
