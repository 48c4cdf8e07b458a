#include "shell/activation_server.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

#include "shell/activation_request.h"
#include "shell/peer_credentials.h"

namespace fleetscan::shell {
namespace {

// The system's reason for `error` is the whole message: the caller says what
// could not be done.
rt::Status SystemFailure(int error) {
  return rt::Status::SystemError(error, QString::fromLocal8Bit(std::strerror(error)).toStdString());
}

}  // namespace

// QLocalServer would do the listening, but it meets any failed accept()
// (EMFILE among them) by closing its socket and removing the socket file,
// and tells nobody; so this server accepts by itself and hands each
// connection to a QLocalSocket.
ActivationServer::ActivationServer(QObject* parent) : QObject(parent) {
  rest_.setSingleShot(true);
  rest_.setInterval(kRestWhenOutOfFiles);
  connect(&rest_, &QTimer::timeout, this, [this] {
    if (notifier_) notifier_->setEnabled(true);
  });
}

ActivationServer::~ActivationServer() {
  // Before the members go: a client's destruction reports its disconnection.
  for (QLocalSocket* client : std::exchange(clients_, {})) {
    client->disconnect(this);
    delete client;
  }
  close();
}

rt::Status ActivationServer::listen(const QString& socketPath) {
  close();
  // Bound in a private folder of its own and renamed into place, so the
  // socket is never reachable with wider rights and a socket file left
  // behind is replaced in one step.
  QTemporaryDir staging(QFileInfo(socketPath).absolutePath() + '/');
  if (!staging.isValid()) return rt::Status::SystemError(EIO, staging.errorString().toStdString());
  const QByteArray staged = QFile::encodeName(staging.filePath(QStringLiteral("s")));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (static_cast<std::size_t>(staged.size()) >= sizeof address.sun_path) return SystemFailure(ENAMETOOLONG);
  std::memcpy(address.sun_path, staged.constData(), staged.size());

  const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (descriptor < 0 || ::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::chmod(staged.constData(), S_IRWXU) != 0 || ::listen(descriptor, SOMAXCONN) != 0 ||
      ::rename(staged.constData(), QFile::encodeName(socketPath).constData()) != 0) {
    const int error = errno;
    if (descriptor >= 0) ::close(descriptor);
    return SystemFailure(error);
  }
  listener_ = descriptor;
  socketPath_ = socketPath;
  notifier_ = new QSocketNotifier(static_cast<qintptr>(listener_), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &ActivationServer::acceptConnections);
  return rt::Status::Ok();
}

void ActivationServer::close() {
  rest_.stop();
  delete notifier_;
  notifier_ = nullptr;
  if (listener_ < 0) return;
  ::close(listener_);
  listener_ = -1;
  QFile::remove(socketPath_);
}

void ActivationServer::acceptConnections() {
  // A bounded round, so that a burst leaves the program's own events their turn.
  for (int round = 0; round < kMaxClients; ++round) {
    const int descriptor = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (descriptor >= 0) {
      serve(descriptor);
      continue;
    }
    switch (errno) {
      case EAGAIN:
#if EWOULDBLOCK != EAGAIN
      case EWOULDBLOCK:
#endif
        return;  // all taken in
      case EINTR:
      case ECONNABORTED:
      case EPROTO:
        continue;  // that client is gone; the next may be there
      default:
        // No file or memory for the connection (EMFILE, ENFILE, ENOBUFS,
        // ENOMEM). The oldest client gives its file back; with none held,
        // taking in rests a while instead of spinning on the waiting ones.
        if (!clients_.empty()) {
          drop(clients_.front());
          continue;
        }
        notifier_->setEnabled(false);
        rest_.start();
        return;
    }
  }
}

void ActivationServer::serve(int descriptor) {
  if (!PeerIsSameUser(descriptor)) {
    ::close(descriptor);
    return;
  }
  auto* client = new QLocalSocket(this);
  if (!client->setSocketDescriptor(descriptor)) {
    ::close(descriptor);
    delete client;
    return;
  }
  if (clients_.size() >= static_cast<std::size_t>(kMaxClients)) drop(clients_.front());
  clients_.push_back(client);

  auto received = std::make_shared<QByteArray>();
  connect(client, &QLocalSocket::readyRead, this, [this, client, received] { readRequest(client, *received); });
  connect(client, &QLocalSocket::disconnected, this, [this, client] {
    forget(client);
    client->deleteLater();
  });
  // The timer goes with the client, so a finished client stops it.
  QTimer::singleShot(kReadTimeout, client, [this, client] { drop(client); });
  if (client->bytesAvailable() > 0) readRequest(client, *received);
}

void ActivationServer::readRequest(QLocalSocket* client, QByteArray& received) {
  received += client->read(kMaxActivationRequest - received.size());
  if (!received.contains('\n')) {
    if (received.size() >= kMaxActivationRequest) drop(client);
    return;
  }
  // Anything after the line, or a line that is not the request, is garbage.
  const std::optional<QByteArray> token =
      client->bytesAvailable() == 0 ? ParseActivationRequest(received) : std::nullopt;
  if (!token) {
    drop(client);
    return;
  }
  forget(client);
  connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
  client->write(kActivationAnswer);
  client->disconnectFromServer();  // sends the answer first
  emit activationRequested(*token);
}

// The client no longer counts as held, and nothing of it reaches this server.
void ActivationServer::forget(QLocalSocket* client) {
  client->disconnect(this);
  clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
}

void ActivationServer::drop(QLocalSocket* client) {
  forget(client);
  client->abort();
  client->deleteLater();
}

}  // namespace fleetscan::shell
