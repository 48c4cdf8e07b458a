// The four fields of a record as the commands show them: each one's name and
// where it lies in the record's bytes.
#ifndef FLEETSCAN_CLI_RECORD_FIELDS_H_
#define FLEETSCAN_CLI_RECORD_FIELDS_H_

#include <cstddef>

#include "layout/layout.h"

namespace fleetscan::cli {

struct RecordField {
  const char* name;
  std::size_t offset;
  std::size_t width;
};

// In the record's order: CODE, NAME, NUMBER, PURCH.
inline constexpr RecordField kRecordFields[] = {
    {"CODE", layout::kCodeOffset, layout::kCodeWidth},
    {"NAME", layout::kNameOffset, layout::kNameWidth},
    {"NUMBER", layout::kNumberOffset, layout::kNumberWidth},
    {"PURCH", layout::kPurchOffset, layout::kPurchWidth},
};

}  // namespace fleetscan::cli

#endif  // FLEETSCAN_CLI_RECORD_FIELDS_H_
