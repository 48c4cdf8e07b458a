#include "shell/command_line.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <algorithm>
#include <iterator>

#include "shell/program.h"

namespace fleetscan::shell {
namespace {

// The options QGuiApplication, QApplication and Qt's X11 platform take from
// the command line, as their documentation lists them.
constexpr const char* kQtOptionsWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon",
    "qwindowtitle", "session", "style", "stylesheet", "display", "geometry", "title", "icon",
    "name", "visual",
};
constexpr const char* kQtFlags[] = {"reverse", "widgetcount", "sync", "nograb", "dograb", "testability"};
// Written as -name=value only.
constexpr const char* kQtOptionsJoined[] = {"style", "stylesheet", "qmljsdebugger"};

bool IsOneOf(const QString& name, const auto& names) {
  return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return name == QLatin1String(n); });
}

// `arguments` without Qt's options; `namesDisplay` tells whether one of them
// chooses the platform or the display, and `withoutValue` names the first
// written "-style=" with nothing after the "=", as the user wrote it.
QStringList WithoutQtOptions(const QStringList& arguments, bool& namesDisplay, QString& withoutValue) {
  QStringList rest;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (i == 0 || !argument.startsWith('-') || argument == QLatin1String("--")) {
      rest << argument;
      continue;
    }
    const QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    if (IsOneOf(name.section('=', 0, 0), kQtOptionsJoined) && name.contains('=')) {
      // Qt would drop an empty style quietly and read "file:///" as the style sheet.
      if (name.endsWith('=') && withoutValue.isEmpty()) withoutValue = argument.chopped(1);
      continue;
    }
    if (IsOneOf(name, kQtFlags)) continue;
    // Without its value an option is not Qt's, as Qt sees it.
    if (IsOneOf(name, kQtOptionsWithValue) && i + 1 < arguments.size()) {
      namesDisplay = namesDisplay || name == QLatin1String("platform") || name == QLatin1String("display");
      ++i;
      continue;
    }
    rest << argument;
  }
  return rest;
}

}  // namespace

CommandLineAnswer ParseCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Shows how fast the Fleetscan text retrieval kit finds records in a file of fixed-length records.\n"
      "Only one copy runs at a time: starting it again brings the running copy to the front."));
  const QCommandLineOption help({"h", "help"}, QStringLiteral("Displays this help."));
  // -V as well as -v: the letter the command line and most tools take.
  const QCommandLineOption version({"v", "V", "version"}, QStringLiteral("Displays version information."));
  parser.addOptions({help, version});

  const QString name = arguments.isEmpty() ? QString::fromLatin1(kProgramName)
                                           : QFileInfo(arguments.first()).fileName();
  bool namesDisplay = false;
  QString withoutValue;
  const QStringList ours = WithoutQtOptions(arguments, namesDisplay, withoutValue);
  if (!withoutValue.isEmpty())
    return {false, 2, QStringLiteral("%1: %2 needs a value\nTry '%1 --help'.\n").arg(name, withoutValue)};
  if (!parser.parse(ours))
    return {false, 2, QStringLiteral("%1: %2\nTry '%1 --help'.\n").arg(name, parser.errorText())};
  if (!parser.positionalArguments().isEmpty())
    return {false, 2, QStringLiteral("%1: takes no arguments\nTry '%1 --help'.\n").arg(name)};
  if (parser.isSet(help)) {
    // Without an application object the parser cannot know the program's name.
    return {false, 0, parser.helpText().replace(QStringLiteral("<executable_name>"), name)};
  }
  if (parser.isSet(version))
    return {false, 0, QStringLiteral("%1 %2\n").arg(QString::fromLatin1(kProgramName), FLEETSCAN_VERSION)};
  return {true, 0, {}, namesDisplay};
}

}  // namespace fleetscan::shell
