// The key decoder against the machine's own terminfo database: each case
// names a terminfo entry, the bytes its terminal sends (in chunks, with the
// time between them) and the PC keys that must come out.
#include <gtest/gtest.h>
#include <ncurses.h>
#include <term.h>

#include <climits>
#include <ostream>
#include <string>
#include <vector>

#include "platform/keyboard/key_decoder.h"
#include "platform/keyboard/keyboard.h"

namespace trv {
namespace {

// Cases give their gaps in milliseconds, while the decoder's clock and limits count nanoseconds.
constexpr int64_t kMs = 1'000'000;

// A burst of bytes that arrives at one moment. The gap counts from the chunk before, so {0, ESC},
// {250, "O"}, {800, "v"} puts the last byte 1050 ms after the ESC.
struct Chunk {
  int64_t afterMs;  // time since the previous chunk
  std::string bytes;
};

// Empties the key queue in order. An extended key takes two entries, 0 and then its scan code, so
// one press of F1 adds two numbers to the result.
std::vector<int> Drain(KeyDecoder& d) {
  std::vector<int> keys;
  while (d.HasKey()) keys.push_back(d.NextKey());
  return keys;
}

// Feeds the chunks, then lets every held byte's time run out.
std::vector<int> Decode(const char* term, const std::vector<Chunk>& chunks,
                        KeyDecoder::Encoding encoding = KeyDecoder::Encoding::Utf8) {
  // A new decoder for each call, so bytes held back in one case cannot leak into the next.
  KeyDecoder decoder(term, encoding);
  int64_t now = 1'000 * kMs;
  for (const Chunk& c : chunks) {
    now += c.afterMs * kMs;
    // Time moves on before the new bytes go in. With 350 ms after an ESC, the held ESC comes out
    // here as 27 and the x that follows is a plain x. With 200 ms it is still held, and "[18~"
    // completes F7.
    decoder.Expire(now);  // what the wait does when it wakes
    // Read as unsigned char, 0xC3 is 195, where a signed char would make it -61. The whole chunk
    // carries the same time, so no limit can run out within it.
    for (unsigned char b : c.bytes) decoder.Feed(b, now);
  }
  // The longer of the decoder's two limits, so this releases a lone ESC as well as the rest of a
  // sequence that was never finished.
  decoder.Expire(now + KeyDecoder::kSequenceRestNs);
  return Drain(decoder);
}

// The PC form of a key without a character: a 0, then the scan code.
std::vector<int> Ext(int scanCode) { return {0, scanCode}; }
// Joins the expected keys of several presses. The first list is taken by value, so the caller's
// own is left as it was.
std::vector<int> Cat(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One row of the table. The encoding comes last and has a default, so only the rows that send a
// raw 8-bit meta byte need to name it.
struct Case {
  const char* name;
  const char* term;
  std::vector<Chunk> chunks;
  std::vector<int> keys;
  KeyDecoder::Encoding encoding = KeyDecoder::Encoding::Utf8;
};

class KeyDecoderTable : public ::testing::TestWithParam<Case> {};

// Compares the whole list, so a key too many fails just as a missing one does.
TEST_P(KeyDecoderTable, BytesGiveKeys) {
  const Case& c = GetParam();
  EXPECT_EQ(Decode(c.term, c.chunks, c.encoding), c.keys) << c.name << " (" << c.term << ")";
}

// The split rows fix the limits from both sides: ESC must still be held after 250 ms but released
// by 350 ms, and a started sequence must live past 1050 ms but be given up by 1600 ms. A meta byte
// is the key's code plus 0x80: x is 0x78, so Alt+X is 0xF8 raw, or C3 B8 in UTF-8. Literals such
// as "\x1b" "b" are written in two parts because a hex escape would otherwise take the b as
// another digit.
const Case kCases[] = {
    {"plain letters", "xterm", {{0, "aZ5"}}, {'a', 'Z', '5'}},
    // Function keys: each terminal's own strings.
    {"F1 ss3", "xterm", {{0, "\x1bOP"}}, Ext(scan::F1)},
    {"F5 tilde", "xterm", {{0, "\x1b[15~"}}, Ext(scan::F5)},
    {"F7 tilde", "xterm-256color", {{0, "\x1b[18~"}}, Ext(scan::F7)},
    {"F10 tilde", "xterm", {{0, "\x1b[21~"}}, Ext(scan::F10)},
    {"F7 with a modifier no terminfo names", "vt100", {{0, "\x1b[18;3~"}}, Ext(scan::F7)},
    {"shift F7 is xterm's F19: no key", "xterm", {{0, "\x1b[18;2~a"}}, {'a'}},
    {"F5 vt100", "vt100", {{0, "\x1bOt"}}, Ext(scan::F5)},
    {"F7 vt100", "vt100", {{0, "\x1bOv"}}, Ext(scan::F7)},
    {"F10 vt100", "vt100", {{0, "\x1bOx"}}, Ext(scan::F10)},
    {"F1 vt100", "vt100", {{0, "\x1bOP"}}, Ext(scan::F1)},
    {"F1 linux", "linux", {{0, "\x1b[[A"}}, Ext(scan::F1)},
    {"F5 linux", "linux", {{0, "\x1b[[E"}}, Ext(scan::F5)},
    {"F7 linux", "linux", {{0, "\x1b[18~"}}, Ext(scan::F7)},
    {"F7 tmux", "tmux-256color", {{0, "\x1b[18~"}}, Ext(scan::F7)},
    {"F1 screen", "screen", {{0, "\x1bOP"}}, Ext(scan::F1)},
    // Cursor keys in either keypad mode.
    {"up", "xterm", {{0, "\x1b[A"}}, Ext(scan::Up)},
    {"up application mode", "xterm", {{0, "\x1bOA"}}, Ext(scan::Up)},
    {"ctrl up", "xterm", {{0, "\x1b[1;5A"}}, Ext(scan::Up)},
    {"down vt100", "vt100", {{0, "\x1bOB"}}, Ext(scan::Down)},
    {"left right", "linux", {{0, "\x1b[D\x1b[C"}}, Cat(Ext(scan::Left), Ext(scan::Right))},
    {"home csi", "xterm", {{0, "\x1b[H"}}, Ext(scan::Home)},
    {"home ss3", "xterm", {{0, "\x1bOH"}}, Ext(scan::Home)},
    {"home linux", "linux", {{0, "\x1b[1~"}}, Ext(scan::Home)},
    {"home tmux", "tmux-256color", {{0, "\x1b[1~"}}, Ext(scan::Home)},
    {"end tilde", "linux", {{0, "\x1b[4~"}}, Ext(scan::End)},
    {"delete", "xterm", {{0, "\x1b[3~"}}, Ext(scan::Delete)},
    {"page down", "xterm", {{0, "\x1b[6~"}}, Ext(scan::PageDown)},
    // Alt as an ESC prefix and as an 8-bit meta byte.
    {"alt x prefix", "xterm", {{0, "\x1bx"}}, Ext(scan::AltX)},
    {"alt shift K prefix", "xterm", {{0, "\x1bK"}}, Ext(scan::AltK)},
    {"alt b then alt p", "xterm", {{0, "\x1b" "b\x1bp"}}, Cat(Ext(scan::AltB), Ext(scan::AltP))},
    {"alt 1 and alt 0 prefix", "vt100", {{0, "\x1b" "1\x1b" "0"}}, Cat(Ext(scan::Alt1), Ext(scan::Alt0))},
    {"alt 9 prefix", "linux", {{0, "\x1b" "9"}}, Ext(128)},
    {"alt x meta utf-8", "xterm", {{0, "\xc3\xb8"}}, Ext(scan::AltX)},
    {"alt 3 meta utf-8", "xterm", {{0, "\xc2\xb3"}}, Ext(scan::Alt1 + 2)},
    {"alt x meta raw", "xterm", {{0, "\xf8"}}, Ext(scan::AltX), KeyDecoder::Encoding::EightBit},
    {"alt k meta raw", "vt100", {{0, "\xeb"}}, Ext(scan::AltK), KeyDecoder::Encoding::EightBit},
    {"alt 0 meta raw", "linux", {{0, "\xb0"}}, Ext(scan::Alt0), KeyDecoder::Encoding::EightBit},
    // Sequences split over a slow link, and what is not a sequence.
    {"F7 split after esc", "xterm", {{0, "\x1b"}, {200, "[18~"}}, Ext(scan::F7)},
    {"F7 split in the middle", "xterm", {{0, "\x1b[1"}, {900, "8~"}}, Ext(scan::F7)},
    {"vt100 F7 split byte by byte", "vt100", {{0, "\x1b"}, {250, "O"}, {800, "v"}}, Ext(scan::F7)},
    {"linux F1 split", "linux", {{0, "\x1b[["}, {1000, "A"}}, Ext(scan::F1)},
    {"utf-8 meta split", "xterm", {{0, "\xc3"}, {700, "\xb8"}}, Ext(scan::AltX)},
    {"esc then a key too late for alt", "xterm", {{0, "\x1b"}, {350, "x"}}, {27, 'x'}},
    {"started sequence cut off", "xterm", {{0, "\x1b[1"}, {1600, "8~"}}, {'8', '~'}},
    {"lone esc", "xterm", {{0, "\x1b"}}, {27}},
    {"esc esc", "xterm", {{0, "\x1b\x1b"}}, {27, 27}},
    {"esc esc esc", "vt100", {{0, "\x1b\x1b\x1b"}}, {27, 27, 27}},
    {"esc then F7 typed quickly", "vt100", {{0, "\x1b\x1bOv"}}, Cat({27}, Ext(scan::F7))},
    {"esc then enter", "xterm", {{0, "\x1b\r"}}, {27, 13}},
    {"esc O alone is alt o", "xterm", {{0, "\x1bO"}}, Ext(scan::AltO)},
    // Editing keys and characters.
    {"backspace del", "xterm", {{0, "\x7f"}}, {8}},
    {"backspace bs", "vt100", {{0, "\b"}}, {8}},
    {"enter cr", "xterm", {{0, "\r"}}, {13}},
    {"enter lf", "xterm", {{0, "\n"}}, {13}},
    {"cr lf is one enter", "xterm", {{0, "\r\n"}}, {13}},
    {"two enters", "xterm", {{0, "\r\r"}}, {13, 13}},
    {"tab", "xterm", {{0, "\t"}}, {9}},
    {"space", "linux", {{0, " "}}, {' '}},
    {"F11 has no scan code here", "xterm", {{0, "\x1b[23~q"}}, {'q'}},
    {"private sequence dropped", "xterm", {{0, "\x1b[?1;2cq"}}, {'q'}},
    {"nul dropped", "xterm", {{0, std::string("\0x", 2)}}, {'x'}},
    {"utf-8 sharp s to pc byte", "xterm", {{0, "\xc3\x9f"}}, {0xE1}},
    {"utf-8 without pc byte dropped", "xterm", {{0, "\xe2\x82\xac" "a"}}, {'a'}},
    // Intermediate bytes: libtermkey 0.22 crashes on some of these.
    {"intermediate byte dropped", "xterm", {{0, "\x1b[&Ex"}}, {'x'}},
    {"intermediate after a parameter", "vt100", {{0, "\x1b[1$E\x1b[A"}}, Cat({}, Ext(scan::Up))},
    {"8-bit csi with intermediate, broken off", "xterm", {{0, "\x9b&\x04" "Ey"}}, {4, 'E', 'y'}},
    {"overlong sequence discarded", "xterm", {{0, "\x1b[" + std::string(300, '1') + "~c"}}, {'c'}},
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of Case. Without it a
// failing row would be printed as raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name << " (" << c.term << ")"; }

// "F7 split after esc" -> "F7SplitAfterEsc".
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  // GoogleTest wants test names that are unique and free of spaces and punctuation. Two rows whose
  // names differ only in punctuation would therefore clash.
  std::string name;
  bool upper = true;
  for (const char* p = info.param.name; *p != '\0'; ++p) {
    const char ch = *p;
    if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')) {
      // Only the first character of a word is raised, and a digit counts as that first character:
      // "8-bit csi" becomes "8BitCsi".
      name.push_back(upper && ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch);
      upper = false;
    } else {
      // A run of separators, such as a comma and a space, only sets the flag again and adds
      // nothing to the name.
      upper = true;
    }
  }
  return name;
}

// With CaseName a row can be picked by its words in a test filter, and adding a row does not
// rename the others.
INSTANTIATE_TEST_SUITE_P(Sequences, KeyDecoderTable, ::testing::ValuesIn(kCases), CaseName);

// Every key the console uses, as the terminfo database of this machine
// spells it for each terminal the console is likely to run on.
TEST(KeyDecoderTerminfo, EveryKeyOfEveryTerminalDecodes) {
  // A terminfo capability name and the scan code its string must decode to.
  struct Cap {
    const char* name;
    int scanCode;
  };
  const Cap caps[] = {
      {"kf1", scan::F1}, {"kf2", scan::F2}, {"kf3", scan::F3}, {"kf4", scan::F4},
      {"kf5", scan::F5}, {"kf6", scan::F6}, {"kf7", scan::F7}, {"kf8", scan::F8},
      {"kf9", scan::F9}, {"kf10", scan::F10}, {"kcuu1", scan::Up}, {"kcud1", scan::Down},
      {"kcub1", scan::Left}, {"kcuf1", scan::Right}, {"khome", scan::Home},
  };
  for (const char* term : {"xterm", "xterm-256color", "vt100", "linux", "screen",
                           "screen-256color", "tmux-256color"}) {
    int err = 0;
    // With an error pointer given, setupterm returns its failure; with a null one it would print a
    // message and end the whole program.
    ASSERT_EQ(setupterm(term, -1, &err), OK) << "no terminfo entry " << term;
    int found = 0;
    for (const Cap& cap : caps) {
      // A null result means the terminal lacks the key, and -1 means the name is no string
      // capability. Neither may be read as a string.
      char* s = tigetstr(const_cast<char*>(cap.name));
      if (s == nullptr || s == reinterpret_cast<char*>(-1)) continue;  // the terminal has no such key
      ++found;
      // Copied out of terminfo's own storage, so the text no longer depends on which entry is
      // current.
      const std::string bytes(s);
      EXPECT_EQ(Decode(term, {{0, bytes}}), Ext(cap.scanCode)) << term << " " << cap.name;
      // The same key again with its first byte 250 ms ahead of the rest, as over a slow link. This
      // holds only while the limit for a lone ESC is longer than 250 ms.
      if (bytes.size() > 1) {
        const std::string head = bytes.substr(0, 1), tail = bytes.substr(1);
        EXPECT_EQ(Decode(term, {{0, head}, {250, tail}}), Ext(cap.scanCode))
            << term << " " << cap.name << " split";
      }
    }
    // Fifteen names are asked for, so one may be missing. Without this count a terminal with no
    // strings at all would pass with nothing checked.
    EXPECT_GE(found, 14) << term;  // vt100 has no Home key
    del_curterm(cur_term);
  }
}

// The limit is checked on both sides of its edge: one nanosecond before it ESC is still held, and
// exactly on it the key comes out. INT64_MAX as the deadline means that nothing is waiting.
TEST(KeyDecoder, LoneEscIsTheEscKeyWellWithinHalfASecond) {
  KeyDecoder d("xterm");
  EXPECT_EQ(d.DeadlineNs(), INT64_MAX);
  d.Feed(27, 1000);
  EXPECT_FALSE(d.HasKey());
  EXPECT_EQ(d.DeadlineNs(), 1000 + KeyDecoder::kLoneEscapeNs);
  EXPECT_LE(KeyDecoder::kLoneEscapeNs, 400 * kMs);
  d.Expire(1000 + KeyDecoder::kLoneEscapeNs - 1);
  EXPECT_FALSE(d.HasKey());
  d.Expire(1000 + KeyDecoder::kLoneEscapeNs);
  EXPECT_EQ(Drain(d), std::vector<int>{27});
  EXPECT_EQ(d.DeadlineNs(), INT64_MAX);
}

// The second byte moves the deadline to the longer limit, still counted from the ESC at time 0 and
// not from the '[' at 100 ms.
TEST(KeyDecoder, StartedSequenceWaitsLongerThanALoneEsc) {
  KeyDecoder d("xterm");
  d.Feed(27, 0);
  d.Feed('[', 100 * kMs);
  EXPECT_TRUE(d.Partial());
  EXPECT_EQ(d.DeadlineNs(), KeyDecoder::kSequenceRestNs);
  // Past the moment when a lone ESC would have been given out; the '[' must have put an end to
  // that.
  d.Expire(KeyDecoder::kLoneEscapeNs + 1);
  EXPECT_FALSE(d.HasKey());
  // The last nanosecond at which the sequence can still be completed.
  d.Feed('A', KeyDecoder::kSequenceRestNs - 1);
  EXPECT_EQ(Drain(d), Ext(scan::Up));
  EXPECT_FALSE(d.Partial());
}

// A name without a terminfo entry must not leave the decoder empty: the usual strings for F7 and
// F1 still work.
TEST(KeyDecoder, UnknownTerminalStillHasTheCommonSequences) {
  EXPECT_EQ(Decode("no-such-terminal", {{0, "\x1b[18~\x1bOP"}}),
            Cat(Ext(scan::F7), Ext(scan::F1)));
}

}  // namespace
}  // namespace trv
