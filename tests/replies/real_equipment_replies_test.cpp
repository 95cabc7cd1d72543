// Replies as real equipment sends them, beyond the friendly forms of our
// simulator: fault characters of every value a 7-bit line carries (NUL, CR
// and LF among them), identifications longer than the 17 characters shown,
// lock-mode texts longer than their field, acknowledgements closed by "]".
#include <string>

#include "input/entry_rig.h"
#include "replies/reply_fixture.h"
#include "support/stored_settings.h"

namespace trv::testing {
namespace {

using namespace std::string_literals;

class RealEquipmentReplies : public ReplyTest {};

// Each indicator is one character tested bit by bit, whatever its value: a
// healthy applicable indicator is a control character on a 7-bit line, two
// faults at once are often CR or LF.
TEST_F(RealEquipmentReplies, FaultCharactersOfEveryValueAreReadByPosition) {
  struct Case {
    const char* name;
    int requestType;
    int device;
    std::string payload;          // fault characters, then the reply's own end
    std::string expected;         // one letter per indicator: F fault, O ok, N n/a, - unchanged
  };
  const Case cases[] = {
      // Unit: CR (0x0D) = RST 0x01 + DL 0x04 at position 1; NUL healthy; LF
      // (0x0A) = ULD 0x02 at position 3; CR at the last position = ITM.
      {"unit, CR LF NUL and a CR last", 8, kUnitA, "\x0D\x00\x0A\x00\x0D\r\n]"s, "FOFOOOOFOOOOF"},
      {"unit, closed by CR and ] only", 8, kUnitA, "\x0D\x00\x0A\x00\x0D\r]"s, "FOFOOOOFOOOOF"},
      // Without its CR LF the reply's end cannot be told from a CR-valued
      // last character: it is taken as the line end, never as a fault.
      {"unit, closed by ] alone", 8, kUnitA, "\x0D\x00\x0A\x00\x0D]"s, "FOFOOOOFOOOO-"},
      {"unit, LF last", 8, kUnitA, "\x00\x00\x00\x00\x0A\r\n]"s, "OOOOOOOOOOOOO"},
      {"unit, two NULs first shift nothing", 12, kUnitB, "\x00\x00\x05\x07\x01\r\n]"s, "OOOOOOFOFFFFF"},
      // A genuinely short payload: the line end is no fault character.
      {"unit, two characters only", 8, kUnitA, "\x0D\x00\r\n]"s, "FOFOOO-------"},
      // Switch unit: CR = XVA + P05; LF = ULA; NUL healthy.
      {"switch, CR LF NUL NUL", 4, kSwitchUnit, "\x0D\x0A\x00\x00\r\n]"s, "FOFOFOOOOO"},
      {"switch, CR last", 4, kSwitchUnit, "\x00\x00\x00\x0D\r\n]"s, "OOOOOOOOOF"},
  };
  for (const Case& k : cases) {
    Rig fresh;  // each case from the templates, with an empty fault log
    Console& console = *fresh.console;
    testing::EditSettings(console.settings, [](StoredSettings& s) { s.redundant = 1; });
    console.core.ChangeScreen(kStatusScreen);
    console.link.NotePollAnswered(static_cast<uint8_t>(k.requestType));
    console.poll.ServeDevice(static_cast<uint8_t>(k.device));
    const std::string reply = ">" + std::to_string(k.device + 1) + "/PACFS_" + k.payload;
    const int firstField = k.device == kSwitchUnit ? 10 : 13;
    std::string before;
    for (std::size_t i = 0; i < k.expected.size(); ++i)
      before += console.screens.Status(k.device, firstField + static_cast<int>(i)).value.str() + "|";
    console.replies.DispatchReply(reply);

    int faults = 0;
    for (std::size_t i = 0; i < k.expected.size(); ++i) {
      const ScreenField& f = console.screens.Status(k.device, firstField + static_cast<int>(i));
      const std::string at = k.name + std::string(", indicator ") + std::to_string(i + 1);
      switch (k.expected[i]) {
        case 'F': EXPECT_EQ(f.value.view(), "FLT") << at; ++faults; break;
        case 'O': EXPECT_EQ(f.value.view(), "OK ") << at; break;
        case 'N': EXPECT_EQ(f.value.view(), "N/A") << at; break;
        default: EXPECT_NE(f.value.view(), "FLT") << at; EXPECT_NE(f.value.view(), "OK ") << at; break;
      }
    }
    EXPECT_EQ(static_cast<int>(console.faults.FaultLog().size()), faults)
        << k.name << ": one record per fault shown";
  }
}

// NUL and CR do not end a maintenance or operating payload early either,
// and a payload of twelve characters still reads as a unit without HPV.
TEST_F(RealEquipmentReplies, PositionalDecodersReadUpToTheRepliesOwnEnd) {
  Receive(7, kUnitA, Reply("PACMS_", "3233C8C8C8C8"));
  EXPECT_EQ(Status(1, 12), "N/A ");
  Receive(7, kUnitA, Reply("PACMS_", "3233C8C8C8C8FF"));
  EXPECT_EQ(Status(1, 12), "N/A");
  // The switch unit's six-character operating status keeps the units' settings.
  c.screens.CommUtil(kUnitA, 1).value = "4800 ";
  Receive(2, kSwitchUnit, Reply("PACOS_", "130203"));
  EXPECT_EQ(CommUtil(kUnitA, 1), "4800 ");
  Receive(2, kSwitchUnit, Reply("PACOS_", "1302036060"));
  EXPECT_EQ(CommUtil(kUnitA, 1), "19200");
}

// The software and model checks read the identification as received, not
// the 17 characters kept for the screen.
TEST_F(RealEquipmentReplies, IdentificationChecksReadTheWholeText) {
  struct Case {
    const char* reply;
    int requestType;
    int device;
    bool legacy;
    bool kModel;
  };
  const Case cases[] = {
      {">2/ET_TRV MXU-740R SW_1.00\r\n]", 5, kUnitA, true, false},
      {">3/ET_FIELD UNIT 17 MXU-740 SW_2.03\r\n]", 9, kUnitB, true, false},
      {">2/ET_TRV MXU-740 SW_2.10 BAND K\r\n]", 5, kUnitA, false, true},
      {">2/ET_TRV MXU-740 SW_2.10\r\n]", 5, kUnitA, false, false},
  };
  for (const Case& k : cases) {
    Rig fresh;
    Console& console = *fresh.console;
    testing::EditSettings(console.settings, [](StoredSettings& s) { s.redundant = 1; });
    console.core.ChangeScreen(kStatusScreen);
    console.link.NotePollAnswered(static_cast<uint8_t>(k.requestType));
    console.poll.ServeDevice(static_cast<uint8_t>(k.device));
    console.replies.DispatchReply(k.reply);
    EXPECT_EQ(console.devices.At(k.device).StatusText().size(),
              std::min<std::size_t>(17, console.devices.At(k.device).Identification().size()))
        << k.reply;
    EXPECT_EQ(console.replies.LegacyUnitSoftware(k.device), k.legacy) << k.reply;
    EXPECT_EQ(console.screens.Status(k.device, 0).width, k.kModel ? 7 : 8) << k.reply;
  }
  // The switch unit's software, past the 17th character.
  Receive(1, kSwitchUnit, ">1/ET_SWITCH - TRV QBX-316R SW_1.02\r\nUNIT A = NO RESPONSE\r\nUNIT B = NO RESPONSE\r\n]");
  EXPECT_EQ(c.devices.At(kSwitchUnit).StatusText().str(), "TRV QBX-316R SW_1");
  EXPECT_TRUE(c.replies.LegacySwitchSoftware());
}

// The lock state is read from the text the field holds: any "L" in it.
TEST_F(RealEquipmentReplies, LockModeTextsLongerThanTheField) {
  struct Case { const char* value; bool locked; };
  const Case cases[] = {{"LOCKED", true}, {"ENABLED", false}, {"LK", true}, {"EN", false},
                       {"LOCAL LOCKOUT", true}, {"UL", true}, {"ENL", false}};
  for (const Case& k : cases) {
    c.devices.At(kUnitA).TakeLockMode(!k.locked);
    Receive(38, kUnitA, Reply("LM_", k.value, 2), kCommUtilScreen);
    EXPECT_EQ(c.devices.At(kUnitA).Locked(), k.locked) << k.value;
    const std::string shown = CommUtil(kUnitA, 4);
    EXPECT_EQ(std::string(k.value).substr(0, shown.size()), shown) << k.value;
  }
}

TEST(RealEquipmentAcknowledgements, LongLockTextMakesARefusalShowLock) {
  EntryRig rig;
  rig.Start(true);
  Console& c = *rig.console;
  c.core.ChangeScreen(kCommUtilScreen);
  c.link.NotePollAnswered(38);
  c.poll.ServeDevice(kUnitA);
  c.replies.DispatchReply(">2/LM_LOCKED\r\n]");
  rig.Show(kStatusScreen);
  rig.Select(1, 2, "5.0");  // unit A's UCA, width 4
  rig.Keys("12345\r");
  ASSERT_TRUE(c.core.EditActive());
  const std::vector<std::string>* shown = rig.WatchWhileBlocked(c.screens.Status(1, 2).row, c.screens.Status(1, 2).column, 4);
  rig.Acknowledge(">2/UCA_LOCKED - COMMAND REFUSED\r\n]");
  bool lock = false;
  for (const std::string& s : *shown) lock = lock || s == "LOCK";
  EXPECT_TRUE(lock);
}

// Values and acknowledgements end at the carriage return or at "]",
// whichever comes first; a baud-rate echo that is no rate leaves the PC's
// port and BaudText alone.
TEST(RealEquipmentAcknowledgements, BaudRateEchoMustBeARate) {
  struct Case { const char* reply; uint32_t speed; const char* baudText; int baudIndex; };
  const Case cases[] = {
      {">1/BR_19200\r\n]", 19200, "19200", 6},
      {">1/BR_4800]", 4800, "4800", 1},
      {">1/BR_ERR\r\n]", 9600, "9600", 0},
      {">1/BR_\r\n]", 9600, "9600", 0},
      {">1/BR_96\r\n]", 9600, "9600", 0},
  };
  for (const Case& k : cases) {
    EntryRig rig;
    rig.Start(true, 1, 0, 0);
    rig.Show(kCommUtilScreen);
    rig.Select(0, 1, "9600 ");
    rig.Keys(" \r");
    ASSERT_TRUE(rig.console->core.EditActive()) << k.reply;
    rig.Acknowledge(k.reply);
    const Settings& set = rig.console->settings;
    EXPECT_EQ(rig.serial.line.speed, k.speed) << k.reply;
    EXPECT_EQ(set.BaudText().view(), k.baudText) << k.reply;
    EXPECT_EQ(set.BaudIndex(), k.baudIndex) << k.reply;
  }
}

TEST(RealEquipmentAcknowledgements, AcknowledgedValueEndsAtTheEndMark) {
  EntryRig rig;
  rig.Start(true);
  rig.Show(kStatusScreen);
  rig.Select(1, 2, "5.0");  // unit A's UCA, width 4
  rig.Keys("12.5\r");
  rig.Acknowledge(">2/UCA_12.5]");
  EXPECT_EQ(rig.console->screens.Status(1, 2).value.view(), "12.5");
}

}  // namespace
}  // namespace trv::testing
