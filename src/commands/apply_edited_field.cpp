// Turning a confirmed field into one device command.
#include "core/console.h"

namespace trv {

namespace {

int DeviceSlotOf(int device) { return device == 0 || device == 1 ? device : 2; }

// The pre-select fields 0, 6 and 12 stand for programs 1, 2 and 3.
int ProgramOfField(int field) {
  return field == PreselectProgramField(1) ? 1 : field == PreselectProgramField(2) ? 2 : 3;
}

bool SlowCommand(int device, int field) {
  const KindField* defined = FieldOf(DeviceAt(device), kStatusScreen, field);
  return defined != nullptr && defined->slowCommand;
}

bool AllDigits(std::string_view text) {
  for (char ch : text)
    if (ch < '0' || ch > '9') return false;
  return true;
}

}  // namespace

void Commands::ApplyEditedField() {
  Screens& s = c_.screens;
  Link& link = c_.link;
  const int device = DeviceSlotOf(s.selection().SelectedDevice());
  const int field = s.selection().SelectedField();
  const bool redundant = c_.settings.Redundant == 1;
  BoundedText<148>& frame = link.CommandFrame;

  link.StartFrame(device);
  bool acquisitionRun = false;
  ScreenField* entry = s.SelectedEntry();

  switch (c_.core.ScreenId()) {
    case kStatusScreen:
      if (entry != nullptr && field < kSettableStatusFields) {
        frame.Append(FieldCommandOf(DeviceAt(device), kStatusScreen, field));
        frame.Append(entry->value.view());
      }
      // A pre-select change takes the unit longer to answer.
      link.LongTimeoutFlag = SlowCommand(device, field) ? 1 : 0;
      break;

    case kPreselectScreen: {
      link.LongTimeoutFlag = 1;
      if (entry == nullptr) break;
      const int program = ProgramOfField(field);
      const int unit = device == kUnitA ? 0 : 1;
      const char digit = static_cast<char>('0' + program);
      if (entry->value.Contains('P')) {
        frame.Append("PGM_");
        frame.Append(digit);
        s.RecordPreselectProgrammed(unit, program - 1, true);
      } else if (entry->value.Contains('C')) {
        frame.Append("CPGM_");
        frame.Append(digit);
        s.RecordPreselectProgrammed(unit, program - 1, false);
      }
      break;
    }

    case kCommUtilScreen:
      link.LongTimeoutFlag = 0;
      if (entry == nullptr || !entry->hasValue) break;
      if (field == kCommAddress) {
        if (!AllDigits(entry->value.view())) {
          // Refused without a message: the old address comes back and the
          // bare frame still goes out, so that its reply ends the edit.
          entry->value = s.selection().ValueBeforeEdit();
          entry->drawn = 0;
        } else {
          frame.Append(redundant ? DeviceAt(device).addressCommand : "AS_");
          frame.Append(entry->value.view());
        }
      } else if (field == kCommClna) {
        if (entry->value.StartsWith("C")) frame.Append("CLNA_");
      } else if (field == kCommAcquire) {
        const int acquiring = redundant ? device : kUnitA;
        if (s.CommUtil(acquiring, kCommAcquire).value.StartsWith("Y")) {
          acquisitionRun = true;
          if (!redundant)
            c_.commands.AcquireSingleTerminal();
          else if (device == kSwitchUnit)
            c_.commands.AcquireSwitchUnit();
          else
            c_.commands.AcquireUnitThroughSwitch();
        } else {
          entry->value = "NO ";
          entry->drawn = 0;
        }
      } else if (field < kCommUtilFieldsPerDevice) {
        frame.Append(FieldCommandOf(DeviceAt(device), kCommUtilScreen, field));
        frame.Append(entry->value.view());
      }
      break;

    default:
      break;
  }

  // An acquisition does its own traffic.
  if (acquisitionRun) return;
  frame.Append('\r');
  // The command's answer goes to this field, whatever is selected when it comes.
  link.Requests.ExpectCommand(c_.replies.SelectedTarget(), c_.core.ReplyScreenId());
  link.TransmitFrame();
  c_.station.CommandSent();
}

}  // namespace trv
