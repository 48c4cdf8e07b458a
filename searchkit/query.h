// A scan's strings prepared for the search, and the test of record windows
// against them. Internal to the search kit.
#ifndef FLEETSCAN_SEARCHKIT_QUERY_H_
#define FLEETSCAN_SEARCHKIT_QUERY_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "searchkit/pattern.h"
#include "searchkit/search_strings.h"

namespace fleetscan::searchkit {

// The distinct non-empty strings as patterns. The lead is the one expected
// to occur least often: only the windows where it occurs are tested for the
// others. Patterns point into the strings they were made from.
struct Query {
  Pattern patterns[kMaxStrings];
  int count = 0;
  int lead = 0;
};

// The query's preparation, once per scan: the probes of each pattern suit
// the bytes of `sample` (the start of the scan). A string repeated, or equal
// to an earlier one under folding, is one condition.
Query PrepareQuery(const std::string (&strings)[kMaxStrings], unsigned char fold,
                   const unsigned char* sample, std::size_t sampleSize);

// Sets bit k of `marks` for each window k (windows of `R` bytes tiling
// data from 0) of data[0, n) that holds every pattern of the query: the
// lead's occurrence begins in the window, and so does one of each other
// pattern; all their bytes lie in data[0, end). `marks` has a bit for every
// window, cleared.
void MarkMatchingWindows(const Query& query, const unsigned char* data,
                         std::size_t n, std::size_t end, std::size_t R,
                         std::uint64_t* marks);

}  // namespace fleetscan::searchkit

#endif  // FLEETSCAN_SEARCHKIT_QUERY_H_
