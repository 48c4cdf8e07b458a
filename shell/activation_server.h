// The running copy's end of the single-instance rule: it listens for the
// one request a second copy sends, answers it and reports it, and drops
// every other client without harm. It goes on listening whatever its
// clients do: a burst of connections costs it at most kMaxClients open
// files, and running out of files only makes it wait.
#ifndef FLEETSCAN_SHELL_ACTIVATION_SERVER_H_
#define FLEETSCAN_SHELL_ACTIVATION_SERVER_H_

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <deque>

#include "runtime/core/status.h"

class QLocalSocket;
class QSocketNotifier;

namespace fleetscan::shell {

class ActivationServer : public QObject {
  Q_OBJECT

 public:
  // How long a client may take to send its request before it is dropped.
  static constexpr std::chrono::milliseconds kReadTimeout{2000};
  // The most clients held at once; a new client beyond them drops the
  // oldest. A second copy sends its request as soon as it connects, so it
  // is answered the moment it is taken in.
  static constexpr int kMaxClients = 32;
  // How long taking in new clients rests when the system has no file left
  // for one and this server holds none to give back.
  static constexpr std::chrono::milliseconds kRestWhenOutOfFiles{100};

  explicit ActivationServer(QObject* parent = nullptr);
  // Stops listening and removes the socket file.
  ~ActivationServer() override;

  // Listens on `socketPath`, open to this user only. A socket file left
  // there by a copy that ended without closing is replaced, so only the
  // holder of the instance lock may call this. A failure, with the system's
  // reason for its message, when it cannot listen.
  rt::Status listen(const QString& socketPath);

  // The clients held now, waiting for their request.
  int clientCount() const { return static_cast<int>(clients_.size()); }

 signals:
  // A second copy asked this copy to come to the front, handing over the
  // desktop's activation token (empty when it had none).
  void activationRequested(const QByteArray& token);

 private:
  void acceptConnections();
  void serve(int descriptor);
  void readRequest(QLocalSocket* client, QByteArray& received);
  void forget(QLocalSocket* client);
  void drop(QLocalSocket* client);
  void close();

  int listener_ = -1;
  QString socketPath_;
  QSocketNotifier* notifier_ = nullptr;
  QTimer rest_;
  std::deque<QLocalSocket*> clients_;  // oldest first
};

}  // namespace fleetscan::shell

#endif  // FLEETSCAN_SHELL_ACTIVATION_SERVER_H_
