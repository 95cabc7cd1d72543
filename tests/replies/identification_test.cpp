#include <string>

#include "replies/reply_fixture.h"
#include "support/stored_settings.h"

namespace trv::testing {
namespace {

class Identification : public ReplyTest {};

TEST_F(Identification, SwitchReplyIdentifiesTheSwitchAndItsUnits) {
  c.devices.At(kUnitB).SetIdentification("No Communication");
  Receive(1, kSwitchUnit, ">0/ET_- 316 SW_1.06\r\nA:  740R SW_1.00\r\nB:  None\r\n]");
  EXPECT_EQ(c.devices.At(0).StatusText().str(), "316 SW_1.06");
  EXPECT_EQ(c.devices.At(1).StatusText().str(), "740R SW_1.00");
  EXPECT_EQ(c.devices.At(2).StatusText().str(), "No Communication");  // "N...": unit B left alone
  EXPECT_FALSE(c.devices.At(0).NoCommunication());
  EXPECT_FALSE(c.devices.At(1).NoCommunication());
  EXPECT_TRUE(c.devices.At(2).NoCommunication());
  EXPECT_TRUE(c.replies.SelectionReloadPending());
  EXPECT_EQ(rig.Text(2, 7, 11), "316 SW_1.06");
  EXPECT_EQ(rig.Text(2, 37, 17), "740R SW_1.00     ");
  EXPECT_TRUE(c.replies.LegacySwitchSoftware());
  EXPECT_TRUE(c.replies.LegacyUnitSoftware(kUnitA));
}

TEST_F(Identification, ShorterSwitchTextLeavesNoTailOfTheOldOne) {
  rig.screen.SetTextPosition(2, 7);
  rig.screen.OutText("No Communication");
  Receive(1, kSwitchUnit, ">0/ET_- 316 SW_1.10\r\nA:  None\r\nB:  None\r\n]");
  // The 11 new characters are padded with six blanks, which wipes the rest of the 16-character "No
  // Communication".
  EXPECT_EQ(rig.Text(2, 7, 17), "316 SW_1.10      ");
}

TEST_F(Identification, SwitchReplyWithoutMarksStoresEmptyTexts) {
  Receive(1, kSwitchUnit, ">0/ET_316 SW_2.00 ok\r\n]");
  EXPECT_EQ(c.devices.At(0).StatusText().str(), "");
  EXPECT_FALSE(c.devices.At(0).NoCommunication());
}

TEST_F(Identification, UnitsAndWhoAsksForASelectionReload) {
  struct Case { int requestType; int device; bool reload; };
  // Unit B first: the request unit A's reply leaves stands until a status is read.
  const Case cases[] = {{9, kUnitB, false}, {5, kUnitA, true}};
  for (const Case& k : cases) {
    Receive(k.requestType, k.device, Reply("ET_", "740R SW_1.10"));
    EXPECT_EQ(c.devices.At(k.device).StatusText().str(), "740R SW_1.10");
    EXPECT_FALSE(c.devices.At(k.device).NoCommunication());
    EXPECT_EQ(c.replies.SelectionReloadPending(), k.reload) << k.requestType;
  }
  EXPECT_EQ(rig.Text(2, 63, 12), "740R SW_1.10");
}

TEST_F(Identification, UnitReplyOfThirteenCharactersOrLessIsIgnored) {
  const std::string reply = ">1/ET_740R\r\n]";
  ASSERT_EQ(reply.size(), 13u);
  Receive(5, kUnitA, reply);
  EXPECT_TRUE(c.devices.At(kUnitA).NoCommunication());
  EXPECT_FALSE(c.replies.SelectionReloadPending());
}

TEST_F(Identification, LongIdentificationIsCutToItsSeventeenCharacters) {
  Receive(5, kUnitA, Reply("ET_", "740R SW_1.10 extended build 42"));
  EXPECT_EQ(c.devices.At(kUnitA).StatusText().str(), "740R SW_1.10 exte");
  EXPECT_EQ(rig.Text(2, 37, 17), "740R SW_1.10 exte");
  EXPECT_NE(rig.Text(2, 54, 1), "n");  // nothing written past its 17 places
}

TEST_F(Identification, KUnitGetsOneDecimalTemplatesAndStillTakesFullFrequencies) {
  // The K in the text switches this unit's two frequency fields, 0 and 3, to the shorter template.
  // Unit B keeps its width of 8.
  Receive(5, kUnitA, Reply("ET_", "740K SW_1.00"));
  for (int field : {0, 3}) {
    EXPECT_EQ(Status(kUnitA, field), "XXXXX.X");
    EXPECT_EQ(c.screens.Status(kUnitA, field).width, 7);
  }
  EXPECT_EQ(c.screens.Status(kUnitB, 0).width, 8);
  Receive(6, kUnitA, Reply("PACOS_", "00000000190550"));
  // Eight characters are stored although the field's width is now 7, so width is not the limit on
  // what the value may hold.
  EXPECT_EQ(Status(kUnitA, 0), "5845.000");
  EXPECT_EQ(Status(kUnitA, 3), "3620.000");
}

}  // namespace
}  // namespace trv::testing

namespace trv::testing {
namespace {

class IdentificationCheck : public ReplyTest {};

// Line noise turns a character of an identification into a control byte or
// a letter where the version has digits, or drops one: such a text is
// refused like an invalid value; the genuine forms pass.
TEST_F(IdentificationCheck, TextsTheEquipmentNeverSendsAreRefused) {
  struct Case { const char* text; bool taken; };
  const Case cases[] = {
      {"740 SW_2.10", true},
      {"740K SW_2.10", true},
      {"740R SW_1.00", true},
      {"TRV MXU-740 SW_2.10 BAND K", true},
      {"MXU740 V2.03", true},  // no "SW_"
      {"740 SW_2.1Y0", false},
      {"316 SW_110", false},
      {"740\x02 SW_2.10", false},
      {"740 SW_.10", false},
  };
  for (const Case& k : cases) {
    Rig fresh;
    Console& console = *fresh.console;
    testing::EditSettings(console.settings, [](StoredSettings& s) { s.redundant = 1; });
    console.core.ChangeScreen(kStatusScreen);
    console.devices.At(kUnitA).SetIdentification("No Communication");
    console.link.NotePollAnswered(kUnitAIdentificationRequest);
    console.poll.ServeDevice(kUnitA);
    console.replies.DispatchReply(std::string(">2/ET_") + k.text + "\r\n]");
    EXPECT_EQ(!console.devices.At(kUnitA).NoCommunication(), k.taken) << k.text;
    EXPECT_EQ(console.devices.At(kUnitA).StatusText().str(),
              k.taken ? std::string(k.text).substr(0, 17) : "No Communication")
        << k.text;
    EXPECT_EQ(console.replies.RefusedReplies(kUnitA), k.taken ? 0u : 1u) << k.text;
  }
}

// Once a device has identified itself, another identification replaces
// the shown one (and the fault-indicator rule it decides) only when a
// second reply agrees; until then the device is asked again.
TEST_F(IdentificationCheck, AChangedIdentificationNeedsTwoRepliesThatAgree) {
  Receive(5, kUnitA, ">2/ET_740 SW_2.10\r\n]");
  ASSERT_EQ(c.devices.At(kUnitA).StatusText().str(), "740 SW_2.10");
  c.devices.At(kUnitA).LoseCommunication();  // a time-out, then the next turn's identification
  Receive(5, kUnitA, ">2/ET_740 SW_2.03\r\n]");
  EXPECT_EQ(c.devices.At(kUnitA).StatusText().str(), "740 SW_2.10");
  EXPECT_TRUE(c.devices.At(kUnitA).NoCommunication()) << "asked again on its next turn";
  EXPECT_FALSE(c.replies.LegacyUnitSoftware(kUnitA));
  Receive(5, kUnitA, ">2/ET_740 SW_2.03\r\n]");
  EXPECT_EQ(c.devices.At(kUnitA).StatusText().str(), "740 SW_2.03");
  EXPECT_FALSE(c.devices.At(kUnitA).NoCommunication());
  EXPECT_TRUE(c.replies.LegacyUnitSoftware(kUnitA));
  // The same identification again is taken at once.
  c.devices.At(kUnitA).LoseCommunication();
  Receive(5, kUnitA, ">2/ET_740 SW_2.03\r\n]");
  EXPECT_FALSE(c.devices.At(kUnitA).NoCommunication());
}

}  // namespace
}  // namespace trv::testing
