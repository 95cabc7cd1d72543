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
  const bool redundant = c_.settings.Redundant() == 1;

  link.StartFrame(device);
  bool acquisitionRun = false;
  ScreenField* entry = s.SelectedEntry();

  switch (c_.core.ScreenId()) {
    case kStatusScreen:
      if (entry != nullptr && field < kSettableStatusFields) {
        link.AppendToFrame(FieldCommandOf(DeviceAt(device), kStatusScreen, field));
        link.AppendToFrame(entry->value.view());
      }
      // A pre-select change takes the unit longer to answer.
      link.ExpectLongReply(SlowCommand(device, field));
      break;

    case kPreselectScreen: {
      link.ExpectLongReply(true);
      if (entry == nullptr) break;
      const int program = ProgramOfField(field);
      const int unit = device == kUnitA ? 0 : 1;
      const char digit = static_cast<char>('0' + program);
      if (entry->value.Contains('P')) {
        link.AppendToFrame("PGM_");
        link.AppendToFrame(digit);
        s.RecordPreselectProgrammed(unit, program - 1, true);
      } else if (entry->value.Contains('C')) {
        link.AppendToFrame("CPGM_");
        link.AppendToFrame(digit);
        s.RecordPreselectProgrammed(unit, program - 1, false);
      }
      break;
    }

    case kCommUtilScreen:
      link.ExpectLongReply(false);
      if (entry == nullptr || !entry->hasValue) break;
      if (field == kCommAddress) {
        if (!AllDigits(entry->value.view())) {
          // Refused without a message: the old address comes back and the
          // bare frame still goes out, so that its reply ends the edit.
          entry->value = s.selection().ValueBeforeEdit();
          entry->drawn = 0;
        } else {
          link.AppendToFrame(redundant ? DeviceAt(device).addressCommand : "AS_");
          link.AppendToFrame(entry->value.view());
        }
      } else if (field == kCommClna) {
        if (entry->value.StartsWith("C")) link.AppendToFrame("CLNA_");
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
        link.AppendToFrame(FieldCommandOf(DeviceAt(device), kCommUtilScreen, field));
        link.AppendToFrame(entry->value.view());
      }
      break;

    default:
      break;
  }

  // An acquisition does its own traffic.
  if (acquisitionRun) return;
  link.AppendToFrame('\r');
  // The command's answer goes to this field, whatever is selected when it comes.
  link.ExpectCommand(c_.replies.SelectedTarget(), c_.core.ReplyScreenId());
  link.TransmitFrame();
  c_.station.CommandSent();
}

}  // namespace trv
