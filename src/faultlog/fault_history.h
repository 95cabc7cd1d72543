// Fault history for reports: the records of trv_lk.arc and then trv_lk.flt,
// oldest first, written as aligned text, CSV, a JSON array or JSON lines,
// one record at a time (trv_lk70 --faults [FOLDER], and any other reader of
// the history, such as a web view of it).
//
// It only reads: no file is written or locked, and a console may be running
// in the same folder. Files are opened as the console opens its data files
// (no link followed, regular files only). Memory stays the same whatever
// the files hold: records are read, filtered and written one after another.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace trv {

enum class FaultHistoryFormat { kText, kCsv, kJson, kJsonLines };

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

// Takes the report piece by piece (some 64 KB at a time, in order); false
// when the reader has gone away, which ends the report.
using FaultHistorySink = std::function<bool(std::string_view text)>;

struct FaultHistoryOutcome {
  int status = 0;   // 0, or 1 when a file could not be read
  std::string err;  // why not, naming the file ("trv_lk70: ...\n")
  std::string out;  // PrintFaultHistory only: the whole report
};

// The history as the request asks, handed to sink as it is read. What
// reached the sink before a read error stays there: the error comes with
// status 1. A sink that refuses ends it with status 0 and nothing in err.
FaultHistoryOutcome WriteFaultHistory(const FaultHistoryRequest& request, const FaultHistorySink& sink);
// The same report gathered into outcome.out (small histories, tests).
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
