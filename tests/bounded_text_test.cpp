#include <gtest/gtest.h>

#include "core/bounded_text.h"

namespace trv {
namespace {

TEST(BoundedText, CutsAtCapacityAndKeepsTerminator) {
  BoundedText<5> t("abcdefgh");
  EXPECT_EQ(t, "abcd");
  t.Append("xyz");
  EXPECT_EQ(t.size(), 4u);
  EXPECT_EQ(t.c_str()[4], '\0');
}

TEST(BoundedText, RuntimeLimitSurvivesAssignment) {
  BoundedText<17> field;
  field.SetLimit(3);
  field = "XXXX.XXX";
  EXPECT_EQ(field, "XXX");
  BoundedText<17> other("12345678");
  field = other;
  EXPECT_EQ(field, "123");
  EXPECT_EQ(field.Limit(), 3u);
}

TEST(BoundedText, PutAtTerminatesAndRefusesGaps) {
  BoundedText<6> t("abc");
  EXPECT_TRUE(t.PutAt(1, 'Z'));
  EXPECT_EQ(t, "aZ");
  EXPECT_FALSE(t.PutAt(4, 'q'));  // past the end: a gap would leave garbage
  EXPECT_TRUE(t.PutAt(2, 'q'));
  EXPECT_EQ(t, "aZq");
}

TEST(BoundedText, IndexPastEndReadsTerminator) {
  BoundedText<4> t("ab");
  t = "abc";
  t.Truncate(1);  // "bc" is still in the buffer behind the terminator
  EXPECT_EQ(t[1], '\0');
  EXPECT_EQ(t[2], '\0');
}

}  // namespace
}  // namespace trv
