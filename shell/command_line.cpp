#include "shell/command_line.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include "shell/program.h"

namespace fleetscan::shell {

CommandLineAnswer ParseCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Shows how fast the Fleetscan text retrieval kit finds records in a file of fixed-length records.\n"
      "Only one copy runs at a time: starting it again brings the running copy to the front."));
  const QCommandLineOption help({"h", "help"}, QStringLiteral("Displays this help."));
  const QCommandLineOption version({"v", "version"}, QStringLiteral("Displays version information."));
  parser.addOptions({help, version});

  const QString name = arguments.isEmpty() ? QString::fromLatin1(kProgramName)
                                           : QFileInfo(arguments.first()).fileName();
  if (!parser.parse(arguments))
    return {false, 2, QStringLiteral("%1: %2\nTry '%1 --help'.\n").arg(name, parser.errorText())};
  if (!parser.positionalArguments().isEmpty())
    return {false, 2, QStringLiteral("%1: takes no arguments\nTry '%1 --help'.\n").arg(name)};
  if (parser.isSet(help)) {
    // Without an application object the parser cannot know the program's name.
    return {false, 0, parser.helpText().replace(QStringLiteral("<executable_name>"), name)};
  }
  if (parser.isSet(version))
    return {false, 0, QStringLiteral("%1 %2\n").arg(QString::fromLatin1(kProgramName), FLEETSCAN_VERSION)};
  return {true, 0, {}};
}

}  // namespace fleetscan::shell
