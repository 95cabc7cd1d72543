// One record of the fault history as a report shows it, and the parts of
// printing it: the fields, the filters and the three output forms.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "faultlog/fault_history.h"
#include "faultlog/fault_list.h"

namespace trv {

struct HistoryRow {
  // ISO 8601 local time ("1996-03-05T14:07:09"), or the record's own date
  // and time texts when they are not a date and a time.
  std::string time;
  std::string device;  // "QBX", "Unit A", "Unit B"
  std::string code;    // the indicator: "HPA", "UL", ...
  std::string fault;   // the fault's words: "High Power Amplifier fault"
  // YYYYMMDDhhmmss, for the filters; none when the record holds no date.
  std::optional<int64_t> when;
};

// Two-digit years 70 to 99 are 1970 to 1999, 00 to 69 are 2000 to 2069.
int FullYearOf(int twoDigitYear);

HistoryRow RowOfRecord(const FaultRecord& record);
bool RowPassesFilters(const HistoryRow& row, const FaultHistoryRequest& request);
// Nothing at all when there are no rows.
std::string FormatHistory(const std::vector<HistoryRow>& rows, FaultHistoryFormat format);

}  // namespace trv
