#include "shell/activation_server.h"

#include <QLocalSocket>
#include <QTimer>
#include <memory>

#include "shell/activation_request.h"
#include "shell/peer_credentials.h"

namespace fleetscan::shell {
namespace {

void Drop(QLocalSocket* client) {
  client->abort();
  client->deleteLater();
}

}  // namespace

ActivationServer::ActivationServer(QObject* parent) : QObject(parent) {
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, &ActivationServer::acceptConnection);
}

bool ActivationServer::listen(const QString& socketPath) {
  QLocalServer::removeServer(socketPath);
  return server_.listen(socketPath);
}

QString ActivationServer::errorString() const { return server_.errorString(); }

void ActivationServer::acceptConnection() {
  while (QLocalSocket* client = server_.nextPendingConnection()) {
    if (!PeerIsSameUser(static_cast<int>(client->socketDescriptor()))) {
      Drop(client);
      continue;
    }
    auto received = std::make_shared<QByteArray>();
    connect(client, &QLocalSocket::readyRead, this, [this, client, received] { readRequest(client, *received); });
    connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
    // The timer goes with the client, so a finished client stops it.
    QTimer::singleShot(kReadTimeout, client, [client] { Drop(client); });
    if (client->bytesAvailable() > 0) readRequest(client, *received);
  }
}

void ActivationServer::readRequest(QLocalSocket* client, QByteArray& received) {
  received += client->read(kMaxActivationRequest - received.size());
  if (!received.contains('\n')) {
    if (received.size() >= kMaxActivationRequest) Drop(client);
    return;
  }
  // Anything after the line, or a line that is not the request, is garbage.
  const std::optional<QByteArray> token =
      client->bytesAvailable() == 0 ? ParseActivationRequest(received) : std::nullopt;
  if (!token) {
    Drop(client);
    return;
  }
  client->disconnect(this);
  client->write(kActivationAnswer);
  client->disconnectFromServer();  // sends the answer first
  emit activationRequested(*token);
}

}  // namespace fleetscan::shell
