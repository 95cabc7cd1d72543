// A noisy line shows old values, never invented ones: a reply that carries
// a character not valid where a value is read feeds none of its fields and
// is counted; the forms genuine equipment sends are still read.
#include <string>
#include <vector>

#include "replies/reply_fixture.h"
#include "support/stored_settings.h"

namespace trv::testing {
namespace {

class InvalidValues : public ReplyTest {};

TEST_F(InvalidValues, RepliesWithInvalidCharactersFeedNothingAndAreCounted) {
  struct Case {
    const char* name;
    int requestType;
    int device;
    const char* mnemonic;
    const char* good;   // a genuine reply first, which fills the column
    const char* noisy;  // then the same with noise in it
  };
  const Case cases[] = {
      {"')' where a hexadecimal digit stands", 6, kUnitA, "PACOS_", "00000000190550", "0000000019)550"},
      {"lower-case hexadecimal letter (one bit from upper case)", 6, kUnitA, "PACOS_", "12201220FA0034",
       "12201220fA0034"},
      {"a byte more than the payload holds", 7, kUnitA, "PACMS_", "58565FD1D1D1AE", "58565FD1D1D1AE0"},
      {"switch voltages with a blank", 3, kSwitchUnit, "PACMS_", "C8C8C8C8", "C8C8 8C8"},
      {"switch flags with a control character", 2, kSwitchUnit, "PACOS_", "130C0D", "13\x01" "C0D"},
      {"a fault-status byte inserted", 8, kUnitA, "PACFS_", "@@@@@", "@@A@@@"},
      {"letter in an address", 35, kUnitA, "AS_", "2", "2O"},
      {"letter in a baud rate", 36, kUnitA, "BR_", "9600", "96O0"},
      {"a parity longer than its field", 37, kUnitA, "PS_", "EV", "EVEN"},
      {"an option value longer than its field", 80, kUnitB, "RSW_", "DEP", "DEPENDENT"},
  };
  for (const Case& k : cases) {
    Rig fresh;
    Console& console = *fresh.console;
    testing::EditSettings(console.settings, [](StoredSettings& s) { s.redundant = 1; });
    console.core.ChangeScreen(k.requestType >= 31 ? kCommUtilScreen : kStatusScreen);
    console.link.NotePollAnswered(static_cast<uint8_t>(k.requestType));
    console.poll.ServeDevice(static_cast<uint8_t>(k.device));
    const std::string address = std::to_string(k.device + 1);
    console.replies.DispatchReply(">" + address + "/" + k.mnemonic + k.good + "\r\n]");
    ASSERT_EQ(console.replies.InvalidValueReplies(), 0u) << k.name << ": the genuine reply is read";
    auto column = [&] {
      std::vector<std::string> values;
      values.reserve(kStatusFieldsPerDevice + kCommUtilFieldsPerDevice);
      for (int f = 0; f < kStatusFieldsPerDevice; ++f) values.push_back(console.screens.Status(k.device, f).value.str());
      for (int f = 0; f < kCommUtilFieldsPerDevice; ++f) values.push_back(console.screens.CommUtil(k.device, f).value.str());
      return values;
    };
    const std::vector<std::string> before = column();
    const std::size_t records = console.faults.FaultLog().size();
    console.replies.DispatchReply(">" + address + "/" + k.mnemonic + k.noisy + "\r\n]");
    EXPECT_EQ(column(), before) << k.name;
    EXPECT_EQ(console.faults.FaultLog().size(), records) << k.name;
    EXPECT_EQ(console.replies.InvalidValueReplies(), 1u) << k.name;
    EXPECT_EQ(console.replies.RefusedReplies(k.device), 1u) << k.name << ": counted for its device";
  }
}

// What genuine equipment sends passes: shorter payloads of older software,
// a unit without high-power amplifier, fault characters of any value.
TEST_F(InvalidValues, GenuineFormsAreStillRead) {
  Receive(2, kSwitchUnit, Reply("PACOS_", "13"));
  EXPECT_EQ(Status(kSwitchUnit, 1), "AUTO");
  Receive(7, kUnitA, Reply("PACMS_", "58565FD1D1D1"));
  EXPECT_EQ(Status(kUnitA, 12), "N/A ");
  Receive(8, kUnitA, Reply("PACFS_", std::string("\x0d\x00\x0a\x00\x0d", 5)));
  EXPECT_EQ(Status(kUnitA, 13), "FLT");
  Receive(35, kUnitA, Reply("AS_", "12", 2), kCommUtilScreen);
  EXPECT_EQ(CommUtil(kUnitA, 0), "12");
  EXPECT_EQ(c.replies.InvalidValueReplies(), 0u);
}

}  // namespace
}  // namespace trv::testing
