/*
 * Checks the reader declared in core/command_line.h with help, version and wrong arguments only.
 * Each argument list goes in as a vector, and the returned outcome is compared field by field: run
 * flag, status, stdout text and stderr text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/command_line.h"

namespace trv {
namespace {

const char kHint[] = "Try 'trv_lk70 --help' for more information.\n";

TEST(CommandLine, AnswersHelpAndVersionInEverySpellingAndRunsWithoutOptions) {
  struct Case {
    std::vector<std::string> args;
    bool run;
    const char* out;  // the start of what goes to stdout
  };
  const std::string version = std::string("trv_lk70 ") + ProgramVersion() + "\n";
  // An empty list means the console starts; the shortened --he and --vers must give the same
  // answer as the full names.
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
    EXPECT_EQ(o.out.substr(0, std::string(c.out).size()), c.out) << name;
    EXPECT_EQ(o.err, "") << name;
    if (!c.run) {
      EXPECT_EQ(o.out.back(), '\n') << name;
    }
  }
  // Fails when the build did not supply a version and the program reports the word unknown
  // instead.
  EXPECT_STRNE(ProgramVersion(), "unknown");
}

TEST(CommandLine, UsageListsEveryOptionWithItsShortName) {
  const std::string usage = ReadCommandLine({"--help"}).out;
  // The blanks around the names are part of the match, so the column layout of the usage text is
  // checked too.
  EXPECT_NE(usage.find("  -h, --help "), std::string::npos) << usage;
  EXPECT_NE(usage.find("  -V, --version "), std::string::npos) << usage;
  EXPECT_NE(usage.find("Exit status:"), std::string::npos) << usage;
}

TEST(CommandLine, AWrongArgumentGetsATwoLineHintAndStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    const char* firstLine;
  };
  // The messages follow getopt's wording: a long option is quoted without its value, so
  // --port=/dev/ttyS1 is reported as --port, and a short one as its letter alone.
  const Case cases[] = {
      {{"--port=/dev/ttyS1"}, "trv_lk70: unrecognized option '--port'\n"},
      {{"-x"}, "trv_lk70: invalid option -- 'x'\n"},
      {{"--help=yes"}, "trv_lk70: option '--help' doesn't allow an argument\n"},
      {{"--help", "extra"}, "trv_lk70: unexpected argument 'extra'\n"},
      {{"extra"}, "trv_lk70: unexpected argument 'extra'\n"},
  };
  for (const Case& c : cases) {
    const CommandLineOutcome o = ReadCommandLine(c.args);
    const std::string name = c.args[0];
    EXPECT_FALSE(o.run) << name;
    EXPECT_EQ(o.status, 2) << name;
    // Stdout stays empty even for --help followed by extra, so a refused line prints no usage
    // text.
    EXPECT_EQ(o.out, "") << name;
    EXPECT_EQ(o.err, std::string(c.firstLine) + kHint) << name;
  }
}

}  // namespace
}  // namespace trv
