// One record of the fault history as a report shows it, and the parts of
// writing it: the fields, the filters and the output forms.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "faultlog/fault_history.h"

namespace trv {

struct HistoryRow {
  // ISO 8601 local time ("1996-03-05T14:07:09"), or the record's own date
  // and time texts, whole, when they are not a date and a time.
  std::string time;
  std::string device;  // "QBX", "Unit A", "Unit B"
  std::string code;    // the indicator: "HPA", "UL", ...
  std::string fault;   // the fault's words: "High Power Amplifier fault"
  // YYYYMMDDhhmmss, for the filters; none when the record holds no date.
  std::optional<int64_t> when;
};

// Two-digit years 70 to 99 are 1970 to 1999, 00 to 69 are 2000 to 2069.
int FullYearOf(int twoDigitYear);

// The text of one record as the console reads it from its file (a line, or
// a piece of a long one, without its line end) as a row: split at tabs as
// the console splits it, but every field kept whole. row's texts are
// overwritten (their memory is reused from row to row).
void RowOfRecordText(std::string_view text, HistoryRow& row);
bool RowPassesFilters(const HistoryRow& row, const FaultHistoryRequest& request);

// Writes rows in one of the forms, in pieces to a sink. The aligned text
// form needs its column widths first: every row is measured (Measure) in
// a pass before the one that writes them.
class HistoryWriter {
 public:
  HistoryWriter(FaultHistoryFormat format, const FaultHistorySink& sink) : format_(format), sink_(sink) {}
  bool NeedsMeasuring() const { return format_ == FaultHistoryFormat::kText; }
  void Measure(const HistoryRow& row);
  // False once the sink has refused.
  bool Write(const HistoryRow& row);
  // The form's ending; nothing at all was written when there were no rows
  // (a JSON array then is "[]").
  bool Finish();
  // Hands on the rows taken so far, without the form's ending (a report
  // cut short by a read error must not look whole).
  bool Flush();
  bool Refused() const { return refused_; }

 private:
  void Line(const std::array<std::string_view, 4>& fields);

  FaultHistoryFormat format_;
  const FaultHistorySink& sink_;
  std::string buffer_;
  std::size_t rows_ = 0;
  bool refused_ = false;
  std::array<std::size_t, 4> width_{4, 6, 4, 5};  // the headings' own
};

}  // namespace trv
