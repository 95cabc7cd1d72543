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

CommandTarget Replies::SelectedTarget() const {
  const Screens& s = c_.screens;
  CommandTarget target;
  target.screenId = c_.core.ScreenId();
  target.device = static_cast<uint8_t>(DeviceSlot(s.selection().SelectedDevice()));
  target.field = s.selection().SelectedField();
  target.valueBefore = s.selection().ValueBeforeEdit();
  target.entry = c_.core.EntryNumber();
  target.movesPcLine = target.screenId == kCommUtilScreen &&
                       (target.field == kCommBaudRate || target.field == kCommParity) &&
                       FacesPcLine(c_, target.device);
  return target;
}

void Replies::AcknowledgementBranch(std::string_view reply) {
  // The command in flight, if there is one; else the field selected.
  const RequestLedger& requests = c_.link.Requests;
  AcknowledgeTarget(requests.IsCommand() ? requests.Current().command : SelectedTarget(), reply);
}

void Replies::AcknowledgeCommand(const RequestInFlight& request, std::string_view reply) {
  AcknowledgeTarget(request.command, reply);
}

void Replies::AcknowledgeTarget(const CommandTarget& target, std::string_view reply) {
  Core& core = c_.core;
  Screens& s = c_.screens;
  Link& link = c_.link;

  // EditBuffer holds 36 characters; a longer answer is cut there. It is
  // refused below in any case, no field being that wide.
  const std::string_view answer = AcknowledgedText(reply);
  BoundedText<37> value;
  value = answer;

  const int screenId = target.screenId;
  const int device = target.device;
  const int field = target.field;
  // What the operator sees and edits now: the command's field may have
  // left the screen (a screen change after Esc), another field may be
  // selected, another entry may be open. Only the field the command
  // changed takes its answer; the screen shows it only where it is shown,
  // and an entry opened since keeps its text.
  const bool shown = core.ScreenId() == screenId;
  const bool selected =
      shown && DeviceSlot(s.selection().SelectedDevice()) == device && s.selection().SelectedField() == field;
  const bool ownEntry = !core.EditActive() || core.EntryNumber() == target.entry;
  const bool useSelection = selected && ownEntry;
  ScreenField* entry = screenId >= kStatusScreen && screenId <= kCommUtilScreen ? s.EntryOf(screenId, device, field)
                                                                                 : nullptr;
  if (entry != nullptr && !entry->hasValue) entry = nullptr;

  if (entry != nullptr) {
    const int lockDevice = screenId == kPreselectScreen ? (device == kUnitA ? kUnitA : kUnitB) : device;
    if (answer.size() > static_cast<std::size_t>(entry->width > 0 ? entry->width : 0)) {
      c_.station.CommandAnswered(false, answer, device);
      // Refused: whatever the entry stepped on the PC's line is undone.
      if (target.movesPcLine) link.ReturnToAgreedLine();
      ShowRefusalAt(*entry, target, c_.devices.At(lockDevice).Locked() ? "LOCK" : "ERR", shown, useSelection);
      return;
    }
  }

  if (entry != nullptr) {
    switch (screenId) {
      case kStatusScreen:
        if (device != kSwitchUnit && field == kUnitUcf) {
          // A new up-converter frequency switches the unit's RF off.
          ScreenField& rf = s.Status(device, kUnitRf);
          rf.value = "OFF";
          rf.drawn = 0;
          if (shown) {
            const TextPosition saved = c_.screen().GetTextPosition();
            c_.screen().SetTextPosition(rf.row, rf.column);
            WriteInColour(c_, "OFF", c_.colours.EditableColour);
            c_.screen().SetTextPosition(saved.row, saved.column);
          }
        } else if (device != kSwitchUnit && field == kUnitSel) {
          c_.poll.RefreshStatusOf(static_cast<uint8_t>(device));
        } else if (device == kSwitchUnit && (field == kSwitchAsa || field == kSwitchAsb)) {
          ScreenField& address = s.CommUtil(field == kSwitchAsa ? kUnitA : kUnitB, kCommAddress);
          address.value = value;
          address.drawn = 0;
        }
        break;

      case kPreselectScreen:
        value = "NO  ";
        // The unit's turn comes next, so that its pre-selects are read again.
        if (shown) c_.poll.StartTurn(device == kUnitA ? kUnitA : kUnitB);
        break;

      case kCommUtilScreen: {
        // Only the port the PC talks to follows a new baud rate or parity.
        const bool pcPort = FacesPcLine(c_, device);
        if (field == kCommAddress) {
          c_.settings.UserAddress = static_cast<int16_t>(LeadingDecimal(value.view()));
          // The device the PC talks to now answers at its new address only.
          if (pcPort) {
            c_.settings.LinkAddress = c_.settings.UserAddress;
            core.StoreLineSettings();
          }
        } else if (field == kCommBaudRate && pcPort) {
          // The rate the equipment now runs at, as it echoes it. An echo
          // that is no rate at all (noise, a refusal that fits the field)
          // leaves the port and BaudText alone, as terminal mode does.
          const long speed = LeadingDecimal(answer);
          if (IsRate(speed)) {
            PcLineSettings line = link.AgreedLine;
            line.baudText = answer;
            line.baudIndex = BaudIndexOfText(FieldValue(answer));
            link.AgreeOnLine(line);
            core.StoreLineSettings();
          } else {
            link.ReturnToAgreedLine();
          }
        } else if (field == kCommParity && pcPort) {
          bool known = false;
          for (const LineFormat& format : kLineFormats) {
            if (!value.Contains(format.mark)) continue;
            PcLineSettings line = link.AgreedLine;
            line.parityIndex = format.parityIndex;
            link.AgreeOnLine(line);
            core.StoreLineSettings();
            known = true;
            break;
          }
          // An answer naming no parity confirms nothing: both sides stay
          // where they were.
          if (!known) link.ReturnToAgreedLine();
        } else if (field == kCommLock) {
          c_.devices.At(device).TakeLockMode(value.StartsWith("L"));
        } else if (field == kCommClna) {
          value = "NO ";
        }
        break;
      }

      default:
        entry = nullptr;
        break;
    }
  }

  if (entry != nullptr) {
    c_.station.CommandAnswered(true, answer, device);
    entry->value = value;
    entry->drawn = 0;
    if (useSelection) {
      s.BlankSelectedField();
      WriteInColour(c_, entry->value.view(), c_.colours.EditableColour);
      s.PlaceCursorOnSelectedField();
    } else if (shown) {
      WriteAtEntry(*entry, entry->value.view(), c_.colours.EditableColour);
    }
  }

  if (useSelection) {
    s.selection().ReplaceEditText(value.view());
    s.selection().RewindEditPointer();
    s.LoadSelection();
  }
}

void Replies::WriteAtEntry(const ScreenField& entry, std::string_view text, int colour) {
  Screen& screen = c_.screen();
  const TextPosition saved = screen.GetTextPosition();
  screen.SetTextPosition(entry.row, entry.column);
  screen.OutText("    ");
  screen.SetTextPosition(entry.row, entry.column);
  WriteInColour(c_, text, colour);
  screen.SetTextPosition(saved.row, saved.column);
}

void Replies::ShowCommandRefused(const char* word) {
  ScreenField* entry = c_.screens.SelectedEntry();
  if (entry == nullptr) return;
  ShowRefusalAt(*entry, SelectedTarget(), word, true, true);
}

void Replies::ShowRefusalAt(ScreenField& entry, const CommandTarget& target, const char* word, bool shown,
                            bool useSelection) {
  Screens& s = c_.screens;
  const std::string_view w = word != nullptr ? word : "ERR";
  const bool lock = w == "LOCK";
  FieldValue before = target.valueBefore;
  const std::size_t blank = before.Find(" ");
  if (blank != std::string_view::npos) before.Truncate(blank);
  if (!shown) {
    // Not on the screen: the field simply keeps its old value.
    entry.value = before;
    entry.drawn = 0;
    return;
  }
  Screen& screen = c_.screen();
  const TextPosition saved = screen.GetTextPosition();
  const bool switchUnitColumn = c_.settings.Redundant == 1 && target.device == 0;
  screen.SetTextPosition(entry.row, entry.column);
  screen.OutText(lock || switchUnitColumn ? "       " : "        ");
  screen.SetTextPosition(entry.row, entry.column);
  WriteInColour(c_, w, c_.colours.FaultColour);

  Link& link = c_.link;
  link.ReplyTimeoutTicks = RefusalDelayTicks;
  WaitOnTickCount(c_.platform, link.ReplyTimeoutTicks);
  // The pause's timer is stopped already; nothing may stop it a second time.
  link.ReplyTimer = 0;

  const bool inactive = !lock && target.valueBefore.Contains('/');
  const int colour = inactive ? c_.colours.InactiveColour : c_.colours.EditableColour;
  entry.value = before;
  if (useSelection) {
    s.BlankSelectedField();
    WriteInColour(c_, target.valueBefore.view(), colour);
    s.selection().ReplaceEditText(target.valueBefore.view());
    s.StoreEditedValue();
    s.LoadSelection();
    s.PlaceCursorOnSelectedField();
  } else {
    screen.SetTextPosition(entry.row, entry.column);
    screen.OutText("    ");
    screen.SetTextPosition(entry.row, entry.column);
    WriteInColour(c_, target.valueBefore.view(), colour);
    screen.SetTextPosition(saved.row, saved.column);
  }
}

}  // namespace trv
