// Small readers of reply text shared by the decoders.
#pragma once

#include <cstddef>
#include <string_view>

namespace trv {

// A value line ends at its carriage return, or at the reply's end mark "]"
// when no carriage return comes first.
constexpr std::string_view kLineEnds = "\r]";

// The text from start up to the end of its line; empty when start lies
// beyond the text.
inline std::string_view LineFrom(std::string_view text, std::size_t start) {
  if (start >= text.size()) return {};
  std::string_view rest = text.substr(start);
  return rest.substr(0, rest.find_first_of(kLineEnds));
}

// The text after the first "_" (empty when there is none).
inline std::string_view AfterFirstUnderscore(std::string_view text) {
  const std::size_t at = text.find('_');
  return at == std::string_view::npos ? std::string_view() : text.substr(at + 1);
}

// The reply without its head (the start mark, the address and the mnemonic
// up to the first "_"): the whole reply when it has no "_". Searches for
// digits are made here, so that the digits of a device's address (2, 3, 5,
// 12, 23 ...) are never taken for parts of the answer.
inline std::string_view WithoutHead(std::string_view reply) {
  const std::size_t at = reply.find('_');
  return at == std::string_view::npos ? reply : reply.substr(at + 1);
}

// A status payload read by position: every byte after the first "_" up to
// the reply's own end, whatever its value (NUL, CR and LF included). The
// reply ends at its first "]" after the "_"; the carriage return and line
// feed just before it close the reply and are not part of the payload. A
// fault character may itself be a CR or LF: only one of each, the closing
// pair, is taken off.
inline std::string_view PositionalPayload(std::string_view reply) {
  const std::size_t at = reply.find('_');
  if (at == std::string_view::npos) return {};
  std::string_view payload = reply.substr(at + 1);
  const std::size_t end = payload.find(']');
  if (end != std::string_view::npos) payload = payload.substr(0, end);
  bool crTaken = false;
  bool lfTaken = false;
  while (!payload.empty()) {
    const char last = payload.back();
    if (last == '\n' && !lfTaken) {
      lfTaken = true;
    } else if (last == '\r' && !crTaken) {
      crTaken = true;
    } else {
      break;
    }
    payload.remove_suffix(1);
  }
  return payload;
}

}  // namespace trv
