// The address and rate search of AcquireSingleTerminal ("/PS_") and
// AcquireSwitchUnit ("/DLS_"): every address in groups of nine, each group
// at every rate, until a device answers or a key is pressed.
#include "commands/acquisition_common.h"
#include "commands/acquisition_progress.h"
#include "core/console.h"
#include "link/line_settings.h"

namespace trv {

namespace {

using namespace acquisition;

enum class SearchEnd { Found, Aborted, Failed };

struct SearchResult {
  SearchEnd end = SearchEnd::Failed;
  int rate = 0;
  int address = 0;
};

void BuildQuery(Console& c, std::string_view query) {
  Link& link = c.link;
  link.NewFrame("<");
  link.AppendToFrame(c.commands.ScanAddressText.view());
  link.AppendToFrame(query);
  link.AppendToFrame("\r");
}

SearchResult Search(Console& c, std::string_view query, bool rejectU, Blinker& blinker, Progress& progress) {
  SerialService& serial = c.serial();
  Core& core = c.core;
  int attempt = 0;
  for (int group = 1; group <= kLastGroupStart; group += kSearchGroupSize) {
    for (int rate : kSearchOrder) {
      serial.SetSpeed(SpeedOf(rate));
      for (int address = group; address < group + kSearchGroupSize; ++address) {
        progress.ShowAttempt(++attempt, address, rate);
        blinker.Blink();
        c.commands.ScanAddressText.Format("%d", address);
        BuildQuery(c, query);
        const Outcome outcome = Exchange(c, blinker, AttemptTicksOf(rate), false);
        const bool keyWaiting = c.platform.keyboard.KeyWaiting();
        if (outcome == Outcome::Reply && rejectU && core.reception.Text().find('U') != std::string_view::npos) {
          // A unit's answer, not the switch unit's.
          ResetReply(c);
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
int InferParity(Console& c, int device, int rate) {
  const std::string_view reply = c.core.reception.Text();
  if (reply.find('?') == std::string_view::npos) return c.settings.ParityIndex();  // even parity, as searched
  const std::size_t blank = reply.find(' ');
  const bool odd = blank == std::string_view::npos || blank + 1 >= reply.size() || reply[blank + 1] != ' ';
  const int parityIndex = odd ? 1 : 2;
  c.link.SetLine(SpeedOf(rate), parityIndex);
  c.serial().SetParity(ParityCodeOf(parityIndex));
  c.screens.CommUtil(device, kCommParity).value = odd ? "OD" : "NO";
  return parityIndex;
}

void TakeFoundSettings(Console& c, int device, const SearchResult& found) {
  Screens& screens = c.screens;
  PcLineSettings line;
  line.baudIndex = static_cast<uint8_t>(found.rate);
  screens.CommUtil(device, kCommBaudRate).value = RateFieldTextOf(found.rate);
  line.baudText = BaudTextOfRate(found.rate);
  line.parityIndex = static_cast<uint8_t>(InferParity(c, device, found.rate));
  screens.CommUtil(device, kCommAddress).value = c.commands.ScanAddressText;
  c.settings.TakeFoundAddress(static_cast<int16_t>(found.address));  // both searches look for the PC's device
  // The search left the port at the settings found: both sides use them now.
  c.link.AgreeOnLineAsSet(line);
  c.core.StoreLineSettings();
}

void RedrawColumn(Console& c, int device) {
  c.core.ChangeScreen(kCommUtilScreen);
  c.screens.InvalidateScreenFields();
  c.screens.DrawCommOfDevice(device);
}

// The switch unit's operating status at the found settings, which gives
// the units' addresses and line settings.
void SwitchStatusExchange(Console& c, int rate, Blinker& blinker) {
  BuildQuery(c, "/PACOS_");
  if (Exchange(c, blinker, AttemptTicksOf(rate), false) != Outcome::Reply) return;
  Screens& screens = c.screens;
  Screen& screen = c.screen();
  c.replies.DecodeFor(&Replies::DecodeSwitchOperatingStatus, DecodeTarget{DeviceAt(kSwitchUnit)},
                      c.core.reception.Text());
  screen.SetTextColour(c.colours.EditableColour);
  for (const auto& [unit, column] : {std::pair{kUnitA, 44}, std::pair{kUnitB, 71}}) {
    screen.SetTextPosition(6, column);
    screen.OutText("   ");
    screen.SetTextPosition(6, column);
    screen.OutText(screens.CommUtil(unit, kCommAddress).value.view());
  }
  screens.CommUtil(kSwitchUnit, kCommAcquire).value = "NO ";
  WriteAtMarker(c, kSwitchUnit, "       ");
  WriteAtMarker(c, kSwitchUnit, "NO ");
  screen.SetTextColour(c.colours.TextColour);
  ResetReply(c);
}

void RunSearch(Console& c, int device, std::string_view query, bool switchUnit) {
  Screen& screen = c.screen();
  Screens& screens = c.screens;
  screen.DisplayCursor(false);
  BlankPollingMarks(c);
  c.link.SetLine(19200, 0);
  c.serial().SetParity(kParityEven);

  Progress progress(c);
  Blinker blinker(c, device);
  const SearchResult result = Search(c, query, switchUnit, blinker, progress);
  progress.Clear();
  switch (result.end) {
    case SearchEnd::Found:
      TakeFoundSettings(c, device, result);
      screens.CommUtil(device, kCommAcquire).value = "NO ";
      WriteAtMarker(c, device, "       ");
      if (!switchUnit) WriteAtMarker(c, device, "NO ");
      RedrawColumn(c, device);
      ResetReply(c);
      if (switchUnit) SwitchStatusExchange(c, result.rate, blinker);
      break;
    case SearchEnd::Aborted:
      if (switchUnit) {
        // Back to the speed the switch unit was known at.
        uint32_t speed = SpeedOfText(screens.CommUtil(kSwitchUnit, kCommBaudRate).value.c_str());
        bool known = false;
        for (int rate = 0; rate < kRateCount; ++rate) known = known || SpeedOf(rate) == speed;
        if (!known) speed = SpeedOfText(c.settings.BaudText().c_str());
        if (speed != 0) c.serial().SetSpeed(speed);
      }
      screen.SetTextColour(c.colours.EditableColour);
      screens.CommUtil(device, kCommAcquire).value = "NO ";
      WriteAtMarker(c, device, "       ");
      WriteAtMarker(c, device, "NO ");
      screen.SetTextColour(c.colours.TextColour);
      break;
    case SearchEnd::Failed:
      c.serial().SetSpeed(9600);
      screen.SetTextColour(c.colours.EditableColour);
      screens.CommUtil(device, kCommAcquire).value = "NO ";
      WriteAtMarker(c, device, "       ");
      WriteAtMarker(c, device, "FAILED", c.colours.FaultColour);
      screen.SetTextColour(c.colours.TextColour);
      break;
  }
  screen.DisplayCursor(true);
  c.core.EndFieldEdit();
}

}  // namespace

void Commands::AcquireSingleTerminal() { RunSearch(c_, kUnitA, "/PS_", false); }

void Commands::AcquireSwitchUnit() { RunSearch(c_, kSwitchUnit, "/DLS_", true); }

}  // namespace trv
