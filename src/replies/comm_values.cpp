// Comm/util replies: one value each, into the device's comm/util field.
#include <algorithm>

#include "core/settings.h"
#include "devices/device_state.h"
#include "replies/replies.h"
#include "replies/reply_text.h"
#include "screens/screens.h"

namespace trv {

namespace {

// Status fields that mirror the units' addresses.
constexpr int kUnitAddressStatusField[3] = {-1, 4, 5};

// The value of a comm/util reply: the first line after "_". An empty value
// (no "_", or nothing before the carriage return) cannot be shown and
// leaves the field as it was.
std::string_view CommValueOf(std::string_view reply) { return LineFrom(AfterFirstUnderscore(reply), 0); }

}  // namespace

void Replies::DecodeCommValue(const DecodeTarget& target, std::string_view reply) {
  const int field = target.commField;
  if (reply.find('?') != std::string_view::npos || field < 0) return;
  const std::string_view value = CommValueOf(reply);
  if (value.empty()) return;
  if (field == kCommBaudRate && !DecimalValue(value)) return;
  ScreenField& shown = screens_.CommUtil(target.device.position, field);
  if (!FitsField(shown, value)) return;
  SetFieldText(shown, value);
}

void Replies::DecodeAddress(const DecodeTarget& target, std::string_view reply) {
  if (reply.find('?') != std::string_view::npos) return;
  const std::string_view value = CommValueOf(reply);
  if (value.empty() || !DecimalValue(value)) return;
  const int device = target.device.position;
  if (!FitsField(screens_.CommUtil(device, kCommAddress), value)) return;
  if (SetFieldText(screens_.CommUtil(device, kCommAddress), value) && device != kSwitchUnit)
    CopyFieldText(screens_.Status(kSwitchUnit, kUnitAddressStatusField[device]), value);
}

void Replies::DecodeLockMode(const DecodeTarget& target, std::string_view reply) {
  if (reply.find('?') != std::string_view::npos) return;
  const std::string_view value = CommValueOf(reply);
  if (value.empty()) return;
  const int device = target.device.position;
  ScreenField& lock = screens_.CommUtil(device, kCommLock);
  if (!lock.hasValue) return;
  // A value longer than the field ("LOCKED") is shown as far as it fits,
  // and the lock state is read from what the field holds, so the screen and
  // the word of a later refusal agree: any "L" there locks ("LK", "LO" of
  // "LOCKED", "UL"), while "ENABLED" is cut to "EN" and does not.
  const std::string_view shown = value.substr(0, std::min(value.size(), lock.value.Limit()));
  if (lock.value == shown) {
    lock.drawn = 1;
    return;
  }
  CopyFieldText(lock, shown);
  lock.drawn = 0;
  devices_.At(device).TakeLockMode(shown.find('L') != std::string_view::npos);
}

void Replies::DecodeOptionalValue(const DecodeTarget& target, std::string_view reply) {
  const int field = target.commField;
  if (field < 0) return;
  Screens& screens = screens_;
  const int device = target.device.position;
  if (reply.find('?') != std::string_view::npos) {
    // The unit answers "?" with a "5" when it lacks the option.
    if (WithoutHead(reply).find('5') == std::string_view::npos) return;
    ScreenField& option = screens.CommUtil(device, field);
    if (option.value == "N/A") {
      option.drawn = 1;
      return;
    }
    if (CopyFieldText(option, "N/A")) option.drawn = 0;
    if (field == kCommLfe) {
      ScreenField& lpe = screens.CommUtil(device, kCommLpe);
      if (CopyFieldText(lpe, "N/A")) lpe.drawn = 0;
    }
    return;
  }
  const std::string_view value = CommValueOf(reply);
  ScreenField& shown = screens.CommUtil(device, field);
  if (!value.empty() && FitsField(shown, value)) SetFieldText(shown, value);
}

bool Replies::FitsField(const ScreenField& field, std::string_view value) {
  // A value the field cannot hold is no value the equipment sends there:
  // counted as refused, the field keeps what it shows.
  if (!field.hasValue || value.size() <= field.value.Limit()) return true;
  RefuseReply();
  return false;
}

}  // namespace trv
