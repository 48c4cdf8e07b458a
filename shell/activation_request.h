// The one request a second copy of the program sends to the first: a fixed
// line that may carry the desktop's activation token, so that the first copy
// is allowed to take the focus.
#ifndef FLEETSCAN_SHELL_ACTIVATION_REQUEST_H_
#define FLEETSCAN_SHELL_ACTIVATION_REQUEST_H_

#include <QByteArray>
#include <optional>

namespace fleetscan::shell {

// Longest token carried; a longer one is left out rather than cut.
inline constexpr qsizetype kMaxActivationToken = 200;
// The most bytes a request line can take, its newline included. The first
// copy reads no more than this from one connection.
inline constexpr qsizetype kMaxActivationRequest = 256;
// What the first copy answers to a request it accepts.
inline constexpr char kActivationAnswer[] = "OK\n";

// The request line, newline included. `token` is carried when it is at most
// kMaxActivationToken printable, non-blank ASCII characters; otherwise the
// line goes without it.
QByteArray MakeActivationRequest(const QByteArray& token);

// The token of a well-formed request line (empty when it carries none), or
// nothing when `line` is anything but exactly one request line.
std::optional<QByteArray> ParseActivationRequest(const QByteArray& line);

// The activation token the desktop handed to this process, if any:
// XDG_ACTIVATION_TOKEN (Wayland), else DESKTOP_STARTUP_ID (X11).
QByteArray DesktopActivationToken();

}  // namespace fleetscan::shell

#endif  // FLEETSCAN_SHELL_ACTIVATION_REQUEST_H_
