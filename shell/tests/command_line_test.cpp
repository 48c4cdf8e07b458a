// The desktop program's command line, read as the program reads it before
// any application object exists.
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <string>

namespace fleetscan::shell {
namespace {

// Feeds argument lists to the parser and checks the answer it returns: whether to run, the exit
// code, the text to print and whether a display was named. Parse puts a program path in front, as
// in a real argument list, so the cases hold only what a user would type. The tests cover options
// passed on to Qt, help and version requests, and two kinds of refusal.
CommandLineAnswer Parse(QStringList arguments) {
  arguments.prepend("/usr/bin/fleetscan-demo");
  return ParseCommandLine(arguments);
}

TEST(CommandLineTest, PassesQtsStandardOptionsOverToQt) {
  const struct {
    QStringList arguments;
    bool namesDisplay;
  } cases[] = {
      {{"-style", "fusion"}, false},
      {{"-style=fusion", "-reverse"}, false},
      {{"--stylesheet", "look.qss", "-widgetcount"}, false},
      {{"-qmljsdebugger=port:3768"}, false},
      {{"-qwindowgeometry", "640x480+0+0", "-qwindowtitle", "Demo", "-session", "s1"}, false},
      {{"-platform", "offscreen"}, true},
      {{"--platform", "xcb", "-platformtheme", "gtk3"}, true},
      {{"-display", ":1", "-geometry", "640x480", "-name", "demo", "-sync"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const CommandLineAnswer answer = Parse(c.arguments);
    // The parser's text is streamed so that a wrongly refused case shows its reason.
    EXPECT_TRUE(answer.run) << answer.text.toStdString();
    EXPECT_EQ(answer.namesDisplay, c.namesDisplay);
  }
  // With the program path alone, no display counts as named.
  EXPECT_FALSE(Parse({}).namesDisplay);
}

TEST(CommandLineTest, AnswersHelpAndVersionBesideQtsOptions) {
  const CommandLineAnswer help = Parse({"-style", "fusion", "--help"});
  // Help ends the program before it starts, yet with exit code 0, unlike a refusal's 2.
  EXPECT_FALSE(help.run);
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.text.contains("--version  Displays version information.")) << help.text.toStdString();
  EXPECT_FALSE(help.text.contains("style")) << "Qt's options are Qt's to document";
  // The flag comes first here and the Qt option after it, the reverse of the help case.
  for (const char* flag : {"-v", "-V", "--version"}) {
    const CommandLineAnswer version = Parse({flag, "-platform", "offscreen"});
    EXPECT_EQ(version.exitCode, 0) << flag;
    EXPECT_TRUE(version.text.startsWith("fleetscan-demo ")) << version.text.toStdString();
  }
}

TEST(CommandLineTest, RefusesWhatIsNotQtsNorOurs) {
  // A single-dash word that is not taken as a Qt option is read as a cluster of one-letter
  // options. So "-platform" without its value is reported as p, l, a, t, f, o, r, m, while the
  // valid "-reverse" before it is not listed.
  const struct {
    QStringList arguments;
    const char* error;
  } cases[] = {
      {{"-style"}, "Unknown options: s, t, y, l, e."},  // Qt takes it only with a value
      {{"--frobnicate"}, "Unknown option 'frobnicate'."},
      {{"-style", "fusion", "DEMOFILE.DAT"}, "takes no arguments"},
      {{"-reverse", "-platform"}, "Unknown options: p, l, a, t, f, o, r, m."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const CommandLineAnswer answer = Parse(c.arguments);
    EXPECT_FALSE(answer.run);
    EXPECT_EQ(answer.exitCode, 2);
    EXPECT_TRUE(answer.text.startsWith("fleetscan-demo: ")) << answer.text.toStdString();
    // Only a fragment is compared, so the rest of the message may change freely.
    EXPECT_TRUE(answer.text.contains(c.error)) << answer.text.toStdString();
  }
}

// Refused before Qt sees them: Qt would drop an empty style quietly and take
// "file:///" as the style sheet.
TEST(CommandLineTest, RefusesQtsOptionsWithNothingAfterTheEquals) {
  // A following argument does not fill the gap: "--style=" then "fusion" is still refused. In the
  // last case the valid options on either side do not hide the empty one.
  const struct {
    QStringList arguments;
    const char* option;  // as written
  } cases[] = {
      {{"-style="}, "-style"},
      {{"--style=", "fusion"}, "--style"},
      {{"-stylesheet=", "look.qss"}, "-stylesheet"},
      {{"-reverse", "--qmljsdebugger=", "-style=fusion"}, "--qmljsdebugger"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const CommandLineAnswer answer = Parse(c.arguments);
    EXPECT_FALSE(answer.run);
    EXPECT_EQ(answer.exitCode, 2);
    // The whole text is compared, so the option must be echoed with the dashes the user typed and
    // without the equals sign: "-style=" gives "-style needs a value", then the hint on its own
    // line.
    EXPECT_EQ(answer.text.toStdString(),
              "fleetscan-demo: " + std::string(c.option) + " needs a value\nTry 'fleetscan-demo --help'.\n");
  }
}

}  // namespace
}  // namespace fleetscan::shell
