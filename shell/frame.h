// The application frame: its module initialiser binds it once, and MAIN runs
// its loop for the program's life, starting one procedure per accepted
// toolbar button.
#ifndef FLEETSCAN_SHELL_FRAME_H_
#define FLEETSCAN_SHELL_FRAME_H_

namespace fleetscan::shell {

using Procedure = void (*)();

// The procedures behind the toolbar's buttons "&Create" (-1), "&Fleetscan"
// (-2) and "Info" (-3). The program hands over CREATOR, VESKO and INFO.
struct ToolbarProcedures {
  Procedure create;
  Procedure search;
  Procedure info;
};

// Hands the program's windows to the runtime and binds the frame "$APPWIN"
// (no variables), hidden. Runs once, before MAIN.
void InitialiseModule();

// Opens the frame and runs its loop: each accepted toolbar button calls its
// procedure and waits for it to return; other events call nothing. Returns
// when the user has closed the frame.
void MAIN(const ToolbarProcedures& procedures);

}  // namespace fleetscan::shell

#endif  // FLEETSCAN_SHELL_FRAME_H_
