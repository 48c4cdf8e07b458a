// The demo data creator behind the frame's "&Create": asks for a number of
// records and a text for the last one, then builds "DEMOFILE.DAT" in the
// current directory with a gauge and a closing message.
#ifndef FLEETSCAN_PROCEDURES_CREATOR_H_
#define FLEETSCAN_PROCEDURES_CREATOR_H_

namespace fleetscan::procedures {

// Runs the window "CREATOR$CREWIN" until "&Exit" or its close; at most one
// build that succeeds per call, and as many tries as fail before it. Needs
// the window runtime.
void CREATOR();

}  // namespace fleetscan::procedures

#endif  // FLEETSCAN_PROCEDURES_CREATOR_H_
