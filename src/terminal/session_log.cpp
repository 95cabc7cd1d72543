// Terminal mode's session log: what the operator sent and what came back,
// with the time, appended to the file TRV_LK70_TERMLOG names, as serial
// tools keep their session logs. Received bytes are written as the screen
// shows them (the PC character set's glyphs, in UTF-8), one line of the
// reply a log line, so that no control character reaches the file raw.
//
// The log is an aid, not a record: monitoring never waits for it. Only a
// regular file is written (core/log_file.h); anything else under the name is
// refused at start, and a write that would block is dropped.
#include <cstdio>
#include <string>

#include "core/side_log_report.h"
#include "platform/platform.h"
#include "terminal/terminal.h"
#include "platform/system_log/escaped_text.h"
#include "platform/screen/cp437.h"

namespace trv {

void Terminal::AppendToSessionLog(const char* direction, std::string_view text) {
  OpenSessionLog();
  if (!sessionLog_.IsOpen()) return;
  const TimeOfDay t = platform_.clock.Now();
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%02d", t.year % 10000, t.month % 100,
                t.day % 100, t.hour % 100, t.minute % 100, t.second % 100, t.hundredths % 100);
  std::string lines;
  auto add = [&](std::string_view piece) {
    lines += stamp;
    lines += "  ";
    lines += direction;
    lines += "  ";
    lines += VisibleUtf8(piece);
    lines += '\n';
  };
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) add(text.substr(start, end - start));
    start = end + 1;
  }
  if (lines.empty()) add({});  // a bare carriage return
  // Written only if this write goes through: the reader learns of the gap.
  if (sessionLog_.Failure() != 0)
    lines.insert(0, std::string(stamp) + "  --  " + LostWritesText(sessionLog_) + "\n");
  sessionLog_.Write(lines);
  ReportSideLogChange(platform_.systemLog, sessionLog_, "TRV_LK70_TERMLOG", platform_.terminalLog, "SESSION LOG",
                      sessionLogNotice_);
}

void Terminal::OpenSessionLog() {
  if (sessionLogOpened_) return;
  sessionLogOpened_ = true;
  const std::filesystem::path& path = platform_.terminalLog;
  if (path.empty()) return;
  sessionLogRefusal_ = sessionLog_.Open(path);
  if (sessionLogRefusal_.empty()) return;
  const std::string message = "TRV_LK70_TERMLOG: " + sessionLogRefusal_ + "; no session log is kept";
  std::fprintf(stderr, "%s\n", EscapedText(message).c_str());
  if (platform_.systemLog != nullptr) platform_.systemLog->Write(LogLevel::Warning, message);
}

void Terminal::LogSentLine(std::string_view line) { AppendToSessionLog("TX", line); }

void Terminal::LogReceivedReply(std::string_view reply) { AppendToSessionLog("RX", reply); }

}  // namespace trv
