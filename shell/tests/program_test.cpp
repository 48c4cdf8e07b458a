// The built program, started as real processes: its command line, its start
// without a display, and the single-instance rule between two copies.
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

namespace fleetscan::shell {

namespace {

constexpr int kWaitMs = 15000;

// A private runtime folder and current directory for the copies started.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder_.isValid()); }
  void TearDown() override {
    for (QProcess* copy : copies_) {
      copy->kill();
      copy->waitForFinished(kWaitMs);
      delete copy;
    }
  }

  QProcessEnvironment Environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_RUNTIME_DIR", folder_.path());
    environment.remove("XDG_ACTIVATION_TOKEN");
    environment.remove("DESKTOP_STARTUP_ID");
    return environment;
  }

  QProcess* Start(const QStringList& arguments = {}, const QProcessEnvironment& environment = {}) {
    auto* copy = new QProcess;
    copies_.push_back(copy);
    copy->setProcessEnvironment(environment.isEmpty() ? Environment() : environment);
    copy->setWorkingDirectory(folder_.path());
    copy->start(FLEETSCAN_DEMO_PROGRAM, arguments);
    EXPECT_TRUE(copy->waitForStarted(kWaitMs));
    return copy;
  }

  struct Outcome {
    int exitCode;
    std::string out;
    std::string err;
  };
  Outcome Run(const QStringList& arguments = {}, const QProcessEnvironment& environment = {}) {
    QProcess* copy = Start(arguments, environment);
    EXPECT_TRUE(copy->waitForFinished(kWaitMs));
    EXPECT_EQ(copy->exitStatus(), QProcess::NormalExit);
    return {copy->exitCode(), copy->readAllStandardOutput().toStdString(),
            copy->readAllStandardError().toStdString()};
  }

  // A first copy, once it holds the lock and listens.
  QProcess* StartFirstCopy() {
    QProcess* first = Start();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return (LockHolder() == first->processId() && Listening()) || first->state() != QProcess::Running; },
        kWaitMs));
    EXPECT_EQ(first->state(), QProcess::Running) << first->readAllStandardError().toStdString();
    return first;
  }

  bool Listening() const {
    QLocalSocket probe;
    probe.connectToServer(Socket());
    return probe.waitForConnected(kWaitMs);
  }

  qint64 LockHolder() const {
    qint64 pid = 0;
    QString host, application;
    return QLockFile(folder_.filePath("fleetscan-demo.lock")).getLockInfo(&pid, &host, &application) ? pid : 0;
  }

  // A second copy hands over and ends at once, saying nothing.
  void ExpectHandedOver() {
    const Outcome second = Run();
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.out + second.err, "");
  }

  QString Socket() const { return folder_.filePath("fleetscan-demo.socket"); }

  QTemporaryDir folder_;
  std::vector<QProcess*> copies_;
};

TEST_F(ProgramTest, AnswersHelpAndVersionWithoutADisplay) {
  QProcessEnvironment bare;
  bare.insert("PATH", qEnvironmentVariable("PATH"));
  const Outcome help = Run({"--help"}, bare);
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: fleetscan-demo [options]\n")) << help.out;
  EXPECT_TRUE(help.out.find("--version") != std::string::npos) << help.out;
  const Outcome version = Run({"--version"}, bare);
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "fleetscan-demo " FLEETSCAN_VERSION "\n");
}

TEST_F(ProgramTest, RefusesArguments) {
  for (const QStringList& arguments : {QStringList{"--frobnicate"}, QStringList{"DEMOFILE.DAT"}}) {
    const Outcome outcome = Run(arguments);
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_TRUE(outcome.err.starts_with("fleetscan-demo: ")) << outcome.err;
  }
}

TEST_F(ProgramTest, SaysInOneLineThatThereIsNoDisplay) {
  QProcessEnvironment noDisplay = Environment();
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) noDisplay.remove(name);
  // A display that is named but does not answer, as Qt meets it.
  QProcessEnvironment unanswered = noDisplay;
  unanswered.insert("QT_QPA_PLATFORM", "xcb");
  for (const QProcessEnvironment& environment : {noDisplay, unanswered}) {
    SCOPED_TRACE(environment.value("QT_QPA_PLATFORM").toStdString());
    const Outcome outcome = Run({}, environment);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    EXPECT_TRUE(outcome.err.starts_with("fleetscan-demo: no display")) << outcome.err;
    EXPECT_FALSE(QFileInfo::exists(folder_.filePath("fleetscan-demo.lock"))) << "the lock is left behind";
  }
}

TEST_F(ProgramTest, ReportsASocketPathTooLong) {
  const QString deep = folder_.filePath(QString(60, 'a') + '/' + QString(60, 'b'));
  ASSERT_TRUE(QDir().mkpath(deep));
  QFile(deep).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QProcessEnvironment environment = Environment();
  environment.insert("XDG_RUNTIME_DIR", deep);
  const Outcome outcome = Run({}, environment);
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_TRUE(outcome.err.find("too long") != std::string::npos) << outcome.err;
}

TEST_F(ProgramTest, ASecondCopyHandsOverToTheFirstAndEnds) {
  QProcess* first = StartFirstCopy();
  ExpectHandedOver();
  ExpectHandedOver();
  EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(ProgramTest, AFirstCopyRunningForHoursKeepsItsLock) {
  QProcess* first = StartFirstCopy();
  QFile lock(folder_.filePath("fleetscan-demo.lock"));
  ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
  ASSERT_TRUE(lock.setFileTime(QDateTime::currentDateTime().addSecs(-3 * 3600), QFileDevice::FileModificationTime));
  lock.close();
  ExpectHandedOver();
  EXPECT_EQ(LockHolder(), first->processId());
}

TEST_F(ProgramTest, TakesOverTheLockOfACopyThatCrashed) {
  QProcess* crashed = StartFirstCopy();
  crashed->kill();
  ASSERT_TRUE(crashed->waitForFinished(kWaitMs));
  ASSERT_TRUE(QFileInfo::exists(folder_.filePath("fleetscan-demo.lock")));

  QProcess* first = StartFirstCopy();
  ExpectHandedOver();  // answered by the new first copy
  EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(ProgramTest, DropsClientsThatSendGarbageOrNothingAndGoesOn) {
  QProcess* first = StartFirstCopy();
  for (const QByteArray& bytes : {QByteArray("GET / HTTP/1.0\r\n\r\n"), QByteArray(100000, 'x'), QByteArray()}) {
    QLocalSocket client;
    client.connectToServer(Socket());
    ASSERT_TRUE(client.waitForConnected(kWaitMs));
    client.write(bytes);
    EXPECT_TRUE(QTest::qWaitFor([&] { return client.state() == QLocalSocket::UnconnectedState; }, kWaitMs));
    EXPECT_EQ(client.readAll(), "");
  }
  ExpectHandedOver();
  EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(ProgramTest, ASecondCopySaysSoWhenTheFirstDoesNotAnswer) {
  QLockFile held(folder_.filePath("fleetscan-demo.lock"));  // a live holder that never listens
  ASSERT_TRUE(held.tryLock(0));
  const Outcome second = Run();
  EXPECT_NE(second.exitCode, 0);
  EXPECT_EQ(second.err, "fleetscan-demo: the running copy did not answer within 5 seconds\n");
}

}  // namespace

}  // namespace fleetscan::shell
