// Identification replies: each device's model and software text, shown on
// row 2, and the template of a unit whose frequencies carry one decimal.
#include "core/settings.h"
#include "devices/device_state.h"
#include "platform/platform.h"
#include "replies/replies.h"
#include "replies/reply_text.h"
#include "screens/screens.h"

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

// An identification as the equipment writes it: printable characters only,
// and after "SW_" its software version up to the next blank, digits with
// one point ("2.10"; some models add words after it).
// Line noise turns a character into a control byte, a digit into a letter,
// or drops one; such a text is no identification.
bool PlausibleIdentification(std::string_view text) {
  for (char ch : text) {
    const auto u = static_cast<unsigned char>(ch);
    if (u < 0x20 || u > 0x7E) return false;
  }
  const std::size_t sw = text.find("SW_");
  if (sw == std::string_view::npos) return true;
  std::string_view version = text.substr(sw + 3);
  version = version.substr(0, version.find(' '));
  const std::size_t point = version.find('.');
  if (point == std::string_view::npos || point == 0 || point + 1 >= version.size()) return false;
  for (std::size_t i = 0; i < version.size(); ++i)
    if (i != point && (version[i] < '0' || version[i] > '9')) return false;
  return true;
}

}  // namespace

bool Replies::TakeIdentification(int device, std::string_view text) {
  if (!PlausibleIdentification(text)) {
    RefuseReply();
    return false;
  }
  return devices_.At(device).AgreeOnIdentification(text);
}

void Replies::ShowIdentification(int device) {
  Screen& screen = platform_.screen;
  const TextPosition saved = screen.GetTextPosition();
  const int column = kIdentificationColumn[device];
  // The switch unit's place is blanked as well: a shorter identification
  // written over "No Communication" would otherwise keep its tail.
  screen.SetTextPosition(kIdentificationRow, column);
  screen.OutText(kIdentificationBlank);
  screen.SetTextPosition(kIdentificationRow, column);
  screen.OutText(devices_.At(device).StatusText().view());
  screen.SetTextPosition(saved.row, saved.column);
}

void Replies::ApplyIdentificationTemplate(int device) {
  if (!devices_.At(device).Identification().Contains('K')) return;
  for (int field : {0, 3}) {
    ScreenField& frequency = screens_.Status(device, field);
    // The value buffer keeps its room for the eight characters the
    // operating status still writes.
    if (CopyFieldText(frequency, "XXXXX.X")) frequency.drawn = 0;
    frequency.width = 7;
  }
}

void Replies::DecodeSwitchIdentification(const DecodeTarget& target, std::string_view reply) {
  if (reply.find('?') != std::string_view::npos || reply.size() < kShortestIdentificationReply) return;

  const int switchUnit = target.device.position;
  const std::string_view own = TextAfterMark(reply, '-', 2);
  if (TakeIdentification(switchUnit, own)) {
    devices_.At(switchUnit).SetIdentification(own);
    ShowIdentification(switchUnit);
    devices_.At(switchUnit).AnswerHeard();
    selectionReloadPending_ = true;
  }

  constexpr struct { char mark; int device; } kUnitParts[] = {{'A', kUnitA}, {'B', kUnitB}};
  for (const auto& part : kUnitParts) {
    const std::string_view text = TextAfterMark(reply, part.mark, 4);
    if (!text.empty() && text[0] == 'N') continue;  // no unit reported in that place
    if (!TakeIdentification(part.device, text)) continue;
    devices_.At(part.device).SetIdentification(text);
    ApplyIdentificationTemplate(part.device);
    ShowIdentification(part.device);
    devices_.At(part.device).AnswerHeard();
  }
}

void Replies::DecodeUnitIdentification(const DecodeTarget& target, std::string_view reply) {
  if (reply.find('?') != std::string_view::npos || reply.size() < kShortestIdentificationReply) return;
  const int device = target.device.position;
  const std::string_view text = LineFrom(AfterFirstUnderscore(reply), 0);
  if (!TakeIdentification(device, text)) return;
  devices_.At(device).SetIdentification(text);
  ApplyIdentificationTemplate(device);
  ShowIdentification(device);
  devices_.At(device).AnswerHeard();
  if (device == kUnitA) selectionReloadPending_ = true;
}

}  // namespace trv
