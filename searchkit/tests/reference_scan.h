// The scan done the plain way, byte by byte over the whole file in memory:
// the yardstick the fast scan is held to.
#ifndef FLEETSCAN_SEARCHKIT_TESTS_REFERENCE_SCAN_H_
#define FLEETSCAN_SEARCHKIT_TESTS_REFERENCE_SCAN_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fleetscan::reference {

// The record SCANFILE must return for these file bytes, strings (each at
// most 30 bytes) and mode text (at most 10).
std::uint32_t Scan(const std::vector<unsigned char>& file,
                   const std::array<std::string, 4>& strings,
                   const std::string& modeText, std::uint32_t startRecord);

// Every record SCANFILE's resume convention gives from `startRecord`, in
// file order, at most `limit` of them: what a scan session lists.
std::vector<std::uint32_t> Matches(const std::vector<unsigned char>& file,
                                   const std::array<std::string, 4>& strings,
                                   const std::string& modeText, std::uint32_t startRecord,
                                   std::size_t limit = SIZE_MAX);

}  // namespace fleetscan::reference

#endif  // FLEETSCAN_SEARCHKIT_TESTS_REFERENCE_SCAN_H_
