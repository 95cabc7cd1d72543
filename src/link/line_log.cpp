// Opening the line's black box at start (TRV_LK70_LINELOG): a file that
// would hold the console or leak elsewhere is refused on the plain terminal,
// and the console runs without the record.
#include <cstdio>
#include <string>
#include <string_view>

#include "core/reception.h"
#include "core/side_log_report.h"
#include "link/link.h"
#include "platform/platform.h"
#include "platform/system_log/escaped_text.h"

namespace trv {

void Link::OpenLineLog() {
  const Platform& p = platform_;
  if (p.lineLog.empty() || recorder_.IsOpen()) return;
  const std::string refusal = recorder_.Open(p.lineLog, p.lineLogLimitBytes, platform_.clock);
  if (refusal.empty()) {
    reception_.RecordTo([recorder = &recorder_](std::string_view chunk) { recorder->ChunkReceived(chunk); });
    return;
  }
  const std::string message = "TRV_LK70_LINELOG: " + refusal + "; the line is not recorded";
  std::fprintf(stderr, "%s\n", EscapedText(message).c_str());
  if (p.systemLog != nullptr) p.systemLog->Write(LogLevel::Warning, message);
}

void Link::WatchLineLog() {
  ReportSideLogChange(platform_.systemLog, recorder_.File(), "TRV_LK70_LINELOG", recorder_.Path(), "LINE LOG",
                      lineLogNotice_);
}

}  // namespace trv
