// Turning a confirmed field into one device command: the field's row
// (commands/field_commands.cpp) checks the value and builds the command.
#include "commands/field_commands.h"
#include "core/console.h"

namespace trv {

namespace {

int DeviceSlotOf(int device) { return device == 0 || device == 1 ? device : 2; }

}  // namespace

void Commands::ApplyEditedField() {
  Screens& s = c_.screens;
  Link& link = c_.link;
  const int device = DeviceSlotOf(s.SelectedDevice);
  const int field = s.SelectedField;

  link.StartFrame(device);
  FieldSends sends = FieldSends::kFrame;
  if (const ScreenCommands* screen = CommandsOfScreen(c_.core.ScreenId)) {
    const FieldCommand* row = FieldCommandOf(*screen, device, field);
    link.LongTimeoutFlag = (row != nullptr ? row->longTimeout : screen->longTimeout) ? 1 : 0;
    ScreenField* entry = s.SelectedEntry();
    if (row != nullptr && entry != nullptr && (!screen->needsValue || entry->hasValue)) {
      const ConfirmedField confirmed{device, field, c_.settings.Redundant == 1, *entry, s, link.CommandFrame};
      sends = row->build(confirmed, *this);
    }
  }

  // An acquisition does its own traffic.
  if (sends == FieldSends::kAcquisition) return;
  link.CommandFrame.Append('\r');
  // The command's answer goes to this field, whatever is selected when it comes.
  link.Requests.ExpectCommand(c_.replies.SelectedTarget(), c_.core.ReplyScreenId);
  link.TransmitFrame();
  c_.station.CommandSent();
}

}  // namespace trv
