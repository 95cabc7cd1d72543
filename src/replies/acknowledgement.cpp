// The reply to a command built from an edited field: the accepted value, its
// effects on other fields, the port and the poll cycle, or the refusal.
#include <string_view>

#include "core/console.h"
#include "link/line_settings.h"
#include "input/field_entry.h"
#include "link/baud_rates.h"
#include "replies/reply_text.h"

namespace trv {

namespace {

// The text after the first "_" of the reply, up to its line end: the first
// carriage return, or the end mark "]" when no carriage return comes first
// (empty when the reply holds no "_"). Values end at the same place in
// every branch.
std::string_view AcknowledgedText(std::string_view reply) {
  return LineFrom(AfterFirstUnderscore(reply), 0);
}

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

void Replies::AcknowledgementBranch(std::string_view reply) {
  Core& core = c_.core;
  Screens& s = c_.screens;

  // EditBuffer holds 36 characters; a longer answer is cut there. It is
  // refused below in any case, no field being that wide.
  const std::string_view answer = AcknowledgedText(reply);
  s.EditBuffer = answer;
  s.EditPointer = 0;

  const int screenId = core.ScreenId;
  const int device = s.SelectedDevice == 0 || s.SelectedDevice == 1 ? s.SelectedDevice : 2;
  const int field = s.SelectedField;
  ScreenField* entry = s.SelectedEntry();

  if (entry != nullptr && entry->hasValue) {
    const int lockDevice = screenId == kPreselectScreen ? (s.SelectedDevice == kUnitA ? kUnitA : kUnitB) : device;
    if (answer.size() > static_cast<std::size_t>(entry->width > 0 ? entry->width : 0)) {
      c_.station.CommandAnswered(false, answer);
      ShowCommandRefused(DeviceLocked[lockDevice] ? "LOCK" : "ERR");
      entry = nullptr;  // no side effect, no field update
    }
  } else {
    entry = nullptr;
  }

  if (entry != nullptr) {
    switch (screenId) {
      case kStatusScreen:
        if (device != kSwitchUnit && field == 0) {
          // A new up-converter frequency switches the unit's RF off.
          ScreenField& rf = s.Status(device, 1);
          rf.value = "OFF";
          rf.drawn = 0;
          c_.screen().SetTextPosition(rf.row, rf.column);
          WriteInColour(c_, "OFF", c_.colours.EditableColour);
        } else if (device != kSwitchUnit && field == 5) {
          c_.poll.StatusRefreshPending = static_cast<uint8_t>(device);
        } else if (device == kSwitchUnit && (field == 4 || field == 5)) {
          ScreenField& address = s.CommUtil(field == 4 ? kUnitA : kUnitB, kCommAddress);
          address.value = s.EditBuffer;
          address.drawn = 0;
        }
        break;

      case kPreselectScreen: {
        s.EditBuffer = "NO  ";
        // The unit's turn comes next, so that its pre-selects are read again.
        Poll& poll = c_.poll;
        const bool unitA = s.SelectedDevice == kUnitA;
        poll.StartTurn(unitA ? kUnitA : kUnitB);
        break;
      }

      case kCommUtilScreen: {
        // Only the port the PC talks to follows a new baud rate or parity.
        const bool pcPort = device == kSwitchUnit || c_.settings.Redundant != 1;
        if (field == kCommAddress) {
          c_.settings.UserAddress = static_cast<int16_t>(LeadingDecimal(s.EditBuffer.view()));
          // The device the PC talks to now answers at its new address only.
          if (pcPort) {
            c_.settings.LinkAddress = c_.settings.UserAddress;
            c_.core.StoreLineSettings();
          }
        } else if (field == kCommBaudRate && pcPort) {
          // The rate the equipment now runs at, as it echoes it. An echo
          // that is no rate at all (noise, a refusal that fits the field)
          // leaves the port and BaudText alone, as terminal mode does.
          const long speed = LeadingDecimal(answer);
          if (IsRate(speed)) {
            c_.settings.BaudText = answer;
            c_.serial().SetSpeed(static_cast<uint32_t>(speed));
            c_.settings.BaudIndex = BaudIndexOfText(FieldValue(answer));
            c_.core.StoreLineSettings();
          }
        } else if (field == kCommParity && pcPort) {
          for (const LineFormat& format : kLineFormats) {
            if (!s.EditBuffer.Contains(format.mark)) continue;
            c_.settings.ParityIndex = format.parityIndex;
            ApplyLineSettings(c_);
            c_.serial().SetParity(ParityCodeOf(format.parityIndex));
            c_.core.StoreLineSettings();
            break;
          }
        } else if (field == kCommLock) {
          DeviceLocked[device] = s.EditBuffer.StartsWith("L");
        } else if (field == kCommClna) {
          s.EditBuffer = "NO ";
        }
        break;
      }

      default:
        entry = nullptr;
        break;
    }
  }

  if (entry != nullptr) {
    c_.station.CommandAnswered(true, answer);
    entry->value = s.EditBuffer;
    entry->drawn = 0;
    s.BlankSelectedField();
    WriteInColour(c_, entry->value.view(), c_.colours.EditableColour);
    s.PlaceCursorOnSelectedField();
  }

  s.LoadSelection();
}

void Replies::ShowCommandRefused(const char* word) {
  Screens& s = c_.screens;
  const std::string_view w = word != nullptr ? word : "ERR";
  const bool lock = w == "LOCK";
  const bool switchUnitColumn = c_.settings.Redundant == 1 && s.SelectedDevice == 0;
  s.PlaceCursorOnSelectedField();
  c_.screen().OutText(lock || switchUnitColumn ? "       " : "        ");
  s.PlaceCursorOnSelectedField();
  WriteInColour(c_, w, c_.colours.FaultColour);

  Link& link = c_.link;
  link.ReplyTimeoutTicks = RefusalDelayTicks;
  WaitOnTickCount(c_, link.ReplyTimeoutTicks);
  // The pause's timer is stopped already; nothing may stop it a second time.
  link.ReplyTimer = 0;

  s.BlankSelectedField();
  const bool inactive = !lock && s.ValueBeforeEdit.Contains('/');
  WriteInColour(c_, s.ValueBeforeEdit.view(), inactive ? c_.colours.InactiveColour : c_.colours.EditableColour);
  s.EditBuffer = s.ValueBeforeEdit;
  s.StoreEditedValue();
  s.LoadSelection();
  s.PlaceCursorOnSelectedField();
}

}  // namespace trv
