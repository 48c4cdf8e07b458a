// The desktop program's names: its executable (which also names its lock
// file and socket), the name it shows, and its desktop file.
#ifndef FLEETSCAN_SHELL_PROGRAM_H_
#define FLEETSCAN_SHELL_PROGRAM_H_

namespace fleetscan::shell {

inline constexpr char kProgramName[] = "fleetscan-demo";
// The name people see: in the title bar of the program's message boxes.
inline constexpr char kDisplayName[] = "Fleetscan Demo";
// Its desktop file's id (io.github.fleetscan.FleetscanDemo.desktop, which
// names the icon), by which Wayland finds the icon; also its AppStream id.
inline constexpr char kDesktopFileId[] = "io.github.fleetscan.FleetscanDemo";

}  // namespace fleetscan::shell

#endif  // FLEETSCAN_SHELL_PROGRAM_H_
