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

}  // namespace
}  // namespace trv::testing
