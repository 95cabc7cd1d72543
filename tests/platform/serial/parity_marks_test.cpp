// Characters read with input parity marking: the marks are taken off and the
// garbled characters flagged, also across reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/serial/parity_marks.h"

namespace trv {
namespace {

std::vector<int> Feed(ParityMarks& marks, const std::string& bytes) {
  std::vector<int> out;
  for (unsigned char b : bytes) {
    const int ch = marks.Feed(b);
    if (ch >= 0) out.push_back(ch);
  }
  return out;
}

TEST(ParityMarks, MarksAreTakenOffAndGarbledCharactersFlagged) {
  using namespace std::string_literals;
  struct Case {
    std::string read;
    std::vector<int> characters;
  };
  const Case cases[] = {
      {">1/]"s, {'>', '1', '/', ']'}},
      {"\xff\xff"s, {0xFF}},                                       // a true 0xFF, doubled
      {"a\xff\x00" "bc"s, {'a', 'b' | kCharacterError, 'c'}},      // a parity or framing error
      {"\xff\x00\x00"s, {kCharacterError}},                        // a break
      {"\x00\x0d\x0a"s, {0x00, 0x0D, 0x0A}},                       // control characters pass
  };
  for (const Case& k : cases) {
    ParityMarks marks;
    EXPECT_EQ(Feed(marks, k.read), k.characters);
  }
  // A mark split over two reads.
  ParityMarks marks;
  EXPECT_TRUE(Feed(marks, "x\xff").size() == 1);
  EXPECT_EQ(Feed(marks, std::string("\x00y", 2)), std::vector<int>{'y' | kCharacterError});
}

}  // namespace
}  // namespace trv
