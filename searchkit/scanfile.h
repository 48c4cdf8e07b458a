// SCANFILE: the search kit's scan routine over a demo data file's raw bytes.
#ifndef FLEETSCAN_SEARCHKIT_SCANFILE_H_
#define FLEETSCAN_SEARCHKIT_SCANFILE_H_

#include <cstdint>

namespace fleetscan::searchkit {

// Returns the number of the first record after `startRecord` whose record
// window holds all four strings, or 0 when there is none, when the file
// cannot be opened or read, or when an argument is out of range (an empty
// string 1, a string over 30 bytes, a mode text over 10, a name over the
// platform's path limit). A mode text beginning with "A" or "a" compares in
// folded mode (bytes equal when they differ at most in bit 0x20); any other,
// the empty one included, compares exactly. Empty strings 2 to 4 are always
// met. Pass the previous result as the next start record to get every match
// in file order.
//
// One scan session (searchkit/scan_session.h) for one match: calls on
// different threads may run at once.
std::uint32_t SCANFILE(const char* fileName, const char* string1,
                       const char* string2, const char* string3,
                       const char* string4, const char* modeText,
                       std::uint32_t startRecord);

}  // namespace fleetscan::searchkit

#endif  // FLEETSCAN_SEARCHKIT_SCANFILE_H_
