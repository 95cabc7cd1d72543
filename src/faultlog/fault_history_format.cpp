// The forms of the fault history: aligned columns for reading, CSV (RFC
// 4180: a header row, CR LF line ends, fields quoted where needed) for
// spreadsheets, a JSON array, and JSON lines (one object a line) for tools
// that read a stream. Every text is UTF-8 already (RowOfRecordText), so
// only the forms' own characters need care.
#include <algorithm>
#include <array>

#include "faultlog/fault_history_rows.h"

namespace trv {

namespace {

constexpr std::array<const char*, 4> kColumnNames = {"time", "device", "code", "fault"};
constexpr std::array<std::string_view, 4> kHeadings = {"TIME", "DEVICE", "CODE", "FAULT"};
// The sink gets the report in pieces of about this size.
constexpr std::size_t kPieceBytes = std::size_t{1} << 16;

std::array<std::string_view, 4> FieldsOf(const HistoryRow& row) { return {row.time, row.device, row.code, row.fault}; }

// Characters, not bytes: the columns line up on the screen.
std::size_t ShownWidth(std::string_view s) {
  return static_cast<std::size_t>(
      std::count_if(s.begin(), s.end(), [](char ch) { return (static_cast<unsigned char>(ch) & 0xC0) != 0x80; }));
}

void AppendCsvField(std::string& out, std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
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

// The texts hold no control characters (RowOfRecordText shows them as
// glyphs), so only the quote and the backslash need escaping.
void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (char ch : text) {
    if (ch == '"' || ch == '\\') out += '\\';
    out += ch;
  }
  out += '"';
}

void AppendJsonObject(std::string& out, const HistoryRow& row) {
  const auto fields = FieldsOf(row);
  out += '{';
  for (std::size_t i = 0; i < 4; ++i) {
    if (i > 0) out += ',';
    out += '"';
    out += kColumnNames[i];
    out += "\":";
    AppendJsonString(out, fields[i]);
  }
  out += '}';
}

}  // namespace

void HistoryWriter::Measure(const HistoryRow& row) {
  const auto fields = FieldsOf(row);
  for (std::size_t i = 0; i < 3; ++i) width_[i] = std::max(width_[i], ShownWidth(fields[i]));
}

void HistoryWriter::Line(const std::array<std::string_view, 4>& fields) {
  for (std::size_t i = 0; i < 3; ++i) {
    buffer_ += fields[i];
    buffer_.append(width_[i] - ShownWidth(fields[i]) + 2, ' ');
  }
  buffer_ += fields[3];
  while (!buffer_.empty() && buffer_.back() == ' ') buffer_.pop_back();
  buffer_ += '\n';
}

bool HistoryWriter::Write(const HistoryRow& row) {
  if (refused_) return false;
  const bool first = rows_++ == 0;
  switch (format_) {
    case FaultHistoryFormat::kText:
      if (first) Line(kHeadings);
      Line(FieldsOf(row));
      break;
    case FaultHistoryFormat::kCsv: {
      if (first) {
        for (std::size_t i = 0; i < 4; ++i) buffer_ += std::string(i > 0 ? "," : "") + kColumnNames[i];
        buffer_ += "\r\n";
      }
      const auto fields = FieldsOf(row);
      for (std::size_t i = 0; i < 4; ++i) {
        if (i > 0) buffer_ += ',';
        AppendCsvField(buffer_, fields[i]);
      }
      buffer_ += "\r\n";
      break;
    }
    case FaultHistoryFormat::kJson:
      buffer_ += first ? "[\n" : ",\n";
      AppendJsonObject(buffer_, row);
      break;
    case FaultHistoryFormat::kJsonLines:
      AppendJsonObject(buffer_, row);
      buffer_ += '\n';
      break;
  }
  return buffer_.size() < kPieceBytes || Flush();
}

bool HistoryWriter::Flush() {
  if (!refused_ && !buffer_.empty() && !sink_(buffer_)) refused_ = true;
  buffer_.clear();
  return !refused_;
}

bool HistoryWriter::Finish() {
  if (format_ == FaultHistoryFormat::kJson) buffer_ += rows_ == 0 ? "[]\n" : "\n]\n";
  return Flush();
}

}  // namespace trv
