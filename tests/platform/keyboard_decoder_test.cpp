/*
 * Feeds bytes to a KeyDecoder made without a terminal name and checks the PC keys that come out.
 * The table cases send all their bytes at one moment through Decode and then let the time for a
 * lone ESC run out. The tests after the table drive the decoder by hand, because they depend on
 * when each byte arrives. Time is only a number passed to Feed and Expire, so no test really
 * waits.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/key_decoder.h"
#include "platform/keyboard.h"

namespace trv {
namespace {

// With thenWait false, an ESC at the end would stay held and be missing from the result. An ESC
// that is last comes out only through the Expire call.
std::vector<int> Decode(const std::string& bytes, bool thenWait = true) {
  KeyDecoder decoder;
  int64_t now = 1'000'000'000;
  for (unsigned char b : bytes) decoder.Feed(b, now);
  if (thenWait) decoder.Expire(now + KeyDecoder::kLoneEscapeNs);
  std::vector<int> keys;
  while (decoder.HasKey()) keys.push_back(decoder.NextKey());
  return keys;
}

// An extended key is read as two values, 0 and then the scan code.
std::vector<int> Ext(int scanCode) { return {0, scanCode}; }

struct Case {
  const char* name;
  std::string bytes;
  std::vector<int> keys;
};

class KeyDecoderTable : public ::testing::TestWithParam<Case> {};

TEST_P(KeyDecoderTable, BytesGiveKeys) {
  EXPECT_EQ(Decode(GetParam().bytes), GetParam().keys) << GetParam().name;
}

// Several spellings lead to the same key: F1 may come as ESC O P, ESC [ 11 ~ or ESC [ [ A.
// Sequences without a key here must vanish whole, which is why some rows add a letter behind them:
// only that letter may come out. The row with a NUL gives its length, since a plain literal would
// end at the zero.
const Case kCases[] = {
    {"plain letters", "aZ5", {'a', 'Z', '5'}},
    {"F1 ss3", "\x1bOP", Ext(scan::F1)},
    {"F4 ss3", "\x1bOS", Ext(scan::F4)},
    {"F1 tilde", "\x1b[11~", Ext(scan::F1)},
    {"F5", "\x1b[15~", Ext(scan::F5)},
    {"F6", "\x1b[17~", Ext(scan::F6)},
    {"F10", "\x1b[21~", Ext(scan::F10)},
    {"F7 with shift", "\x1b[18;2~", Ext(scan::F7)},
    {"F2 modified csi", "\x1b[1;2Q", Ext(scan::F2)},
    {"F3 modified ss3", "\x1bO5R", Ext(scan::F3)},
    {"up", "\x1b[A", Ext(scan::Up)},
    {"down", "\x1b[B", Ext(scan::Down)},
    {"right", "\x1b[C", Ext(scan::Right)},
    {"left", "\x1b[D", Ext(scan::Left)},
    {"ctrl up", "\x1b[1;5A", Ext(scan::Up)},
    {"up application mode", "\x1bOA", Ext(scan::Up)},
    {"home csi", "\x1b[H", Ext(scan::Home)},
    {"home ss3", "\x1bOH", Ext(scan::Home)},
    {"end ss3", "\x1bOF", Ext(scan::End)},
    {"home tilde", "\x1b[1~", Ext(scan::Home)},
    {"home rxvt", "\x1b[7~", Ext(scan::Home)},
    {"end tilde", "\x1b[4~", Ext(scan::End)},
    {"insert", "\x1b[2~", Ext(scan::Insert)},
    {"delete", "\x1b[3~", Ext(scan::Delete)},
    {"page up", "\x1b[5~", Ext(scan::PageUp)},
    {"page down", "\x1b[6~", Ext(scan::PageDown)},
    {"linux console F1", "\x1b[[A", Ext(scan::F1)},
    {"linux console F5", "\x1b[[E", Ext(scan::F5)},
    {"alt x", "\x1bx", Ext(scan::AltX)},
    {"alt shift K", "\x1bK", Ext(scan::AltK)},
    {"alt b then alt p", "\x1b" "b\x1bp", {0, scan::AltB, 0, scan::AltP}},
    {"alt 1", "\x1b" "1", Ext(scan::Alt1)},
    {"alt 9", "\x1b" "9", Ext(128)},
    {"alt 0", "\x1b" "0", Ext(scan::Alt0)},
    {"backspace del", "\x7f", {8}},
    {"backspace bs", "\b", {8}},
    {"enter cr", "\r", {13}},
    {"enter lf", "\n", {13}},
    {"cr lf is one enter", "\r\n", {13}},
    {"two enters", "\r\r", {13, 13}},
    {"tab", "\t", {9}},
    {"lone esc", "\x1b", {27}},
    {"esc esc", "\x1b\x1b", {27, 27}},
    {"esc then enter", "\x1b\r", {27, 13}},
    {"esc O alone is alt o", "\x1bO", Ext(scan::AltO)},
    {"unknown tilde key dropped", "\x1b[99~a", {'a'}},
    {"F11 has no scan code here", "\x1b[23~", {}},
    {"private sequence dropped", "\x1b[?1;2cq", {'q'}},
    {"nul dropped", std::string("\0x", 2), {'x'}},
    {"utf8 e acute to pc byte", "\xc3\xa9", {0x82}},
    {"utf8 without pc byte dropped", "\xe2\x82\xac" "a", {'a'}},
    {"stray continuation dropped", "\x80" "b", {'b'}},
    {"overlong sequence discarded", "\x1b[" + std::string(40, '1') + "~c", {'c'}},
};

// No name function is given, so GoogleTest numbers the cases by position, and a row put in the
// middle shifts the numbers after it. The row's own name appears in the failure message.
INSTANTIATE_TEST_SUITE_P(Sequences, KeyDecoderTable, ::testing::ValuesIn(kCases));

// Nothing comes out one nanosecond before the deadline, and the key is there exactly on it.
// Afterwards the deadline is back at INT64_MAX, so nothing is left to wait for.
TEST(KeyDecoder, LoneEscWaitsForItsDeadlineOnly) {
  KeyDecoder d;
  EXPECT_EQ(d.DeadlineNs(), INT64_MAX);
  d.Feed(27, 1000);
  EXPECT_FALSE(d.HasKey());
  EXPECT_EQ(d.DeadlineNs(), 1000 + KeyDecoder::kLoneEscapeNs);
  d.Expire(1000 + KeyDecoder::kLoneEscapeNs - 1);
  EXPECT_FALSE(d.HasKey());
  d.Expire(1000 + KeyDecoder::kLoneEscapeNs);
  ASSERT_TRUE(d.HasKey());
  EXPECT_EQ(d.NextKey(), 27);
  EXPECT_EQ(d.DeadlineNs(), INT64_MAX);
}

TEST(KeyDecoder, ByteAfterTheDelayIsAKeyOfItsOwn) {
  KeyDecoder d;
  d.Feed(27, 0);
  // Expire is not called in between, so Feed itself must notice that the ESC has run out and queue
  // it ahead of the x.
  d.Feed('x', KeyDecoder::kLoneEscapeNs + 1);  // too late to be Alt+X
  EXPECT_EQ(d.NextKey(), 27);
  EXPECT_EQ(d.NextKey(), 'x');
  EXPECT_FALSE(d.HasKey());
}

// Five bytes over 3 ms, the way separate reads would hand them over. They must give the one pair 0
// and F5, with no stray ESC, bracket or digit.
TEST(KeyDecoder, SequenceSplitAcrossReadsIsStillOneKey) {
  KeyDecoder d;
  d.Feed(27, 0);
  d.Feed('[', 1'000'000);
  d.Feed('1', 2'000'000);
  d.Feed('5', 2'000'000);
  d.Feed('~', 3'000'000);
  EXPECT_EQ(d.NextKey(), 0);
  EXPECT_EQ(d.NextKey(), scan::F5);
  EXPECT_FALSE(d.HasKey());
}

}  // namespace
}  // namespace trv
