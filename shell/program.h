// The desktop program's names: its executable, its desktop file and icon,
// and the names of its lock file and socket; and the name it shows.
#ifndef FLEETSCAN_SHELL_PROGRAM_H_
#define FLEETSCAN_SHELL_PROGRAM_H_

namespace fleetscan::shell {

inline constexpr char kProgramName[] = "fleetscan-demo";
// The name people see: in the title bar of the program's message boxes.
inline constexpr char kDisplayName[] = "Fleetscan Demo";

}  // namespace fleetscan::shell

#endif  // FLEETSCAN_SHELL_PROGRAM_H_
