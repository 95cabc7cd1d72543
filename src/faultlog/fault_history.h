// Fault history for reports: the records of trv_lk.arc and then trv_lk.flt,
// oldest first, printed as aligned text, CSV or JSON lines, and the program
// ends (trv_lk70 --faults [FOLDER]).
//
// It only reads: no file is written or locked, and a console may be running
// in the same folder. Files are opened as the console opens its data files
// (no link followed, regular files only).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace trv {

enum class FaultHistoryFormat { kText, kCsv, kJson };

struct FaultHistoryRequest {
  std::filesystem::path folder = ".";
  FaultHistoryFormat format = FaultHistoryFormat::kText;
  // As YYYYMMDDhhmmss (local time, as the records are kept); both bounds
  // inclusive. A record without a readable date passes only when neither is
  // given.
  std::optional<int64_t> since;
  std::optional<int64_t> until;
  std::string device;  // "QBX", "Unit A" or "Unit B"; empty: every device
};

struct FaultHistoryOutcome {
  int status = 0;
  std::string out;
  std::string err;
};

FaultHistoryOutcome PrintFaultHistory(const FaultHistoryRequest& request);

// The option values, each read into the request; false with a message when
// the value is not one the option takes.
bool ReadHistoryFormat(const std::string& value, FaultHistoryRequest& request, std::string& error);
// DATE is YYYY-MM-DD, optionally followed by "T" (or a blank) and HH:MM or
// HH:MM:SS. A bare date as --until means the whole of that day.
bool ReadHistoryDate(const std::string& value, bool until, FaultHistoryRequest& request, std::string& error);
// NAME: QBX, "Unit A", "Unit B", A or B, in any case, blanks optional.
bool ReadHistoryDevice(const std::string& value, FaultHistoryRequest& request, std::string& error);

}  // namespace trv
