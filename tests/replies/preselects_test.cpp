/*
 * Checks how replies to request types 21 and 50 fill unit A's pre-select values and its
 * stored-program flags. Replies normally pass through the dispatcher, but the redraw test repeats
 * its reply through the decoder alone, since the redraw after a dispatched reply would hide which
 * entries the decoder had marked as new. Each test starts with a fresh console, so a value that no
 * reply has set still shows its template of X characters.
 */
#include <string>
#include <type_traits>

#include "replies/reply_fixture.h"

namespace trv::testing {
namespace {

// Each pre-select takes six entries, of which the tests read offsets 1 to 5: the UCA of pre-select
// 2 is offset 4, entry 6 * 1 + 4 = 10.
class Preselects : public ReplyTest {
 protected:
  // Pre-select k (1..3) field offset 1..5.
  std::string Value(int k, int offset) { return Preselect(kUnitA, 6 * (k - 1) + offset); }
  int Drawn(int k, int offset) { return c.screens.Preselect(kUnitA, 6 * (k - 1) + offset).drawn; }
  // Stands in for the draw pass, so that a 0 found afterwards can only come from the decoder.
  void MarkAllDrawn() {
    for (int f = 0; f < kPreselectFieldsPerDevice; ++f) c.screens.Preselect(kUnitA, f).drawn = 1;
  }
};

const char* const kTwoProgramsAndNone =
    ">1/SEL_\r\nPRESET 1\r\nUCF=5845.000\r\nDCF=3620.000\r\nUCA=5\r\nDCA=2.5\r\n"
    "PRESET 2 None\r\n"
    "PRESET 3\r\nUCF=6000.125\r\nDCF=4000.000\r\nUCA=10.5\r\nDCA=0\r\n]";

// Trailing blanks count in the comparison: an attenuation of "5" is held as "5 ", and a section
// without a program holds blanks, not its template.
TEST_F(Preselects, SectionsWithValuesAndOneWithoutProgram) {
  Receive(21, kUnitA, kTwoProgramsAndNone, kPreselectScreen);
  const char* expected[3][5] = {
      {"5845.000", "3620.000", "   ", "5 ", "2.5"},
      {"      ", "      ", "   ", "  ", "  "},
      {"6000.125", "4000.000", "   ", "10.5", "0 "},
  };
  for (int k = 1; k <= 3; ++k)
    for (int offset = 1; offset <= 5; ++offset)
      EXPECT_EQ(Value(k, offset), expected[k - 1][offset - 1]) << "pre-select " << k << " field " << offset;
}

TEST_F(Preselects, RepeatedReplyRedrawsOnlyOneCharacterAttenuations) {
  Receive(21, kUnitA, kTwoProgramsAndNone, kPreselectScreen);
  MarkAllDrawn();
  Decode(&Replies::DecodePreselects, 21, kUnitA, kTwoProgramsAndNone);
  EXPECT_EQ(Drawn(1, 1), 1);
  // The first reply left "5 " in the field, and the "5" arriving again does not equal it.
  EXPECT_EQ(Drawn(1, 4), 0);  // "5": compared unpadded, so always new
  EXPECT_EQ(Drawn(1, 5), 1);  // "2.5"
  EXPECT_EQ(Drawn(3, 5), 0);  // "0"
  for (int offset = 1; offset <= 5; ++offset) EXPECT_EQ(Drawn(2, offset), 1) << offset;  // still no program
}

TEST_F(Preselects, SectionLackingALabelLeavesThatValue) {
  // Pre-select 1 lists no DCA; its DCA must not be taken from pre-select 2.
  Receive(21, kUnitA,
          ">1/SEL_\r\nPRESET 1\r\nUCF=5845.000\r\nDCF=3620.000\r\nUCA=1.5\r\n"
          "PRESET 2\r\nUCF=5900.000\r\nDCF=3700.000\r\nUCA=3.5\r\nDCA=4.5\r\n]",
          kPreselectScreen);
  // Shows that section 1 was read, so the template left in its DCA is due to the missing label
  // alone.
  EXPECT_EQ(Value(1, 4), "1.5");
  EXPECT_EQ(Value(1, 5), "XXXX");
  EXPECT_EQ(Value(2, 5), "4.5");
  EXPECT_EQ(Value(3, 1), "XXXX.XXX");  // no third section
}

TEST_F(Preselects, ReplyLongerThanTheCommandFrameIsReadWhole) {
  const std::string reply =
      ">1/SEL_1\r\nUCF=5845.000\r\nDCF=3620.000\r\nUCA=1.5\r\nDCA=2.5\r\n"
      " 2\r\nUCF=5900.000\r\nDCF=3700.000\r\nUCA=3.5\r\nDCA=4.5\r\n"
      " 3\r\nUCF=6000.125\r\nDCF=4000.000\r\nUCA=10.5\r\nDCA=12.5\r\n]";
  // These two checks keep the test meaningful if a capacity changes: the reply must exceed the
  // command frame yet fit the reception buffer.
  ASSERT_GT(reply.size(), std::remove_cvref_t<decltype(c.link.CommandFrame())>::kCapacity);
  ASSERT_LE(reply.size(), Reception::kCapacity);
  Receive(21, kUnitA, reply, kPreselectScreen);
  // The last value in the reply, so it is right only if nothing was cut.
  EXPECT_EQ(Value(3, 5), "12.5");
}

TEST_F(Preselects, StoredProgramsBySection) {
  struct Case { const char* reply; bool programmed[3]; };
  const Case cases[] = {
      {">1/PGM_1 Y 2 N 3 Y\r\n]", {true, false, true}},
      {">1/PGM_1 N 2 Y 3 N\r\n]", {false, true, false}},
      // No "3": the third flag keeps the value of the reply before.
      {">1/PGM_1 Y 2 Y\r\n]", {true, true, false}},
      // The digits of the unit's address are not section marks.
      {">23/PGM_1 Y 2 N 3 Y\r\n]", {true, false, true}},
      {">3/PGM_1 N 2 Y 3 N\r\n]", {false, true, false}},
  };
  // The order of the cases matters, as they share one console: the third expects false for program
  // 3 because the second reply said "3 N".
  for (const Case& k : cases) {
    Receive(50, kUnitA, k.reply);
    for (int p = 0; p < 3; ++p) EXPECT_EQ(c.screens.PreselectProgrammed(0, p), k.programmed[p]) << k.reply << p;
  }
  // Units count from 0 here, so unit A is 0, although it is device 1 in Status.
  EXPECT_FALSE(c.screens.PreselectProgrammed(1, 0));
}

}  // namespace
}  // namespace trv::testing
