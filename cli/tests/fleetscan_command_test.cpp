// Drives the built fleetscan binary on small fixture files and checks what it
// prints and how it exits.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/datafile/datafile.h"
#include "runtime/core/texts.h"
#include "tests/support/child_process.h"
#include "tests/support/sanitizers.h"
#include "tests/support/demo_files.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/whole_files.h"

namespace fleetscan::cli {

namespace {

// In this locale UTF-8 arguments are converted to ISO-8859-1 before the scan, and fields are
// printed as UTF-8: the byte 0xE9 in a record comes out as 0xC3 0xA9.
constexpr const char* kUtf8 = "C.UTF-8";
// Here bytes pass both ways unchanged, so "caf\xE9" matches as typed, while the UTF-8 spelling of
// the same word finds nothing.
constexpr const char* kC = "C";

// The two streams are kept apart so that a test can ask for exact output and, on success, for an
// empty standard error.
struct Outcome {
  int exitCode = -1;  // 128 + signal when killed by a signal
  std::string out;
  std::string err;
};

using testsupport::RawHeader;
using testsupport::WriteWholeFile;

// Builds the fixture files once per test suite and lets tests name them by "@" keys. The
// parameterized suites below derive from this class, so the static set-up runs again for each of
// them and fills the same static members anew. That works because GoogleTest finishes one suite,
// teardown included, before it starts the next.
class FleetscanTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_.emplace("fleetscan-cli");
    files_["@dir"] = folder_->Path().string();
    // Just a name in the folder. No file is made under it, so opening it fails with "No such
    // file".
    files_["@missing"] = folder_->PathOf("missing.dat");
    files_["@fifo"] = folder_->PathOf("fifo.dat");
    // Nothing opens the other end of this FIFO. A plain blocking open for reading would wait
    // forever, so the cases on it also check that the command refuses the file without hanging.
    ASSERT_EQ(mkfifo(files_["@fifo"].c_str(), 0600), 0);
    files_["@data"] = folder_->PathOf("DEMOFILE.DAT");
    MakeDemoFile(files_["@data"]);

    // Written by hand: another writer's layout (R = 74, D = 100, three
    // records, with driver bytes after each), which scan takes too.
    std::string raw = RawHeader(74, 100) + std::string(100 - 25 + 5, 'x');
    // The filler before the records is 100 - 25 + 5 = 80 bytes, which after the 25-byte header
    // puts the first record's text at offset 105. The records then follow every 74 bytes, at 105,
    // 179 and 253.
    for (const char* text : {"first record", "second Needle", "third"}) {
      std::string slot = text;
      // Text is padded to 69 bytes and the five driver bytes bring the slot to the 74 the header
      // declares. "third", for instance, gets 64 blanks. A slot of another length would shift the
      // records after it.
      slot.resize(69, ' ');
      raw += slot + "\1\2\3\4\5";
    }
    AddRaw("@raw", raw);
    AddRaw("@empty", "");
    // One byte less than the 25 of a whole header, the longest input that must still be refused as
    // too short.
    AddRaw("@short", RawHeader(69, 0).substr(0, 24));
    AddRaw("@slot0", RawHeader(0, 0));
    // 68 is one less than the slot length of 69 that "@short" and "@offset65531" are given, so
    // this case pins the lower bound. Like "@slot0" and "@slot32641" the file is a bare header,
    // which leaves the header alone to cause the error.
    AddRaw("@slot68", RawHeader(68, 0));
    AddRaw("@slot32641", RawHeader(32641, 0));
    // The slot length is a usable 69 here, so the message has to name the data offset and not the
    // slot length.
    AddRaw("@offset65531", RawHeader(69, 65531));

    // A file of ours cut short: four whole records and part of a fifth.
    MakeDemoFile(folder_->PathOf("whole.dat"));
    // The header is copied unchanged and still describes 385 bytes, while 300 are there. Commands
    // that compare the two report an error, and scan with --layout-only does not compare them.
    AddRaw("@truncated", testsupport::ReadWholeFile(folder_->PathOf("whole.dat")).substr(0, 300));

    files_["@controls"] = folder_->PathOf("controls.dat");
    // The fields hold a tab, a newline, a terminal sequence, a backslash and the byte 0x9B.
    // Printed raw, the tab and the newline would add a column and a line to the output, which the
    // escaping cases would notice.
    MakeDemoFile(files_["@controls"], {{"A\tB", "line\nforged", "\x1B[2J", "back\\slash \x9B"}});
    // No file is made here either. The cases that use it want the error message, which has to
    // carry the name with its newline written out as \n to stay on one line.
    files_["@newline"] = folder_->PathOf("new\nline.dat");
    // Four bytes more than the header accounts for: 389 in place of 385.
    AddRaw("@extended", testsupport::ReadWholeFile(files_["@data"]) + "more");

    // For scripts: letters above 0x7F, quotes, backslashes, controls.
    files_["@json"] = folder_->PathOf("json.dat");
    // The three records all contain an "a" in some field, in either case, so one folded scan for
    // "a" returns them all. The code "PLAIN" has five letters and comes back as "PLAI", since the
    // field is four wide.
    MakeDemoFile(files_["@json"], {{"QUOT", "Caf\xE9 \xC0\xFF", "say \"hi\"", "back\\slash \"q\" \xE9"},
                                   {"CTRL", "tab\there", "\x01\x7F\x85", "  lead blanks kept"},
                                   {"PLAIN", "", "", "quiet"}});
  }

  // The driver keeps files of its own beside the data file: remove all.
  static void TearDownTestSuite() { folder_.reset(); }

  // The key must begin with a one-character mark, which is dropped for the file name: "@slot68" is
  // written to slot68.dat. Expected messages such as "empty.dat: not a demo data file" depend on
  // that naming, so renaming a key means changing them too.
  static void AddRaw(const std::string& name, const std::string& bytes) {
    files_[name] = folder_->PathOf(name.substr(1) + ".dat");
    WriteWholeFile(files_[name], bytes);
  }

  // The members stand in the order in which MakeDemoFile hands them on. Text above 0x7F has to be
  // given as single ISO-8859-1 bytes, not as UTF-8.
  struct Record {
    const char* code;
    const char* name;
    const char* number;
    const char* purch;  // ISO-8859-1
  };

  // Most expected results rest on the default records. "widget" is in records 1, 3 and 5 when case
  // is folded, but spelled "Widget", "widget" and "WIDGET", so an exact search finds a single one.
  // "caf" is in 2 and 5, and record 4 begins its last field with two blanks. Changing a record, or
  // their number, changes expected output and the 385 bytes quoted in messages.
  static void MakeDemoFile(const std::string& path,
                           const std::vector<Record>& records = {
                               {"ALPH", "ALPHA", "1000-2000-3000-4000", "Widget"},
                               {"BETA", "BETA", "1111-2222-3333-4444", "Caf\xE9 cr\xE8me"},
                               {"GAMM", "GAMMA", "5555-6666-7777-8888", "widget -x"},
                               {"DELT", "DELTA", "9999-1000-1000-1000", "  Zebra Quartz 42"},
                               {"EPSI", "EPSILON", "1234-5678-9012-3456", "WIDGET Caf\xE9"},
                           }) {
    std::vector<rt::DemRecord> made;
    for (const Record& record : records) {
      made.push_back(testsupport::MakeDemRecord({record.code, record.name, record.number, record.purch}));
    }
    const rt::Status status = testsupport::WriteDemoFile(path, made);
    ASSERT_TRUE(status.ok()) << status.ToString();
  }

  // Runs fleetscan with `args` (an argument such as "@data" names a fixture
  // file) in the given locale, LC_* and LANG of this process left out.
  static Outcome Run(std::vector<std::string> args, const char* locale = kUtf8,
                     testsupport::ChildStdout where = testsupport::ChildStdout::kCaptured,
                     std::optional<std::string> input = std::nullopt) {
    // An argument is replaced when the whole of it equals a key. "--mode=@data" would pass through
    // as it stands, and so does a misspelled key, which then reaches the command as a file name.
    // The arguments are taken by value because they are rewritten here.
    for (std::string& arg : args) {
      if (auto file = files_.find(arg); file != files_.end()) arg = file->second;
    }
    // Added after the replacement, so the program path itself is not looked up among the fixture
    // names.
    args.insert(args.begin(), FLEETSCAN_BINARY);
    testsupport::ChildOptions options;
    // Inherited settings are dropped so that the machine's own locale cannot change a result. The
    // prefix "LANG" also covers LANGUAGE. LC_ALL takes precedence over the other locale variables,
    // so setting it alone is enough.
    options.environment = testsupport::EnvironmentWithout(
        [](std::string_view e) { return e.starts_with("LC_") || e.starts_with("LANG"); },
        {std::string("LC_ALL=") + locale});
    options.out = where;
    // An engaged optional with an empty string differs from nullopt: RunOnInput on "@empty" passes
    // the former, meaning a standard input that ends at once.
    options.input = std::move(input);
    const testsupport::ChildOutcome child = testsupport::RunChild(args, options);
    // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns an Outcome. After a timeout the caller still gets whatever the child
    // had printed.
    EXPECT_FALSE(child.timedOut);
    return {child.exitCode, child.out, child.err};
  }

  // Runs fleetscan with `args` in which "-" stands for FILE, the fixture
  // file `file` on standard input, through a pipe.
  static Outcome RunOnInput(const std::vector<std::string>& args, const std::string& file) {
    // "-" is not a key of files_, so Run passes it on untouched. `file` must be a key: at() throws
    // on an unknown one, where operator[] would quietly add an empty path.
    return Run(args, kUtf8, testsupport::ChildStdout::kCaptured, testsupport::ReadWholeFile(files_.at(file)));
  }

  static void ExpectOneLine(const std::string& err) {
    // This check has to come first. For an empty string size() - 1 wraps round to npos, which is
    // also what find returns, so the comparison below would pass.
    ASSERT_FALSE(err.empty());
    // The first newline must be the last character. "a\nb\n" fails, with 1 against 3, and text
    // without a final newline fails as well because find gives npos.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
  }

  // Optional so that teardown can destroy the folder at a chosen moment, and with it what the
  // tests left inside, instead of at the end of the program.
  static inline std::optional<testsupport::TemporaryFolder> folder_;
  static inline std::map<std::string, std::string> files_;
};

// One command line and what it must give. The locale comes last with a default, so rows that run
// in UTF-8 can leave it out.
struct Case {
  // Becomes part of the GoogleTest test name, so it must be unique in its table and consist of
  // letters, digits and underscores.
  const char* name;
  std::vector<std::string> args;
  int exitCode;
  std::string out;  // the whole of standard output
  std::string err;  // empty: no message; else part of the one-line message
  const char* locale = kUtf8;
};

// Builds arguments on either side of the 30-byte limit. Thirty times "\xC3\xA9" is 60 bytes as
// typed: 30 letters once converted in a UTF-8 locale, which is accepted, but 60 bytes in the C
// locale, which is refused.
std::string Repeat(const std::string& text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += text;
  return repeated;
}

// GoogleTest prints the parameter of a failed test with this operator, and would otherwise fall
// back to a dump of the object's bytes. It has to stay in the namespace of Case to be found.
std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

// Exit status 0 means something was found or done, 1 that a scan matched nothing, 2 an error. A
// start record is itself excluded: with matches 1, 3 and 5, "--start 1" gives 3 and 5, and
// "--start 5" gives status 1. Short flags may be joined: "-sc" on "widget" is an exact count,
// which is 1 because only record 3 has that spelling. Rows expecting status 2 also expect empty
// standard output, so a bad argument must be noticed before anything is printed.
const Case kCases[] = {
    // Matches in file order; folded mode by default.
    {"ScanFolded", {"scan", "@data", "widget"}, 0, "1\n3\n5\n", ""},
    {"ScanExactMode", {"scan", "@data", "widget", "--mode", "x"}, 0, "3\n", ""},
    {"ScanModeByFirstLetter", {"scan", "@data", "Widget", "--mode", "Exact"}, 0, "1\n", ""},
    {"ScanAllStrings", {"scan", "@data", "widget", "caf"}, 0, "5\n", ""},
    {"ScanEmptyStringsTakeString1", {"scan", "@data", "widget", "", "caf", ""}, 0, "5\n", ""},
    {"ScanNothingMatched", {"scan", "@data", "widget", "zebra"}, 1, "", ""},
    {"ScanStart", {"scan", "@data", "widget", "--start", "1"}, 0, "3\n5\n", ""},
    {"ScanStartAtLastMatch", {"scan", "@data", "widget", "--start", "5"}, 1, "", ""},
    {"ScanStartLargest", {"scan", "@data", "widget", "--start", "4294967295"}, 1, "", ""},
    {"ScanLimit", {"scan", "@data", "widget", "--limit", "2"}, 0, "1\n3\n", ""},
    {"ScanStartAndLimit", {"scan", "@data", "--limit", "1", "widget", "--start", "1"}, 0, "3\n", ""},
    {"ScanLeadingBlank", {"scan", "@data", " zebra"}, 0, "4\n", ""},
    {"ScanOtherWritersLayout", {"scan", "@raw", "NEEDLE", "--layout-only"}, 0, "2\n", ""},
    // "--" ends the options.
    {"ScanDashString", {"scan", "@data", "--", "-x"}, 0, "3\n", ""},
    {"ScanDashStringWithoutEnd", {"scan", "@data", "-x"}, 2, "", "unknown option -x"},
    // Texts: UTF-8 arguments become ISO-8859-1 in a UTF-8 locale only.
    {"ScanUtf8", {"scan", "@data", "caf\xC3\xA9"}, 0, "2\n5\n", ""},
    {"ScanUtf8CapitalFolds", {"scan", "@data", "CAF\xC3\x89"}, 0, "2\n5\n", ""},
    {"ScanUtf8BytesInCLocale", {"scan", "@data", "caf\xC3\xA9"}, 1, "", "", kC},
    {"ScanLatin1InCLocale", {"scan", "@data", "caf\xE9"}, 0, "2\n5\n", "", kC},
    {"ScanNotUtf8TakenAsBytes", {"scan", "@data", "caf\xE9"}, 0, "2\n5\n", ""},
    {"ScanUnencodable", {"scan", "@data", "\xE2\x82\xAC"}, 2, "", "U+20AC"},
    {"ScanUnencodableMode", {"scan", "@data", "a", "--mode", "\xE2\x82\xAC"}, 2, "", "U+20AC"},
    // Lengths count the file's bytes.
    {"ScanString30", {"scan", "@data", Repeat("q", 30)}, 1, "", ""},
    {"ScanString31", {"scan", "@data", "a", Repeat("q", 31)}, 2, "", "longer than 30"},
    {"ScanString30Latin1", {"scan", "@data", Repeat("\xC3\xA9", 30)}, 1, "", ""},
    {"ScanString60BytesInCLocale", {"scan", "@data", Repeat("\xC3\xA9", 30)}, 2, "", "longer than 30", kC},
    {"ScanMode11", {"scan", "@data", "a", "--mode", "All-of-them"}, 2, "", "longer than 10"},
    {"ScanEmptyString1", {"scan", "@data", ""}, 2, "", "empty"},
    // Numbers.
    {"ScanStartLetters", {"scan", "@data", "a", "--start", "abc"}, 2, "", "not a whole number"},
    {"ScanStartNegative", {"scan", "@data", "a", "--start", "-1"}, 2, "", "not a whole number"},
    {"ScanStartExponent", {"scan", "@data", "a", "--start", "1e9"}, 2, "", "not a whole number"},
    {"ScanStartOver32Bits", {"scan", "@data", "a", "--start", "4294967296"}, 2, "", "not a whole number"},
    {"ScanStartPlus", {"scan", "@data", "a", "--start", "+1"}, 2, "", "not a whole number"},
    {"ScanStartEmpty", {"scan", "@data", "a", "--start", ""}, 2, "", "not a whole number"},
    {"ScanLimitZero", {"scan", "@data", "a", "--limit", "0"}, 2, "", "not a whole number"},
    {"ScanOptionWithoutValue", {"scan", "@data", "a", "--limit"}, 2, "", "needs a value"},
    {"ScanTooFewArguments", {"scan", "@data"}, 2, "", "expects FILE"},
    {"ScanTooManyArguments", {"scan", "@data", "a", "b", "c", "d", "e"}, 2, "", "expects FILE"},
    // Files that cannot be scanned: checked as show and count check them,
    // in the same words.
    {"ScanMissingFile", {"scan", "@missing", "a"}, 2, "", "No such file"},
    {"ScanDirectory", {"scan", "@dir", "a"}, 2, "", "Is a directory"},
    {"ScanFifo", {"scan", "@fifo", "a"}, 2, "", "not a regular file"},
    {"ScanEmptyFile", {"scan", "@empty", "a"}, 2, "", "empty.dat: not a demo data file (too short)"},
    {"ScanOtherWritersLayoutIsNotOurs", {"scan", "@raw", "NEEDLE"}, 2, "", "raw.dat: not a demo data file"},
    {"ScanTruncated", {"scan", "@truncated", "a"}, 2, "", "truncated.dat: size is 300 bytes, but its header says 385"},
    // With --layout-only, only what the layout itself rules out.
    {"ScanLayoutDirectory", {"scan", "@dir", "a", "--layout-only"}, 2, "", "not a regular file"},
    {"ScanLayoutEmptyFile", {"scan", "@empty", "a", "--layout-only"}, 2, "", "empty.dat: not a demo data file: 0 bytes, less than a header"},
    {"ScanLayoutShortHeader", {"scan", "@short", "a", "--layout-only"}, 2, "", "not a demo data file: 24 bytes, less than a header"},
    {"ScanLayoutSlotLength0", {"scan", "@slot0", "a", "--layout-only"}, 2, "", "slot length 0 out of range"},
    {"ScanLayoutSlotLength68", {"scan", "@slot68", "a", "--layout-only"}, 2, "", "slot length 68 out of range"},
    {"ScanLayoutSlotLength32641", {"scan", "@slot32641", "a", "--layout-only"}, 2, "", "slot length 32641 out of range"},
    {"ScanLayoutDataOffset65531", {"scan", "@offset65531", "a", "--layout-only"}, 2, "", "data offset 65531 out of range"},
    {"ScanLayoutTruncated", {"scan", "@truncated", "e", "--layout-only", "--count"}, 0, "4\n", ""},
    // show: labelled fields, trailing blanks dropped, leading ones kept.
    {"ShowRecord", {"show", "@data", "4"}, 0,
     "CODE: DELT\nNAME: DELTA\nNUMBER: 9999-1000-1000-1000\nPURCH:   Zebra Quartz 42\n", ""},
    {"ShowUtf8", {"show", "@data", "2"}, 0,
     "CODE: BETA\nNAME: BETA\nNUMBER: 1111-2222-3333-4444\nPURCH: Caf\xC3\xA9 cr\xC3\xA8me\n", ""},
    {"ShowCLocaleBytes", {"show", "@data", "2"}, 0,
     "CODE: BETA\nNAME: BETA\nNUMBER: 1111-2222-3333-4444\nPURCH: Caf\xE9 cr\xE8me\n", "", kC},
    {"ShowLast", {"show", "@data", "5"}, 0,
     "CODE: EPSI\nNAME: EPSILON\nNUMBER: 1234-5678-9012-3456\nPURCH: WIDGET Caf\xC3\xA9\n", ""},
    {"ShowZero", {"show", "@data", "0"}, 2, "", "not a whole number"},
    {"ShowPastLast", {"show", "@data", "6"}, 2, "", "no record 6"},
    {"ShowLetters", {"show", "@data", "abc"}, 2, "", "not a whole number"},
    {"ShowNegative", {"show", "@data", "--", "-1"}, 2, "", "not a whole number"},
    {"ShowExponent", {"show", "@data", "1e9"}, 2, "", "not a whole number"},
    {"ShowOver32Bits", {"show", "@data", "4294967296"}, 2, "", "not a whole number"},
    {"ShowMissingFile", {"show", "@missing", "1"}, 2, "", "missing.dat"},
    {"ShowNotOurs", {"show", "@raw", "1"}, 2, "", "raw.dat"},
    {"ShowDirectory", {"show", "@dir", "1"}, 2, "", "fleetscan-cli-"},
    {"ShowWrongArguments", {"show", "@data"}, 2, "", "expects FILE and N"},
    // count.
    {"Count", {"count", "@data"}, 0, "5\n", ""},
    {"CountMissingFile", {"count", "@missing"}, 2, "", "missing.dat"},
    {"CountNotOurs", {"count", "@raw"}, 2, "", "raw.dat"},
    {"CountFifo", {"count", "@fifo"}, 2, "", "fifo.dat"},
    {"CountEmptyFile", {"count", "@empty"}, 2, "", "empty.dat"},
    {"CountWrongArguments", {"count", "@data", "@data"}, 2, "", "expects FILE"},
    // Dispatch.
    {"NoCommand", {}, 2, "", "no command given"},
    {"UnknownCommand", {"find", "@data"}, 2, "", "unknown command \"find\" (see fleetscan --help)"},
    // Argument forms: "--x=v", "--x v", short options, joined short values.
    {"ScanLimitWithEquals", {"scan", "@data", "widget", "--limit=2"}, 0, "1\n3\n", ""},
    {"ScanStartWithEquals", {"scan", "@data", "--start=1", "widget"}, 0, "3\n5\n", ""},
    {"ScanLimitShort", {"scan", "@data", "widget", "-m", "1"}, 0, "1\n", ""},
    {"ScanLimitShortJoined", {"scan", "@data", "widget", "-m2"}, 0, "1\n3\n", ""},
    {"ScanModeWithEquals", {"scan", "@data", "widget", "--mode=x"}, 0, "3\n", ""},
    {"ScanExact", {"scan", "@data", "widget", "--exact"}, 0, "3\n", ""},
    {"ScanExactShort", {"scan", "@data", "-s", "WIDGET"}, 0, "5\n", ""},
    {"ScanShortFlagsTogether", {"scan", "@data", "widget", "-sc"}, 0, "1\n", ""},
    {"ScanExactAndMode", {"scan", "@data", "widget", "--exact", "--mode", "All"}, 2, "", "excludes"},
    {"ScanUnknownLongOption", {"scan", "@data", "a", "--colour"}, 2, "",
     "unknown option --colour (see fleetscan scan --help)"},
    {"ScanLimitEqualsEmpty", {"scan", "@data", "a", "--limit="}, 2, "", "--limit needs a value"},
    // An empty value after "=" is no value: the next argument is not taken.
    {"ScanModeEqualsEmpty", {"scan", "@data", "widget", "--mode=", "x"}, 2, "", "scan: --mode needs a value"},
    {"ScanModeEqualsEmptyBeforeFlag", {"scan", "@data", "widget", "--mode=", "-c"}, 2, "",
     "scan: --mode needs a value"},
    {"ScanStartEqualsEmpty", {"scan", "@data", "widget", "--start=", "1"}, 2, "", "scan: --start needs a value"},
    {"ScanLimitEqualsEmptyBeforeValue", {"scan", "@data", "widget", "--limit=", "2"}, 2, "",
     "scan: --limit needs a value"},
    {"ScanThreadsEqualsEmpty", {"scan", "@data", "widget", "--threads=", "1"}, 2, "",
     "scan: --threads needs a value"},
    {"ShowUnknownOption", {"show", "@data", "1", "--all"}, 2, "", "unknown option --all"},
    {"UnknownOptionBeforeCommand", {"--bogus", "scan"}, 2, "", "unknown option --bogus (see fleetscan --help)"},
    {"Version", {"--version"}, 0, "fleetscan " FLEETSCAN_VERSION "\n", ""},
    {"CommandVersion", {"count", "--version"}, 0, "fleetscan " FLEETSCAN_VERSION "\n", ""},
    {"VersionShort", {"-V"}, 0, "fleetscan " FLEETSCAN_VERSION "\n", ""},
    {"CommandVersionShort", {"scan", "-V"}, 0, "fleetscan " FLEETSCAN_VERSION "\n", ""},
    // scan --count and --show.
    {"ScanCount", {"scan", "@data", "widget", "--count"}, 0, "3\n", ""},
    {"ScanCountShort", {"scan", "@data", "widget", "-c"}, 0, "3\n", ""},
    {"ScanCountNone", {"scan", "@data", "widget", "zebra", "--count"}, 1, "0\n", ""},
    {"ScanCountLimit", {"scan", "@data", "widget", "--count", "--limit", "2"}, 0, "2\n", ""},
    {"ScanShow", {"scan", "@data", "widget", "--show", "--start", "1"}, 0,
     "3\tGAMM\tGAMMA\t5555-6666-7777-8888\twidget -x\n"
     "5\tEPSI\tEPSILON\t1234-5678-9012-3456\tWIDGET Caf\xC3\xA9\n", ""},
    {"ScanShowCLocale", {"scan", "@data", "caf\xE9", "--show", "--limit", "1"}, 0,
     "2\tBETA\tBETA\t1111-2222-3333-4444\tCaf\xE9 cr\xE8me\n", "", kC},
    {"ScanShowOtherWritersLayout", {"scan", "@raw", "NEEDLE", "--show", "--layout-only"}, 0,
     "2\tseco\tnd Needle\t\t\n", ""},
    {"ScanShowLeadingBlanksKept", {"scan", "@data", "zebra", "--show"}, 0,
     "4\tDELT\tDELTA\t9999-1000-1000-1000\t  Zebra Quartz 42\n", ""},
    {"ScanShowEscapes", {"scan", "@controls", "forged", "--show"}, 0,
     "1\tA\\tB\tline\\nforged\t\\x1B[2J\tback\\\\slash \\x9B\n", ""},
    {"ScanCountAndShow", {"scan", "@data", "widget", "--count", "--show"}, 2, "", "excludes"},
    // show with several numbers and ranges, the file read once.
    {"ShowSeveral", {"show", "@data", "4", "1"}, 0,
     "RECORD: 4\nCODE: DELT\nNAME: DELTA\nNUMBER: 9999-1000-1000-1000\nPURCH:   Zebra Quartz 42\n\n"
     "RECORD: 1\nCODE: ALPH\nNAME: ALPHA\nNUMBER: 1000-2000-3000-4000\nPURCH: Widget\n", ""},
    {"ShowRange", {"show", "@data", "2-3"}, 0,
     "RECORD: 2\nCODE: BETA\nNAME: BETA\nNUMBER: 1111-2222-3333-4444\nPURCH: Caf\xC3\xA9 cr\xC3\xA8me\n\n"
     "RECORD: 3\nCODE: GAMM\nNAME: GAMMA\nNUMBER: 5555-6666-7777-8888\nPURCH: widget -x\n", ""},
    {"ShowRangeOfOne", {"show", "@data", "5-5"}, 0,
     "CODE: EPSI\nNAME: EPSILON\nNUMBER: 1234-5678-9012-3456\nPURCH: WIDGET Caf\xC3\xA9\n", ""},
    {"ShowRangeBackwards", {"show", "@data", "3-2"}, 2, "", "runs backwards"},
    {"ShowRangePastLast", {"show", "@data", "1", "4-9"}, 2, "", "has 5 records, no record 6"},
    {"ShowRangeFromZero", {"show", "@data", "0-2"}, 2, "", "not a whole number"},
    {"ShowRangeOpen", {"show", "@data", "2-"}, 2, "", "not a whole number"},
    {"ShowEscapes", {"show", "@controls", "1"}, 0,
     "CODE: A\\tB\nNAME: line\\nforged\nNUMBER: \\x1B[2J\nPURCH: back\\\\slash \\x9B\n", ""},
    // A file name that would break the message line is shown escaped.
    {"ScanFileNameEscaped", {"scan", "@newline", "a"}, 2, "", "new\\nline.dat"},
    {"ShowFileNameEscaped", {"show", "@newline", "1"}, 2, "", "new\\nline.dat"},
};

// Deriving from FleetscanTest brings in Run, the fixture files and the static set-up. The second
// base supplies GetParam.
class FleetscanCaseTest : public FleetscanTest,
                          public ::testing::WithParamInterface<Case> {};

TEST_P(FleetscanCaseTest, ExitsAndPrintsAsExpected) {
  const Case& c = GetParam();
  Outcome outcome = Run(c.args, c.locale);
  EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.err;
  EXPECT_EQ(outcome.out, c.out);
  // An empty expectation is a demand for silence and not a wildcard: a warning on standard error
  // fails the case even when output and status are right.
  if (c.err.empty()) {
    EXPECT_EQ(outcome.err, "");
  } else {
    ExpectOneLine(outcome.err);
    EXPECT_NE(outcome.err.find(c.err), std::string::npos) << outcome.err;
    // rfind with position 0 can match at the start alone, so this asks for a prefix. It stops at
    // the program name because the table also has errors raised before a command is known.
    EXPECT_EQ(outcome.err.rfind("fleetscan", 0), 0u) << outcome.err;
  }
}

// Names tests after the row instead of its index, so a failure can be found, or run alone with a
// filter, even after rows are added.
INSTANTIATE_TEST_SUITE_P(Cases, FleetscanCaseTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A command with FILE "-" and the file on standard input, against the same
// command on the file: the same output, exit status and message, but for
// the name ("standard input" for the file's).
struct InputCase {
  const char* name;
  std::vector<std::string> args;  // the file in the second place
};

std::ostream& operator<<(std::ostream& os, const InputCase& c) { return os << c.name; }

// Rows belong here when a stream can give exactly what the file gives. Records asked of show are
// therefore in ascending order, and the truncated file appears just with --layout-only, where its
// size is not compared with the header. Where the two differ, the row goes in kInputOnlyCases.
const InputCase kInputCases[] = {
    {"Scan", {"scan", "@data", "widget"}},
    {"ScanNothingMatched", {"scan", "@data", "widget", "zebra"}},
    {"ScanStartAndLimit", {"scan", "@data", "widget", "--start", "1", "--limit", "1"}},
    {"ScanCount", {"scan", "@data", "widget", "--count"}},
    {"ScanShow", {"scan", "@data", "widget", "--show"}},
    {"ScanJson", {"scan", "@json", "a", "--json"}},
    {"ScanShowEscapes", {"scan", "@controls", "forged", "--show"}},
    {"ScanExact", {"scan", "@data", "WIDGET", "--exact", "-j", "4"}},
    {"ScanOtherWritersLayout", {"scan", "@raw", "NEEDLE", "--layout-only", "--show"}},
    {"ScanNotOurs", {"scan", "@raw", "NEEDLE"}},
    {"ScanEmpty", {"scan", "@empty", "a"}},
    {"ScanLayoutEmpty", {"scan", "@empty", "a", "--layout-only"}},
    {"ScanLayoutShortHeader", {"scan", "@short", "a", "--layout-only"}},
    {"ScanLayoutSlotLength68", {"scan", "@slot68", "a", "--layout-only"}},
    {"ScanLayoutDataOffset65531", {"scan", "@offset65531", "a", "--layout-only"}},
    {"ScanLayoutTruncated", {"scan", "@truncated", "e", "--layout-only", "--count"}},
    {"Count", {"count", "@data"}},
    {"CountNotOurs", {"count", "@raw"}},
    {"CountEmpty", {"count", "@empty"}},
    {"Show", {"show", "@data", "4"}},
    {"ShowSeveral", {"show", "@data", "1", "2-3", "5"}},
    {"ShowPastLast", {"show", "@data", "2", "6"}},
    {"ShowEscapes", {"show", "@controls", "1"}},
    {"ShowNotOurs", {"show", "@raw", "1"}},
};

// A class of its own because a parameterized suite has a single parameter type.
class FleetscanInputCaseTest : public FleetscanTest, public ::testing::WithParamInterface<InputCase> {};

TEST_P(FleetscanInputCaseTest, StandardInputAsTheFile) {
  const InputCase& c = GetParam();
  // The run on the file serves as the expected result, so the table holds no output of its own.
  // What that run should print is the business of kCases.
  const Outcome onFile = Run(c.args);
  std::vector<std::string> piped = c.args;
  // Relies on the fixture key being the second argument, after the command. The key is still read
  // from c.args below, since only the copy is changed.
  piped[1] = "-";
  const Outcome onInput = RunOnInput(piped, c.args[1]);
  EXPECT_EQ(onInput.exitCode, onFile.exitCode) << onInput.err;
  EXPECT_EQ(onInput.out, onFile.out);
  std::string err = onFile.err;
  const std::string& path = files_.at(c.args[1]);
  // Swaps the path for the stream's name, so "<path>: not a demo data file" becomes "standard
  // input: not a demo data file". Runs without a message contain no path and are compared as they
  // are, which then requires silence from both.
  if (const std::size_t at = err.find(path); at != std::string::npos) err.replace(at, path.size(), "standard input");
  EXPECT_EQ(onInput.err, err);
}

INSTANTIATE_TEST_SUITE_P(Cases, FleetscanInputCaseTest, ::testing::ValuesIn(kInputCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Where a stream cannot do what the file does: its size is known at its end
// only, after what came before was shown; and it cannot be read backwards.
struct InputOnlyCase {
  const char* name;
  std::vector<std::string> args;  // "-" for FILE
  // A key of files_, looked up by RunOnInput, which throws if the table names a file that set-up
  // did not make.
  const char* file;               // on standard input
  int exitCode;
  std::string out;
  std::string err;  // the whole of standard error
};

std::ostream& operator<<(std::ostream& os, const InputOnlyCase& c) { return os << c.name; }

// These strings must stay above kInputOnlyCases, which copies them. Objects of this kind in one
// source file are initialized in the order of their definition, so a table placed earlier would
// read strings not yet constructed.
const std::string kCutShort = "standard input: size is 300 bytes, but its header says 385 (truncated or extended)\n";
// The file has 389 bytes, yet the message says 386: one byte past the 385 expected is enough to
// know that the stream is too long, hence "or more".
const std::string kRunsOn = "standard input: size is 386 bytes or more, but its header says 385 (truncated or extended)\n";
// There is no "RECORD:" line, because show prints that heading only when more than one record is
// asked for.
const std::string kRecord1 = "CODE: ALPH\nNAME: ALPHA\nNUMBER: 1000-2000-3000-4000\nPURCH: Widget\n";
const std::string kRecord5 = "CODE: EPSI\nNAME: EPSILON\nNUMBER: 1234-5678-9012-3456\nPURCH: WIDGET Caf\xC3\xA9\n";

// Matches already printed stay printed, and the status still becomes 2 once the size turns out
// wrong. The truncated stream gives 1 and 3 and then the error, as record 5 does not arrive whole.
// The four extra bytes "more" are found as record 6 with --layout-only and ignored as text without
// it. For show, "2-4" followed by "4" is refused before any output, so the order must be strictly
// ascending.
const InputOnlyCase kInputOnlyCases[] = {
    {"ScanTruncated", {"scan", "-", "widget"}, "@truncated", 2, "1\n3\n", "fleetscan scan: " + kCutShort},
    {"ScanExtended", {"scan", "-", "widget"}, "@extended", 2, "1\n3\n5\n", "fleetscan scan: " + kRunsOn},
    // A count of a stream that failed would read as the whole answer.
    {"ScanCountTruncated", {"scan", "-", "widget", "--count"}, "@truncated", 2, "", "fleetscan scan: " + kCutShort},
    {"ScanJsonExtended", {"scan", "-", "epsilon", "--json"}, "@extended", 2,
     "{\"record\":5,\"CODE\":\"EPSI\",\"NAME\":\"EPSILON\",\"NUMBER\":\"1234-5678-9012-3456\",\"PURCH\":\"WIDGET Caf\xC3\xA9\"}\n",
     "fleetscan scan: " + kRunsOn},
    // Past the header's records, the bytes are only counted: none is a record.
    {"ScanExtendedLayoutOnly", {"scan", "-", "more", "--layout-only"}, "@extended", 0, "6\n", ""},
    {"ScanExtendedNotPastTheRecords", {"scan", "-", "more"}, "@extended", 2, "", "fleetscan scan: " + kRunsOn},
    {"CountTruncated", {"count", "-"}, "@truncated", 2, "", "fleetscan count: " + kCutShort},
    {"CountExtended", {"count", "-"}, "@extended", 2, "", "fleetscan count: " + kRunsOn},
    {"ShowTruncatedBeforeTheRecord", {"show", "-", "5"}, "@truncated", 2, "", "fleetscan show: " + kCutShort},
    {"ShowTruncatedAfterTheRecord", {"show", "-", "1"}, "@truncated", 2, kRecord1, "fleetscan show: " + kCutShort},
    {"ShowExtended", {"show", "-", "5"}, "@extended", 2, kRecord5, "fleetscan show: " + kRunsOn},
    {"ShowBackwards", {"show", "-", "4", "1"}, "@data", 2, "",
     "fleetscan show: standard input is read once: give its records in ascending order\n"},
    {"ShowOverlapping", {"show", "-", "2-4", "4"}, "@data", 2, "",
     "fleetscan show: standard input is read once: give its records in ascending order\n"},
};

class FleetscanInputOnlyCaseTest : public FleetscanTest, public ::testing::WithParamInterface<InputOnlyCase> {};

TEST_P(FleetscanInputOnlyCaseTest, ExitsAndPrintsAsExpected) {
  const InputOnlyCase& c = GetParam();
  // Run in the UTF-8 locale that RunOnInput fixes, which is why kRecord5 and the JSON row spell
  // the accented letter as two bytes.
  const Outcome outcome = RunOnInput(c.args, c.file);
  EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.err;
  EXPECT_EQ(outcome.out, c.out);
  // Compared whole, unlike the partial match for kCases. The stream's name is the same on every
  // machine, whereas a fixture path varies with the temporary folder.
  EXPECT_EQ(outcome.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(Cases, FleetscanInputOnlyCaseTest, ::testing::ValuesIn(kInputOnlyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FleetscanTest, ScanJsonParsesToTheFieldsShowShows) {
  const Outcome json = Run({"scan", "@json", "a", "--json"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(json.err, "");
  // UTF-8 in every locale: JSON has no other encoding.
  EXPECT_EQ(Run({"scan", "@json", "a", "--json"}, kC).out, json.out);

  // What a JSON parser must return, that is, with JSON's own escapes undone. The stored byte 0x85
  // is expected as 0xC2 0x85, and leading blanks remain.
  struct Expected {
    std::uint32_t record;
    const char* fields[4];  // UTF-8, trailing blanks removed
  };
  const Expected expected[] = {
      {1, {"QUOT", "Caf\xC3\xA9 \xC3\x80\xC3\xBF", "say \"hi\"", "back\\slash \"q\" \xC3\xA9"}},
      {2, {"CTRL", "tab\there", "\x01\x7F\xC2\x85", "  lead blanks kept"}},
      {3, {"PLAI", "", "", "quiet"}},
  };
  // Also run in the UTF-8 locale, so its fields can be compared with the JSON values byte for
  // byte.
  const Outcome show = Run({"scan", "@json", "a", "--show"});
  std::istringstream jsonLines(json.out), showLines(show.out);
  std::string jsonLine, showLine;
  // Walks both outputs in step, one line per record. This holds because a newline inside a field
  // would be escaped in either form.
  for (const Expected& e : expected) {
    ASSERT_TRUE(std::getline(jsonLines, jsonLine));
    ASSERT_TRUE(std::getline(showLines, showLine));
    SCOPED_TRACE(jsonLine);
    // The ordered variant keeps members as they stand in the text. The plain json type sorts its
    // keys, and the check of their order below would then say nothing about the output.
    const nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(jsonLine);
    std::vector<std::string> keys;
    for (const auto& item : parsed.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"record", "CODE", "NAME", "NUMBER", "PURCH"}));
    EXPECT_EQ(parsed.at("record").get<std::uint32_t>(), e.record);
    // --show's line: the same record, its fields escaped where a control
    // character would break the line, and otherwise the same text.
    std::vector<std::string> shown;
    std::istringstream columns(showLine);
    // Splitting on tabs is sound because a tab inside a field is shown as a backslash and a "t":
    // "tab\there" stays one column.
    for (std::string column; std::getline(columns, column, '\t');) shown.push_back(column);
    // getline yields no column after a final tab, so a line ending in an empty field would come
    // out short. Padding to five keeps the index i + 1 below within bounds.
    shown.resize(5);
    EXPECT_EQ(shown[0], std::to_string(e.record));
    for (int i = 0; i < 4; ++i) {
      // keys[0] is "record", so field i is found under keys[i + 1], and in the same place in
      // `shown`.
      const std::string value = parsed.at(keys[i + 1]).get<std::string>();
      EXPECT_EQ(value, e.fields[i]);
      // --show doubles a backslash, JSON's own escape undone by the parser.
      std::string escaped;
      for (const char c : value) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
      // Record 2 holds control characters, which --show writes as \t or \x01, so plain doubling of
      // backslashes cannot reproduce its columns. Its JSON values have already been compared with
      // the expected fields above.
      if (e.record != 2) {
        EXPECT_EQ(escaped, shown[i + 1]);
      }
    }
  }
  // Three records, three lines: anything further would be a surplus match or a stray line break.
  EXPECT_FALSE(std::getline(jsonLines, jsonLine));
}

TEST_F(FleetscanTest, HelpForEachCommand) {
  for (const char* command : {"scan", "show", "count", "create"}) {
    SCOPED_TRACE(command);
    for (const char* help : {"--help", "-h"}) {
      // Help needs no FILE: the command is given nothing else and must still end with 0, writing
      // to standard output and not to standard error.
      Outcome outcome = Run({command, help});
      EXPECT_EQ(outcome.exitCode, 0);
      EXPECT_EQ(outcome.out.rfind(std::string("Usage: fleetscan ") + command, 0), 0u);
      EXPECT_EQ(outcome.err, "");
    }
  }
  Outcome overview = Run({"--help"});
  EXPECT_EQ(overview.exitCode, 0);
  // The newline and two blanks tie the match to an entry at the start of a line, so the mere
  // mention of "show" elsewhere in the text does not satisfy it.
  for (const char* command : {"\n  scan ", "\n  show ", "\n  count ", "\n  create "}) {
    EXPECT_NE(overview.out.find(command), std::string::npos) << command;
  }
}

// --count and --show agree with scan's own list, for matches near the start,
// everywhere and nowhere, and from a start record on.
TEST_F(FleetscanTest, CountAndShowAgreeWithTheList) {
  // The keys come first and the search string second, since the loop puts "scan" in front and
  // traces query[1]. "zzz" covers the empty list, where --count must print 0 and still exit with
  // 1.
  const std::vector<std::vector<std::string>> queries = {
      {"@data", "widget"}, {"@data", "a"}, {"@data", "e", "--start", "2"},
      {"@data", "zzz"},    {"@raw", "d", "--layout-only"},  {"@data", "caf", "-s"}};
  for (const std::vector<std::string>& query : queries) {
    std::vector<std::string> args = {"scan"};
    args.insert(args.end(), query.begin(), query.end());
    SCOPED_TRACE(query[1]);
    const Outcome list = Run(args);
    std::vector<std::string> count = args, show = args;
    count.push_back("--count");
    show.push_back("--show");
    const Outcome counted = Run(count), shown = Run(show);
    // The plain list has one number to a line, so its newlines are the number of matches.
    const std::size_t lines = std::count(list.out.begin(), list.out.end(), '\n');
    EXPECT_EQ(counted.out, std::to_string(lines) + "\n");
    EXPECT_EQ(counted.exitCode, list.exitCode);
    EXPECT_EQ(shown.exitCode, list.exitCode);
    // Each shown line begins with the listed number and a tab.
    std::istringstream numbers(list.out), records(shown.out);
    std::string number, record;
    while (std::getline(numbers, number)) {
      ASSERT_TRUE(std::getline(records, record));
      // The tab is part of the prefix: without it "1" would also accept a line for record 10.
      EXPECT_EQ(record.rfind(number + "\t", 0), 0u) << record;
      // Five columns make four tabs. One more would mean that a field's own tab was printed
      // unescaped.
      EXPECT_EQ(std::count(record.begin(), record.end(), '\t'), 4) << record;
    }
    EXPECT_FALSE(std::getline(records, record)) << record;
  }
}

// A read that fails, a file cut short or replaced mid-scan: the scan ends
// with exit 2 and one line saying why, never as a complete result. The
// fault comes at the fourth read: the check's and the scan's reads of the
// header are the first two.
TEST_F(FleetscanTest, AScanThatStopsShortIsAnError) {
  // Kept untouched as the master copy, because some faults cut or replace the file being scanned.
  const std::string source = folder_->PathOf("many.source");
  // Each record contains an "e", so a complete scan gives exactly 20000 matches and a smaller
  // number shows that the scan stopped early.
  std::vector<Record> records(20000, {"EEEE", "EEE", "1000-1000-1000-1000", "EVERY RECORD"});
  MakeDemoFile(source, records);
  const std::string file = folder_->PathOf("many.dat"), other = folder_->PathOf("other.dat");
  struct {
    // The kind of fault and the number of the read it strikes, parted by a colon. "replace" takes
    // the path of the replacing file as a third part.
    std::string fault;
    // When present, --count must be the last option: the loop looks at options.back() to decide
    // whether the output has to be empty.
    std::vector<std::string> options;
    std::string message;
  } cases[] = {
      {"eio:4", {"-j1"}, "many.dat: read error at offset "},
      {"eio:4", {"-j1", "--count"}, "many.dat: read error at offset "},
      {"eio:5", {"-j4", "--count"}, ": Input/output error"},
      {"eio:4", {"-j1", "--show"}, "many.dat: read error at offset "},
      {"truncate:4", {"-j1"}, "many.dat: ends at offset "},
      {"replace:4:" + other, {"-j1"}, "many.dat: replaced or removed under the scan"},
      {"replace:4:" + other, {"-j1", "--count"}, "many.dat: replaced or removed under the scan"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault + " " + c.options.back());
    // Made afresh for each case, since the one before may have left the file shortened or
    // replaced.
    std::filesystem::copy_file(source, file, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(files_["@data"], other, std::filesystem::copy_options::overwrite_existing);
    // Assembled here and not by Run, which offers no way to add environment variables. The program
    // path therefore has to be put in front by hand.
    std::vector<std::string> args = {FLEETSCAN_BINARY, "scan", file, "e"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    testsupport::ChildOptions options;
    // Under AddressSanitizer its runtime must come first unless told otherwise.
    const char* asan = std::getenv("ASAN_OPTIONS");
    // LD_PRELOAD brings in the library that causes the fault. Options already in ASAN_OPTIONS are
    // kept and the new one is joined on: "a=1" becomes "a=1:verify_asan_link_order=0". The old
    // variable is dropped first so that the child does not get two of that name.
    options.environment = testsupport::EnvironmentWithout(
        [](std::string_view e) { return e.starts_with("ASAN_OPTIONS="); },
        {std::string("LD_PRELOAD=") + FLEETSCAN_READ_FAULT, "FLEETSCAN_READ_FAULT=" + c.fault,
         std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") +
             "verify_asan_link_order=0"});
    const testsupport::ChildOutcome outcome = testsupport::RunChild(args, options);
    // Status 2 is required even where numbers were printed before the fault, so a script can tell
    // a partial list from a whole one.
    EXPECT_EQ(outcome.exitCode, 2) << outcome.err;
    ExpectOneLine(outcome.err);
    EXPECT_EQ(outcome.err.rfind("fleetscan scan: ", 0), 0u) << outcome.err;
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    // Fewer numbers than records, and no count at all.
    EXPECT_LT(std::count(outcome.out.begin(), outcome.out.end(), '\n'), 20000);
    if (c.options.back() == "--count") {
      EXPECT_EQ(outcome.out, "");
    }
  }
  // The same file without a fault: every record.
  std::filesystem::copy_file(source, file, std::filesystem::copy_options::overwrite_existing);
  // The control for the cases above: it shows that their errors come from the faults and not from
  // the file, and that 20000 is the true total.
  EXPECT_EQ(Run({"scan", file, "e", "--count"}).out, "20000\n");
}

// The fields shown come from the very file the scan read, however often
// its name is given to another file meanwhile: each run shows a record that
// holds the string, or finds none, or ends with exit 2 and one line.
TEST_F(FleetscanTest, ShowReadsTheFileTheScanRead) {
  // `next` lies in the same folder as `file`, hence on the same file system, where rename replaces
  // the old name in one step.
  const std::string file = folder_->PathOf("swapped.dat"), next = folder_->PathOf("swapped.next");
  const std::string with = folder_->PathOf("with.source"), without = folder_->PathOf("without.source");
  // Only `with` holds "PIDO", in its record 1; `without` has another record 1.
  std::vector<Record> records(1000, {"BABA", "BABASHIPA", "1000-2000-3000-4000", "MODULAR"});
  records[0] = {"PIDO", "PIDOSHIPA", "1000-2000-3000-4000", "MODULAR"};
  MakeDemoFile(with, records);
  records[0] = {"KUFI", "KUFISHIPA", "1000-2000-3000-4000", "MODULAR"};
  MakeDemoFile(without, records);
  // The name must exist before the first run, which may start before the thread has made its first
  // swap.
  std::filesystem::copy_file(with, file);

  std::atomic<bool> stop{false};
  // Keeps giving the name to another file, beginning with `without`, as i is 0, and alternating
  // from there, until the main thread sets `stop`.
  std::thread swapper([&] {
    for (int i = 0; !stop.load(); ++i) {
      // The copy goes to a second name first. Copying straight over `file` would let a run see a
      // half-written file, which is a different situation from the one tested.
      std::filesystem::copy_file(i % 2 ? with : without, next,
                                 std::filesystem::copy_options::overwrite_existing);
      std::filesystem::rename(next, file);
    }
  });
  int shown = 0, none = 0, failed = 0;
  // Under the sanitizers each run starts ten times slower, and what they
  // look for shows in fewer runs.
  constexpr int kRuns = testsupport::kUnderAddressSanitizer ? 200 : 2000;
  for (int run = 0; run < kRuns; ++run) {
    const Outcome outcome = Run({"scan", file, "PIDO", "--show", "--limit", "1"});
    // A success must show the whole PIDO record. A line with KUFI would mean that the match came
    // from one file and the fields from the other.
    if (outcome.exitCode == 0) {
      ++shown;
      EXPECT_EQ(outcome.out, "1\tPIDO\tPIDOSHIPA\t1000-2000-3000-4000\tMODULAR\n") << run;
    } else if (outcome.exitCode == 1) {
      ++none;
      EXPECT_EQ(outcome.out, "") << run;
    } else {
      ++failed;
      EXPECT_EQ(outcome.exitCode, 2) << run;
      ExpectOneLine(outcome.err);
    }
  }
  // Set before join, or the thread would not end. The loop above must not return early either,
  // since destroying a thread that is still joinable ends the program. The ASSERT inside
  // ExpectOneLine is harmless in this respect: it leaves that helper alone.
  stop = true;
  swapper.join();
  // How the runs divide depends on timing, so the counts are printed for the reader and not
  // checked.
  std::printf("shown %d, none found %d, failed %d\n", shown, none, failed);
}

TEST_F(FleetscanTest, StatsOnStandardError) {
  // The bytes read: the raw file's 25-byte header, then its records from
  // offset 105 in windows of 74 bytes, from the start record on.
  struct {
    std::vector<std::string> args;
    std::string out;
    // Put into a regular expression as it stands, so it must hold no characters that are special
    // there. The byte counts are 25 + 3 * 74 = 247, 25 + 2 * 74 = 173 from the second record on,
    // and 25 when the start lies past the last record. A limit of 2 still reads 247, so it does
    // not reduce the bytes read here.
    const char* stats;
  } cases[] = {
      {{"scan", "@raw", "d", "--stats"}, "1\n2\n3\n", "3 matches, 247 bytes in "},
      {{"scan", "@raw", "d", "--stats", "--limit", "2"}, "1\n2\n", "2 matches, 247 bytes in "},
      {{"scan", "@raw", "d", "--stats", "--start", "1"}, "2\n3\n", "2 matches, 173 bytes in "},
      {{"scan", "@raw", "zzz", "--stats", "--start", "9"}, "", "0 matches, 25 bytes in "},
      {{"scan", "@raw", "d", "--stats", "--count", "-j", "3"}, "3\n", "3 matches, 247 bytes in "},
      // The records shown are read beside the scan, not counted in it.
      {{"scan", "@raw", "d", "--stats", "--show"},
       "1\tfirs\tt record\t\t\n2\tseco\tnd Needle\t\t\n3\tthir\td\t\t\n",
       "3 matches, 247 bytes in "},
  };
  // A copy and not a reference, because the loop adds an argument to it.
  for (auto c : cases) {
    c.args.push_back("--layout-only");
    Outcome outcome = Run(c.args);
    EXPECT_EQ(outcome.out, c.out);
    // regex_match must cover the whole text, so this also checks that nothing follows the line.
    // Time, speed and thread count vary from run to run and are matched by shape. The speed may be
    // absent, and the thread count may not be 0.
    EXPECT_TRUE(std::regex_match(
        outcome.err,
        std::regex(std::string(c.stats) +
                   R"([0-9]+\.[0-9]{6} s(, [0-9]+\.[0-9]{2} [kMG]?B/s)?, [1-9][0-9]* threads?, (portable|sse2|avx2)\n)")))
        << outcome.err;
  }
}

TEST_F(FleetscanTest, FailedWriteIsAnError) {
  // The first element names its type so that the braced list is one of string vectors. The others
  // are then converted to it.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"scan", "@data", "widget"},
        {"show", "@data", "1"},
        {"count", "@data"},
        {"scan", "--help"},
        {"--help"}}) {
    SCOPED_TRACE(args[0]);
    // On Linux a write to /dev/full fails with ENOSPC. Output this short may sit in a buffer until
    // the program ends, so the failure has to be noticed at the final flush too.
    Outcome outcome = Run(args, kUtf8, testsupport::ChildStdout::kDevFull);
    // Help is held to the same rule: status 0 would claim that the text had been delivered.
    EXPECT_EQ(outcome.exitCode, 2);
    ExpectOneLine(outcome.err);
    EXPECT_NE(outcome.err.find("cannot write to standard output"), std::string::npos)
        << outcome.err;
  }
}

// A stream whose first part has come and whose rest has not: --limit 1
// prints the first match and ends without waiting for the rest, and
// --line-buffered writes each match's line before the rest comes.
TEST_F(FleetscanTest, AStreamsMatchesComeBeforeItsRest) {
  const std::string file = folder_->PathOf("slow.dat");
  std::vector<Record> records(20000, {"EEEE", "EEE", "1000-1000-1000-1000", "EVERY RECORD"});
  MakeDemoFile(file, records);
  const std::string bytes = testsupport::ReadWholeFile(file);
  // 2000 bytes are more than the 385 of a whole file with five records, so the first match is
  // certain to be in this part. They also fit in a pipe's buffer, which lets the write below
  // finish without waiting for the child.
  const std::string firstPart = bytes.substr(0, 2000), rest = bytes.substr(2000);
  struct {
    const char* name;
    std::vector<std::string> options;
  } const cases[] = {{"--limit 1", {"--limit", "1"}}, {"--line-buffered", {"--show", "--line-buffered"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int in[2], out[2];
    // Close-on-exec keeps the parent's ends out of the child. A child that held in[1] itself would
    // not see the end of its own input. The copies that dup2 makes on descriptors 0 and 1 do not
    // carry the flag.
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<std::string> args = {FLEETSCAN_BINARY, "scan", "-", "e"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    std::vector<char*> argv;
    // These pointers lead into the strings of `args`, which must not change or go away before the
    // spawn. The list has to end with a null pointer.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t child;
    // Spawned by hand because the input is delivered in two parts, with the output read in
    // between, while ChildOptions takes the input as one string.
    ASSERT_EQ(posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up the child's ends. With out[1] open here the draining loop would not
    // see the end of the output, and with in[0] open a write after the child's exit would block on
    // a full pipe instead of failing.
    close(in[0]);
    close(out[1]);
    ASSERT_EQ(write(in[1], firstPart.data(), firstPart.size()), static_cast<ssize_t>(firstPart.size()));
    // The first line, the rest of the stream held back; a guard of 60 s
    // against a scan that waits for it.
    std::string printed;
    // A read may return part of a line, so the pieces are gathered until a newline has come.
    while (printed.find('\n') == std::string::npos) {
      pollfd ready{out[0], POLLIN, 0};
      // poll returns 0 when the time runs out, which fails the test. It also returns 1 when the
      // child has closed its output, and the read that follows then gives 0 and is caught by the
      // next check.
      ASSERT_EQ(poll(&ready, 1, 60000), 1) << "no line while the rest of the stream is held back";
      char got[4096];
      const ssize_t n = read(out[0], got, sizeof got);
      ASSERT_GT(n, 0) << "output ended before a line";
      printed.append(got, static_cast<std::size_t>(n));
    }
    // Holds for both cases: "1" and a newline with --limit, "1" and a tab with --show.
    EXPECT_EQ(printed.rfind("1", 0), 0u) << printed;
    // The rest, while the output is drained. The --limit scan may have
    // gone: the write then fails, without a signal.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    // Needs a thread because both pipes have limited room. If this thread wrote the rest itself,
    // the child could block on its full output while the write blocked on a full input, and
    // neither would go on.
    std::thread writer([&] {
      (void)!write(in[1], rest.data(), rest.size());
      // Marks the end of the stream; without it the --line-buffered scan would go on waiting for
      // input.
      close(in[1]);
    });
    char got[65536];
    // Ends when read returns 0, that is, when the child has closed its output. What it prints is
    // thrown away, since the first line was the point of the test.
    while (read(out[0], got, sizeof got) > 0) {
    }
    writer.join();
    std::signal(SIGPIPE, previous);
    close(out[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // WIFEXITED comes first because WEXITSTATUS has a meaning only for a normal exit. A child
    // killed by a signal fails here.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
}

TEST_F(FleetscanTest, ClosedPipeEndsQuietly) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"scan", "@data", "widget"},
        {"show", "@data", "1"},
        {"count", "@data"}}) {
    SCOPED_TRACE(args[0]);
    // The reader has gone, as when output is piped into head. In contrast to the full device in
    // FailedWriteIsAnError, this counts as a normal end: status 0 and no message.
    Outcome outcome = Run(args, kUtf8, testsupport::ChildStdout::kClosedPipe);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.err, "");
  }
}

}  // namespace

}  // namespace fleetscan::cli
