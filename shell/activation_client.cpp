/*
 * Asks the running copy to come forward over its local socket, under one deadline shared by
 * connecting, writing and reading. RequestActivation connects through Connect, checks which user
 * owns the other end, sends the line and gathers the fixed answer. Silence or an absent listener
 * becomes a busy status, any other answer a refusal.
 */
#include "shell/activation_client.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QThread>
#include <cerrno>

#include "shell/activation_request.h"
#include "shell/peer_credentials.h"

namespace fleetscan::shell {
namespace {

constexpr std::chrono::milliseconds kRetryPause{50};

bool NotListening(const QLocalSocket& socket) {
  return socket.error() == QLocalSocket::ServerNotFoundError ||
         socket.error() == QLocalSocket::ConnectionRefusedError;
}

// Connects, trying again while the running copy has not begun to listen.
bool Connect(QLocalSocket& socket, const QString& socketPath, const QDeadlineTimer& deadline) {
  for (;;) {
    socket.connectToServer(socketPath);
    if (socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) return true;
    // Only an absent listener is worth another try; with 50 ms or less left the pause would use up
    // the deadline, so it gives up.
    if (!NotListening(socket) || deadline.remainingTimeAsDuration() <= kRetryPause) return false;
    QThread::msleep(static_cast<unsigned long>(kRetryPause.count()));
  }
}

// No answer in time: the running copy is too busy or not there at all.
rt::Status NoAnswer(std::chrono::milliseconds timeout) {
  return rt::Status::Busy(
      QStringLiteral("the running copy did not answer within %1 seconds").arg(timeout.count() / 1000.0).toStdString());
}

}  // namespace

rt::Status RequestActivation(const QString& socketPath, const QByteArray& token, std::chrono::milliseconds timeout) {
  const QDeadlineTimer deadline(timeout);
  QLocalSocket socket;
  if (!Connect(socket, socketPath, deadline)) {
    if (NotListening(socket) || socket.error() == QLocalSocket::SocketTimeoutError) return NoAnswer(timeout);
    return rt::Status::SystemError(
        EIO, QStringLiteral("cannot reach the running copy: %1").arg(socket.errorString()).toStdString());
  }
  // Checked before the write, so that the token is not sent to another user's process.
  if (!PeerIsSameUser(static_cast<int>(socket.socketDescriptor())))
    return rt::Status::Refused(
        EPERM, QStringLiteral("the program listening on %1 runs as another user").arg(socketPath).toStdString());

  socket.write(MakeActivationRequest(token));
  socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()));
  // Less the terminating zero: 4 - 1 = 3 bytes.
  const qsizetype answerSize = sizeof kActivationAnswer - 1;
  QByteArray answer;
  while (answer.size() < answerSize && !deadline.hasExpired()) {
    // Bytes already buffered are read first, since waitForReadyRead waits for new ones.
    if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) break;
    answer += socket.read(answerSize - answer.size());
  }
  if (answer == kActivationAnswer) return rt::Status::Ok();
  // A partial answer, or a connection closed early without one, falls through to the refusal.
  if (answer.isEmpty() && deadline.hasExpired()) return NoAnswer(timeout);
  return rt::Status::Refused(ECONNREFUSED, "the running copy refused the request");
}

}  // namespace fleetscan::shell
