#include "shell/activation_client.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QThread>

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
    if (!NotListening(socket) || deadline.remainingTimeAsDuration() <= kRetryPause) return false;
    QThread::msleep(static_cast<unsigned long>(kRetryPause.count()));
  }
}

}  // namespace

std::optional<QString> RequestActivation(const QString& socketPath, const QByteArray& token,
                                         std::chrono::milliseconds timeout) {
  const QDeadlineTimer deadline(timeout);
  const QString noAnswer =
      QStringLiteral("the running copy did not answer within %1 seconds").arg(timeout.count() / 1000.0);
  QLocalSocket socket;
  if (!Connect(socket, socketPath, deadline))
    return NotListening(socket) || socket.error() == QLocalSocket::SocketTimeoutError
               ? noAnswer
               : QStringLiteral("cannot reach the running copy: %1").arg(socket.errorString());
  if (!PeerIsSameUser(static_cast<int>(socket.socketDescriptor())))
    return QStringLiteral("the program listening on %1 runs as another user").arg(socketPath);

  socket.write(MakeActivationRequest(token));
  socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()));
  const qsizetype answerSize = sizeof kActivationAnswer - 1;
  QByteArray answer;
  while (answer.size() < answerSize && !deadline.hasExpired()) {
    if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) break;
    answer += socket.read(answerSize - answer.size());
  }
  if (answer == kActivationAnswer) return std::nullopt;
  return answer.isEmpty() && deadline.hasExpired() ? noAnswer
                                                   : QStringLiteral("the running copy refused the request");
}

}  // namespace fleetscan::shell
