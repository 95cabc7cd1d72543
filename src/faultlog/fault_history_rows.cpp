// A stored record as a report's row, the filters, and the option values
// that set them.
#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "faultlog/fault_history_rows.h"
#include "platform/screen/cp437.h"

namespace trv {

namespace {

// The number of the two digits at text[at], or -1.
int TwoDigits(std::string_view text, std::size_t at) {
  // A text too short for two digits at this place gives -1 as well, so callers can pass any offset
  // without checking the length first.
  if (at + 2 > text.size()) return -1;
  const char a = text[at];
  const char b = text[at + 1];
  if (!std::isdigit(static_cast<unsigned char>(a)) || !std::isdigit(static_cast<unsigned char>(b))) return -1;
  return (a - '0') * 10 + (b - '0');
}

// "NN?NN?NN" with the separator sep, each number within its limits.
bool ReadTriple(std::string_view text, char sep, const int (&low)[3], const int (&high)[3], int (&out)[3]) {
  // The exact length comes first: it makes positions 2 and 5 readable, and it turns away "3/7/24"
  // as well as anything with trailing text.
  if (text.size() != 8 || text[2] != sep || text[5] != sep) return false;
  for (int i = 0; i < 3; ++i) {
    out[i] = TwoDigits(text, static_cast<std::size_t>(i) * 3);
    // The -1 from TwoDigits lies below every low limit passed in, so a non-digit fails here too.
    // After a failure out is only partly filled and must not be used.
    if (out[i] < low[i] || out[i] > high[i]) return false;
  }
  return true;
}

// Strips blanks only and returns a view into the same characters, so the text behind it must
// outlive the result.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The device name without case and blanks: "unita".
std::string Folded(std::string_view name) {
  std::string out;
  for (char ch : name) {
    // Underscores and hyphens are dropped as well, so "Unit A", "unit-a" and "UNIT_A" all become
    // "unita".
    if (ch == ' ' || ch == '_' || ch == '-') continue;
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  }
  return out;
}

// value as exactly digits decimal digits.
void AppendDigits(std::string& out, int value, int digits) {
  // Room for eight digits, so digits must not exceed 8. Filled from the right: 7 with two digits
  // gives "07", and higher places that do not fit are cut off.
  char text[8];
  for (int i = digits - 1; i >= 0; --i, value /= 10) text[i] = static_cast<char>('0' + value % 10);
  out.append(text, static_cast<std::size_t>(digits));
}

// bytes as UTF-8 text, every byte outside printable ASCII as its glyph.
void AppendVisible(std::string& out, std::string_view bytes) {
  const bool plain = std::all_of(bytes.begin(), bytes.end(), [](char ch) {
    const auto b = static_cast<unsigned char>(ch);
    return b >= 0x20 && b < 0x7F;
  });
  if (plain) {
    out += bytes;
  } else {
    out += VisibleUtf8(bytes);
  }
}

}  // namespace

// The pivot is 70: 70 becomes 1970, 99 becomes 1999, 0 becomes 2000 and 69 becomes 2069.
int FullYearOf(int twoDigitYear) { return twoDigitYear >= 70 ? 1900 + twoDigitYear : 2000 + twoDigitYear; }

void RowOfRecordText(std::string_view text, HistoryRow& row) {
  // The console's tokenizer: leading tabs skipped, a run of tabs one
  // separator, four fields, anything after a fourth tab not read.
  std::array<std::string_view, 4> field{};
  std::size_t pos = 0;
  for (std::string_view& f : field) {
    while (pos < text.size() && text[pos] == '\t') ++pos;
    // Past the end of the text find() gives npos, so missing fields come out as empty views rather
    // than an error.
    std::size_t end = text.find('\t', pos);
    if (end == std::string_view::npos) end = text.size();
    f = text.substr(pos, end - pos);
    pos = end;
  }
  // Everything below appends, so a row used again for the next record must be emptied first.
  row.time.clear();
  row.device.clear();
  row.code.clear();
  row.fault.clear();
  row.when.reset();
  int date[3];  // month, day, year
  int clock[3];
  const bool hasDate = ReadTriple(field[0], '/', {1, 1, 0}, {12, 31, 99}, date);
  const bool hasTime = ReadTriple(field[1], ':', {0, 0, 0}, {23, 59, 59}, clock);
  if (hasDate) {
    const int year = FullYearOf(date[2]);
    AppendDigits(row.time, year, 4);
    row.time += '-';
    AppendDigits(row.time, date[0], 2);
    row.time += '-';
    AppendDigits(row.time, date[1], 2);
    if (hasTime) {
      row.time += 'T';
      for (int i = 0; i < 3; ++i) {
        if (i > 0) row.time += ':';
        AppendDigits(row.time, clock[i], 2);
      }
    }
    // The date and time become one decimal number that sorts in time order: 03/07/24 14:05:09
    // gives 20240307, then 20240307140509. That needs 64 bits. A date without a readable time
    // counts as midnight.
    const int64_t day = (int64_t{year} * 100 + date[0]) * 100 + date[1];
    row.when = day * 1'000'000 + (hasTime ? (clock[0] * 100 + clock[1]) * 100 + clock[2] : 0);
  } else {
    // A hand-edited or damaged line: its texts as they are, whole.
    const std::string_view date = Trimmed(field[0]);
    const std::string_view time = Trimmed(field[1]);
    AppendVisible(row.time, date);
    // row.when stays empty on this path, which is how RowPassesFilters recognises an undated
    // record.
    if (!date.empty() && !time.empty()) row.time += ' ';
    AppendVisible(row.time, time);
  }
  AppendVisible(row.device, Trimmed(field[2]));
  // "HPA:  High Power Amplifier fault", " UL:  Uplink Fault".
  const std::string_view fault = field[3];
  // Only the first colon splits, so later ones stay in the fault's text. Without a colon the code
  // stays empty.
  const std::size_t colon = fault.find(':');
  if (colon == std::string_view::npos) {
    AppendVisible(row.fault, Trimmed(fault));
  } else {
    AppendVisible(row.code, Trimmed(fault.substr(0, colon)));
    AppendVisible(row.fault, Trimmed(fault.substr(colon + 1)));
  }
}

bool RowPassesFilters(const HistoryRow& row, const FaultHistoryRequest& request) {
  // Both names are folded, so case and blanks in the stored record do not matter. An undated
  // record can still pass when only a device is asked for.
  if (!request.device.empty() && Folded(row.device) != Folded(request.device)) return false;
  if (!request.since && !request.until) return true;
  if (!row.when) return false;
  if (request.since && *row.when < *request.since) return false;
  if (request.until && *row.when > *request.until) return false;
  return true;
}

bool ReadHistoryFormat(const std::string& value, FaultHistoryRequest& request, std::string& error) {
  if (value == "text") {
    request.format = FaultHistoryFormat::kText;
  } else if (value == "csv") {
    request.format = FaultHistoryFormat::kCsv;
  } else if (value == "json") {
    request.format = FaultHistoryFormat::kJson;
  } else if (value == "jsonl") {
    request.format = FaultHistoryFormat::kJsonLines;
  } else {
    error = "--format takes text, csv, json or jsonl, not '" + value + "'";
    return false;
  }
  return true;
}

bool ReadHistoryDate(const std::string& value, bool until, FaultHistoryRequest& request, std::string& error) {
  const std::string_view v = value;
  const char* option = until ? "--until" : "--since";
  // The message is set before any check so that each early return below carries it; success clears
  // it at the end.
  error = std::string(option) + " takes YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS], not '" + value + "'";
  if (v.size() < 10 || v[4] != '-' || v[7] != '-') return false;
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
    if (clock.size() != 5 && clock.size() != 8) return false;
    hour = TwoDigits(clock, 0);
    // A wrong separator becomes -1 and is caught by the range check below. The length check above
    // makes clock[2] readable, and clock[5] in the longer form.
    minute = clock[2] == ':' ? TwoDigits(clock, 3) : -1;
    second = 0;
    if (clock.size() == 8) {
      second = clock[5] == ':' ? TwoDigits(clock, 6) : -1;
    } else if (until) {
      second = 59;  // up to the end of that minute
    }
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return false;
  }
  // Must keep the same layout as row.when, since the two are compared directly. --until
  // 2024-03-07T14:05 gives 20240307140559, and the bare date gives 20240307235959.
  const int64_t when = ((((int64_t{century} * 100 + year) * 100 + month) * 100 + day) * 100 + hour) * 10000 +
                       minute * 100 + second;
  (until ? request.until : request.since) = when;
  error.clear();
  return true;
}

bool ReadHistoryDevice(const std::string& value, FaultHistoryRequest& request, std::string& error) {
  // An empty or blank value folds to nothing and is refused, so this option cannot set the empty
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
