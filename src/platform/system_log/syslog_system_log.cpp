#include <strings.h>
#include <syslog.h>

#include "platform/system_log/system_log.h"

namespace trv {

namespace {

struct FacilityName {
  const char* name;
  int facility;
};
constexpr FacilityName kFacilities[] = {
    {"LOCAL0", LOG_LOCAL0}, {"LOCAL1", LOG_LOCAL1}, {"LOCAL2", LOG_LOCAL2}, {"LOCAL3", LOG_LOCAL3},
    {"LOCAL4", LOG_LOCAL4}, {"LOCAL5", LOG_LOCAL5}, {"LOCAL6", LOG_LOCAL6}, {"LOCAL7", LOG_LOCAL7},
    {"USER", LOG_USER},     {"DAEMON", LOG_DAEMON},
};

int PriorityOf(LogLevel level) {
  switch (level) {
    case LogLevel::Warning: return LOG_WARNING;
    case LogLevel::Notice: return LOG_NOTICE;
    case LogLevel::Info: break;
  }
  return LOG_INFO;
}

}  // namespace

SyslogFacilityChoice ChooseSyslogFacility(const char* name) {
  SyslogFacilityChoice choice;
  choice.facility = LOG_LOCAL0;
  if (name == nullptr || *name == '\0') return choice;
  if (strcasecmp(name, "off") == 0 || strcasecmp(name, "none") == 0) {
    choice.off = true;
    return choice;
  }
  // "LOCAL3" and "local3" alike; "LOG_LOCAL3" as <syslog.h> spells it too.
  const char* bare = strncasecmp(name, "LOG_", 4) == 0 ? name + 4 : name;
  for (const FacilityName& f : kFacilities) {
    if (strcasecmp(bare, f.name) == 0) {
      choice.facility = f.facility;
      return choice;
    }
  }
  choice.unknown = true;
  return choice;
}

SyslogSystemLog::SyslogSystemLog(int facility) {
  // No LOG_CONS: without a log daemon nothing may reach the console, and
  // nothing may be written to the terminal the screen runs on.
  openlog("trv_lk70", LOG_PID, facility);
}

SyslogSystemLog::~SyslogSystemLog() { closelog(); }

void SyslogSystemLog::Put(LogLevel level, std::string_view line) {
  const int length = line.size() > 1024 ? 1024 : static_cast<int>(line.size());
  syslog(PriorityOf(level), "%.*s", length, line.data());
}

}  // namespace trv
