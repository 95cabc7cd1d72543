// Turning a confirmed field into one device command: the field's row
// (commands/field_commands.cpp) checks the value and builds the command.
#include "commands/commands.h"
#include "commands/field_commands.h"
#include "core/settings.h"
#include "devices/device_kind.h"
#include "link/link.h"
#include "replies/replies.h"
#include "screens/screens.h"

namespace trv {

namespace {

// Anything but 0 or 1 becomes 2, which keeps the index into the mnemonic tables within three
// devices.
int DeviceSlotOf(int device) { return device == 0 || device == 1 ? device : 2; }

// The kind says whether the device takes longer to answer the field's
// command (a pre-select change).
bool SlowCommand(int device, int screenId, int field) {
  const KindField* defined = FieldOf(DeviceAt(device), screenId, field);
  return defined != nullptr && defined->slowCommand;
}

}  // namespace

void Commands::ApplyEditedField(int screenId) {
  Screens& s = r_.screens;
  Link& link = r_.link;
  const int device = DeviceSlotOf(s.selection().SelectedDevice());
  const int field = s.selection().SelectedField();

  link.StartFrame(device);
  FieldSends sends = FieldSends::kFrame;
  if (const ScreenCommands* screen = CommandsOfScreen(screenId)) {
    const FieldCommand* row = FieldRowOf(*screen, device, field);
    const bool slow =
        (row != nullptr ? row->longTimeout : screen->longTimeout) || SlowCommand(device, screenId, field);
    link.ExpectLongReply(slow);
    ScreenField* entry = s.SelectedEntry();
    if (row != nullptr && entry != nullptr && (!screen->needsValue || entry->hasValue)) {
      const ConfirmedField confirmed{device, field, r_.settings.Redundant() == 1, *entry, s, link};
      sends = row->build(confirmed, *this);
    }
  }

  // An acquisition does its own traffic.
  if (sends == FieldSends::kAcquisition) return;
  link.AppendToFrame('\r');
  // The command's answer goes to this field, whatever is selected when it comes.
  link.ExpectCommand(r_.replies.SelectedTarget(), screenId);
  link.TransmitFrame();
  r_.up.commandSent();
}

}  // namespace trv
