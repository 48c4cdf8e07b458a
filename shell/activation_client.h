// The second copy's end of the single-instance rule: ask the running copy
// to come to the front.
#ifndef FLEETSCAN_SHELL_ACTIVATION_CLIENT_H_
#define FLEETSCAN_SHELL_ACTIVATION_CLIENT_H_

#include <QByteArray>
#include <QString>
#include <chrono>

#include "runtime/core/status.h"

namespace fleetscan::shell {

// How long a second copy waits in all for the running copy's answer.
inline constexpr std::chrono::milliseconds kActivationTimeout{5000};

// Sends the activation request with `token` to the copy that listens on
// `socketPath` and waits for its answer, at most `timeout` in all (while the
// running copy is still starting, its socket may not be there yet). OK when
// the running copy answered; otherwise a failure whose message says what
// went wrong. The running copy must run as this user.
rt::Status RequestActivation(const QString& socketPath, const QByteArray& token,
                                         std::chrono::milliseconds timeout = kActivationTimeout);

}  // namespace fleetscan::shell

#endif  // FLEETSCAN_SHELL_ACTIVATION_CLIENT_H_
