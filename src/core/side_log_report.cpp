/*
 * Turns a change in a log's failure state into one system log line and the operator's notice, both
 * built from the same error text.
 */
#include "core/side_log_report.h"

#include "platform/system_log/system_log.h"

namespace trv {

void ReportSideLogChange(SystemLog* systemLog, LogFile& file, const char* variable,
                         const std::filesystem::path& path, const char* what, std::string& notice) {
  // Without a change, notice keeps its text and nothing is logged, so a lasting failure is not
  // reported at every write.
  if (!file.TakeChange()) return;
  const std::string named = std::string(variable) + ": " + path.string();
  std::string line;
  LogLevel level = LogLevel::Warning;
  if (file.Failure() != 0) {
    notice = std::string(what) + " NOT WRITTEN (retried): " + ErrorText(file.Failure());
    line = named + ": writes fail: " + ErrorText(file.Failure()) + "; the log takes up again when they go through";
  } else {
    notice.clear();
    level = LogLevel::Notice;
    line = named + ": written again; " + LostWritesText(file);
  }
  if (systemLog != nullptr) systemLog->Write(level, line);
}

std::string LostWritesText(const LogFile& file) {
  const std::size_t n = file.LostInFailure();
  // LastFailure, because on the recovery path Failure() is already 0. A count of 1 takes the
  // singular, 0 or 3 the plural.
  return std::to_string(n) + (n == 1 ? " write was lost: " : " writes were lost: ") + ErrorText(file.LastFailure());
}

}  // namespace trv
