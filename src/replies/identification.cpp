// Identification replies: each device's model and software text, shown on
// row 2, and the template of a unit whose frequencies carry one decimal.
#include "core/console.h"
#include "replies/reply_text.h"

namespace trv {

namespace {

// Replies this short hold no identification.
constexpr std::size_t kShortestIdentificationReply = 14;

constexpr int kIdentificationRow = 2;
constexpr int kIdentificationColumn[3] = {7, 37, 63};
constexpr std::string_view kIdentificationBlank = "                 ";  // 17

// The text from offset characters after the first mark up to its line end;
// empty when the reply lacks the mark or ends first.
std::string_view TextAfterMark(std::string_view reply, char mark, std::size_t offset) {
  const std::size_t at = reply.find(mark);
  if (at == std::string_view::npos) return {};
  return LineFrom(reply, at + offset);
}

}  // namespace

void Replies::ShowIdentification(int device) {
  Screen& screen = c_.screen();
  const TextPosition saved = screen.GetTextPosition();
  const int column = kIdentificationColumn[device];
  // The switch unit's place is blanked as well: a shorter identification
  // written over "No Communication" would otherwise keep its tail.
  screen.SetTextPosition(kIdentificationRow, column);
  screen.OutText(kIdentificationBlank);
  screen.SetTextPosition(kIdentificationRow, column);
  screen.OutText(c_.core.DeviceStatusText[device].view());
  screen.SetTextPosition(saved.row, saved.column);
}

void Replies::ApplyIdentificationTemplate(int device) {
  if (!c_.core.Identification[device].Contains('K')) return;
  for (int field : {0, 3}) {
    ScreenField& frequency = c_.screens.Status(device, field);
    // The value buffer keeps its room for the eight characters the
    // operating status still writes.
    if (CopyFieldText(frequency, "XXXXX.X")) frequency.drawn = 0;
    frequency.width = 7;
  }
}

void Replies::DecodeSwitchIdentification(std::string_view reply) {
  if (reply.find('?') != std::string_view::npos || reply.size() < kShortestIdentificationReply) return;
  Core& core = c_.core;

  core.SetIdentification(kSwitchUnit, TextAfterMark(reply, '-', 2));
  ShowIdentification(kSwitchUnit);
  core.NoCommunication[kSwitchUnit] = false;
  SelectionReloadPending = true;

  constexpr struct { char mark; int device; } kUnitParts[] = {{'A', kUnitA}, {'B', kUnitB}};
  for (const auto& part : kUnitParts) {
    const std::string_view text = TextAfterMark(reply, part.mark, 4);
    if (!text.empty() && text[0] == 'N') continue;  // no unit reported in that place
    core.SetIdentification(part.device, text);
    ApplyIdentificationTemplate(part.device);
    ShowIdentification(part.device);
    core.NoCommunication[part.device] = false;
  }
}

void Replies::DecodeUnitIdentification(std::string_view reply) {
  if (reply.find('?') != std::string_view::npos || reply.size() < kShortestIdentificationReply) return;
  const int device = c_.link.RequestType == kUnitBIdentificationRequest ? kUnitB : kUnitA;
  Core& core = c_.core;
  core.SetIdentification(device, LineFrom(AfterFirstUnderscore(reply), 0));
  ApplyIdentificationTemplate(device);
  ShowIdentification(device);
  core.NoCommunication[device] = false;
  if (device == kUnitA) SelectionReloadPending = true;
}

}  // namespace trv
