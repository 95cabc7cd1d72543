// The rows of the editable fields: status, pre-select and comm/util.
#include "commands/field_commands.h"

#include <iterator>
#include <string_view>

#include "commands/commands.h"
#include "devices/device_kind.h"
#include "link/link.h"
#include "screens/screen_descriptor.h"
#include "screens/screens.h"

namespace trv {

namespace {

bool AllDigits(std::string_view text) {
  for (char ch : text)
    if (ch < '0' || ch > '9') return false;
  return true;
}

// The word of the field's command, as the device's kind names it,
// followed by its value.
template <int screenId>
FieldSends Setting(const ConfirmedField& f, Commands&) {
  f.link.AppendToFrame(FieldCommandOf(DeviceAt(f.device), screenId, f.field));
  f.link.AppendToFrame(f.entry.value.view());
  return FieldSends::kFrame;
}
constexpr auto StatusSetting = Setting<kStatusScreen>;
constexpr auto CommSetting = Setting<kCommUtilScreen>;

// Only digits are an address. Anything else is refused without a message:
// the old address comes back and the bare frame still goes out, so that
// its reply ends the edit. A single unit takes its own address as "AS_".
FieldSends Address(const ConfirmedField& f, Commands&) {
  if (!AllDigits(f.entry.value.view())) {
    f.entry.value = f.screens.selection().ValueBeforeEdit();
    f.entry.drawn = 0;
    return FieldSends::kFrame;
  }
  f.link.AppendToFrame(f.redundant ? DeviceAt(f.device).addressCommand : "AS_");
  f.link.AppendToFrame(f.entry.value.view());
  return FieldSends::kFrame;
}

// "CAL" calibrates; "NO " sends the bare frame.
FieldSends CalibrateLna(const ConfirmedField& f, Commands&) {
  if (f.entry.value.StartsWith("C")) f.link.AppendToFrame("CLNA_");
  return FieldSends::kFrame;
}

// "YES" runs the acquisition that fits the configuration and the device;
// anything else puts "NO " back.
FieldSends Acquire(const ConfirmedField& f, Commands& commands) {
  const int acquiring = f.redundant ? f.device : kUnitA;
  if (!f.screens.CommUtil(acquiring, kCommAcquire).value.StartsWith("Y")) {
    f.entry.value = "NO ";
    f.entry.drawn = 0;
    return FieldSends::kFrame;
  }
  if (!f.redundant)
    commands.AcquireSingleTerminal();
  else if (f.device == kSwitchUnit)
    commands.AcquireSwitchUnit();
  else
    commands.AcquireUnitThroughSwitch();
  return FieldSends::kAcquisition;
}

// "PROG" stores the pre-select program, "CLR" clears it ("NO" sends the
// bare frame); the unit's programmed flags follow.
template <int program>
FieldSends ProgramAction(const ConfirmedField& f, Commands&) {
  const int unit = f.device == kUnitA ? 0 : 1;
  const char digit = static_cast<char>('0' + program);
  if (f.entry.value.Contains('P')) {
    f.link.AppendToFrame("PGM_");
    f.link.AppendToFrame(digit);
    f.screens.RecordPreselectProgrammed(unit, program - 1, true);
  } else if (f.entry.value.Contains('C')) {
    f.link.AppendToFrame("CPGM_");
    f.link.AppendToFrame(digit);
    f.screens.RecordPreselectProgrammed(unit, program - 1, false);
  }
  return FieldSends::kFrame;
}

constexpr bool kLong = true;
constexpr bool kShort = false;

constexpr FieldCommand kStatusCommands[] = {
    {kSwitchUls, kSwitchUnitOnly, kShort, StatusSetting},
    {kSwitchUlm, kSwitchUnitOnly, kShort, StatusSetting},
    {kSwitchDls, kSwitchUnitOnly, kShort, StatusSetting},
    {kSwitchDlm, kSwitchUnitOnly, kShort, StatusSetting},
    {kSwitchAsa, kSwitchUnitOnly, kShort, StatusSetting},
    {kSwitchAsb, kSwitchUnitOnly, kShort, StatusSetting},
    {kUnitUcf, kUnitsOnly, kShort, StatusSetting},
    {kUnitRf, kUnitsOnly, kShort, StatusSetting},
    {kUnitUca, kUnitsOnly, kShort, StatusSetting},
    {kUnitDcf, kUnitsOnly, kShort, StatusSetting},
    {kUnitDca, kUnitsOnly, kShort, StatusSetting},
    {kUnitSel, kUnitsOnly, kShort, StatusSetting},  // slow to answer, as the unit's kind says
};

constexpr FieldCommand kPreselectCommands[] = {
    {PreselectProgramField(1), kUnitsOnly, kLong, ProgramAction<1>},
    {PreselectProgramField(2), kUnitsOnly, kLong, ProgramAction<2>},
    {PreselectProgramField(3), kUnitsOnly, kLong, ProgramAction<3>},
};

constexpr FieldCommand kCommUtilCommands[] = {
    {kCommAddress, kEveryDevice, kShort, Address},    {kCommBaudRate, kEveryDevice, kShort, CommSetting},
    {kCommParity, kEveryDevice, kShort, CommSetting}, {kCommAcquire, kEveryDevice, kShort, Acquire},
    {kCommLock, kEveryDevice, kShort, CommSetting},   {kCommRfj, kUnitsOnly, kShort, CommSetting},
    {kCommRsw, kUnitsOnly, kShort, CommSetting},      {kCommLfe, kUnitsOnly, kShort, CommSetting},
    {kCommLpe, kUnitsOnly, kShort, CommSetting},      {kCommClna, kUnitsOnly, kShort, CalibrateLna},
    {kCommXfe, kUnitsOnly, kShort, CommSetting},
};

constexpr bool kNeedsValue = true;

constexpr ScreenCommands kScreenCommands[] = {
    {kStatusScreen, kShort, !kNeedsValue, kStatusCommands},
    {kPreselectScreen, kLong, !kNeedsValue, kPreselectCommands},
    {kCommUtilScreen, kShort, kNeedsValue, kCommUtilCommands},
};

}  // namespace

const ScreenCommands* CommandsOfScreen(int screenId) {
  for (const ScreenCommands& screen : kScreenCommands)
    if (screen.screenId == screenId) return &screen;
  return nullptr;
}

const FieldCommand* FieldRowOf(const ScreenCommands& screen, int device, int field) {
  if (device < 0 || device > 2) return nullptr;
  for (const FieldCommand& row : screen.rows)
    if (row.field == field && (row.devices & (1u << device)) != 0) return &row;
  return nullptr;
}

}  // namespace trv
