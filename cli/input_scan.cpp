/*
 * Runs a stream scan over standard input, with an optional check of the header before it and of
 * the size after it. The constructor either leaves a failure in `opened_` or creates `scan_`; Next
 * and NextRecords pass its matches on and call CheckEnd once it gives none.
 */
#include "cli/input_scan.h"

#include <unistd.h>

namespace fleetscan::cli {

InputScan::InputScan(std::span<const std::string_view> strings, searchkit::ScanMode mode,
                     std::uint32_t startRecord, bool checkFile)
    : input_(STDIN_FILENO) {
  searchkit::StreamOptions options;
  std::span<const unsigned char> consumed;
  if (checkFile) {
    rt::StatusOr<InputHeader> read = ReadInputHeader(input_);
    if (!read.ok()) {
      opened_ = read.status();
      return;
    }
    header_ = std::move(*read);
    // These bytes are already gone from the stream, so the scan is handed them. The span views
    // `header_`, not the local `read`, because it must stay valid after the constructor.
    consumed = header_->bytes;
    options.size = rt::datafile::DataFileSize(header_->header.records);
  }
  scan_.emplace(input_.fd(), kStandardInputName, consumed, strings, mode, startRecord, std::move(options));
}

std::optional<std::uint32_t> InputScan::Next() {
  const std::optional<std::uint32_t> found = scan_->Next();
  if (!found) CheckEnd();
  return found;
}

std::size_t InputScan::NextRecords(std::uint32_t* records, char (*fields)[layout::kRecordLength],
                                   std::size_t capacity) {
  const std::size_t count = scan_->NextRecords(records, fields, capacity);
  if (count == 0) CheckEnd();
  return count;
}

void InputScan::CheckEnd() {
  // A scan that stopped for another reason keeps its own status, and a size failure already found
  // is not replaced.
  if (!header_ || scan_->status().code != searchkit::ScanCode::kEndOfFile || status_.failed()) return;
  // The end of the records the header gives, or of the stream before them.
  const rt::Status size = rt::datafile::CheckFileSize(header_->header, scan_->bytesRead(), kStandardInputName,
                                                      scan_->extended());
  if (!size.ok()) status_ = {searchkit::ScanCode::kChanged, 0, size.message()};
}

}  // namespace fleetscan::cli
