// The kinds' tables and the catalogue agree: a step of a turn whose word
// the device's kind or the catalogue lacks would never be sent, and the
// device would go unpolled on that screen without a sign.
#include <gtest/gtest.h>

#include "core/poll_scheduler_steps.h"
#include "core/settings.h"
#include "link/request_catalogue.h"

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
        EXPECT_NE(request->decode, nullptr) << word;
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

}  // namespace
}  // namespace trv::testing
