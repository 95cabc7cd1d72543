// Replies from the line are untrusted: whatever arrives, no field may take
// more than its template's length and nothing may be read or written past
// a buffer (the sanitizer build checks the latter).
#include <string>
#include <vector>

#include "replies/reply_fixture.h"

namespace trv::testing {
namespace {

// Each reply is later sent for every request type, so a SEL_ text also arrives as the answer to a
// status poll. The entries come from C strings: a NUL written inside a literal would end the reply
// there.
std::vector<std::string> OddReplies() {
  std::vector<std::string> replies = {
      "]",
      ">]",
      "_]",
      ">1/PACOS_]",
      ">1/PACOS_\r\n]",
      ">1/PACOS_1\r\n]",
      ">1/PACOS_FFFFFFFFFFFFFFFFFFFFFFFFFFFF\r\n]",
      ">1/PACMS_zzzzzzzzzzzzzz\r\n]",
      ">1/PACFS_\x80\xFF\x01\x7F\xC3\r\n]",
      ">1/ET_-]",
      ">1/ET_------------------A]",
      ">1/ET_ABABABABABABABABABAB-\r\n]",
      ">1/ET_- 316 SW_1.06 with a very long trailer\r\nA:  740K SW_9 with more text\r\nB:  \r\n]",
      ">1/SEL_ 2 3 2 3 2 3 2 3]",
      ">1/SEL_UCF= 2 DCF= 3 UCA=\r\nDCA=\r\n]",
      ">1/SEL_F C F C F C F C F C F C F]",
      ">1/SEL_UCF=123456789012\r\nDCF=5\r\nUCA=12345\r\nDCA=\x90\r\n]",
      ">1/PGM_NNN]",
      ">1/AS_123456789\r\n]",
      ">1/LM_LOCKED\r\n]",
      ">1/RSW_?5]",
      ">1/BR_\r\n]",
      ">1/PS_\r\n]",
      "no start mark, no end mark",
  };
  // Neither long reply has a line end before its end mark. This one is 7 + 165 + 1 = 173
  // characters, the next 6 + 160 + 1 = 167.
  replies.push_back(">1/SEL_" + std::string(165, 'F') + "]");
  replies.push_back(">1/ET_" + std::string(160, 'A') + "]");
  return replies;
}

// Every request type with a decoder, some without, and both ends of the byte.
constexpr int kRequestTypes[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 21, 22, 31, 32,
                                 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 50, 51, 60, 61,
                                 70, 71, 80, 81, 255};

class MalformedReplies : public ReplyTest {};

// One rig takes all combinations without a reset, so fields carry what earlier replies left, and a
// failure may not repeat when its reply is sent alone.
TEST_F(MalformedReplies, NoFieldEverHoldsMoreThanItsTemplate) {
  // This rig must receive no reply: its value sizes are the limits the checks compare with.
  Rig pristine;  // templates as at start
  Screens& initial = pristine.console->screens;
  for (const std::string& reply : OddReplies()) {
    for (int requestType : kRequestTypes) {
      for (int device = 0; device < 3; ++device) {
        for (int screen : {kStatusScreen, kPreselectScreen, kCommUtilScreen, kTerminalScreen}) {
          if (screen == kTerminalScreen) rig.screen.SetTextWindow(3, 2, 23, 50);
          else rig.screen.SetTextWindow(1, 1, 30, 80);
          Receive(requestType, device, reply, screen);
          // All three devices are checked, not just the one served, so an overlong write into
          // another device's entries is caught too. With n fields per device, entry i in a failure
          // message is field i % n of device i / n.
          for (int i = 0; i < 3 * kStatusFieldsPerDevice; ++i)
            ASSERT_LE(c.screens.Status(i / kStatusFieldsPerDevice, i % kStatusFieldsPerDevice).value.size(),
                      initial.Status(i / kStatusFieldsPerDevice, i % kStatusFieldsPerDevice).value.size())
                << reply << " type " << requestType << " entry " << i;
          for (int i = 0; i < 3 * kPreselectFieldsPerDevice; ++i)
            ASSERT_LE(
                c.screens.Preselect(i / kPreselectFieldsPerDevice, i % kPreselectFieldsPerDevice).value.size(),
                initial.Preselect(i / kPreselectFieldsPerDevice, i % kPreselectFieldsPerDevice).value.size())
                << reply << " type " << requestType << " entry " << i;
          for (int i = 0; i < 3 * kCommUtilFieldsPerDevice; ++i)
            ASSERT_LE(c.screens.CommUtil(i / kCommUtilFieldsPerDevice, i % kCommUtilFieldsPerDevice).value.size(),
                      initial.CommUtil(i / kCommUtilFieldsPerDevice, i % kCommUtilFieldsPerDevice).value.size())
                << reply << " type " << requestType << " entry " << i;
          // Settings keep list positions, which the size checks above cannot cover; 19200 baud is
          // position 6.
          ASSERT_LE(c.settings.BaudIndex(), 6);
          ASSERT_LE(c.settings.ParityIndex(), 2);
        }
      }
    }
  }
}

// Two good replies fill the fields first, so a value that stays can be told from one never
// written. The snapshot serves all four bad replies because none of them may change it.
TEST_F(MalformedReplies, ValuesThatCannotBeReadLeaveTheirFields) {
  Receive(6, kUnitA, Reply("PACOS_", "00000000190550"));
  Receive(7, kUnitA, Reply("PACMS_", "3232324848484848"));
  // The order is not that of the screen: "value 1" in a failure message is field 3.
  const std::string before[] = {Status(1, 0), Status(1, 3), Status(1, 2), Status(1, 1), Status(1, 6), Status(1, 12)};
  const char* replies[] = {
      ">1/PACOS_\r\n]",        // nothing after "_"
      ">1/PACOS\r\n]",         // no "_"
      ">1/PACOS_000\r\n]",     // shorter than the first frequency
      ">1/PACMS_3\r\n]",       // half a byte
  };
  for (const char* reply : replies) {
    // The type follows the mnemonic, so each bad reply arrives as the answer to its own poll.
    Receive(std::string(reply).find("PACMS") != std::string::npos ? 7 : 6, kUnitA, reply);
    const std::string after[] = {Status(1, 0), Status(1, 3), Status(1, 2), Status(1, 1), Status(1, 6), Status(1, 12)};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(after[i], before[i]) << reply << " value " << i;
  }
}

TEST_F(MalformedReplies, OverlongTemperatureFromNonHexCharactersIsNotCut) {
  // "zz" reads (122 - 55) * 17 = 1139, 1089 degrees: four characters for a
  // three-character field. Cut, it would read a plausible 108.
  Receive(7, kUnitA, Reply("PACMS_", "32"));
  Receive(7, kUnitA, Reply("PACMS_", "zz"));
  // The value of the first reply: 0x32 is 50, less 50 gives 0 degrees.
  EXPECT_EQ(Status(1, 6), "0");
}

}  // namespace
}  // namespace trv::testing
