// The kinds' tables and the catalogue agree: a step of a turn whose word
// the device's kind or the catalogue lacks would never be sent, and the
// device would go unpolled on that screen without a sign.
#include <gtest/gtest.h>

#include <vector>

#include "poll/poll_scheduler_steps.h"
#include "core/settings.h"
#include "link/request_catalogue.h"
#include "replies/replies.h"

namespace trv::testing {
namespace {

TEST(DeviceKinds, EveryStepOfEveryTurnIsARequestOfItsDevice) {
  for (PollSequence screen : {PollSequence::kStatus, PollSequence::kPreselect, PollSequence::kCommUtil}) {
    for (int device = 0; device < kDeviceCount; ++device) {
      const poll_steps::Sequence* sequence = poll_steps::SequenceFor(screen, device);
      if (sequence == nullptr) continue;
      for (int i = 0; i < sequence->count; ++i) {
        const std::string_view word = sequence->steps[i].word;
        const std::optional<RequestInfo> request = FindRequest(RequestTypeOf(device, word));
        ASSERT_TRUE(request.has_value()) << "sequence " << static_cast<int>(screen) << ", device " << device << ", " << word;
        EXPECT_EQ(request->device, device) << word;
        EXPECT_EQ(request->word, word);
        EXPECT_NE(Replies::DecoderMember(request->decode), nullptr) << word;
      }
    }
  }
}

// Every word a kind answers can be sent to each device of that kind and
// its reply decoded as that device's, numbered in the catalogue or not.
TEST(DeviceKinds, EveryRequestOfAKindHasARequestTypeForEachOfItsDevices) {
  for (const Device& device : kSystemDevices) {
    const std::span<const KindRequest> requests = CapabilitiesOf(device.kind).requests;
    ASSERT_LE(requests.size(), static_cast<std::size_t>(kKindRequestsAtMost));
    for (const KindRequest& asked : requests) {
      const std::optional<RequestInfo> request = FindRequest(RequestTypeOf(device.position, asked.word));
      ASSERT_TRUE(request.has_value()) << device.name << ", " << asked.word;
      EXPECT_EQ(request->device, device.position) << asked.word;
      EXPECT_EQ(request->word, asked.word) << device.name;
    }
  }
  // A word the catalogue does not number (a newer kind's) is found by its
  // device's position and its place in the kind's requests.
  const int unitAsSecond = kFirstUnnumberedRequest + kUnitA * kKindRequestsAtMost + 1;
  const std::optional<RequestInfo> second = FindRequest(unitAsSecond);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->device, kUnitA);
  EXPECT_EQ(second->word, CapabilitiesOf(DeviceKind::kTerminalUnit).requests[1].word);
  EXPECT_FALSE(FindRequest(kFirstUnnumberedRequest + kUnitA * kKindRequestsAtMost + kKindRequestsAtMost - 1));
}

// The words the equipment takes for each settable field: a field whose
// word is wrong sends a command the device refuses or, worse, sets another
// value. The address and the acquisition have rules of their own.
TEST(DeviceKinds, EachSettableFieldSendsTheEquipmentsCommandWord) {
  const struct {
    int screenId;
    int device;
    std::vector<const char*> words;  // by field, "" where the field has none
  } cases[] = {
      {kStatusScreen, kSwitchUnit, {"ULS_", "ULM_", "DLS_", "DLM_", "ASA_", "ASB_", "", "", "", ""}},
      {kStatusScreen, kUnitA, {"UCF_", "RF_", "UCA_", "DCF_", "DCA_", "SEL_", "", ""}},
      {kStatusScreen, kUnitB, {"UCF_", "RF_", "UCA_", "DCF_", "DCA_", "SEL_", "", ""}},
      {kCommUtilScreen, kSwitchUnit, {"", "BR_", "PS_", "", "LM_", "", "", "", "", "", ""}},
      {kCommUtilScreen, kUnitA, {"", "BR_", "PS_", "", "LM_", "RFJ_", "RSW_", "LFE_", "LPE_", "CLNA_", "XFE_"}},
      {kCommUtilScreen, kUnitB, {"", "BR_", "PS_", "", "LM_", "RFJ_", "RSW_", "LFE_", "LPE_", "CLNA_", "XFE_"}},
      {kPreselectScreen, kUnitA, {"", "", "", "", "", ""}},
  };
  for (const auto& k : cases)
    for (std::size_t f = 0; f < k.words.size(); ++f)
      EXPECT_EQ(FieldCommandOf(DeviceAt(k.device), k.screenId, static_cast<int>(f)), k.words[f])
          << "screen " << k.screenId << ", device " << k.device << ", field " << f;
  // The redundant system sets each device's address through the switch unit.
  EXPECT_STREQ(DeviceAt(kSwitchUnit).addressCommand, "ASR_");
  EXPECT_STREQ(DeviceAt(kUnitA).addressCommand, "ASA_");
  EXPECT_STREQ(DeviceAt(kUnitB).addressCommand, "ASB_");
}

}  // namespace
}  // namespace trv::testing
