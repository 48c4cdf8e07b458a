// The search behind the frame's "&Fleetscan": asks for up to four strings
// and lists the records of "DEMOFILE.DAT" that hold them all, nine at first
// and one more per " Next &Item ".
#ifndef FLEETSCAN_PROCEDURES_SEARCH_H_
#define FLEETSCAN_PROCEDURES_SEARCH_H_

namespace fleetscan::procedures {

// Runs the windows "VESKO$SKREL" and "VESKO$SPWIN" until "  E&xit  ",
// "&Cancel" or their close. The data file stays open after the call, until
// the next call closes and reopens it. Needs the window runtime.
void VESKO();

}  // namespace fleetscan::procedures

#endif  // FLEETSCAN_PROCEDURES_SEARCH_H_
