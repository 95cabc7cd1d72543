// Requests both device kinds answer: identification, line settings, lock.
#include <array>
#include <cctype>
#include <cstdlib>

#include "requests.h"

namespace lk70sim {

// Takes the text only if all of it is a plain decimal number. strtod alone would also accept
// leading blanks, "1e3", "0x10", "inf" and "nan"; the character loop refuses these.
std::optional<double> ParseNumber(const std::string& text) {
  if (text.empty() || text.size() > 16) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // Refuses text that strtod reads only in part, such as "12x" or "1-2", and text with no number
  // in it, such as "-".
  if (end != text.c_str() + text.size()) return std::nullopt;
  for (char c : text) {
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+')) return std::nullopt;
  }
  return v;
}

// Three digits at most keep the sum at or below 999, so it can't overflow before the range check.
// "007" gives 7; "256" and "-1" give nothing.
std::optional<int> ParseAddress(const std::string& text) {
  if (text.empty() || text.size() > 3) return std::nullopt;
  int v = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    v = v * 10 + (c - '0');
  }
  if (v > 255) return std::nullopt;
  return v;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

namespace {

Answer Identification(Model& model, Device& device, const Request&) {
  if (device.kind != DeviceKind::Switch) return Value(device.identification);
  // The units' parts follow the switch unit's own text; nothing before them
  // may hold "A" or "B", which the reader searches for.
  auto unitPart = [&](char letter) {
    Device* unit = model.Unit(letter);
    // A missing or silent unit still gets its line, so the answer always has all three parts.
    if (unit == nullptr || unit->mode == ReplyMode::Silent) return std::string("NO RESPONSE");
    return unit->identification;
  };
  return Value("SWITCH - " + device.identification + "\r\nUNIT A = " + unitPart('A') + "\r\nUNIT B = " +
               unitPart('B'));
}

Answer BaudRate(Model&, Device& device, const Request& request) {
  if (request.argument.empty()) return Value(SpeedText(device.line.speed));
  const auto speed = ParseNumber(request.argument);
  // The range is tested before the casts, because converting a double that doesn't fit uint32_t is
  // undefined. The last comparison refuses fractions: 9600.5 is cast to 9600, which differs.
  if (!speed || *speed < 0 || *speed > 1e6 || !IsSupportedSpeed(static_cast<uint32_t>(*speed)) ||
      static_cast<uint32_t>(*speed) != *speed)
    return Invalid();
  // The function returned with the answer makes the change, so the device keeps its old speed
  // until that function is called. It holds the name, not a reference, and does nothing if the
  // name is no longer found.
  const std::string name = device.name;
  const auto newSpeed = static_cast<uint32_t>(*speed);
  return Answer{SpeedText(newSpeed), [name, newSpeed](Model& m) {
                  if (Device* d = m.Find(name)) d->line.speed = newSpeed;
                }};
}

Answer ParityRequest(Model&, Device& device, const Request& request) {
  if (request.argument.empty()) return Value(ParityText(device.line.parity));
  const auto parity = ParseParity(request.argument);
  if (!parity) return Invalid();
  const std::string name = device.name;
  const Parity p = *parity;
  return Answer{ParityText(p), [name, p](Model& m) {
                  if (Device* d = m.Find(name)) d->line.parity = p;
                }};
}

// A setting takes effect at once and then falls through to the query's answer, so both report the
// state now held. An unknown argument changes nothing.
Answer LockMode(Model& model, Device& device, const Request& request) {
  if (!request.argument.empty()) {
    const std::string arg = Upper(request.argument);
    if (arg == "LK" || arg == "L" || arg == "LOCK") {
      device.locked = true;
    } else if (arg == "EN" || arg == "E" || arg == "ENABLE") {
      device.locked = false;
    } else {
      return Invalid();
    }
  }
  if (model.longLockTexts) return Value(device.locked ? "LOCKED" : "ENABLED");
  return Value(device.locked ? "LK" : "EN");
}

constexpr std::array<RequestHandler, 4> kCommon = {{
    {"ET", false, false, Identification},
    {"BR", true, false, BaudRate},
    {"PS", true, false, ParityRequest},
    {"LM", false, false, LockMode},  // unlocking has to stay possible
}};

}  // namespace

std::span<const RequestHandler> CommonRequests() { return kCommon; }

}  // namespace lk70sim
