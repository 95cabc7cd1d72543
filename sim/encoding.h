// How the devices put numbers and fault bits into their status payloads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace lk70sim {

// Upper-case hexadecimal digits, fixed width.
std::string Hex(unsigned value, int digits);

// Frequency code of the operating status: steps of 0.125 MHz above the
// band's base (5845 MHz for the up-converter, 3620 MHz for the
// down-converter); 0xFFFF when not applicable.
constexpr double kUpBaseMHz = 5845.0;
constexpr double kDownBaseMHz = 3620.0;
unsigned FrequencyCode(std::optional<double> mhz, double baseMHz);
// Quantises to the 0.125 MHz step.
double FrequencyStep(double mhz);

// A byte of tenths (attenuation): 255 when not applicable.
unsigned TenthsByte(std::optional<double> value);
// Temperature byte: degrees + 50, 255 when not applicable.
unsigned TemperatureByte(std::optional<double> celsius);
// Voltage byte: the smallest byte whose byte * factor / 100 reaches the
// value in tenths of a volt; 255 when not applicable.
unsigned VoltageByte(std::optional<double> volts, unsigned factor);

// One fault-status character. bits holds the fault and not-applicable bits
// that are set; usedMask all bits the position defines. Legacy software
// sends "0" plus the fault bits; newer software fills the bits it does not
// use so that the character is printable where it can be, and never sends
// NUL, carriage return, line feed, "?", "]" or "_".
char FaultCharacter(uint8_t bits, uint8_t usedMask, bool legacy);
// The same character as real equipment on a 7-bit line often sends it:
// raw, the set bits alone (NUL for a healthy position); filled, the set
// bits plus 0x08 (CR for two faults 0x01 and 0x04, LF for 0x02).
char RawFaultCharacter(uint8_t bits, bool filled);

// "12.5", "5" (no trailing zeros): how pre-select values are listed.
std::string CompactNumber(double value, int decimals);
std::string FixedNumber(double value, int decimals);

}  // namespace lk70sim
