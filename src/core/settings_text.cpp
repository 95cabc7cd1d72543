#include "core/settings_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <optional>

namespace trv {

namespace {

// How the PCs' own reader took a line's value: "contains" rules test the
// line for " = 1" and the like, "number" reads the decimal number after
// "= " as the C library does (0 when none).
enum class OldRule { kContainsOne, kAddress, kPort, kNumber, kParity };

struct Key {
  const char* name;
  int lowest, highest;
  const char* range;  // as the message gives it
  OldRule rule;
  int emptyAnswer;    // the value an empty dialogue answer gives
};

// In the order the set-up dialogue writes them.
constexpr std::array<Key, 6> kKeys = {{
    {"redundant_flag", 0, 1, "0 or 1", OldRule::kContainsOne, 1},
    {"user_addr", 1, 255, "1 to 255", OldRule::kAddress, 1},
    {"com_port", 0, 3, "0 to 3 (COM1 to COM4)", OldRule::kPort, 0},
    {"user_br", 0, 6, "0 to 6", OldRule::kNumber, 0},
    {"user_ps", 0, 2, "0 to 2", OldRule::kParity, 0},
    {"display_type", 0, 1, "0 or 1", OldRule::kContainsOne, 0},
}};

// The DOS end-of-file byte.
constexpr char kEndOfFile = '\x1A';
constexpr int kSettingLines = 6;

// What a message quotes of a line, a key or a value: short enough for the
// message to fit one screen row.
constexpr std::size_t kLineQuote = 24;
constexpr std::size_t kWordQuote = 16;
constexpr std::size_t kValueQuote = 8;

bool IsBlank(char ch) { return ch == ' ' || ch == '\t'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool SameKey(std::string_view written, const char* key) {
  const std::string_view name(key);
  if (written.size() != name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(written[i])) != name[i]) return false;
  return true;
}

// Control characters are shown as "?".
std::string Quoted(std::string_view text, std::size_t limit) {
  std::string quote = "\"";
  for (char ch : text.substr(0, limit)) quote += std::isprint(static_cast<unsigned char>(ch)) ? ch : '?';
  // The dots come on top of the limit: a key of 20 letters is shown as its first 16 and "...".
  if (text.size() > limit) quote += "...";
  return quote + "\"";
}

std::string LineProblem(int number, const std::string& what) {
  return "trv_lk.ini line " + std::to_string(number) + ": " + what;
}

// A decimal number of at most five digits, leading zeros allowed.
std::optional<int> DecimalValue(std::string_view text) {
  // Five digits reach at most 99999, so the sum cannot overflow. "00012" gives 12; a sign is no
  // digit, so "-1" is refused.
  if (text.empty() || text.size() > 5) return std::nullopt;
  int value = 0;
  for (char ch : text) {
    if (!std::isdigit(static_cast<unsigned char>(ch))) return std::nullopt;
    value = value * 10 + (ch - '0');
  }
  return value;
}

// The value of a line: up to the first blank; after it, only blanks and a
// comment may follow.
std::optional<std::string_view> ValueText(std::string_view afterEquals) {
  afterEquals = Trimmed(afterEquals);
  std::size_t end = 0;
  while (end < afterEquals.size() && !IsBlank(afterEquals[end])) ++end;
  const std::string_view rest = Trimmed(afterEquals.substr(end));
  // "3 # COM4" gives "3" and "3 4" is refused. A comment needs a blank before it: "3# COM4" yields
  // "3#", which DecimalValue then rejects.
  if (!rest.empty() && rest.front() != '#' && rest.front() != ';') return std::nullopt;
  return afterEquals.substr(0, end);
}

// The decimal number a line's value begins with, as atoi() reads it.
int LeadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    value = std::min(value * 10 + (text[i] - '0'), 100000L);
  return static_cast<int>(negative ? -value : value);
}

// The value the PCs' reader took from a line whose value is afterEquals,
// when it is one the console can use; otherwise none.
std::optional<int> OldReading(const Key& key, std::string_view afterEquals) {
  const std::string line = " = " + std::string(afterEquals);
  auto has = [&line](const char* text) { return line.find(text) != std::string::npos; };
  switch (key.rule) {
    case OldRule::kContainsOne:
      return has(" = 1") ? 1 : 0;
    case OldRule::kPort:
      return has(" = 1") ? 1 : has(" = 2") ? 2 : has(" = 3") ? 3 : 0;
    case OldRule::kParity:
      if (has(" = 0")) return 0;
      if (has(" = 1")) return 1;
      if (has(" = 2")) return 2;
      return std::nullopt;  // left as it was: the empty answer's
    case OldRule::kAddress:
    case OldRule::kNumber: {
      // An address must name a device, a speed index one of the speeds.
      const int value = LeadingNumber(afterEquals);
      if (value < key.lowest || value > key.highest) return std::nullopt;
      return value;
    }
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::string> ReadSettingsText(std::string_view text, Settings& settings) {
  text = text.substr(0, text.find(kEndOfFile));
  // A byte order mark, as some editors write it, is no part of the first key.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<std::string> problems;
  std::array<std::optional<int>, kKeys.size()> values{};
  int number = 0;
  int settingLines = 0;
  while (!text.empty() && settingLines < kSettingLines) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view content = Trimmed(line);
    if (content.empty() || content.front() == '#' || content.front() == ';') continue;
    ++settingLines;

    const std::size_t equals = content.find('=');
    if (equals == std::string_view::npos) {
      problems.push_back(LineProblem(number, Quoted(content, kLineQuote) + " is no \"key = value\" line"));
      continue;
    }
    const std::string_view key = Trimmed(content.substr(0, equals));
    std::size_t k = 0;
    while (k < kKeys.size() && !SameKey(key, kKeys[k].name)) ++k;
    if (k == kKeys.size()) {
      problems.push_back(LineProblem(number, "unknown setting " + Quoted(key, kWordQuote)));
      continue;
    }
    const Key& known = kKeys[k];
    if (values[k]) {
      problems.push_back(LineProblem(number, std::string(known.name) + " given twice; the first is used"));
      continue;
    }
    const std::string_view afterEquals = Trimmed(content.substr(equals + 1));
    const std::optional<std::string_view> valueText = ValueText(afterEquals);
    const std::optional<int> value = valueText ? DecimalValue(*valueText) : std::nullopt;
    if (value && *value >= known.lowest && *value <= known.highest) {
      values[k] = *value;
      continue;
    }
    values[k] = OldReading(known, afterEquals).value_or(known.emptyAnswer);
    problems.push_back(LineProblem(number, std::string(known.name) + " " + Quoted(afterEquals, kValueQuote) +
                                               ": must be " + known.range + "; " + std::to_string(*values[k]) +
                                               " is used"));
  }
  for (std::size_t k = 0; k < kKeys.size(); ++k) {
    if (values[k]) continue;
    values[k] = kKeys[k].emptyAnswer;
    problems.push_back(std::string("trv_lk.ini: no ") + kKeys[k].name + " line; " +
                       std::to_string(*values[k]) + " is used");
  }

  StoredSettings stored;
  stored.redundant = static_cast<uint8_t>(*values[0]);
  stored.userAddress = static_cast<int16_t>(*values[1]);
  stored.comPortIndex = static_cast<int16_t>(*values[2]);
  stored.baudIndex = static_cast<uint8_t>(*values[3]);
  stored.parityIndex = static_cast<uint8_t>(*values[4]);
  stored.displayType = static_cast<uint8_t>(*values[5]);
  settings.Take(stored);
  return problems;
}

}  // namespace trv
