// The host's system log: where the console's station-facing events go, so
// that journald and the station's log collection keep them with the host's
// other logs. A real implementation over syslog(3) and a test double.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/system_log/escaped_text.h"

namespace trv {

// How much an event matters to the station (mapped onto syslog priorities).
enum class LogLevel { Info, Notice, Warning };

class SystemLog {
 public:
  virtual ~SystemLog() = default;
  // One line; whatever it carries from outside (a device's text, a path)
  // reaches the log escaped, so that it can neither end the line nor reach
  // a reader's terminal raw.
  void Write(LogLevel level, std::string_view line) { Put(level, EscapedText(line)); }

 protected:
  // The line, free of control characters.
  virtual void Put(LogLevel level, std::string_view line) = 0;
};

// The facility chosen by TRV_LK70_SYSLOG_FACILITY: a syslog facility code,
// or off. An unknown name falls back to LOCAL0 and says so in `unknown`.
struct SyslogFacilityChoice {
  bool off = false;
  bool unknown = false;
  int facility = 0;  // LOG_LOCAL0 ... as <syslog.h> numbers them
};
// name may be null (variable unset): LOCAL0.
SyslogFacilityChoice ChooseSyslogFacility(const char* name);

// syslog(3) under the ident "trv_lk70" with the process id.
class SyslogSystemLog : public SystemLog {
 public:
  explicit SyslogSystemLog(int facility);
  ~SyslogSystemLog() override;
  SyslogSystemLog(const SyslogSystemLog&) = delete;
  SyslogSystemLog& operator=(const SyslogSystemLog&) = delete;

 protected:
  void Put(LogLevel level, std::string_view line) override;
};

// Test double: keeps every line.
class RecordingSystemLog : public SystemLog {
 public:
  struct Entry {
    LogLevel level;
    std::string line;
  };
  std::vector<Entry> entries;

 protected:
  void Put(LogLevel level, std::string_view line) override { entries.push_back({level, std::string(line)}); }
};

}  // namespace trv
