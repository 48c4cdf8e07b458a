/*
 * Turns bad arguments and bad headers into a ScanStatus whose message starts with the file's or
 * stream's name. Both checks stop at the first fault they meet and build its status through
 * ScanFailure; a default status means all is well. Their results go out through reference
 * parameters, which callers may use only after a status without failure.
 */
#include "searchkit/scan_checks.h"

#include <array>
#include <system_error>

#include "layout/header.h"
#include "layout/layout.h"

namespace fleetscan::searchkit {

ScanStatus ScanFailure(std::string_view name, ScanCode code, int error, std::string_view what) {
  ScanStatus status{code, error, std::string(name) + ": "};
  status.message += what;
  // `error` is an errno value; with 0 the message ends after `what`. ENOENT on "a" with "cannot
  // open" gives "a: cannot open: " and the system's text.
  if (error != 0) status.message += ": " + std::error_code(error, std::generic_category()).message();
  return status;
}

ScanStatus CheckStrings(std::string_view name, std::span<const std::string_view> strings,
                        std::string (&four)[kMaxStrings]) {
  if (strings.empty() || strings.size() > kMaxStrings) {
    return ScanFailure(name, ScanCode::kArgument, 0, "from 1 to 4 search strings are needed");
  }
  // Lengths are checked before any string is copied; messages number the strings from 1.
  for (std::size_t i = 0; i < strings.size(); ++i) {
    if (strings[i].size() > kMaxStringLength) {
      return ScanFailure(name, ScanCode::kArgument, 0,
                         "search string " + std::to_string(i + 1) + " is over " +
                             std::to_string(kMaxStringLength) + " bytes");
    }
  }
  const std::array<std::string_view, kMaxStrings> filled = WithEmptyStringsAsFirst(strings);
  for (std::size_t i = 0; i < kMaxStrings; ++i) four[i] = std::string(filled[i]);
  // Tested after the copying, so `four` has already been overwritten when this fails.
  if (four[0].empty()) return ScanFailure(name, ScanCode::kArgument, 0, "the first search string is empty");
  return {};
}

ScanStatus CheckHeader(std::string_view name, std::uint64_t size, std::span<const unsigned char> header,
                       layout::Geometry& geometry) {
  // Both sizes count: OpenedFile::ReadHeader passes an empty span for a file too short to hold a
  // header, and DecodeHeader must not be given less than a whole one.
  if (size < layout::kHeaderSize || header.size() < layout::kHeaderSize) {
    return ScanFailure(name, ScanCode::kFormat, 0,
                       "not a demo data file: " + std::to_string(size) + " bytes, less than a header");
  }
  const layout::DecodedHeader decoded = layout::DecodeHeader(header);
  if (decoded.fault == layout::HeaderFault::kSlotLength) {
    return ScanFailure(name, ScanCode::kFormat, 0,
                       "not a demo data file: slot length " + std::to_string(decoded.geometry.slotLength) +
                           " out of range");
  }
  if (!decoded.ok()) {  // the data offset: the size was checked above
    return ScanFailure(name, ScanCode::kFormat, 0,
                       "not a demo data file: data offset " + std::to_string(decoded.geometry.dataOffset) +
                           " out of range");
  }
  // Set only on success: a session whose header was refused keeps slot length 0, by which
  // ReadRecord and ChooseThreads know there is nothing to read.
  geometry = decoded.geometry;
  return {};
}

}  // namespace fleetscan::searchkit
