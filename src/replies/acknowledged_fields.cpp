// What the acknowledgement of each settable field does besides taking the
// answer as the field's value: one row per field, read by
// Replies::AcknowledgeTarget. A field without a row only takes its answer.
#include <span>
#include <string_view>

#include "core/settings.h"
#include "devices/device_state.h"
#include "core/baud_rates.h"
#include "link/link.h"
#include "platform/platform.h"
#include "replies/replies.h"
#include "screens/colour_roles.h"
#include "screens/screens.h"

namespace trv {

namespace {

// A line speed the equipment can run at.
bool IsRate(long speed) { return BaudIndexOfSpeed(speed) >= 0; }

// The decimal value of the leading digits (0 when there are none), bounded
// so that no text can overflow it.
long LeadingDecimal(std::string_view text) {
  long value = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') break;
    value = value * 10 + (ch - '0');
    if (value > 1000000) return 1000000;
  }
  return value;
}

// BaudIndex of a chosen rate text: 0 9600, 1 4800, 2 2400, 3 1200, 4 600,
// 5 300, 6 19200.
uint8_t BaudIndexOfText(const FieldValue& rate) {
  if (rate.Contains('9')) return rate.Contains('2') ? 6 : 0;
  if (rate.Contains('8')) return 1;
  if (rate.Contains('4')) return 2;
  if (rate.Contains('1')) return 3;
  if (rate.Contains('6')) return 4;
  return 5;
}

// The letter of a parity acknowledgement and the parity it stands for.
struct LineFormat {
  char mark;
  uint8_t parityIndex;
};
constexpr LineFormat kLineFormats[] = {{'E', 0}, {'D', 1}, {'N', 2}};

}  // namespace

std::span<const Replies::AcknowledgedField> Replies::AcknowledgedFields() {
  using Column = AcknowledgedField::Column;
  static constexpr AcknowledgedField kRows[] = {
      {kStatusScreen, Column::kUnit, kUnitUcf, &Replies::SwitchRfOff},
      {kStatusScreen, Column::kUnit, kUnitSel, &Replies::RefreshUnitStatus},
      {kStatusScreen, Column::kSwitchUnit, kSwitchAsa, &Replies::TakeUnitAddress},
      {kStatusScreen, Column::kSwitchUnit, kSwitchAsb, &Replies::TakeUnitAddress},
      {kPreselectScreen, Column::kAny, AcknowledgedField::kAnyField, &Replies::ReadPreselectsAgain},
      {kCommUtilScreen, Column::kAny, kCommAddress, &Replies::TakeAddress},
      {kCommUtilScreen, Column::kAny, kCommBaudRate, &Replies::TakeLineSpeed},
      {kCommUtilScreen, Column::kAny, kCommParity, &Replies::TakeLineParity},
      {kCommUtilScreen, Column::kAny, kCommLock, &Replies::TakeLockMode},
      {kCommUtilScreen, Column::kAny, kCommClna, &Replies::ClearLnaCommand},
  };
  return kRows;
}

const Replies::AcknowledgedField* Replies::AcknowledgedFieldOf(const CommandTarget& target) {
  using Column = AcknowledgedField::Column;
  const Column column = target.device == kSwitchUnit ? Column::kSwitchUnit : Column::kUnit;
  for (const AcknowledgedField& row : AcknowledgedFields()) {
    if (row.screenId != target.screenId) continue;
    if (row.column != Column::kAny && row.column != column) continue;
    if (row.field == AcknowledgedField::kAnyField || row.field == target.field) return &row;
  }
  return nullptr;
}

int PreselectUnitOf(int device) { return device == kUnitA ? kUnitA : kUnitB; }

void Replies::SwitchRfOff(const Acknowledgement& ack, BoundedText<37>&) {
  // A new up-converter frequency switches the unit's RF off.
  ScreenField& rf = screens_.Status(ack.target.device, kUnitRf);
  rf.value = "OFF";
  rf.drawn = 0;
  if (!ack.shown) return;
  const TextPosition saved = platform_.screen.GetTextPosition();
  platform_.screen.SetTextPosition(rf.row, rf.column);
  WriteInColour("OFF", colours_.EditableColour);
  platform_.screen.SetTextPosition(saved.row, saved.column);
}

void Replies::RefreshUnitStatus(const Acknowledgement& ack, BoundedText<37>&) {
  // Another pre-select in use changes the unit's whole status: it is read again.
  up_.refreshStatusOf(ack.target.device);
}

void Replies::TakeUnitAddress(const Acknowledgement& ack, BoundedText<37>& value) {
  // The switch unit's ASA or ASB is the unit's address on its comm/util column.
  ScreenField& address = screens_.CommUtil(ack.target.field == kSwitchAsa ? kUnitA : kUnitB, kCommAddress);
  address.value = value;
  address.drawn = 0;
}

void Replies::ReadPreselectsAgain(const Acknowledgement& ack, BoundedText<37>& value) {
  value = "NO  ";
  // The unit's turn comes next, so that its pre-selects are read again.
  if (ack.shown) up_.startTurn(PreselectUnitOf(ack.target.device));
}

void Replies::TakeAddress(const Acknowledgement& ack, BoundedText<37>& value) {
  // The device the PC talks to now answers at its new address only.
  settings_.TakeAcknowledgedAddress(static_cast<int16_t>(LeadingDecimal(value.view())), ack.pcPort);
  if (ack.pcPort) up_.storeLineSettings();
}

void Replies::TakeLineSpeed(const Acknowledgement& ack, BoundedText<37>&) {
  // Only the port the PC talks to follows a new baud rate.
  if (!ack.pcPort) return;
  Link& link = link_;
  // The rate the equipment now runs at, as it echoes it. An echo that is no
  // rate at all (noise, a refusal that fits the field) leaves the port and
  // BaudText alone, as terminal mode does.
  if (!IsRate(LeadingDecimal(ack.answer))) {
    link.ReturnToAgreedLine();
    return;
  }
  PcLineSettings line = link.AgreedLine();
  line.baudText = ack.answer;
  line.baudIndex = BaudIndexOfText(FieldValue(ack.answer));
  link.AgreeOnLine(line);
  up_.storeLineSettings();
}

void Replies::TakeLineParity(const Acknowledgement& ack, BoundedText<37>& value) {
  // Only the port the PC talks to follows a new parity.
  if (!ack.pcPort) return;
  Link& link = link_;
  for (const LineFormat& format : kLineFormats) {
    if (!value.Contains(format.mark)) continue;
    PcLineSettings line = link.AgreedLine();
    line.parityIndex = format.parityIndex;
    link.AgreeOnLine(line);
    up_.storeLineSettings();
    return;
  }
  // An answer naming no parity confirms nothing: both sides stay where
  // they were.
  link.ReturnToAgreedLine();
}

void Replies::TakeLockMode(const Acknowledgement& ack, BoundedText<37>& value) {
  // A locked device's refusals read "LOCK".
  devices_.At(ack.target.device).TakeLockMode(value.StartsWith("L"));
}

void Replies::ClearLnaCommand(const Acknowledgement&, BoundedText<37>& value) {
  // A one-shot command: once acknowledged, the field is at rest again.
  value = "NO ";
}

}  // namespace trv
