// Which replies answer the frame sent: the head mirrors the request.
#include <gtest/gtest.h>

#include <string>

#include "replies/reply_head.h"

namespace trv {
namespace {

TEST(ReplyHead, HeadsAcceptedAndRefused) {
  struct Case {
    const char* sent;
    const char* reply;
    bool answers;
    std::size_t headStart;
    bool command = false;
  };
  const Case cases[] = {
      // Accepted: the head mirrors the request, leniently in form.
      {"<2/PACFS_\r", ">2/PACFS_\x08\x30\x08@0\r\n]", true, 0},
      {"<2/PACFS_\r", ">002/PACFS_\x08\x30\x08@0\r\n]", true, 0},        // leading zeros
      {"<12/PACOS_\r", ">12/pacos_08B408C0327D42\r\n]", true, 0},        // case
      {"<2/PACFS_\r", "\x85\x13>2/PACFS_0\r\n]", true, 2},              // noise before the start mark
      {"<2/PACFS_\r", "<2/PACFS_\r>2/PACFS_0\r\n]", true, 10},           // the frame's echo first
      {"<1/PACOS_\r", ">1/PACOS_?\r\n]", true, 0},                       // an error answer still answers
      {"<1/ASR_5\r", ">5/ASR_5\r\n]", true, 0},                          // address command, answered from the new address
      {"<0/ET_\r", ">0/ET_740 SW_2.10\r\n]", true, 0},
      {"ALT TEXT\r", "anything]", true, 0},                               // a raw line: not checked
      {"<2/PACOS_\r", ">PACOS_08B408C0327D42\r\n]", true, 0},            // no address given
      // The start mark lost at the turn-around: the address still names the device.
      {"<2/PACFS_\r", "2/PACFS_0\r\n]", true, 0},
      {"<2/PACFS_\r", "\x85\x13" "2/PACFS_0\r\n]", true, 2},              // and noise before it
      {"<2/PACFS_\r", "<2/PACFS_\r2/PACFS_0\r\n]", true, 10},            // after the echo
      {"<12/PACOS_\r", "12/PACOS_?\r\n]", true, 0},
      {"<2/PACOS_\r", "?\r\n]", true, 0},                                 // a poll's bare error answer
      {"<2/UCF_6123.5\r", "?\r\n]", false, 0, true},                      // a command's answer needs its head
      {"<2/PACOS_\r", ">3/PACOS_?\r\n]", false, 0},                       // another device's error answer
      {"<2/PACOS_\r", ">PACFS_?\r\n]", false, 0},                         // another request's
      // Refused: another device, another request, no head at all.
      {"<2/PACFS_\r", ">3/PACFS_\x08\x30\x08@0\r\n]", false, 0},
      {"<2/PACFS_\r", ">2/PACOS_08B408C0327D42\r\n]", false, 0},
      {"<2/PACFS_\r", ">12/PACFS_0\r\n]", false, 0},
      {"<2/PACFS_\r", ">20/PACFS_0\r\n]", false, 0},
      {"<2/PACFS_\r", ">2/PACF_0\r\n]", false, 0},
      {"<2/PACFS_\r", "\x13\x7f\x08\x0d]", false, 0},                   // noise
      {"<2/PACFS_\r", ">2PACFS_0\r\n]", false, 0},                       // no "/"
      {"<2/PACFS_\r", ">2/PACFS0\r\n]", false, 0},                       // no "_"
      {"<2/PACFS_\r", ">X/PACFS_0\r\n]", false, 0},
      {"<2/PACFS_\r", ">/PACFS_0\r\n]", false, 0},
      {"<2/UCF_6123.456\r", ">6123/UCF_6123.456\r\n]", false, 0},   // only address commands move
      {"<1/ASR_5\r", ">7/ASR_5\r\n]", false, 0},
      // Without its start mark a head must still name the request.
      {"<2/PACFS_\r", "3/PACFS_0\r\n]", false, 0},
      {"<2/PACFS_\r", "2/PACOS_0\r\n]", false, 0},
      {"<2/PACFS_\r", "12/PACFS_0\r\n]", false, 0},                      // noise digit before the address
      {"<2/PACFS_\r", "PACFS_0\r\n]", false, 0},                         // neither mark nor address
      // Our own frame heard back is never the answer, however it ends.
      {"<2/PACFS_\r", "<2/PACFS_\r\n]", false, 0},
      {"<2/PACFS_\r", "x<2/PACFS_\r]", false, 0},
      {"<2/PACFS_\r", "<2/PACFS_\r?\r\n]", true, 0},                    // a bare error answer after it
      // ... also without its "<": the answer after it is the head.
      {"<5/PACOS_\r", "5/PACOS_\r>5/PACOS_0502030000\r\n]", true, 9},
      {"<5/PACOS_\r", "5/PACOS_\r5/PACOS_0502030000\r\n]", true, 9},    // and that without its ">"
      {"<5/PACOS_\r", "5/PACOS_\r\x13]", false, 0},
      // An acknowledgement without its start mark reads as the echo up to
      // its carriage return; its line feed tells it.
      {"<1/LM_LK\r", "1/LM_LK\r\n]", true, 0, true},
  };
  for (const Case& k : cases) {
    const ReplyHeadVerdict v = CheckReplyHead(k.reply, k.sent, k.command);
    EXPECT_EQ(v.answers, k.answers) << k.sent << " / " << k.reply;
    if (k.answers) {
      EXPECT_EQ(v.headStart, k.headStart) << k.reply;
    }
  }
}

}  // namespace
}  // namespace trv
