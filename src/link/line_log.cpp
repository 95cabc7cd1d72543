// Opening the line's black box at start (TRV_LK70_LINELOG): a file that
// would hold the console or leak elsewhere is refused on the plain terminal,
// and the console runs without the record.
#include <cstdio>
#include <string>

#include "core/console.h"
#include "core/side_log_report.h"
#include "platform/system_log/escaped_text.h"

namespace trv {

void Link::OpenLineLog() {
  const Platform& p = c_.platform;
  if (p.lineLog.empty() || recorder_.IsOpen()) return;
  const std::string refusal = recorder_.Open(p.lineLog, p.lineLogLimitBytes, c_.platform.clock);
  if (refusal.empty()) {
    c_.core.reception.RecordTo(&recorder_);
    return;
  }
  const std::string message = "TRV_LK70_LINELOG: " + refusal + "; the line is not recorded";
  std::fprintf(stderr, "%s\n", EscapedText(message).c_str());
  if (p.systemLog != nullptr) p.systemLog->Write(LogLevel::Warning, message);
}

void Link::WatchLineLog() {
  ReportSideLogChange(c_, recorder_.File(), "TRV_LK70_LINELOG", recorder_.Path(), "LINE LOG", lineLogNotice_);
}

}  // namespace trv
