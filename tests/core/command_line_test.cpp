#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/command_line.h"

namespace trv {
namespace {

TEST(CommandLine, RunsWithoutArgumentsAnswersHelpAndVersionRefusesTheRest) {
  struct Case {
    std::vector<std::string> args;
    bool run;
    int status;
    const char* out;  // the start of what goes to stdout
    const char* err;  // the start of what goes to stderr
  };
  const std::string version = std::string("trv_lk70 ") + ProgramVersion() + "\n";
  const Case cases[] = {
      {{}, true, 0, "", ""},
      {{"--help"}, false, 0, "Usage: trv_lk70 [--help | --version]\n", ""},
      {{"--version"}, false, 0, version.c_str(), ""},
      {{"--port=/dev/ttyS1"}, false, 2, "", "trv_lk70: unexpected argument --port=/dev/ttyS1\n\nUsage:"},
      {{"--help", "extra"}, false, 2, "", "trv_lk70: unexpected argument --help\n"},
  };
  for (const Case& c : cases) {
    const CommandLineOutcome o = ReadCommandLine(c.args);
    const std::string name = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(o.run, c.run) << name;
    EXPECT_EQ(o.status, c.status) << name;
    EXPECT_EQ(o.out.substr(0, std::string(c.out).size()), c.out) << name;
    EXPECT_EQ(o.err.substr(0, std::string(c.err).size()), c.err) << name;
    if (std::string(c.out).empty()) {
      EXPECT_EQ(o.out, "") << name;
    }
  }
  EXPECT_STRNE(ProgramVersion(), "unknown");
}

}  // namespace
}  // namespace trv
