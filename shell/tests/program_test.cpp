// The built program, started as real processes: its command line, its start
// without a display, and the single-instance rule between two copies.
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "shell/instance_lock.h"
#include "tests/support/child_process.h"

namespace fleetscan::shell {

namespace {

// The upper bound of each long wait. It must stay well above the 5 seconds a second copy waits for
// an answer, or Run would kill that copy before it reports.
constexpr int kWaitMs = 15000;

// Runs in a started copy before the program: its limits, its rights.
using Preparation = std::function<void()>;

// The copy may hold at most `limit` open files, and cannot raise it.
Preparation LimitOpenFiles(rlim_t limit) {
  // The limit is captured by value because the child runs this after LimitOpenFiles has returned.
  return [limit] {
    const rlimit files{limit, limit};
    setrlimit(RLIMIT_NOFILE, &files);
  };
}

// The copy reads files by their rights even as root, who otherwise reads them all.
void ObeyFileRights() {
  // Dropping from the bounding set takes effect at the exec that follows: root's new program then
  // starts without these two capabilities, and a file of mode 0 refuses it as it would any user.
  if (geteuid() != 0) return;
  prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
  prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
}

// Connections to `socket` that stay open and send nothing, made one after
// another as fast as they go.
class HeldConnections {
 public:
  // The path must be shorter than sun_path, 108 bytes on Linux; the zeroed address then supplies
  // the terminating NUL.
  HeldConnections(const QString& socket, int count) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(socket);
    std::copy(path.begin(), path.end(), address.sun_path);
    const timeval patience{5, 0};  // a full backlog makes connect() wait
    for (int i = 0; i < count; ++i) {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      // The send timeout also bounds connect() on a Unix socket, so a server that stops accepting
      // costs 5 seconds per connection instead of hanging the test.
      setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
      // A failed connection is closed and not counted, so a caller compares connected() with the
      // count it asked for.
      if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        continue;
      }
      fds_.push_back(fd);
    }
  }
  ~HeldConnections() {
    for (int fd : fds_) ::close(fd);
  }
  int connected() const { return static_cast<int>(fds_.size()); }

 private:
  std::vector<int> fds_;
};

// A private runtime folder and current directory for the copies started.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder_.isValid()); }
  // Runs before folder_ is destroyed, so no copy is still using the folder when it is deleted.
  // Copies that a test has already ended are in the list too; for them the kill does nothing and
  // only the delete matters.
  void TearDown() override {
    for (QProcess* copy : copies_) {
      copy->kill();
      copy->waitForFinished(kWaitMs);
      delete copy;
    }
  }

  // The private runtime folder makes the copies of one test meet each other and not a copy in the
  // user's session. The two removed variables would carry over the desktop's startup token from
  // whatever launched the tests.
  QProcessEnvironment Environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_RUNTIME_DIR", folder_.path());
    environment.remove("XDG_ACTIVATION_TOKEN");
    environment.remove("DESKTOP_STARTUP_ID");
    return environment;
  }

  // Starts a copy and returns while it runs; Run is the counterpart that waits for the end. The
  // fixture keeps ownership, so callers may kill the copy but must not delete it. An empty
  // `environment` means the fixture's own, while any other replaces it entirely.
  QProcess* Start(const QStringList& arguments = {}, const QProcessEnvironment& environment = {},
                  const Preparation& preparation = {}) {
    auto* copy = new QProcess;
    copies_.push_back(copy);
    copy->setProcessEnvironment(environment.isEmpty() ? Environment() : environment);
    // The modifier runs in the child between fork and exec, so limits and rights set there bind
    // the program and leave this process alone.
    if (preparation) copy->setChildProcessModifier(preparation);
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
  // A copy run to its end.
  Outcome Run(const QStringList& arguments = {}, const QProcessEnvironment& environment = {},
              const Preparation& preparation = {}, const QString& workingDirectory = {}) {
    std::vector<std::string> argv{FLEETSCAN_DEMO_PROGRAM};
    for (const QString& argument : arguments) argv.push_back(argument.toStdString());
    testsupport::ChildOptions options;
    // An engaged list is the child's whole environment; left as nullopt, the child would inherit
    // this process's display and runtime folder.
    options.environment.emplace();
    for (const QString& entry : (environment.isEmpty() ? Environment() : environment).toStringList())
      options.environment->push_back(entry.toStdString());
    options.workingDirectory = (workingDirectory.isEmpty() ? folder_.path() : workingDirectory).toStdString();
    options.inChild = preparation;
    options.timeoutSeconds = kWaitMs / 1000;
    const testsupport::ChildOutcome copy = testsupport::RunChild(argv, options);
    EXPECT_FALSE(copy.timedOut);
    // RunChild reports a signal as 128 plus its number, so a crash by SIGSEGV, 11, would show here
    // as 139.
    EXPECT_LT(copy.exitCode, 128) << "ended by a signal";
    return {copy.exitCode, copy.out, copy.err};
  }

  // A first copy, once it holds the lock and listens.
  QProcess* StartFirstCopy(const QStringList& arguments = {}, const QProcessEnvironment& environment = {},
                           const Preparation& preparation = {}) {
    QProcess* first = Start(arguments, environment, preparation);
    // The lock is checked first, so no probe connects until this very process holds it. The wait
    // also ends when the copy dies, which makes a failed start show its error output at once
    // instead of after 15 seconds.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return (HoldsTheLock(*first) && Listening()) || first->state() != QProcess::Running; },
        kWaitMs));
    EXPECT_EQ(first->state(), QProcess::Running) << first->readAllStandardError().toStdString();
    return first;
  }

  // Each probe is a real client for the running copy: it connects, sends nothing and leaves when
  // this returns.
  bool Listening() const {
    QLocalSocket probe;
    probe.connectToServer(Socket());
    return probe.waitForConnected(kWaitMs);
  }

  // Whether `copy` holds a kernel lock on the lock file, as /proc tells: it
  // looks on without taking the lock, which a starting copy would then find
  // taken.
  bool HoldsTheLock(const QProcess& copy) const {
    // The links under /proc show resolved paths, so the lock's path is resolved as well. It comes
    // back empty while the file does not exist, which means no lock yet.
    const QString lock = QFileInfo(LockFile()).canonicalFilePath();
    if (lock.isEmpty()) return false;
    const QString process = QStringLiteral("/proc/%1/").arg(copy.processId());
    for (const QString& fd : QDir(process + "fd").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
      if (QFile::symLinkTarget(process + "fd/" + fd) != lock) continue;
      QFile info(process + "fdinfo/" + fd);
      // The kernel adds a "lock:" line to a descriptor's fdinfo only while a lock is held through
      // it. A descriptor that merely has the file open is passed over and the search goes on.
      if (info.open(QIODevice::ReadOnly) && info.readAll().contains("\nlock:")) return true;
    }
    return false;
  }

  // A second copy, started in another folder, hands over and ends at once,
  // saying in one line where the first copy works.
  void ExpectHandedOver(const QStringList& arguments = {}) {
    // The second copy's folder differs from the first's, so the expected line can only come from
    // what the first copy recorded.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const Outcome second = Run(arguments, {}, {}, elsewhere.path());
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.out, "fleetscan-demo: a copy is already running in " +
                              QDir(folder_.path()).canonicalPath().toStdString() + "; brought it to the front\n");
    EXPECT_EQ(second.err, "");
  }

  // These two names must match what the program creates directly under XDG_RUNTIME_DIR. A test
  // that points the program elsewhere cannot use StartFirstCopy or ExpectHandedOver, which look
  // here.
  QString Socket() const { return folder_.filePath("fleetscan-demo.socket"); }
  QString LockFile() const { return folder_.filePath("fleetscan-demo.lock"); }

  QTemporaryDir folder_;
  std::vector<QProcess*> copies_;
};

TEST_F(ProgramTest, AnswersHelpAndVersionWithoutADisplay) {
  QProcessEnvironment bare;
  // With no display or platform named, an answer shows that none was needed. PATH also keeps the
  // environment from being empty, which Run would replace with the offscreen one.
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
  // An unknown option and a plain file name both count as wrong usage, exit code 2, apart from the
  // 1 of a start that fails.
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
    // Exactly one line break means that Qt's own complaints about the platform do not appear
    // beside the program's line.
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    EXPECT_TRUE(outcome.err.starts_with("fleetscan-demo: no display")) << outcome.err;
    EXPECT_FALSE(QFileInfo::exists(folder_.filePath("fleetscan-demo.lock"))) << "the lock is left behind";
  }
}

TEST_F(ProgramTest, ReportsASocketPathTooLong) {
  // The two names add 121 characters with their slash, past the 108 bytes of a Unix socket address
  // whatever the temporary folder is called, while each stays within the 255-byte limit of a file
  // name.
  const QString deep = folder_.filePath(QString(60, 'a') + '/' + QString(60, 'b'));
  ASSERT_TRUE(QDir().mkpath(deep));
  // Mode 0700 is what a runtime folder must have, so that length is the only thing left to object
  // to.
  QFile(deep).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QProcessEnvironment environment = Environment();
  environment.insert("XDG_RUNTIME_DIR", deep);
  const Outcome outcome = Run({}, environment);
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_TRUE(outcome.err.find("too long") != std::string::npos) << outcome.err;
}

TEST_F(ProgramTest, ASecondCopyHandsOverToTheFirstAndEnds) {
  QProcess* first = StartFirstCopy();
  // Twice, because the first copy must go on answering after it has served one.
  ExpectHandedOver();
  ExpectHandedOver();
  EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(ProgramTest, AFirstCopyRunningForHoursKeepsItsLock) {
  QProcess* first = StartFirstCopy();
  QFile lock(folder_.filePath("fleetscan-demo.lock"));
  // ReadWrite does not truncate, so the folder recorded in the file survives for the hand-over
  // below.
  ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
  // Three hours back, the file would look abandoned to any rule that judged a lock by its age.
  ASSERT_TRUE(lock.setFileTime(QDateTime::currentDateTime().addSecs(-3 * 3600), QFileDevice::FileModificationTime));
  lock.close();
  ExpectHandedOver();
  EXPECT_TRUE(HoldsTheLock(*first));
}

TEST_F(ProgramTest, TakesOverTheLockOfACopyThatCrashed) {
  QProcess* crashed = StartFirstCopy();
  // The kill leaves the program no chance to clean up: its lock file stays, as asserted below, but
  // the kernel drops the lock with the process.
  crashed->kill();
  ASSERT_TRUE(crashed->waitForFinished(kWaitMs));
  ASSERT_TRUE(QFileInfo::exists(folder_.filePath("fleetscan-demo.lock")));

  QProcess* first = StartFirstCopy();
  ExpectHandedOver();  // answered by the new first copy
  EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(ProgramTest, StartsAtOnceOverALockFileNoProcessHolds) {
  // Just written, so young; only a lock held by a live process means a copy runs.
  const struct {
    const char* name;
    // The number in the last case is this test's own process, which is certainly alive but holds
    // no lock, so a check of the number alone would wrongly find a running copy.
    QByteArray text;
  } cases[] = {
      {"empty", ""},
      {"garbage", QByteArray("\x01\xff not a lock\n", 14)},
      {"a live process's number", QByteArray::number(getpid()) + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QFile lock(LockFile());
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(lock.write(c.text), c.text.size());
    lock.close();
    QProcess* first = StartFirstCopy();
    ExpectHandedOver();
    EXPECT_EQ(first->state(), QProcess::Running);
    first->kill();
    first->waitForFinished(kWaitMs);
    // A copy that survived would still hold the lock and spoil the next case, hence the assertion.
    ASSERT_EQ(first->state(), QProcess::NotRunning);
  }
}

TEST_F(ProgramTest, DropsClientsThatSendGarbageOrNothingAndGoesOn) {
  QProcess* first = StartFirstCopy();
  // A foreign protocol, an oversized message and silence. For the empty one nothing is sent at
  // all, so the running copy has to give up on the client by itself.
  for (const QByteArray& bytes : {QByteArray("GET / HTTP/1.0\r\n\r\n"), QByteArray(100000, 'x'), QByteArray()}) {
    QLocalSocket client;
    client.connectToServer(Socket());
    ASSERT_TRUE(client.waitForConnected(kWaitMs));
    client.write(bytes);
    // This side never disconnects, so reaching the unconnected state means the running copy closed
    // the connection.
    EXPECT_TRUE(QTest::qWaitFor([&] { return client.state() == QLocalSocket::UnconnectedState; }, kWaitMs));
    EXPECT_EQ(client.readAll(), "");
  }
  ExpectHandedOver();
  EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(ProgramTest, ASecondCopySaysSoWhenTheFirstDoesNotAnswer) {
  // A live holder that never listens, its folder recorded.
  InstanceLock held(LockFile());
  const auto taken = held.tryTake();
  ASSERT_TRUE(taken.ok() && *taken == LockHolder::kThisProcess) << taken.status().ToString();
  ASSERT_TRUE(held.recordFolder("/srv/the first copy's folder").ok());
  // Nothing listens on the socket, so the copy uses up its 5 seconds, within the 15 that Run
  // allows. The folder in its message can only come from the record above.
  const Outcome second = Run();
  EXPECT_NE(second.exitCode, 0);
  EXPECT_EQ(second.out, "");
  EXPECT_EQ(second.err,
            "fleetscan-demo: a copy is already running in /srv/the first copy's folder; could not bring it to "
            "the front: the running copy did not answer within 5 seconds\n");
}

TEST_F(ProgramTest, HandsOverThroughABurstOfConnectionsAtTheOpenFileLimit) {
  // 1,024 is the usual limit; under 28 the first copy runs out of files
  // before it holds as many clients as it would.
  for (const rlim_t limit : {rlim_t{1024}, rlim_t{28}}) {
    SCOPED_TRACE(limit);
    QProcess* first = StartFirstCopy({}, {}, LimitOpenFiles(limit));
    {
      // The connections live in this block, so the first hand-over happens with them open and the
      // second after they have closed. Their descriptors belong to this test process: 1,012 leaves
      // 12 of the usual 1,024 for everything else it has open.
      const HeldConnections burst(Socket(), 1012);
      EXPECT_EQ(burst.connected(), 1012);
      ExpectHandedOver();
    }
    ExpectHandedOver();
    EXPECT_EQ(first->state(), QProcess::Running);
    // The copy must be gone before the next limit is tried, or it would keep the lock.
    first->kill();
    ASSERT_TRUE(first->waitForFinished(kWaitMs));
  }
}

TEST_F(ProgramTest, RaisesItsLimitOfOpenFilesToTheHardLimit) {
  QProcess* first = StartFirstCopy({}, {}, [] {
    // The soft limit starts below the hard one so that a raise is visible: 256 must become 2048.
    // Without privilege, setrlimit refuses a hard limit above the one this process has.
    const rlimit files{256, 2048};
    setrlimit(RLIMIT_NOFILE, &files);
  });
  rlimit files{};
  // With a null new limit, prlimit only reads the limits of the other process.
  ASSERT_EQ(prlimit(static_cast<pid_t>(first->processId()), RLIMIT_NOFILE, nullptr, &files), 0);
  EXPECT_EQ(files.rlim_cur, rlim_t{2048});
  EXPECT_EQ(files.rlim_max, rlim_t{2048});
}

TEST_F(ProgramTest, IgnoresTheFileSizeSignal) {
  QProcess* first = StartFirstCopy();
  QFile status(QStringLiteral("/proc/%1/status").arg(first->processId()));
  ASSERT_TRUE(status.open(QIODevice::ReadOnly));
  const QByteArray text = status.readAll();
  const qsizetype at = text.indexOf("\nSigIgn:");
  ASSERT_GE(at, 0);
  // The mask is 16 hexadecimal digits after the 8 characters of "\nSigIgn:", with signal n at bit
  // n - 1. Where SIGXFSZ is 25, that is bit 24, 0x1000000. With the signal ignored, a write past
  // the file size limit fails with an error instead of ending the program.
  const quint64 ignored = text.mid(at + 8).trimmed().left(16).toULongLong(nullptr, 16);
  EXPECT_TRUE(ignored & (quint64{1} << (SIGXFSZ - 1))) << text.mid(at + 1, 25).toStdString();
}

TEST_F(ProgramTest, SaysWhatStandsInTheLockFilesPlace) {
  const QString lock = folder_.filePath("fleetscan-demo.lock");
  const QByteArray path = QFile::encodeName(lock);
  const struct {
    const char* name;
    std::function<bool()> make;
    std::string fault;
  } cases[] = {
      {"folder", [&] { return mkdir(path, 0700) == 0; }, " is a folder\n"},
      {"dangling link", [&] { return symlink("gone", path) == 0; },
       " is a symbolic link that leads nowhere (No such file or directory)\n"},
      {"pipe", [&] { return mkfifo(path, 0600) == 0; }, " is not a regular file\n"},
      {"unreadable", [&] { return QFile(lock).open(QIODevice::WriteOnly) && chmod(path, 0) == 0; },
       ": Permission denied\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.make());
    struct stat before {};
    // lstat looks at the link itself; stat would follow the dangling one and fail.
    ASSERT_EQ(lstat(path, &before), 0);
    // Without ObeyFileRights the unreadable case would not fail for tests run as root.
    const Outcome outcome = Run({}, {}, &ObeyFileRights);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.err.starts_with("fleetscan-demo: ")) << outcome.err;
    // Each expected fault includes the line break, so nothing may follow it in the message.
    EXPECT_TRUE(outcome.err.ends_with(c.fault)) << outcome.err;
    EXPECT_NE(outcome.err.find(lock.toStdString()), std::string::npos) << outcome.err;
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    struct stat after {};
    EXPECT_EQ(lstat(path, &after), 0);
    // The mode holds the kind of file as well as its rights, so this notices both a replacement
    // and a changed permission.
    EXPECT_EQ(after.st_mode, before.st_mode) << "it is left as it was";
    // rmdir removes the folder and fails on the other kinds, which remove then deletes.
    ASSERT_TRUE(QDir().rmdir(lock) || QFile::remove(lock));
  }
  StartFirstCopy();  // the place is free again
  ExpectHandedOver();
}

TEST_F(ProgramTest, RunsWithoutHandingOverWhenItCannotListen) {
  // Something that is not ours stands in the socket's place.
  ASSERT_TRUE(QDir().mkpath(Socket() + "/notes"));
  // StartFirstCopy would not do here: it waits for a socket that this copy cannot open.
  QProcess* first = Start();
  QByteArray err;
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        // Each read empties the buffer, so the pieces are gathered until a whole line has come or
        // the copy has ended.
        err += first->readAllStandardError();
        return err.contains('\n') || first->state() != QProcess::Running;
      },
      kWaitMs));
  EXPECT_EQ(err.toStdString(), "fleetscan-demo: cannot listen on " + Socket().toStdString() +
                                   ": Is a directory; this copy runs without answering a second start\n");
  // The copy keeps the lock even though it cannot listen, so it still counts as the running one.
  EXPECT_TRUE(QTest::qWaitFor([&] { return HoldsTheLock(*first); }, kWaitMs));
  EXPECT_EQ(first->state(), QProcess::Running);
  // The entry inside makes the folder impossible to remove with a plain rmdir; it must still be
  // there.
  EXPECT_TRUE(QFileInfo(Socket() + "/notes").isDir());
}

TEST_F(ProgramTest, StartsWithoutAWordWhereXdgRuntimeDirIsUnset) {
  QProcessEnvironment environment = Environment();
  environment.remove("XDG_RUNTIME_DIR");
  environment.insert("XDG_CACHE_HOME", folder_.path());  // the program's own folder then
  // Plain Start again, because the socket now lies one folder deeper than Socket() says.
  QProcess* first = Start({}, environment);
  const QString socket = folder_.filePath("fleetscan-demo/fleetscan-demo.socket");
  // Listening comes after the application object, which Qt's notice comes with.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        QLocalSocket probe;
        probe.connectToServer(socket);
        return probe.waitForConnected(100) || first->state() != QProcess::Running;
      },
      kWaitMs));
  EXPECT_EQ(first->state(), QProcess::Running);
  EXPECT_EQ(first->readAllStandardError().toStdString(), "");
}

TEST_F(ProgramTest, LeavesQtsStandardOptionsToQt) {
  QProcessEnvironment noDisplay = Environment();
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) noDisplay.remove(name);
  // The environment names no platform, so the copy can start only if "-platform offscreen" reaches
  // Qt.
  QProcess* first = StartFirstCopy({"-platform", "offscreen", "-style", "fusion", "-reverse"}, noDisplay);
  // Covers a value joined by "=" and one that follows as a separate word. If "Demo" were not taken
  // as the title's value, it would be refused as a plain argument with exit code 2.
  ExpectHandedOver({"-style=fusion", "--qwindowtitle", "Demo"});
  EXPECT_EQ(first->state(), QProcess::Running);
  EXPECT_EQ(first->readAllStandardError().toStdString(), "");
}

}  // namespace

}  // namespace fleetscan::shell
