// The running copy's end of the single-instance rule: it listens for the
// one request a second copy sends, answers it and reports it, and drops
// every other client without harm.
#ifndef FLEETSCAN_SHELL_ACTIVATION_SERVER_H_
#define FLEETSCAN_SHELL_ACTIVATION_SERVER_H_

#include <QByteArray>
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <chrono>

class QLocalSocket;

namespace fleetscan::shell {

class ActivationServer : public QObject {
  Q_OBJECT

 public:
  // How long a client may take to send its request before it is dropped.
  static constexpr std::chrono::milliseconds kReadTimeout{2000};

  explicit ActivationServer(QObject* parent = nullptr);

  // Listens on `socketPath`, open to this user only. A socket file left
  // there by a copy that ended without closing is replaced, so only the
  // holder of the instance lock may call this. False when it cannot listen;
  // errorString() then says why.
  bool listen(const QString& socketPath);
  QString errorString() const;

 signals:
  // A second copy asked this copy to come to the front, handing over the
  // desktop's activation token (empty when it had none).
  void activationRequested(const QByteArray& token);

 private:
  void acceptConnection();
  void readRequest(QLocalSocket* client, QByteArray& received);

  QLocalServer server_;
};

}  // namespace fleetscan::shell

#endif  // FLEETSCAN_SHELL_ACTIVATION_SERVER_H_
