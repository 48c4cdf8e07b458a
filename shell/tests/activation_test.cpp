// The two ends of the single-instance rule in one process: the server the
// running copy listens with, real local sockets as its clients, and the
// second copy's request.
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <fcntl.h>
#include <future>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <memory>
#include <vector>
#include <gtest/gtest.h>

#include "shell/activation_client.h"
#include "shell/activation_server.h"

namespace fleetscan::shell {
namespace {

using namespace std::chrono_literals;

// Exercises a single-instance hand-over inside one process, over a real socket file in a temporary
// folder. The server lives on the test's thread and is served only while that thread's event loop
// turns, so the helpers wait by running the loop instead of blocking. Raw clients go through
// Exchange, while the blocking request runs on a second thread through Request. A spy on the
// server's signal counts accepted requests, and tests compare it with what the client got back.
// Listen has to come before a client that expects an answer, except where a late or absent server
// is the point.
class ActivationTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

  void Listen() {
    // A failed assertion here returns from Listen only, so the calling test still runs on.
    const rt::Status listening = server_.listen(socket_);
    ASSERT_TRUE(listening.ok()) << listening.ToString();
  }

  // What a client that sends `bytes` gets back before the server hangs up.
  QByteArray Exchange(const QByteArray& bytes) {
    QLocalSocket client;
    client.connectToServer(socket_);
    EXPECT_TRUE(client.waitForConnected(1000));
    client.write(bytes);
    QByteArray answer;
    QObject::connect(&client, &QLocalSocket::readyRead, [&] { answer += client.readAll(); });
    // Waiting turns the loop that also serves the server. The limit is the server's own read
    // timeout plus two seconds, so a client that stays silent is still seen to be hung up on.
    EXPECT_TRUE(QTest::qWaitFor([&] { return client.state() == QLocalSocket::UnconnectedState; },
                                static_cast<int>(ActivationServer::kReadTimeout.count()) + 2000));
    // Picks up bytes that were buffered but not yet collected when the connection closed.
    return answer + client.readAll();
  }

  // Runs the blocking request on its own thread while this one serves;
  // "answered", or what the second copy would report.
  std::string Request(const QByteArray& token, std::chrono::milliseconds timeout) {
    // The lambda borrows the parameters by reference, which holds because get() below joins the
    // result before this function returns.
    auto answer = std::async(std::launch::async, [&] { return RequestActivation(socket_, token, timeout); });
    // Polling with a zero wait leaves the loop free to serve; calling get() straight away would
    // block the thread that has to answer.
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer.wait_for(0s) == std::future_status::ready; }, 10000));
    const rt::Status answered = answer.get();
    return answered.ok() ? "answered" : answered.message();
  }

  // Declaration order matters: the path is built from the folder, and the spy needs a constructed
  // server. Destruction runs backwards, so the server goes before its folder is removed.
  QTemporaryDir folder_;
  const QString socket_ = folder_.filePath("fleetscan-demo.socket");
  ActivationServer server_;
  QSignalSpy requests_{&server_, &ActivationServer::activationRequested};
};

TEST_F(ActivationTest, AnswersTheRequestAndReportsItsToken) {
  Listen();
  const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                    QFile::WriteOther | QFile::ExeOther;
  // Masking out the owner's bits leaves nothing when group and others have no access to the
  // socket.
  EXPECT_EQ(QFileInfo(socket_).permissions() & others, QFile::Permissions());
  EXPECT_EQ(Exchange("FLEETSCAN-DEMO ACTIVATE token-1\n"), "OK\n");
  ASSERT_EQ(requests_.count(), 1);
  EXPECT_EQ(requests_.at(0).at(0).toByteArray(), "token-1");
}

TEST_F(ActivationTest, DropsAnyOtherClientAndGoesOnServing) {
  Listen();
  const QByteArray clients[] = {
      "HELLO\n",
      "FLEETSCAN-DEMO ACTIVATE\nFLEETSCAN-DEMO ACTIVATE\n",
      QByteArray(4096, 'x'),                       // endless line
      "FLEETSCAN-DEMO ACTIVATE",                   // never finishes its line
      "",                                          // sends nothing
  };
  for (const QByteArray& bytes : clients) {
    SCOPED_TRACE(bytes.left(60).toStdString());
    // An empty answer means the connection was closed without "OK". Two valid lines sent together
    // are turned away too.
    EXPECT_EQ(Exchange(bytes), "");
  }
  EXPECT_EQ(requests_.count(), 0);
  EXPECT_EQ(Exchange("FLEETSCAN-DEMO ACTIVATE\n"), "OK\n");
  EXPECT_EQ(requests_.count(), 1);
}

TEST_F(ActivationTest, HoldsNoMoreThanItsBoundOfSilentClients) {
  Listen();
  constexpr int kBurst = 3 * ActivationServer::kMaxClients;
  std::vector<std::unique_ptr<QLocalSocket>> burst;
  for (int i = 0; i < kBurst; ++i) {
    burst.push_back(std::make_unique<QLocalSocket>());
    burst.back()->connectToServer(socket_);
    ASSERT_TRUE(burst.back()->waitForConnected(1000));
  }
  // Indices run from oldest to newest. Were the bound 4, the burst would be 12 and the wait below
  // would watch index 7, the newest that must go, while 8 to 11 stay.
  const auto hungUp = [&](int i) { return burst[i]->state() == QLocalSocket::UnconnectedState; };
  // The oldest are dropped as the newest come in.
  EXPECT_TRUE(QTest::qWaitFor([&] { return hungUp(kBurst - ActivationServer::kMaxClients - 1); }, 5000));
  EXPECT_EQ(server_.clientCount(), ActivationServer::kMaxClients);
  EXPECT_TRUE(hungUp(0));
  EXPECT_FALSE(hungUp(kBurst - 1));
  // A request amid them is answered at once.
  EXPECT_EQ(Exchange("FLEETSCAN-DEMO ACTIVATE\n"), "OK\n");
  EXPECT_EQ(requests_.count(), 1);
  // The bound is an upper limit here, since the answered client has already left and may have
  // displaced a silent one.
  EXPECT_LE(server_.clientCount(), ActivationServer::kMaxClients);
}

TEST_F(ActivationTest, WaitsWhileNoFileIsLeftAndThenAnswers) {
  Listen();
  // A client made while files are left, connected when none is: connect()
  // needs no new file, accept() does.
  const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(client, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray path = QFile::encodeName(socket_);
  // The zeroed address supplies the terminating null, so the path must be shorter than sun_path.
  std::copy(path.begin(), path.end(), address.sun_path);
  rlimit files{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
  const rlimit saved = files;
  // Duplicating from 0 yields the lowest free descriptor. If that is 12, then 0 to 11 are taken,
  // and a limit of 12 refuses the next one while those already open keep working.
  const int lowestFree = ::fcntl(client, F_DUPFD, 0);
  ::close(lowestFree);
  files.rlim_cur = static_cast<rlim_t>(lowestFree);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &files), 0);
  // Results are stored and asserted only after the limit is restored; an early return here would
  // leave the whole process without descriptors.
  const bool connected = ::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  const QByteArray request = "FLEETSCAN-DEMO ACTIVATE\n";
  const bool sent = connected && ::write(client, request.constData(), request.size()) == request.size();
  QTest::qWait(static_cast<int>(3 * ActivationServer::kRestWhenOutOfFiles.count()));  // accept() fails meanwhile
  const int heldMeanwhile = server_.clientCount();
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  ASSERT_TRUE(connected);
  ASSERT_TRUE(sent);
  EXPECT_EQ(heldMeanwhile, 0);
  // No event loop has run since the limit was raised again, so this still shows the state during
  // the shortage.
  EXPECT_EQ(requests_.count(), 0);

  char answer[8] = {};
  // The receive must not block, because this same thread has to run the server's retry.
  EXPECT_TRUE(QTest::qWaitFor([&] { return ::recv(client, answer, sizeof answer, MSG_DONTWAIT) > 0; }, 5000));
  EXPECT_STREQ(answer, "OK\n");
  EXPECT_EQ(requests_.count(), 1);
  ::close(client);
  EXPECT_EQ(Exchange("FLEETSCAN-DEMO ACTIVATE\n"), "OK\n");
}

TEST_F(ActivationTest, ReplacesASocketFileLeftBehind) {
  // An ordinary file is enough to occupy the path, and binding a Unix socket to an existing name
  // fails.
  QFile leftOver(socket_);
  ASSERT_TRUE(leftOver.open(QIODevice::WriteOnly));
  leftOver.close();
  Listen();
  EXPECT_EQ(Exchange("FLEETSCAN-DEMO ACTIVATE\n"), "OK\n");
}

TEST_F(ActivationTest, SecondCopyHandsOverItsToken) {
  Listen();
  EXPECT_EQ(Request("startup-7", 5s), "answered");
  ASSERT_EQ(requests_.count(), 1);
  EXPECT_EQ(requests_.at(0).at(0).toByteArray(), "startup-7");
}

TEST_F(ActivationTest, SecondCopyWaitsForACopyThatIsStillStarting) {
  // The timer fires inside Request's wait, so the first attempts find no socket and the client has
  // to keep trying for about 300 ms.
  QTimer::singleShot(300ms, [this] { Listen(); });
  EXPECT_EQ(Request("", 5s), "answered");
  EXPECT_EQ(requests_.count(), 1);
}

TEST_F(ActivationTest, SecondCopySaysWhenNoCopyAnswers) {
  EXPECT_EQ(Request("", 300ms), "the running copy did not answer within 0.3 seconds");

  QLocalServer silent;  // takes the connection, never answers
  ASSERT_TRUE(silent.listen(socket_));
  // A connection without a reply ends in the same message as no socket at all.
  EXPECT_EQ(Request("", 300ms), "the running copy did not answer within 0.3 seconds");
}

TEST_F(ActivationTest, SecondCopyRefusesAWrongAnswer) {
  QLocalServer other;
  ASSERT_TRUE(other.listen(socket_));
  // This runs on the test's thread during Request's wait. Disconnecting lets the pending bytes go
  // out first.
  QObject::connect(&other, &QLocalServer::newConnection, [&] {
    QLocalSocket* client = other.nextPendingConnection();
    client->write("NO\n");
    client->disconnectFromServer();
  });
  EXPECT_EQ(Request("", 5s), "the running copy refused the request");
}

}  // namespace

}  // namespace fleetscan::shell
