// The three forms of the fault history: aligned columns for reading, CSV
// (RFC 4180: a header row, CR LF line ends, fields quoted where needed) for
// spreadsheets, and one JSON object a line for scripts. Every text is UTF-8
// already (RowOfRecord), so only the forms' own characters need care.
#include <algorithm>
#include <array>

#include "faultlog/fault_history_rows.h"

namespace trv {

namespace {

// The order here and in FieldsOf must agree, since all three forms pair name i with field i. CSV
// and JSON print the names as written.
constexpr std::array<const char*, 4> kColumnNames = {"time", "device", "code", "fault"};

// The pointers lead into row, so they hold only as long as it does.
std::array<const std::string*, 4> FieldsOf(const HistoryRow& row) {
  return {&row.time, &row.device, &row.code, &row.fault};
}

// Characters, not bytes: the columns line up on the screen.
std::size_t ShownWidth(const std::string& s) {
  // UTF-8 continuation bytes (10xxxxxx) are skipped: "é" is C3 A9, two bytes but one character.
  return static_cast<std::size_t>(
      std::count_if(s.begin(), s.end(), [](char ch) { return (static_cast<unsigned char>(ch) & 0xC0) != 0x80; }));
}

std::string Text(const std::vector<HistoryRow>& rows) {
  std::array<std::size_t, 4> width{};
  std::array<std::string, 4> heading;
  for (std::size_t i = 0; i < 4; ++i) {
    // This arithmetic suits only the letters a to z, so a column name must hold nothing else.
    for (const char* p = kColumnNames[i]; *p != '\0'; ++p) heading[i] += static_cast<char>(*p - 'a' + 'A');
    width[i] = heading[i].size();
  }
  for (const HistoryRow& row : rows) {
    const auto fields = FieldsOf(row);
    for (std::size_t i = 0; i < 4; ++i) width[i] = std::max(width[i], ShownWidth(*fields[i]));
  }
  std::string out;
  auto line = [&](const std::array<const std::string*, 4>& fields) {
    for (std::size_t i = 0; i < 3; ++i) {
      out += *fields[i];
      // Cannot go below 2, as width already covers the heading and each row.
      out.append(width[i] - ShownWidth(*fields[i]) + 2, ' ');
    }
    // The last column is not padded, so an empty fault would leave the blanks before it at the
    // line's end. Trimming stops at the previous line's '\n'.
    out += *fields[3];
    while (!out.empty() && out.back() == ' ') out.pop_back();
    out += '\n';
  };
  line({&heading[0], &heading[1], &heading[2], &heading[3]});
  for (const HistoryRow& row : rows) line(FieldsOf(row));
  return out;
}

void AppendCsvField(std::string& out, const std::string& field) {
  // A quote inside is doubled: a"b becomes "a""b".
  if (field.find_first_of(",\"\r\n") == std::string::npos) {
    out += field;
    return;
  }
  out += '"';
  for (char ch : field) {
    if (ch == '"') out += '"';
    out += ch;
  }
  out += '"';
}

std::string Csv(const std::vector<HistoryRow>& rows) {
  std::string out;
  for (std::size_t i = 0; i < 4; ++i) out += std::string(i > 0 ? "," : "") + kColumnNames[i];
  out += "\r\n";
  for (const HistoryRow& row : rows) {
    const auto fields = FieldsOf(row);
    for (std::size_t i = 0; i < 4; ++i) {
      if (i > 0) out += ',';
      AppendCsvField(out, *fields[i]);
    }
    out += "\r\n";
  }
  return out;
}

void AppendJsonString(std::string& out, const std::string& text) {
  out += '"';
  for (char ch : text) {
    // JSON also forbids raw control characters, so the row's texts must come without them.
    if (ch == '"' || ch == '\\') out += '\\';
    out += ch;
  }
  out += '"';
}

std::string Json(const std::vector<HistoryRow>& rows) {
  std::string out;
  for (const HistoryRow& row : rows) {
    const auto fields = FieldsOf(row);
    out += '{';
    for (std::size_t i = 0; i < 4; ++i) {
      if (i > 0) out += ',';
      out += '"';
      out += kColumnNames[i];
      out += "\":";
      AppendJsonString(out, *fields[i]);
    }
    out += "}\n";
  }
  return out;
}

}  // namespace

std::string FormatHistory(const std::vector<HistoryRow>& rows, FaultHistoryFormat format) {
  // Holds for CSV too: without rows not even the header row is printed.
  if (rows.empty()) return {};
  switch (format) {
    case FaultHistoryFormat::kCsv:
      return Csv(rows);
    case FaultHistoryFormat::kJson:
      return Json(rows);
    case FaultHistoryFormat::kText:
      // Text is printed after the switch, so every path returns a value.
      break;
  }
  return Text(rows);
}

}  // namespace trv
