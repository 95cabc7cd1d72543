// Reply reception: the frame's own echo goes, the answer stays whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/reception.h"
#include "platform/serial/serial_service.h"

namespace trv {
namespace {

// Received characters; a marked one arrived with a parity or framing error.
struct Heard {
  std::string bytes;
  // Applies to the whole piece, so a case with one bad character splits its text into three
  // pieces.
  bool marked = false;
};

TEST(Reception, DropsExactlyTheFramesOwnEcho) {
  struct Case {
    const char* name;
    std::vector<Heard> heard;
    const char* kept;
  };
  const std::string frame = "<5/PACOS_\r";
  // In the marked case Q stands where the frame has P, and the echo still has to go whole. In the
  // cut-short case only "<5/PA" came back, so the drop must end at the answer's ">" and not count
  // off the frame's ten characters.
  const Case cases[] = {
      {"no echo", {{">5/PACOS_?\r\n]"}}, ">5/PACOS_?\r\n]"},
      {"echo, then the answer", {{"<5/PACOS_\r>5/PACOS_?\r\n]"}}, ">5/PACOS_?\r\n]"},
      {"echo, then an answer that lost its start mark", {{"<5/PACOS_\r5/PACOS_?\r\n]"}}, "5/PACOS_?\r\n]"},
      {"answer without mark, no echo", {{"5/PACOS_?\r\n]"}}, "5/PACOS_?\r\n]"},
      {"echo with a marked character inside", {{"<5/"}, {"Q", true}, {"ACOS_\r>5/PACOS_?\r\n]"}}, ">5/PACOS_?\r\n]"},
      {"echo cut short by the answer", {{"<5/PA>5/PACOS_?\r\n]"}}, ">5/PACOS_?\r\n]"},
      {"noise first: no echo is looked for after it", {{"x<5/PACOS_\r>5/PACOS_?\r\n]"}}, "x<5/PACOS_\r>5/PACOS_?\r\n]"},
  };
  for (const Case& k : cases) {
    Reception r;
    r.StartFor(frame);
    // Fed one character at a time, with the error flag set on the character's own value.
    for (const Heard& h : k.heard)
      for (unsigned char b : h.bytes) r.Put(b | (h.marked ? kCharacterError : 0));
    EXPECT_EQ(r.Text(), k.kept) << k.name;
    EXPECT_TRUE(r.Complete()) << k.name;
    EXPECT_FALSE(r.MarkedFrom(0)) << k.name << ": a mark in the echo goes with it";
  }
}

TEST(Reception, MarksAreKeptWhereTheyFell) {
  Reception r;
  r.StartFor("<1/ET_\r");
  r.Put(0 | kCharacterError);  // a framing error at the turn-around
  r.Feed(">1/ET_740");
  r.Put('X' | kCharacterError);
  r.Feed("\r\n]");
  // The length is given because the text starts with a zero character, which would end a plain
  // literal: 1 + 9 + 1 + 3 = 14.
  ASSERT_EQ(r.Text(), std::string("\0>1/ET_740X\r\n]", 14));
  EXPECT_TRUE(r.MarkedFrom(1)) << "the mark inside the payload";
  // Dropping one character moves the marked X from index 10 to 9, and its mark must move along.
  r.DropBefore(1);
  EXPECT_EQ(r.Text(), ">1/ET_740X\r\n]");
  EXPECT_TRUE(r.MarkedFrom(9));
  EXPECT_FALSE(r.MarkedFrom(10));
}

}  // namespace
}  // namespace trv
