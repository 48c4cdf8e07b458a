// The procedure behind the frame's "Info": a short text about the
// demonstration in the window "INFO$INFWIN", until "OK".
#ifndef FLEETSCAN_PROCEDURES_SHOW_INFO_H_
#define FLEETSCAN_PROCEDURES_SHOW_INFO_H_

namespace fleetscan::procedures {

// Builds the info text afresh, shows it and returns once "OK" is pressed or
// the window is closed, with the window released. Needs the window runtime.
void INFO();

}  // namespace fleetscan::procedures

#endif  // FLEETSCAN_PROCEDURES_SHOW_INFO_H_
