// Texts from outside on their way to standard error and the system log: one
// line, no control character, readable back; the operator's own characters
// (a UTF-8 path) as they are.
#include <gtest/gtest.h>

#include <string>

#include "console/command_line.h"
#include "platform/system_log/escaped_text.h"
#include "faultlog/fault_history.h"
#include "platform/system_log/system_log.h"

namespace trv {
namespace {

using namespace std::string_literals;

TEST(EscapedText, ControlCharactersAndBrokenUtf8AreWrittenOut) {
  struct Case { std::string in, out; };
  const Case cases[] = {
      // A terminal title and a forged line.
      {"/x\x1b]0;X\a\nFAKE LINE", "/x\\x1B]0;X\\x07\\x0AFAKE LINE"},
      {"/dev/serial/by-id/usb-FTDI_FT232R-if00-port0", "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"},
      {"/home/opérateur/Ü\xe2\x82\xac", "/home/opérateur/Ü\xe2\x82\xac"},
      {"a\\x1B", "a\\\\x1B"},                      // a backslash cannot fake an escape
      {"\r\t\x7f"s + '\0', "\\x0D\\x09\\x7F\\x00"},
      {"\xc2\x9b" "31m", "\\xC2\\x9B31m"},         // C1 CSI in UTF-8
      {"\x9b" "31m", "\\x9B31m"},                  // C1 CSI as a byte
      {"\xc3(\xe2\x82", "\\xC3(\\xE2\\x82"},       // broken and cut-off sequences
      {"\xc0\xaf", "\\xC0\\xAF"},                  // an overlong "/"
      {"\xed\xa0\x80", "\\xED\\xA0\\x80"},         // a surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(EscapedText(c.in), c.out) << c.in;
  EXPECT_EQ(EscapedText("1\t2\n", true), "1\t2\\x0A");
}

TEST(EscapedText, TheSystemLogGetsEveryLineEscaped) {
  RecordingSystemLog log;
  SystemLog& any = log;
  any.Write(LogLevel::Warning, "unit A: 740\x1b[2J\nFAKE");
  ASSERT_EQ(log.entries.size(), 1u);
  EXPECT_EQ(log.entries[0].line, "unit A: 740\\x1B[2J\\x0AFAKE");
}

// What the caller typed comes back in the messages, escaped.
TEST(EscapedText, MessagesAboutTheCommandLineCarryNoRawControlCharacter) {
  const std::string evil = "\x1b]0;X\a\nFAKE LINE";
  const CommandLineOutcome cl = ReadCommandLine({"--bogus" + evil});
  FaultHistoryRequest request;
  request.folder = "/nonexistent" + evil;
  const FaultHistoryOutcome history = PrintFaultHistory(request);
  for (const std::string& err : {cl.err, history.err}) {
    EXPECT_NE(err.find("\\x1B]0;X\\x07\\x0AFAKE LINE"), std::string::npos) << err;
    EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
    EXPECT_EQ(err.find("\nFAKE"), std::string::npos) << err;
  }
}

}  // namespace
}  // namespace trv
