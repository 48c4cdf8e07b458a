// The desktop program's name: its executable, its desktop file and icon,
// and the names of its lock file and socket.
#ifndef FLEETSCAN_SHELL_PROGRAM_H_
#define FLEETSCAN_SHELL_PROGRAM_H_

namespace fleetscan::shell {

inline constexpr char kProgramName[] = "fleetscan-demo";

}  // namespace fleetscan::shell

#endif  // FLEETSCAN_SHELL_PROGRAM_H_
