// The address and rate search of AcquireSingleTerminal ("/PS_") and
// AcquireSwitchUnit ("/DLS_"): every address in groups of nine, each group
// at every rate, until a device answers or a key is pressed.
#include "commands/acquisition_common.h"
#include "commands/acquisition_progress.h"
#include "core/reception.h"
#include "core/settings.h"
#include "link/line_settings.h"
#include "link/link.h"
#include "platform/platform.h"
#include "replies/replies.h"
#include "screens/screens.h"

namespace trv {

namespace {

using namespace acquisition;

enum class SearchEnd { Found, Aborted, Failed };

// The defaults describe a search that ran out of addresses; rate and address matter only when a
// device was found.
struct SearchResult {
  SearchEnd end = SearchEnd::Failed;
  int rate = 0;
  int address = 0;
};

void BuildQuery(const CommandRooms& r, const BoundedText<4>& scanAddress, std::string_view query) {
  Link& link = r.link;
  link.NewFrame("<");
  link.AppendToFrame(scanAddress.view());
  link.AppendToFrame(query);
  link.AppendToFrame("\r");
}

SearchResult Search(const CommandRooms& r, BoundedText<4>& scanAddress, std::string_view query, bool rejectU,
                    Blinker& blinker, Progress& progress) {
  SerialService& serial = r.platform.serial;
  int attempt = 0;
  for (int group = 1; group <= kLastGroupStart; group += kSearchGroupSize) {
    for (int rate : kSearchOrder) {
      serial.SetSpeed(SpeedOf(rate));
      for (int address = group; address < group + kSearchGroupSize; ++address) {
        progress.ShowAttempt(++attempt, address, rate);
        blinker.Blink();
        scanAddress.Format("%d", address);
        BuildQuery(r, scanAddress, query);
        const Outcome outcome = Exchange(r, blinker, AttemptTicksOf(rate), false);
        const bool keyWaiting = r.platform.keyboard.KeyWaiting();
        if (outcome == Outcome::Reply && rejectU && r.reception.Text().find('U') != std::string_view::npos) {
          // A unit's answer, not the switch unit's.
          ResetReply(r);
        } else if (outcome == Outcome::Reply) {
          return SearchResult{SearchEnd::Found, rate, address};
        }
        if (keyWaiting) return SearchResult{SearchEnd::Aborted, rate, address};
      }
    }
  }
  return SearchResult{};
}

// The parity of the device that answered: only an answer holding "?" tells.
// Returns the parity index the settings take (the one they had without "?").
int InferParity(const CommandRooms& r, int device, int rate) {
  const std::string_view reply = r.reception.Text();
  if (reply.find('?') == std::string_view::npos) return r.settings.ParityIndex();  // even parity, as searched
  const std::size_t blank = reply.find(' ');
  const bool odd = blank == std::string_view::npos || blank + 1 >= reply.size() || reply[blank + 1] != ' ';
  const int parityIndex = odd ? 1 : 2;
  r.link.SetLine(SpeedOf(rate), parityIndex);
  r.platform.serial.SetParity(ParityCodeOf(parityIndex));
  r.screens.CommUtil(device, kCommParity).value = odd ? "OD" : "NO";
  return parityIndex;
}

void TakeFoundSettings(const CommandRooms& r, const BoundedText<4>& scanAddress, int device,
                       const SearchResult& found) {
  Screens& screens = r.screens;
  PcLineSettings line;
  line.baudIndex = static_cast<uint8_t>(found.rate);
  screens.CommUtil(device, kCommBaudRate).value = RateFieldTextOf(found.rate);
  line.baudText = BaudTextOfRate(found.rate);
  line.parityIndex = static_cast<uint8_t>(InferParity(r, device, found.rate));
  screens.CommUtil(device, kCommAddress).value = scanAddress;
  r.settings.TakeFoundAddress(static_cast<int16_t>(found.address));  // both searches look for the PC's device
  // The search left the port at the settings found: both sides use them now.
  r.link.AgreeOnLineAsSet(line);
  r.up.storeLineSettings();
}

void RedrawColumn(const CommandRooms& r, int device) {
  r.up.changeScreen(kCommUtilScreen);
  r.screens.InvalidateScreenFields();
  r.screens.DrawCommOfDevice(device);
}

// The switch unit's operating status at the found settings, which gives
// the units' addresses and line settings.
void SwitchStatusExchange(const CommandRooms& r, const BoundedText<4>& scanAddress, int rate, Blinker& blinker) {
  BuildQuery(r, scanAddress, "/PACOS_");
  if (Exchange(r, blinker, AttemptTicksOf(rate), false) != Outcome::Reply) return;
  Screens& screens = r.screens;
  Screen& screen = r.platform.screen;
  r.replies.DecodeFor(&Replies::DecodeSwitchOperatingStatus, DecodeTarget{DeviceAt(kSwitchUnit)},
                      r.reception.Text());
  screen.SetTextColour(r.colours.EditableColour);
  for (const auto& [unit, column] : {std::pair{kUnitA, 44}, std::pair{kUnitB, 71}}) {
    screen.SetTextPosition(6, column);
    screen.OutText("   ");
    screen.SetTextPosition(6, column);
    screen.OutText(screens.CommUtil(unit, kCommAddress).value.view());
  }
  screens.CommUtil(kSwitchUnit, kCommAcquire).value = "NO ";
  WriteAtMarker(r, kSwitchUnit, "       ");
  WriteAtMarker(r, kSwitchUnit, "NO ");
  screen.SetTextColour(r.colours.TextColour);
  ResetReply(r);
}

void RunSearch(const CommandRooms& r, BoundedText<4>& scanAddress, int device, std::string_view query,
               bool switchUnit) {
  Screen& screen = r.platform.screen;
  Screens& screens = r.screens;
  SerialService& serial = r.platform.serial;
  screen.DisplayCursor(false);
  BlankPollingMarks(r);
  r.link.SetLine(19200, 0);
  serial.SetParity(kParityEven);

  Progress progress(r);
  Blinker blinker(r, device);
  const SearchResult result = Search(r, scanAddress, query, switchUnit, blinker, progress);
  progress.Clear();
  switch (result.end) {
    case SearchEnd::Found:
      TakeFoundSettings(r, scanAddress, device, result);
      screens.CommUtil(device, kCommAcquire).value = "NO ";
      WriteAtMarker(r, device, "       ");
      if (!switchUnit) WriteAtMarker(r, device, "NO ");
      RedrawColumn(r, device);
      ResetReply(r);
      if (switchUnit) SwitchStatusExchange(r, scanAddress, result.rate, blinker);
      break;
    case SearchEnd::Aborted:
      if (switchUnit) {
        // Back to the speed the switch unit was known at.
        uint32_t speed = SpeedOfText(screens.CommUtil(kSwitchUnit, kCommBaudRate).value.c_str());
        bool known = false;
        for (int rate = 0; rate < kRateCount; ++rate) known = known || SpeedOf(rate) == speed;
        if (!known) speed = SpeedOfText(r.settings.BaudText().c_str());
        if (speed != 0) serial.SetSpeed(speed);
      }
      screen.SetTextColour(r.colours.EditableColour);
      screens.CommUtil(device, kCommAcquire).value = "NO ";
      WriteAtMarker(r, device, "       ");
      WriteAtMarker(r, device, "NO ");
      screen.SetTextColour(r.colours.TextColour);
      break;
    case SearchEnd::Failed:
      serial.SetSpeed(9600);
      screen.SetTextColour(r.colours.EditableColour);
      screens.CommUtil(device, kCommAcquire).value = "NO ";
      WriteAtMarker(r, device, "       ");
      WriteAtMarker(r, device, "FAILED", r.colours.FaultColour);
      screen.SetTextColour(r.colours.TextColour);
      break;
  }
  screen.DisplayCursor(true);
  r.up.endFieldEdit();
}

}  // namespace

void Commands::AcquireSingleTerminal() { RunSearch(r_, scanAddressText_, kUnitA, "/PS_", false); }

void Commands::AcquireSwitchUnit() { RunSearch(r_, scanAddressText_, kSwitchUnit, "/DLS_", true); }

}  // namespace trv
