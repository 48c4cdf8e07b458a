#include "cli/command_line.h"

#include <algorithm>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <utility>

#include "cli/exit_status.h"
#include "cli/output.h"

namespace fleetscan::cli {

namespace {

constexpr const char* kVersionText = "fleetscan " FLEETSCAN_VERSION;

constexpr CommandHelp kOverview = {
    "",
    "fleetscan COMMAND [ARGUMENTS]",
    "Works on a Fleetscan demo data file without the desktop program.",
    "\"fleetscan COMMAND --help\" describes a command's arguments.\n"
    "\n"
    "Texts: the file holds one byte per character, in ISO-8859-1. In a UTF-8\n"
    "locale, an argument that is valid UTF-8 is converted to it (a character\n"
    "it cannot hold is an error) and shown texts are converted back;\n"
    "otherwise bytes are taken as they are.\n"
    "\n"
    "Exit status: 0 something was found or shown, 1 nothing matched,\n"
    "2 an error, told in one line on standard error."};

// Every help reads: the usage line, the description, the commands (on the
// overview), the options, the footer; so `help2man` finds each part.
class HelpFormatter : public CLI::Formatter {
 public:
  HelpFormatter(std::string usage, std::string description)
      : usage_(std::move(usage)), description_(std::move(description)) {
    column_width(24);
  }

  std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode mode) const override {
    std::string text = "Usage: " + usage_ + "\n\n" + description_ + "\n";
    const std::vector<const CLI::App*> commands = app->get_subcommands({});
    if (!commands.empty()) {
      text += "\nCommands:\n";
      for (const CLI::App* command : commands) {
        std::string name = command->get_name();
        name.resize(8, ' ');
        text += "  " + name + command->get_description() + "\n";
      }
    }
    std::string options = make_groups(app, mode);
    while (!options.empty() && options.back() == '\n') options.pop_back();
    text += options + "\n";
    if (!app->get_footer().empty()) text += "\n" + app->get_footer() + "\n";
    // PrintHelp ends the text with its own line break.
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

  // "-h, --help", as GNU programs write it and help2man reads it.
  std::string make_option_name(const CLI::Option* option, bool positional) const override {
    std::string name = CLI::Formatter::make_option_name(option, positional);
    for (std::size_t at = name.find(','); at != std::string::npos; at = name.find(',', at + 2)) {
      name.insert(at + 1, " ");
    }
    return name;
  }

  std::string make_option_opts(const CLI::Option* option) const override {
    // "--records N" rather than CLI11's "--records N REQUIRED" or type names.
    return option->get_type_size() == 0 ? "" : " " + option->get_type_name();
  }

 private:
  std::string usage_;
  std::string description_;
};

void SetHelpLayout(CLI::App& app, const CommandHelp& help, const char* helpFlag = "-h,--help") {
  app.formatter(std::make_shared<HelpFormatter>(help.usage, help.description));
  app.footer(help.footer);
  app.set_help_flag(helpFlag, "print this help and end");
  app.set_version_flag("-V,--version", kVersionText, "print the version and end");
  app.option_defaults()->group("Options");
  // Unknown options are told in this program's words, after the parse.
  app.allow_extras();
}

// The command being parsed when the parse stopped; nullptr for the program.
CLI::App* ChosenCommand(CLI::App& program) {
  const std::vector<CLI::App*> chosen = program.get_subcommands({});
  for (CLI::App* command : chosen) {
    if (command->parsed()) return command;
  }
  return nullptr;
}

// Throws the parse error "--mode needs a value" for the first of `arguments`
// (a command's, in order) that gives an option of `command` that takes a
// value as "--mode=", with nothing after the "=". CLI11 reads "--mode=" as
// "--mode" and would take the next argument as the value.
void RefuseEmptyValues(const CLI::App& command, std::span<const std::string> arguments) {
  for (const std::string& argument : arguments) {
    if (!argument.starts_with("--") || argument.find('=') != argument.size() - 1) continue;
    const std::string name = argument.substr(0, argument.size() - 1);
    const CLI::Option* option = command.get_option_no_throw(name);
    if (option != nullptr && option->get_items_expected_max() > 0) {
      throw CLI::ArgumentMismatch(name + ": nothing after \"=\"");
    }
  }
}

// A parse error in this program's words: "--limit needs a value".
std::string Reword(const CLI::ParseError& error) {
  const std::string_view what = error.what();
  if (error.get_name() == "ArgumentMismatch" && what.starts_with("-")) {
    return std::string(what.substr(0, what.find(':'))) + " needs a value";
  }
  return std::string(what);
}

}  // namespace

CLI::App& AddCommand(CLI::App& program, const char* name, const CommandHelp& help,
                     std::vector<std::string>* operands, const char* helpFlag) {
  CLI::App& command = *program.add_subcommand(name, help.summary);
  SetHelpLayout(command, help, helpFlag);
  // Hidden from the options list: the usage line names the operands.
  command.add_option("operands", *operands)->group("");
  return command;
}

int RunCommandLine(int argc, char** argv) {
  CLI::App program("", "fleetscan");
  SetHelpLayout(program, kOverview);
  // In the order "fleetscan --help" lists them.
  const CommandAction actions[] = {
      DefineScanCommand(program),
      DefineShowCommand(program),
      DefineCountCommand(program),
      DefineCreateCommand(program),
  };
  const std::vector<CLI::App*> defined = program.get_subcommands([](CLI::App*) { return true; });

  // The first "--" ends the options: everything after it is an operand of
  // the command. CLI11 would hand a "--" after the first operand back to the
  // program, so the arguments after it are kept apart here.
  std::vector<std::string> arguments(argv + 1, argv + argc);
  std::vector<std::string> afterOptions;
  if (auto end = std::find(arguments.begin(), arguments.end(), "--"); end != arguments.end()) {
    afterOptions.assign(end + 1, arguments.end());
    arguments.erase(end, arguments.end());
  }
  // CLI11 tells a command how many arguments are left when it starts on
  // them: those after the command's name.
  for (CLI::App* command : defined) {
    command->preparse_callback([command, &arguments](std::size_t left) {
      RefuseEmptyValues(*command, std::span(arguments).last(left));
    });
  }
  // CLI11 takes the arguments last first, and uses them up.
  std::vector<std::string> lastFirst(arguments.rbegin(), arguments.rend());
  try {
    program.parse(lastFirst);
  } catch (const CLI::CallForHelp&) {
    CLI::App* chosen = ChosenCommand(program);
    return PrintHelp(chosen ? chosen->get_name() : "", (chosen ? chosen : &program)->help());
  } catch (const CLI::CallForVersion& version) {
    return PrintHelp("", version.what());
  } catch (const CLI::ParseError& error) {
    CLI::App* chosen = ChosenCommand(program);
    return ReportUsageError(chosen ? chosen->get_name() : "", Reword(error));
  }

  CLI::App* chosen = ChosenCommand(program);
  const std::vector<std::string> extras = program.remaining();
  // What is left over at the program's level comes before any command.
  if (!extras.empty()) {
    if (extras[0].starts_with("-")) return ReportUsageError({}, "unknown option " + extras[0]);
    return ReportUsageError({}, "unknown command \"" + extras[0] + "\"");
  }
  if (chosen == nullptr) return ReportUsageError({}, "no command given");
  if (const std::vector<std::string> unknown = chosen->remaining(); !unknown.empty()) {
    return ReportUsageError(chosen->get_name(), "unknown option " + unknown[0]);
  }
  if (!afterOptions.empty()) {
    CLI::Option* operands = chosen->get_option("operands");
    operands->add_result(afterOptions);
    operands->run_callback();
  }
  for (std::size_t i = 0; i < defined.size(); ++i) {
    if (defined[i] != chosen) continue;
    try {
      return actions[i]();
    } catch (const std::bad_alloc&) {
      return ReportError(chosen->get_name(), "out of memory");
    }
  }
  return ReportUsageError({}, "no command given");
}

std::function<void(const std::string&)> StoreText(std::optional<std::string>& into) {
  return [&into](const std::string& value) { into = value; };
}

}  // namespace fleetscan::cli
