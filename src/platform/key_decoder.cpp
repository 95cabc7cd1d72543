#include "platform/key_decoder.h"

#include <array>
#include <climits>

#include "platform/cp437.h"
#include "platform/keyboard.h"

namespace trv {

namespace {

// Scan codes of Alt+A .. Alt+Z.
constexpr std::array<int, 26> kAltLetterScan = {
    scan::AltA, scan::AltB, scan::AltC, scan::AltD, scan::AltE, scan::AltF, scan::AltG,
    scan::AltH, scan::AltI, scan::AltJ, scan::AltK, scan::AltL, scan::AltM, scan::AltN,
    scan::AltO, scan::AltP, scan::AltQ, scan::AltR, scan::AltS, scan::AltT, scan::AltU,
    scan::AltV, scan::AltW, scan::AltX, scan::AltY, scan::AltZ,
};

// Keys of "ESC [ n ~", by n.
struct TildeKey {
  int number;
  int scanCode;
};
constexpr TildeKey kTildeKeys[] = {
    {1, scan::Home},   {2, scan::Insert}, {3, scan::Delete}, {4, scan::End},  {5, scan::PageUp},
    {6, scan::PageDown}, {7, scan::Home}, {8, scan::End},    {11, scan::F1},  {12, scan::F2},
    {13, scan::F3},    {14, scan::F4},    {15, scan::F5},    {17, scan::F6},  {18, scan::F7},
    {19, scan::F8},    {20, scan::F9},    {21, scan::F10},
};

// Keys named by the final letter of "ESC [ ... X" and "ESC O ... X".
int LetterKey(char final) {
  switch (final) {
    case 'A': return scan::Up;
    case 'B': return scan::Down;
    case 'C': return scan::Right;
    case 'D': return scan::Left;
    case 'H': return scan::Home;
    case 'F': return scan::End;
    case 'P': return scan::F1;
    case 'Q': return scan::F2;
    case 'R': return scan::F3;
    case 'S': return scan::F4;
    default: return 0;
  }
}

constexpr std::size_t kMaxHeld = 24;

bool IsLetter(uint8_t b) { return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'); }

}  // namespace

void KeyDecoder::Ordinary(uint8_t byte) { keys_.push_back(byte); }

void KeyDecoder::Extended(int scanCode) {
  keys_.push_back(0);
  keys_.push_back(scanCode);
}

int KeyDecoder::NextKey() {
  if (keys_.empty()) return -1;
  const int key = keys_.front();
  keys_.pop_front();
  return key;
}

int64_t KeyDecoder::DeadlineNs() const {
  return held_.empty() ? INT64_MAX : heldSinceNs_ + kLoneEscapeNs;
}

void KeyDecoder::Expire(int64_t nowNs) {
  if (!held_.empty() && nowNs >= DeadlineNs()) FlushHeld();
}

void KeyDecoder::FlushHeld() {
  if (held_ == "\x1b") {
    Ordinary(27);
  } else if (held_ == "\x1bO") {
    Extended(scan::AltO);
  } else if (held_ == "\x1b[") {
    Ordinary(27);
    Ordinary('[');
  }
  // A longer sequence cut short is nothing a key could be made of.
  held_.clear();
}

void KeyDecoder::FinishSequence() {
  const char final = held_.back();
  const char kind = held_[1];
  // The first parameter; modifiers after ';' do not change the key.
  int number = 0;
  bool digits = false, other = false;
  for (std::size_t i = 2; i + 1 < held_.size() && held_[i] != ';'; ++i) {
    if (held_[i] >= '0' && held_[i] <= '9') {
      digits = true;
      if (number > 1000) other = true;  // no key has such a number
      else number = number * 10 + (held_[i] - '0');
    } else {
      other = true;  // private markers such as '?' or '<': not a key
    }
  }
  if (held_.size() > kMaxHeld) other = true;
  held_.clear();
  if (other) return;
  if (kind == '[' && final == '~') {
    if (!digits) return;
    for (const TildeKey& k : kTildeKeys)
      if (k.number == number) Extended(k.scanCode);
    return;
  }
  if (const int key = LetterKey(final)) Extended(key);
}

void KeyDecoder::Feed(uint8_t byte, int64_t nowNs) {
  Expire(nowNs);
  if (!held_.empty()) {
    if (held_.size() == 1) {
      if (byte == '[' || byte == 'O') {
        held_.push_back(static_cast<char>(byte));
        return;
      }
      held_.clear();
      if (byte == 27) {
        Ordinary(27);
        held_ = "\x1b";
        heldSinceNs_ = nowNs;
        return;
      }
      if (IsLetter(byte)) {
        Extended(kAltLetterScan[static_cast<std::size_t>((byte | 0x20) - 'a')]);
        return;
      }
      if (byte >= '0' && byte <= '9') {
        Extended(byte == '0' ? scan::Alt0 : scan::Alt1 + (byte - '1'));
        return;
      }
      // Esc and then another key, typed quickly.
      Ordinary(27);
      // fall through to the ordinary handling of byte
    } else if (held_ == "\x1b[" && byte == '[') {
      held_.push_back('[');
      return;
    } else if (held_ == "\x1b[[") {
      held_.clear();
      if (byte >= 'A' && byte <= 'E') Extended(scan::F1 + (byte - 'A'));
      return;
    } else if (byte >= 0x20 && byte <= 0x3F) {
      if (held_.size() <= kMaxHeld) held_.push_back(static_cast<char>(byte));
      return;
    } else if (byte >= 0x40 && byte <= 0x7E) {
      if (held_.size() <= kMaxHeld) held_.push_back(static_cast<char>(byte));
      else held_.back() = static_cast<char>(byte);
      FinishSequence();
      return;
    } else {
      // A control byte breaks the sequence off; it counts as typed.
      held_.clear();
    }
  }

  if (utf8Need_ > 0) {
    if ((byte & 0xC0) == 0x80) {
      utf8Value_ = (utf8Value_ << 6) | (byte & 0x3F);
      if (--utf8Need_ == 0) {
        const int pc = Cp437ByteOf(utf8Value_);
        if (pc > 0) Ordinary(static_cast<uint8_t>(pc));
      }
      return;
    }
    utf8Need_ = 0;  // broken character: dropped
  }

  const bool wasCr = lastWasCr_;
  lastWasCr_ = false;
  if (byte == 27) {
    held_ = "\x1b";
    heldSinceNs_ = nowNs;
  } else if (byte == '\r') {
    Ordinary(13);
    lastWasCr_ = true;
  } else if (byte == '\n') {
    if (!wasCr) Ordinary(13);  // CR LF is one Enter
  } else if (byte == 127 || byte == 8) {
    Ordinary(8);
  } else if (byte == 0) {
    // A 0 byte would read as the start of an extended key.
  } else if (byte < 0x80) {
    Ordinary(byte);
  } else if (byte >= 0xC2 && byte <= 0xDF) {
    utf8Value_ = byte & 0x1F;
    utf8Need_ = 1;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    utf8Value_ = byte & 0x0F;
    utf8Need_ = 2;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    utf8Value_ = byte & 0x07;
    utf8Need_ = 3;
  }
  // Other bytes are no start of a character: dropped.
}

}  // namespace trv
