#include "shell/startup.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <memory>
#include <sys/resource.h>
#include <vector>

#include "procedures/creator.h"
#include "procedures/search.h"
#include "procedures/show_info.h"
#include "runtime/core/status.h"
#include "runtime/core/status_or.h"
#include "runtime/datafile/signals.h"
#include "runtime/gui/runtime.h"
#include "shell/activation_client.h"
#include "shell/activation_request.h"
#include "shell/activation_server.h"
#include "shell/command_line.h"
#include "shell/frame.h"
#include "shell/instance_lock.h"
#include "shell/program.h"
#include "shell/qt_notices.h"
#include "shell/window_activation.h"

namespace fleetscan::shell {
namespace {

// Kept from the start of the program to its end.
StartupValues startupValues;
std::unique_ptr<InstanceLock> instanceLock;
std::unique_ptr<ActivationServer> activationServer;

void Report(const QString& sentence) {
  std::fprintf(stderr, "%s: %s\n", kProgramName, qPrintable(sentence));
}

// The soft limit of open files (often 1,024) is a default, not a need of this
// program; every client of the activation socket costs one.
void RaiseOpenFileLimit() {
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur >= files.rlim_max) return;
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
}

// Qt stops a program it cannot show; say so in one line instead. An
// explicit platform or display choice (offscreen, vnc, ...; in the
// environment or as -platform or -display) is taken on trust.
bool DisplayAvailable(bool namedOnCommandLine) {
  return namedOnCommandLine || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
         !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Qt meets a display it cannot open (DISPLAY names a server that is gone)
// with warnings, a fatal error and an abort. While the application object is
// made its messages are held back: a fatal one ends the program with one
// line and exit code 1, the others are passed on once the display is open.
struct HeldMessage {
  QtMsgType type;
  QByteArray category;
  QString text;
};
QtMessageHandler passMessagesOn = nullptr;
std::vector<HeldMessage> heldMessages;

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (IsQuietQtNotice(type, text)) return;
  if (type != QtFatalMsg) {
    heldMessages.push_back({type, context.category, text});
    return;
  }
  // The first warning names the display; the fatal error only says that Qt gave up.
  const QString reason = heldMessages.empty() ? text : heldMessages.front().text;
  Report(QStringLiteral("no display to show the program on (%1)").arg(reason.section('\n', 0, 0)));
  instanceLock.reset();  // the next start is a first copy again
  std::_Exit(1);
}

// Every message after the start but Qt's quiet notices, which Qt may give
// again whenever it looks up its folders.
void PassMessageOn(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (!IsQuietQtNotice(type, text)) passMessagesOn(type, context, text);
}

void PassHeldMessagesOn() {
  qInstallMessageHandler(&PassMessageOn);
  for (const HeldMessage& message : heldMessages) {
    const char* category = message.category.isNull() ? nullptr : message.category.constData();
    passMessagesOn(message.type, QMessageLogContext(nullptr, 0, nullptr, category), message.text);
  }
  heldMessages.clear();
}

// The runtime's start-up entry: the application object, the module
// initialiser, then WINMAIN; returns when the program has finished.
int StartRuntime(int argc, char** argv) {
  passMessagesOn = qInstallMessageHandler(&HoldMessage);
  QApplication application(argc, argv);
  PassHeldMessagesOn();
  InitialiseModule();
  return StartWinMain();
}

// The rest of the application's set-up: the name message boxes carry in
// their title bar, its desktop file, by which Wayland finds the icon, and
// the icon for every window.
void InitialiseApplication() {
  rt::SetProgramName(kDisplayName);
  // The desktop file is named by the program's AppStream id.
  QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopFileId));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/fleetscan-demo.png")));
}

// The one copy that holds the lock answers the second copies. One that
// cannot listen still runs; only the hand-over is lost.
void ListenForSecondCopies(const InstancePaths& paths) {
  activationServer = std::make_unique<ActivationServer>();
  if (const rt::Status listening = activationServer->listen(paths.socket); !listening.ok()) {
    Report(QStringLiteral("cannot listen on %1: %2; this copy runs without answering a second start")
               .arg(paths.socket, QString::fromStdString(listening.message())));
    activationServer.reset();
    return;
  }
  QObject::connect(activationServer.get(), &ActivationServer::activationRequested, &BringProgramToFront);
}

}  // namespace

int ProgramMain(int argc, char** argv) {
  // A file-size limit then reaches a build as EFBIG ("File too large"),
  // which it reports with the old file kept, instead of ending the program.
  rt::IgnoreFileSizeSignal();
  // Ended by a signal mid-build, the program leaves the old data file and
  // none of the build's temporaries, which may be gigabytes.
  rt::EndBuildsOnSignals();
  RaiseOpenFileLimit();
  QCoreApplication::setApplicationName(kProgramName);
  QCoreApplication::setApplicationVersion(FLEETSCAN_VERSION);
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const CommandLineAnswer answer = ParseCommandLine(arguments);
  if (!answer.run) {
    std::fputs(qPrintable(answer.text), answer.exitCode == 0 ? stdout : stderr);
    return answer.exitCode;
  }
  if (!DisplayAvailable(answer.namesDisplay)) {
    Report(QStringLiteral("no display to show the program on (DISPLAY and WAYLAND_DISPLAY are unset)"));
    return 1;
  }

  rt::StatusOr<InstancePaths> paths = FindInstancePaths();
  if (!paths.ok()) {
    Report(QString::fromStdString(paths.status().message()));
    return 1;
  }
  startupValues.paths = std::move(paths).value();
  // Whatever stands in the lock's place would keep the lock from being
  // taken, and a second copy would then wait for an answer in vain.
  if (const rt::Status fault = CheckLockFile(startupValues.paths.lockFile); !fault.ok()) {
    Report(QString::fromStdString(fault.message()));
    return 1;
  }
  instanceLock = std::make_unique<InstanceLock>(startupValues.paths.lockFile);
  // A lock file left by a copy that crashed is taken over at once: the
  // kernel let its lock go with its process.
  const rt::StatusOr<LockHolder> taken = instanceLock->tryTake();
  if (!taken.ok()) {
    Report(QString::fromStdString(taken.status().message()));
    return 1;
  }
  if (*taken == LockHolder::kAnotherProcess) {
    instanceLock.reset();
    startupValues.previousInstance = true;
    return StartWinMain();  // the runtime is not started at all
  }
  // For a second copy to say where this one works; without it, it says less.
  if (const QString folder = QDir::currentPath(); !folder.isEmpty()) (void)instanceLock->recordFolder(folder);
  return StartRuntime(argc, argv);
}

int StartWinMain() { return WINMAIN(startupValues); }

int WINMAIN(const StartupValues& values) {
  if (values.previousInstance) return ActivatePreviousInstance(values.paths) ? 0 : 1;
  InitialiseApplication();
  // Where the demo data file is made and searched, which may not be where
  // the user thinks.
  std::error_code noFolder;
  if (const std::filesystem::path folder = std::filesystem::current_path(noFolder); !noFolder) {
    rt::ShowWorkingFolder(folder);
  }
  ListenForSecondCopies(values.paths);
  qAddPostRoutine(ProgramHalt);
  MAIN({&procedures::CREATOR, &procedures::VESKO, &procedures::INFO});
  return 0;
}

bool ActivatePreviousInstance(const InstancePaths& paths) {
  const rt::Status answered = RequestActivation(paths.socket, DesktopActivationToken());
  // Read after the answer: a copy that answers has recorded its folder.
  const QString folder = FolderOfRunningCopy(paths.lockFile);
  const QString running = folder.isEmpty() ? QStringLiteral("a copy is already running")
                                           : QStringLiteral("a copy is already running in %1").arg(folder);
  if (!answered.ok()) {
    Report(QStringLiteral("%1; could not bring it to the front: %2").arg(running, QString::fromStdString(answered.message())));
    return false;
  }
  std::printf("%s: %s; brought it to the front\n", kProgramName, qPrintable(running));
  return true;
}

void ProgramHalt() {
  activationServer.reset();
  instanceLock.reset();
}

}  // namespace fleetscan::shell
