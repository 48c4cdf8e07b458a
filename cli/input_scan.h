// The scan of standard input: the kit's stream scan, with the checks a
// file gets at its open made where a stream allows them: its header before
// the scan, its size at its end.
#ifndef FLEETSCAN_CLI_INPUT_SCAN_H_
#define FLEETSCAN_CLI_INPUT_SCAN_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "cli/standard_input.h"
#include "layout/layout.h"
#include "runtime/core/status_or.h"
#include "searchkit/scan_session.h"
#include "searchkit/stream_scan.h"

namespace fleetscan::cli {

class InputScan {
 public:
  // Scans standard input for `strings` in `mode` from record `startRecord`
  // + 1 on. With `checkFile`, its header is read and checked first as
  // OpenFile checks a file's (a failure is returned, nothing scanned), the
  // scan ends at the size it gives, and a stream shorter or longer fails
  // at the end in OpenFile's words; without, the kit's checks of the
  // layout are all.
  InputScan(std::span<const std::string_view> strings, searchkit::ScanMode mode, std::uint32_t startRecord,
            bool checkFile);

  // A failure of the header's check, before any scan. The calls below are
  // for a scan whose opened() is ok: there is no scan otherwise.
  const rt::Status& opened() const { return opened_; }

  // As the stream scan's, and at its end the size check.
  std::optional<std::uint32_t> Next();
  std::size_t NextRecords(std::uint32_t* records, char (*fields)[layout::kRecordLength], std::size_t capacity);
  // The rest of the matches, counted one by one: a stream is read serially,
  // so there are no slices to count at once.
  std::uint64_t Count() {
    std::uint64_t matches = 0;
    while (Next()) ++matches;
    return matches;
  }
  const searchkit::ScanStatus& status() const { return status_.failed() ? status_ : scan_->status(); }
  std::uint64_t bytesRead() const { return scan_->bytesRead(); }
  double seconds() const { return scan_->seconds(); }
  unsigned threads() const { return scan_->threads(); }

 private:
  InputStream input_;
  rt::Status opened_;
  std::optional<InputHeader> header_;
  std::optional<searchkit::StreamScan> scan_;
  searchkit::ScanStatus status_;  // the size check's failure

  // Once the scan gave nothing more: at the end of the records the header
  // gives, the size check.
  void CheckEnd();
};

}  // namespace fleetscan::cli

#endif  // FLEETSCAN_CLI_INPUT_SCAN_H_
