// One row of the search's results list: the four fields of a found record,
// each as wide as the record's own, and its record number (kept, not shown).
#ifndef FLEETSCAN_PROCEDURES_RESULT_ENTRY_H_
#define FLEETSCAN_PROCEDURES_RESULT_ENTRY_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/datafile/datafile.h"

namespace fleetscan::procedures {

struct ResultEntry {
  char code[sizeof rt::DemRecord::CODE];
  char name[sizeof rt::DemRecord::NAME];
  char number[sizeof rt::DemRecord::NUMBER];
  char purch[sizeof rt::DemRecord::PURCH];
  std::uint32_t recordNumber;

  // The columns the list shows, left to right: code, name, number, purch.
  std::string_view Field(std::size_t column) const {
    switch (column) {
      case 0: return {code, sizeof code};
      case 1: return {name, sizeof name};
      case 2: return {number, sizeof number};
      default: return {purch, sizeof purch};
    }
  }
};

}  // namespace fleetscan::procedures

#endif  // FLEETSCAN_PROCEDURES_RESULT_ENTRY_H_
