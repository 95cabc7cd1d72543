// The request tables of the two device kinds: mnemonic, whether its command
// form is refused while the device is locked, and the handler that forms the
// answer (a poll without argument, a command with one).
#pragma once

#include <span>
#include <string>

#include "model.h"

namespace lk70sim {

using RequestHandlerFn = Answer (*)(Model&, Device&, const Request&);

struct RequestHandler {
  const char* mnemonic;             // without its "_"
  bool lockable;                    // the command form is refused while locked
  bool commandWithoutArgument;      // acts even without an argument ("CLNA_")
  RequestHandlerFn handle;
};

std::span<const RequestHandler> CommonRequests();
std::span<const RequestHandler> SwitchRequests();
std::span<const RequestHandler> UnitRequests();

inline Answer Value(std::string text) { return Answer{std::move(text), {}}; }
inline Answer Invalid() { return Value(Model::kInvalidValue); }
inline Answer Absent() { return Value(Model::kOptionAbsent); }

// Parses a whole decimal number ("6123.456", "12", "-3"); nullopt otherwise.
std::optional<double> ParseNumber(const std::string& text);
// Parses 0..255 written in decimal digits only.
std::optional<int> ParseAddress(const std::string& text);
std::string Upper(std::string text);
// The fault-status payload of either device kind.
std::string FaultStatusPayload(const Device& device, FaultBytes style = FaultBytes::Printable);

}  // namespace lk70sim
