#include "platform/keyboard/key_decoder.h"

#include <ncurses.h>
#include <term.h>
#include <termkey.h>

#include <array>
#include <climits>
#include <new>
#include <string_view>

#include "platform/screen/cp437.h"
#include "platform/keyboard/keyboard.h"

namespace trv {

namespace {

// Scan codes of Alt+A .. Alt+Z.
constexpr std::array<int, 26> kAltLetterScan = {
    scan::AltA, scan::AltB, scan::AltC, scan::AltD, scan::AltE, scan::AltF, scan::AltG,
    scan::AltH, scan::AltI, scan::AltJ, scan::AltK, scan::AltL, scan::AltM, scan::AltN,
    scan::AltO, scan::AltP, scan::AltQ, scan::AltR, scan::AltS, scan::AltT, scan::AltU,
    scan::AltV, scan::AltW, scan::AltX, scan::AltY, scan::AltZ,
};

bool IsLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }

// The scan code of Alt with a letter or digit, or 0.
int AltScan(char32_t c) {
  if (IsLetter(c)) return kAltLetterScan[static_cast<std::size_t>((c | 0x20) - 'a')];
  if (IsDigit(c)) return c == '0' ? scan::Alt0 : scan::Alt1 + static_cast<int>(c - '1');
  return 0;
}

// The terminfo strings of the keys the console reads (and of the keys whose
// strings share a start with them).
const char* const kKeyCapabilities[] = {
    "kf1", "kf2", "kf3", "kf4", "kf5", "kf6", "kf7", "kf8", "kf9", "kf10", "kf11", "kf12",
    "kcuu1", "kcud1", "kcub1", "kcuf1", "khome", "kend", "kich1", "kdch1", "kpp", "knp",
    "kbs", "kent", "kcbt",
};

std::vector<std::string> TerminfoKeys(const std::string& term) {
  std::vector<std::string> keys;
  if (term.empty()) return keys;
  // setupterm replaces the current terminal; whatever the display holds is
  // put back.
  TERMINAL* const previous = cur_term;
  int err = 0;
  if (setupterm(term.c_str(), -1, &err) == OK) {
    for (const char* cap : kKeyCapabilities) {
      const char* s = tigetstr(const_cast<char*>(cap));
      if (s != nullptr && s != reinterpret_cast<const char*>(-1) && s[0] == 0x1B && s[1] != '\0')
        keys.emplace_back(s);
    }
    TERMINAL* const mine = cur_term;
    set_curterm(previous);
    del_curterm(mine);
  } else {
    set_curterm(previous);
  }
  return keys;
}

int KeySymScan(TermKeySym sym) {
  switch (sym) {
    case TERMKEY_SYM_UP: return scan::Up;
    case TERMKEY_SYM_DOWN: return scan::Down;
    case TERMKEY_SYM_LEFT: return scan::Left;
    case TERMKEY_SYM_RIGHT: return scan::Right;
    case TERMKEY_SYM_HOME: case TERMKEY_SYM_BEGIN: return scan::Home;
    case TERMKEY_SYM_END: return scan::End;
    case TERMKEY_SYM_PAGEUP: return scan::PageUp;
    case TERMKEY_SYM_PAGEDOWN: return scan::PageDown;
    case TERMKEY_SYM_INSERT: return scan::Insert;
    case TERMKEY_SYM_DELETE: return scan::Delete;
    default: return 0;
  }
}

}  // namespace

KeyDecoder::KeyDecoder(const std::string& term, Encoding encoding) {
  const int flags = TERMKEY_FLAG_NOTERMIOS | TERMKEY_FLAG_CONVERTKP |
                    (encoding == Encoding::Utf8 ? TERMKEY_FLAG_UTF8 : TERMKEY_FLAG_RAW);
  tk_ = termkey_new_abstract(term.c_str(), flags);
  if (tk_ == nullptr) throw std::bad_alloc();
  terminfoKeys_ = TerminfoKeys(term);
}

std::string_view KeyDecoder::HeldBytes() const {
  const std::size_t held = Held();
  if (held > recent_.size()) return {};
  return std::string_view(recent_.data() + recent_.size() - held, held);
}

// Key sequences are "CSI [n] [; m ...] final" with small numbers; anything
// else in a control sequence (intermediate bytes, private markers, long
// parameter lists, reports) is no key, and libtermkey 0.22 reads past its
// tables on some such sequences ("ESC [ & E" crashes it), so they never
// reach it. A terminal's own terminfo key strings always pass.
KeyDecoder::SequenceCheck KeyDecoder::CheckControlSequence(uint8_t byte) const {
  const std::string_view held = HeldBytes();
  std::size_t start = held.find("\x1b[");
  if (start != std::string_view::npos) {
    start += 2;
  } else {
    start = held.find('\x9b');
    if (start == std::string_view::npos) return SequenceCheck::Pass;
    start += 1;
  }
  std::string next(held);
  next.push_back(static_cast<char>(byte));
  for (const std::string& k : terminfoKeys_)
    if (std::string_view(k).substr(0, next.size()) == next) return SequenceCheck::Pass;
  if (byte < 0x20 || byte >= 0x7F) return SequenceCheck::DropBefore;  // broken off
  const std::string_view params = held.substr(start);
  if (byte >= '0' && byte <= '9') {
    const std::size_t semicolon = params.rfind(';');
    const std::size_t digits = params.size() - (semicolon == std::string_view::npos ? 0 : semicolon + 1);
    return digits < 3 ? SequenceCheck::Pass : SequenceCheck::DropWithRest;
  }
  if (byte == ';') {
    std::size_t count = 0;
    for (char ch : params) count += ch == ';';
    return count < 3 ? SequenceCheck::Pass : SequenceCheck::DropWithRest;
  }
  if (byte < 0x40) return SequenceCheck::DropWithRest;  // intermediates, markers
  for (const char* f = "ABCDEFHPQRSZ~"; *f != '\0'; ++f)
    if (byte == static_cast<uint8_t>(*f)) return SequenceCheck::Pass;
  return SequenceCheck::DropWithByte;
}

bool KeyDecoder::HeldIsStartOfTerminfoKey() const {
  const std::string_view h = HeldBytes();
  if (h.empty()) return false;
  for (const std::string& k : terminfoKeys_)
    if (k.size() > h.size() && std::string_view(k).substr(0, h.size()) == h) return true;
  return false;
}

KeyDecoder::~KeyDecoder() { termkey_destroy(tk_); }

std::size_t KeyDecoder::Held() const {
  return termkey_get_buffer_size(tk_) - termkey_get_buffer_remaining(tk_);
}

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
  const std::size_t held = Held();
  if (held == 0) return INT64_MAX;
  const bool loneEsc = held == 1 && firstHeld_ == 0x1B;
  return heldSinceNs_ + (loneEsc ? kLoneEscapeNs : kSequenceRestNs);
}

void KeyDecoder::Expire(int64_t nowNs) {
  if (Held() > 0 && nowNs >= DeadlineNs()) ForceHeld();
}

void KeyDecoder::ForceHeld() {
  if (Held() > 2 && firstHeld_ == 0x1B) DropHeld();
  else Take(true);
}

void KeyDecoder::DropHeld() {
  TermKeyKey key{};
  while (Held() > 0 && termkey_getkey_force(tk_, &key) == TERMKEY_RES_KEY) {
  }
}

void KeyDecoder::Feed(uint8_t byte, int64_t nowNs) {
  Expire(nowNs);
  // ESC always begins a key of its own: whatever is held before it is
  // complete as it stands (Esc pressed twice is two Esc keys, not Alt+Esc).
  if (byte == 0x1B && Held() > 0) ForceHeld();
  if (Held() == 0) {
    firstHeld_ = byte;
    heldSinceNs_ = nowNs;
  }
  if (skippingRest_) {
    // The rest of an over-long sequence, up to its final byte.
    if (byte >= 0x20 && byte <= 0x3F) return;
    skippingRest_ = false;
    if (byte >= 0x40 && byte <= 0x7E) return;
  }
  switch (CheckControlSequence(byte)) {
    case SequenceCheck::Pass:
      break;
    case SequenceCheck::DropWithRest:
      DropHeld();
      skippingRest_ = true;
      return;
    case SequenceCheck::DropWithByte:
      DropHeld();
      return;
    case SequenceCheck::DropBefore:
      DropHeld();
      firstHeld_ = byte;
      heldSinceNs_ = nowNs;
      break;
  }
  const char c = static_cast<char>(byte);
  if (termkey_push_bytes(tk_, &c, 1) != 1) {
    // A sequence longer than the buffer is nothing a key could be made of.
    DropHeld();
    skippingRest_ = byte >= 0x20 && byte <= 0x3F;
    if (skippingRest_) return;
    firstHeld_ = byte;
    heldSinceNs_ = nowNs;
    termkey_push_bytes(tk_, &c, 1);
  }
  recent_.push_back(c);
  if (recent_.size() > 2 * termkey_get_buffer_size(tk_))
    recent_.erase(0, recent_.size() - termkey_get_buffer_size(tk_));
  if (!HeldIsStartOfTerminfoKey()) Take(false);
}

void KeyDecoder::Take(bool force) {
  for (;;) {
    TermKeyKey key{};
    TermKeyResult result = termkey_getkey(tk_, &key);
    if (result == TERMKEY_RES_AGAIN) {
      if (!force) return;
      result = termkey_getkey_force(tk_, &key);
    }
    if (result != TERMKEY_RES_KEY) return;
    const bool wasCr = lastWasCr_;
    lastWasCr_ = false;
    const bool alt = (key.modifiers & TERMKEY_KEYMOD_ALT) != 0;
    const bool ctrl = (key.modifiers & TERMKEY_KEYMOD_CTRL) != 0;
    switch (key.type) {
      case TERMKEY_TYPE_FUNCTION:
        // Modifiers the terminal adds as parameters do not change the key.
        if (key.code.number >= 1 && key.code.number <= 10)
          Extended(scan::F1 + key.code.number - 1);
        break;
      case TERMKEY_TYPE_KEYSYM:
        // Esc and then Enter, Tab, Backspace typed quickly come as one key
        // with Alt; the console has no such keys, so they stay two.
        if (alt && (key.code.sym == TERMKEY_SYM_ENTER || key.code.sym == TERMKEY_SYM_TAB ||
                    key.code.sym == TERMKEY_SYM_BACKSPACE || key.code.sym == TERMKEY_SYM_DEL ||
                    key.code.sym == TERMKEY_SYM_SPACE))
          Ordinary(27);
        switch (key.code.sym) {
          case TERMKEY_SYM_ENTER: case TERMKEY_SYM_KPENTER:
            Ordinary(13);
            lastWasCr_ = true;
            break;
          case TERMKEY_SYM_TAB:
            if (!(key.modifiers & TERMKEY_KEYMOD_SHIFT)) Ordinary(9);
            break;
          case TERMKEY_SYM_BACKSPACE: case TERMKEY_SYM_DEL: Ordinary(8); break;
          case TERMKEY_SYM_ESCAPE: Ordinary(27); break;
          case TERMKEY_SYM_SPACE: Ordinary(' '); break;
          default:
            if (const int s = KeySymScan(key.code.sym)) Extended(s);
            break;
        }
        break;
      case TERMKEY_TYPE_UNICODE: {
        const char32_t cp = static_cast<char32_t>(key.code.codepoint);
        if (ctrl) {
          if (cp == 'j') {
            if (!wasCr) Ordinary(13);  // LF, or the LF of CR LF
          } else if (cp == 'h') {
            Ordinary(8);
          } else if (IsLetter(cp)) {
            Ordinary(static_cast<uint8_t>(cp & 0x1F));
          }
          // Ctrl+Space and the like would be a 0 byte, the start of an
          // extended key: dropped.
          break;
        }
        if (alt) {
          if (const int s = AltScan(cp)) {
            Extended(s);
          } else {
            // Esc and then another key, typed quickly.
            Ordinary(27);
            if (cp >= 0x20 && cp < 0x7F) Ordinary(static_cast<uint8_t>(cp));
          }
          break;
        }
        if (cp >= 0x20 && cp < 0x7F) {
          Ordinary(static_cast<uint8_t>(cp));
        } else if (cp >= 0xA0 && cp <= 0xFF && AltScan(cp & 0x7F)) {
          // An 8-bit meta byte: Alt with the key of its low seven bits.
          // (Typed Latin-1 letters read the same; fields and commands are
          // plain ASCII.)
          Extended(AltScan(cp & 0x7F));
        } else if (cp >= 0x80) {
          const int pc = Cp437ByteOf(cp);
          if (pc > 0) Ordinary(static_cast<uint8_t>(pc));
        }
        break;
      }
      default:
        break;  // mouse reports, position reports, unknown CSI: no key
    }
  }
}

}  // namespace trv
