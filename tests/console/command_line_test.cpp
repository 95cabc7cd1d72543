/*
 * Passes argument lists to the command line reader and checks the outcome it returns: whether to
 * run, the exit status, the text for stdout and stderr, and the options. Nothing is printed and
 * the process does not exit, so many lines can be tried in one test. Help and version end with
 * status 0, a wrong argument with 2 and a hint. The last test also covers the text form of the
 * monitor-only switch.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/command_line.h"

namespace trv {
namespace {

// Second line of each refusal; the tables below hold just the first line and add this one when
// comparing.
const char kHint[] = "Try 'trv_lk70 --help' for more information.\n";

TEST(CommandLine, AnswersHelpAndVersionInEverySpellingAndRunsWithoutOptions) {
  struct Case {
    std::vector<std::string> args;
    bool run;
    const char* out;  // the start of what goes to stdout
  };
  // Must outlive the table, whose rows keep pointers into this string.
  const std::string version = std::string("trv_lk70 ") + ProgramVersion() + "\n";
  const Case cases[] = {
      {{}, true, ""},
      {{"--help"}, false, "Usage: trv_lk70 [OPTION]...\n"},
      {{"-h"}, false, "Usage: trv_lk70 [OPTION]...\n"},
      {{"--he"}, false, "Usage: trv_lk70 [OPTION]...\n"},
      {{"--version"}, false, version.c_str()},
      {{"--vers"}, false, version.c_str()},
      {{"-V"}, false, version.c_str()},
  };
  for (const Case& c : cases) {
    const CommandLineOutcome o = ReadCommandLine(c.args);
    const std::string name = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(o.run, c.run) << name;
    EXPECT_EQ(o.status, 0) << name;
    // Compares only as many characters as the row gives, so the usage text can grow without
    // changing the table.
    EXPECT_EQ(o.out.substr(0, std::string(c.out).size()), c.out) << name;
    EXPECT_EQ(o.err, "") << name;
    if (!c.run) {
      // Calling back() on an empty string is undefined, hence the check only for rows that must
      // print something.
      EXPECT_EQ(o.out.back(), '\n') << name;
    }
  }
  EXPECT_STRNE(ProgramVersion(), "unknown");
}

TEST(CommandLine, UsageListsEveryOptionWithItsShortName) {
  const std::string usage = ReadCommandLine({"--help"}).out;
  EXPECT_NE(usage.find("  -h, --help "), std::string::npos) << usage;
  EXPECT_NE(usage.find("  -V, --version "), std::string::npos) << usage;
  EXPECT_NE(usage.find("Exit status:"), std::string::npos) << usage;
}

TEST(CommandLine, AWrongArgumentGetsATwoLineHintAndStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    const char* firstLine;
  };
  // Long names may be shortened while they fit one option: --he is accepted above, but --f fits
  // two and is refused. An error also wins over a help request earlier on the line, as the row
  // with --help and extra shows.
  const Case cases[] = {
      {{"--port=/dev/ttyS1"}, "trv_lk70: unrecognized option '--port'\n"},
      {{"-x"}, "trv_lk70: invalid option -- 'x'\n"},
      {{"--help=yes"}, "trv_lk70: option '--help' doesn't allow an argument\n"},
      {{"--help", "extra"}, "trv_lk70: unexpected argument 'extra'\n"},
      {{"extra"}, "trv_lk70: unexpected argument 'extra'\n"},
      {{"--f"}, "trv_lk70: option '--f' is ambiguous\n"},  // --faults, --format
      {{"--faults", "--format"}, "trv_lk70: option '--format' requires an argument\n"},
  };
  for (const Case& c : cases) {
    const CommandLineOutcome o = ReadCommandLine(c.args);
    const std::string name = c.args[0];
    EXPECT_FALSE(o.run) << name;
    EXPECT_EQ(o.status, 2) << name;
    EXPECT_EQ(o.out, "") << name;
    EXPECT_EQ(o.err, std::string(c.firstLine) + kHint) << name;
  }
}

TEST(CommandLine, FaultHistoryOptionsShapeTheRequest) {
  // Without a folder or format, the request falls back to the current folder and plain text.
  CommandLineOutcome o = ReadCommandLine({"--faults"});
  EXPECT_TRUE(o.run);
  EXPECT_TRUE(o.options.faults);
  EXPECT_EQ(o.options.history.folder, ".");
  EXPECT_EQ(o.options.history.format, FaultHistoryFormat::kText);

  // A value after "=" or as the next argument, as getopt takes it.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--format=csv", "--faults", "/srv/site", "--device", "b", "--since=1996-03-05"},
        std::vector<std::string>{"--faults", "/srv/site", "--format", "csv", "--device=b", "--since",
                                 "1996-03-05"}}) {
    o = ReadCommandLine(args);
    EXPECT_EQ(o.err, "") << args[0];
    EXPECT_TRUE(o.run) << args[0];
    EXPECT_TRUE(o.options.faults) << args[0];
    EXPECT_EQ(o.options.history.folder, "/srv/site") << args[0];
    EXPECT_EQ(o.options.history.format, FaultHistoryFormat::kCsv) << args[0];
    // The short form b is turned into the full device name.
    EXPECT_EQ(o.options.history.device, "Unit B") << args[0];
    // The date is packed into one number as year, month, day, hour, minute and second; a date
    // without a time means midnight, so 1996-03-05 gives 19960305000000.
    EXPECT_EQ(o.options.history.since, 19960305000000) << args[0];
    // An end that was not given stays unset rather than taking a default date.
    EXPECT_FALSE(o.options.history.until) << args[0];
  }

  // Options that are valid by themselves but wrong together, or that have values the reader cannot
  // take. Since --faults accepts one folder, a second one is named in the message.
  const struct {
    std::vector<std::string> args;
    const char* firstLine;
  } refused[] = {
      {{"--format=csv"}, "trv_lk70: --format, --since, --until and --device go with --faults\n"},
      {{"--faults", "a", "b"}, "trv_lk70: --faults takes one folder, not 'b' as well\n"},
      {{"--faults", "--format=xml"}, "trv_lk70: --format takes text, csv, json or jsonl, not 'xml'\n"},
      {{"--faults", "--until=yesterday"},
       "trv_lk70: --until takes YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS], not 'yesterday'\n"},
      {{"--monitor-only", "here"}, "trv_lk70: unexpected argument 'here'\n"},
  };
  for (const auto& c : refused) {
    o = ReadCommandLine(c.args);
    EXPECT_FALSE(o.run) << c.args[0];
    EXPECT_EQ(o.status, 2) << c.args[0];
    EXPECT_EQ(o.err, std::string(c.firstLine) + kHint) << c.args[0];
  }
}

TEST(CommandLine, MonitorOnlyByOptionOrEnvironment) {
  EXPECT_TRUE(ReadCommandLine({"--monitor-only"}).options.monitorOnly);
  EXPECT_FALSE(ReadCommandLine({}).options.monitorOnly);
  for (const char* on : {"1", "yes", "true", "on", "Y"}) EXPECT_TRUE(MonitorOnlyAsked(on)) << on;
  // A null pointer is what getenv returns for a variable that is not set, so it must count as off.
  EXPECT_FALSE(MonitorOnlyAsked(nullptr));
  // With OFF here and Y above, both answers are also tried in capitals.
  for (const char* off : {"", "0", "no", "false", "OFF"}) EXPECT_FALSE(MonitorOnlyAsked(off)) << off;
}

}  // namespace
}  // namespace trv
