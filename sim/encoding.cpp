/*
 * Turns readings and fault bits into the codes and characters of the status payloads, and formats
 * numbers as text. The numeric codes keep their highest value for "not applicable" and clamp real
 * readings below it, so an excessive reading is never mistaken for a missing one. No function
 * keeps state.
 */
#include "encoding.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace lk70sim {

// Fills from the right and drops what does not fit: 0x1234 in two digits gives "34".
std::string Hex(unsigned value, int digits) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i) {
    out[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
    value >>= 4;
  }
  return out;
}

double FrequencyStep(double mhz) { return std::round(mhz * 8.0) / 8.0; }

unsigned FrequencyCode(std::optional<double> mhz, double baseMHz) {
  if (!mhz) return 0xFFFF;
  // 6123.5 MHz over the base 5845 is 278.5 MHz, or 2228 steps, sent as 08B4.
  const double steps = std::round((*mhz - baseMHz) * 8.0);
  if (steps < 0) return 0;
  if (steps > 0xFFFE) return 0xFFFE;
  return static_cast<unsigned>(steps);
}

unsigned TenthsByte(std::optional<double> value) {
  if (!value) return 255;
  const double t = std::round(*value * 10.0);
  if (t < 0) return 0;
  if (t > 254) return 254;
  return static_cast<unsigned>(t);
}

unsigned TemperatureByte(std::optional<double> celsius) {
  if (!celsius) return 255;
  const double v = std::round(*celsius) + 50;
  if (v < 0) return 0;
  if (v > 254) return 254;
  return static_cast<unsigned>(v);
}

unsigned VoltageByte(std::optional<double> volts, unsigned factor) {
  if (!volts) return 255;
  const long tenths = std::lround(*volts * 10.0);
  if (tenths <= 0) return 0;
  // Integer division rounded up; factor must not be 0. For 13.8 V and factor 70, (13800 + 69) / 70
  // gives 198, which stands for 138.6 tenths, while 197 would reach only 137.9.
  const long b = (tenths * 100 + factor - 1) / factor;
  return b > 254 ? 254u : static_cast<unsigned>(b);
}

char FaultCharacter(uint8_t bits, uint8_t usedMask, bool legacy) {
  if (legacy) return static_cast<char>(0x30 | (bits & 0x07));
  // Only the bits in usedMask must agree; the others are free to make the character printable.
  auto fits = [&](int c) { return (c & usedMask) == (bits & usedMask) && std::strchr("?]_", c) == nullptr; };
  for (int c = 0x30; c <= 0x7E; ++c) {
    if (fits(c)) return static_cast<char>(c);
  }
  for (int c = 0x21; c < 0x30; ++c) {
    if (fits(c)) return static_cast<char>(c);
  }
  // Needed when both 0x20 and 0x40 are in use and clear: with mask 0x67 and no bits set, nothing
  // printable fits and 0x08 is sent.
  for (int c = 0x01; c < 0x20; ++c) {
    if (c == '\r' || c == '\n' || c == 0x1B) continue;
    if ((c & usedMask) == (bits & usedMask)) return static_cast<char>(c);
  }
  return static_cast<char>(bits | 0x08);
}

char RawFaultCharacter(uint8_t bits, bool filled) {
  return static_cast<char>((bits & 0x7F) | (filled ? 0x08 : 0x00));
}

std::string FixedNumber(double value, int decimals) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  return buf;
}

std::string CompactNumber(double value, int decimals) {
  std::string s = FixedNumber(value, decimals);
  // Without a decimal point the zeros belong to the number: "100" stays, while "12.50" becomes
  // "12.5" and "5.00" becomes "5".
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  return s;
}

}  // namespace lk70sim
