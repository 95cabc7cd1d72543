// A stored record as a report's row, the filters, and the option values
// that set them.
#include <cctype>
#include <cstdio>
#include <string_view>

#include "faultlog/fault_history_rows.h"
#include "platform/screen/cp437.h"

namespace trv {

namespace {

// The number of the two digits at text[at], or -1.
int TwoDigits(std::string_view text, std::size_t at) {
  // Short text gives -1 as well, so callers need no length check of their own.
  if (at + 2 > text.size()) return -1;
  const char a = text[at];
  const char b = text[at + 1];
  // isdigit is undefined for negative values, which bytes above 0x7F become where char is signed.
  if (!std::isdigit(static_cast<unsigned char>(a)) || !std::isdigit(static_cast<unsigned char>(b))) return -1;
  return (a - '0') * 10 + (b - '0');
}

// "NN?NN?NN" with the separator sep, each number within its limits.
bool ReadTriple(std::string_view text, char sep, const int (&low)[3], const int (&high)[3], int (&out)[3]) {
  if (text.size() != 8 || text[2] != sep || text[5] != sep) return false;
  for (int i = 0; i < 3; ++i) {
    // The numbers start at 0, 3 and 6. A -1 from TwoDigits lies below every low limit passed in,
    // so the range test also rejects non-digits; out may then be partly filled.
    out[i] = TwoDigits(text, static_cast<std::size_t>(i) * 3);
    if (out[i] < low[i] || out[i] > high[i]) return false;
  }
  return true;
}

// Returns a view into the same characters, so the text behind s must outlive it. Only blanks go,
// not tabs.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The device name without case and blanks: "unita".
std::string Folded(std::string_view name) {
  // Underscores and hyphens are dropped too, so "Unit_A" and "unit-a" both give "unita".
  std::string out;
  for (char ch : name) {
    if (ch == ' ' || ch == '_' || ch == '-') continue;
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  }
  return out;
}

}  // namespace

int FullYearOf(int twoDigitYear) { return twoDigitYear >= 70 ? 1900 + twoDigitYear : 2000 + twoDigitYear; }

HistoryRow RowOfRecord(const FaultRecord& record) {
  HistoryRow row;
  int date[3];  // month, day, year
  int clock[3];
  // Date and time are judged apart: a good date with a bad time still yields a dated row, but a
  // good time cannot save a bad date. "03/05/96" gives 3, 5, 96.
  const bool hasDate = ReadTriple(record.date.view(), '/', {1, 1, 0}, {12, 31, 99}, date);
  const bool hasTime = ReadTriple(record.time.view(), ':', {0, 0, 0}, {23, 59, 59}, clock);
  if (hasDate) {
    const int year = FullYearOf(date[2]);
    char text[80];
    if (hasTime) {
      std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", year, date[0], date[1], clock[0], clock[1],
                    clock[2]);
    } else {
      std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, date[0], date[1]);
    }
    row.time = text;
    // 1996-03-05 14:07:09 becomes 19960305, then 19960305140709, too large for 32 bits. Without a
    // readable time the record counts as midnight in the filters, though its text shows the date
    // alone.
    const int64_t day = (int64_t{year} * 100 + date[0]) * 100 + date[1];
    row.when = day * 1'000'000 + (hasTime ? (clock[0] * 100 + clock[1]) * 100 + clock[2] : 0);
  } else {
    // A hand-edited or damaged line: its texts as they are.
    std::string raw(Trimmed(record.date.view()));
    // row.when stays unset on this path, which is what keeps such a record out of any report with
    // a date bound.
    const std::string_view time = Trimmed(record.time.view());
    if (!raw.empty() && !time.empty()) raw += ' ';
    raw += time;
    row.time = VisibleUtf8(raw);
  }
  row.device = VisibleUtf8(Trimmed(record.equipment.view()));
  // "HPA:  High Power Amplifier fault", " UL:  Uplink Fault".
  const std::string_view text = record.faultText.view();
  // Only the first colon splits; later ones stay in the fault's words. Without one, code stays
  // empty and the whole text is the fault.
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) {
    row.fault = VisibleUtf8(Trimmed(text));
  } else {
    row.code = VisibleUtf8(Trimmed(text.substr(0, colon)));
    row.fault = VisibleUtf8(Trimmed(text.substr(colon + 1)));
  }
  return row;
}

bool RowPassesFilters(const HistoryRow& row, const FaultHistoryRequest& request) {
  // Both sides are folded, so case and blanks in the stored name do not matter.
  if (!request.device.empty() && Folded(row.device) != Folded(request.device)) return false;
  if (!request.since && !request.until) return true;
  // Has to precede the comparisons, which dereference row.when.
  if (!row.when) return false;
  // With the fields packed from year down to second, comparing the integers compares the times.
  if (request.since && *row.when < *request.since) return false;
  if (request.until && *row.when > *request.until) return false;
  return true;
}

bool ReadHistoryFormat(const std::string& value, FaultHistoryRequest& request, std::string& error) {
  // Matched exactly, in lower case; a refused value leaves request.format as it was.
  if (value == "text") {
    request.format = FaultHistoryFormat::kText;
  } else if (value == "csv") {
    request.format = FaultHistoryFormat::kCsv;
  } else if (value == "json") {
    request.format = FaultHistoryFormat::kJson;
  } else {
    error = "--format takes text, csv or json, not '" + value + "'";
    return false;
  }
  return true;
}

bool ReadHistoryDate(const std::string& value, bool until, FaultHistoryRequest& request, std::string& error) {
  const std::string_view v = value;
  const char* option = until ? "--until" : "--since";
  // Set beforehand so that each early return below carries the message; success clears it at the
  // end.
  error = std::string(option) + " takes YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS], not '" + value + "'";
  // The length test comes first, as it makes the indexing here and the reads up to position 9
  // valid.
  if (v.size() < 10 || v[4] != '-' || v[7] != '-') return false;
  // The four-digit year is read as two pairs, "1996" as 19 and 96, so FullYearOf plays no part
  // here.
  const int century = TwoDigits(v, 0);
  const int year = TwoDigits(v, 2);
  const int month = TwoDigits(v, 5);
  const int day = TwoDigits(v, 8);
  if (century < 0 || year < 0 || month < 1 || month > 12 || day < 1 || day > 31) return false;
  int hour = until ? 23 : 0;
  int minute = until ? 59 : 0;
  int second = until ? 59 : 0;
  if (v.size() > 10) {
    if (v[10] != 'T' && v[10] != ' ') return false;
    const std::string_view clock = v.substr(11);
    // Rejects a bare trailing "T" and ensures that clock[2], and clock[5] in the long form, exist.
    if (clock.size() != 5 && clock.size() != 8) return false;
    hour = TwoDigits(clock, 0);
    // A wrong separator turns into -1, which the range test below refuses.
    minute = clock[2] == ':' ? TwoDigits(clock, 3) : -1;
    // Replaces the whole-day default of 59: "14:07" means 14:07:00 for --since and 14:07:59 for
    // --until.
    second = 0;
    if (clock.size() == 8) {
      second = clock[5] == ':' ? TwoDigits(clock, 6) : -1;
    } else if (until) {
      second = 59;  // up to the end of that minute
    }
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return false;
  }
  // Must pack exactly as RowOfRecord packs row.when, since the two are compared directly. The hour
  // ends the first part (1996030514); times 10000 plus 709 gives 19960305140709.
  const int64_t when = ((((int64_t{century} * 100 + year) * 100 + month) * 100 + day) * 100 + hour) * 10000 +
                       minute * 100 + second;
  (until ? request.until : request.since) = when;
  error.clear();
  return true;
}

bool ReadHistoryDevice(const std::string& value, FaultHistoryRequest& request, std::string& error) {
  // An empty or blank value folds to nothing and is refused, so this function never sets the empty
  // name that stands for every device.
  const std::string folded = Folded(value);
  if (folded == "qbx") {
    request.device = "QBX";
  } else if (folded == "unita" || folded == "a") {
    request.device = "Unit A";
  } else if (folded == "unitb" || folded == "b") {
    request.device = "Unit B";
  } else {
    error = "--device takes QBX, \"Unit A\" or \"Unit B\", not '" + value + "'";
    return false;
  }
  return true;
}

}  // namespace trv
