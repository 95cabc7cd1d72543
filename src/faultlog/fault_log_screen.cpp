// The fault log screen: the stored faults, newest first, fifteen to a page,
// with a highlighted selection that the arrow keys move.
#include <sys/stat.h>

#include <algorithm>
#include <iterator>

#include "core/console.h"

namespace trv {

namespace {

constexpr int kListRows = 15;

struct Box { int x1, y1, x2, y2; };

// The nine outlines, from the screen size.
void FaultLogBoxes(int w, int h, Box out[9]) {
  const Box boxes[9] = {
      {0, 17, w - 1, h - 88},                         // outer frame
      {4, 21, w - 5, h / 8 - 10},                     // title box
      {4, h / 8 - 6, w - 5, h / 7 + 14},              // heading box
      {4, h / 7 + 18, w - 5, 11 * h / 16 + 10},       // list box
      {4, 11 * h / 16 + 14, w - 5, h - 92},           // help box
      {85, h / 8 - 6, 170, h / 7 + 14},               // date heading
      {250, h / 8 - 6, 330, h / 7 + 14},              // equipment heading
      {85, h / 7 + 18, 170, 11 * h / 16 + 10},        // date column
      {250, h / 7 + 18, 330, 11 * h / 16 + 10},       // equipment column
  };
  std::copy(std::begin(boxes), std::end(boxes), out);
}

}  // namespace

void Faults::DrawFaultLogBoxes() {
  Screen& s = c_.screen();
  Box boxes[9];
  FaultLogBoxes(c_.core.ScreenWidth, c_.core.ScreenHeight, boxes);
  s.SetColour(c_.colours.FrameColour);
  for (const Box& b : boxes) s.Rectangle(false, b.x1, b.y1, b.x2, b.y2);
}

void Faults::DrawFaultLogFrame() {
  Screen& s = c_.screen();
  Screens& screens = c_.screens;
  const ColourRoles& colours = c_.colours;
  s.SetTextColour(colours.TextColour);
  DrawFaultLogBoxes();
  s.SetTextWindow(1, 1, 27, 79);
  if (c_.settings.Redundant() == 1)
    screens.WriteAt(1, 18, "REDUNDANT CONFIGURATION - CURRENT FAULT LOG");
  else
    screens.WriteAt(1, 16, "SINGLE MXU-740 CONFIGURATION - CURRENT FAULT LOG");
  BoundedText<48> total;
  total.Format("Total number of stored faults = %i", FaultCount);
  screens.WriteAt(3, 22, total.view(), colours.FaultColour);
  s.SetTextColour(colours.TextColour);
  screens.WriteAt(23, 4, "<F8> - clear SELECTED fault data.      Up Arrow - select next entry.");
  screens.WriteAt(24, 4, "<F9> - clear ALL stored fault data.    Dn Arrow - select previous entry.");
  screens.WriteAt(5, 3, "Fault #");
  screens.WriteAt(5, 15, "Date");
  screens.WriteAt(5, 25, "Time");
  screens.WriteAt(5, 33, "Equipment");
  screens.WriteAt(5, 55, "Fault");
  screens.DrawKeyLegend(kFaultLogScreen);
  DrawArchiveNotice();
  s.SetTextWindow(7, 1, 21, 79);
  s.SetTextPosition(1, 5);
}

void Faults::DrawArchiveNotice() {
  // The archive is looked for each time: it may be from an earlier run.
  struct stat st{};
  if (lstat((c_.platform.dataDir / "trv_lk.arc").c_str(), &st) != 0) return;
  Screen& s = c_.screen();
  const TextWindow window = s.GetTextWindow();
  s.SetTextWindow(1, 1, 30, 80);
  BoundedText<80> notice;
  notice.Format("Older faults are kept in trv_lk.arc; this list keeps the newest %zu.", MaxFaultRecords);
  c_.screens.WriteAt(29, 3, notice.view());
  s.SetTextWindow(window.top, window.left, window.bottom, window.right);
}

void Faults::DrawFaultLine(int number, const FaultRecord& record) {
  Screen& s = c_.screen();
  const TextPosition start = s.GetTextPosition();
  BoundedText<12> numberText;
  numberText.Format("%i", number);
  const struct { int column; std::string_view text; } parts[] = {
      {5, numberText.view()}, {13, record.date.view()}, {23, record.time.view()},
      {34, record.equipment.view()}, {44, record.faultText.view()},
  };
  for (const auto& part : parts) {
    s.SetTextPosition(start.row, part.column);
    s.OutText(part.text);
  }
  s.SetTextPosition(start.row + 1, start.column);
}

void Faults::DrawLoadProgress() {
  if (!load_) return;
  BoundedText<48> progress;
  progress.Format("loading %zu of %zu", load_->LinesRead(), load_->LinesInFile());
  if (progress.view() == loadProgressShown_) return;
  loadProgressShown_ = progress.view();
  Screen& s = c_.screen();
  const TextPosition keep = s.GetTextPosition();
  s.SetTextPosition(1, 44);
  s.OutText(progress.view());
  s.SetTextPosition(keep.row, keep.column);
}

void Faults::DrawFaultList() {
  Screen& s = c_.screen();
  s.SetTextPosition(1, 5);
  if (Loading()) {
    // The records come when the file has been read (FinishLoading).
    loadProgressShown_.clear();
    DrawLoadProgress();
    s.SetTextPosition(1, 2);
    return;
  }
  if (FaultLog.empty()) {
    s.SetTextPosition(1, 44);
    s.OutText("No Faults");
    s.SetTextPosition(1, 2);
    return;
  }
  TopFault = std::clamp(TopFault, 1, static_cast<int>(FaultLog.size()));
  std::size_t record = static_cast<std::size_t>(TopFault);
  CurrentFault = record;
  int number = TopFault;
  for (int drawn = 0; record > 1 && drawn < kListRows - 1; ++drawn) {
    DrawFaultLine(number--, FaultLog.At(record - 1));
    --record;
  }
  DrawFaultLine(number, FaultLog.At(record - 1));
  s.SetTextPosition(1, 5);
}

void Faults::HighlightSelectedFault() {
  if (Loading() || FaultCount == 0 || CurrentFault == 0 || CurrentFault > FaultLog.size()) return;
  Screen& s = c_.screen();
  const TextPosition keep = s.GetTextPosition();
  s.SetTextColour(c_.colours.EditableColour);
  s.SetTextEmphasis(true);  // a terminal without colours shows it by an attribute
  DrawFaultLine(SelectedFault, FaultLog.At(CurrentFault - 1));
  s.SetTextEmphasis(false);
  s.SetTextColour(c_.colours.TextColour);
  s.SetTextPosition(keep.row, keep.column);
}

void Faults::UnhighlightSelectedFault() {
  if (FaultCount == 0 || CurrentFault == 0 || CurrentFault > FaultLog.size()) return;
  Screen& s = c_.screen();
  const TextPosition keep = s.GetTextPosition();
  s.SetTextColour(c_.colours.TextColour);
  DrawFaultLine(SelectedFault, FaultLog.At(CurrentFault - 1));
  s.SetTextPosition(keep.row, keep.column);
}

void Faults::ShowFaultLogScreen() {
  CountFaults();
  TopFault = FaultCount;
  SelectedFault = FaultCount;
  DrawFaultLogFrame();
  DrawFaultList();
  HighlightSelectedFault();
}

void Faults::SelectNewerFault() {
  if (Loading() || FaultLog.empty() || SelectedFault >= FaultCount || CurrentFault == 0 || CurrentFault >= FaultLog.size())
    return;
  Screen& s = c_.screen();
  const TextPosition pos = s.GetTextPosition();
  UnhighlightSelectedFault();
  if (pos.row > 1) {
    s.SetTextPosition(pos.row - 1, pos.column);
  } else {
    s.ScrollTextWindow(-1);  // a blank line opens at the top
    ++TopFault;
  }
  ++CurrentFault;
  ++SelectedFault;
  HighlightSelectedFault();
  if (pos.row <= 1) DrawFaultLogBoxes();  // the scroll moved them
}

void Faults::SelectOlderFault() {
  if (Loading() || FaultLog.empty() || SelectedFault <= 1 || CurrentFault <= 1) return;
  Screen& s = c_.screen();
  const TextPosition pos = s.GetTextPosition();
  UnhighlightSelectedFault();
  if (pos.row < kListRows) {
    s.SetTextPosition(pos.row + 1, pos.column);
  } else {
    s.ScrollTextWindow(1);  // a blank line opens at the bottom
    --TopFault;
  }
  --CurrentFault;
  --SelectedFault;
  HighlightSelectedFault();
  if (pos.row >= kListRows) DrawFaultLogBoxes();
}

void Faults::ClearSelectedFault() {
  if (Loading() || FaultLog.empty() || CurrentFault == 0) return;
  Screen& s = c_.screen();
  DeleteFaultRecord(CurrentFault);
  --TopFault;
  const TextPosition remembered = s.GetTextPosition();
  s.ClearScreen();
  CountFaults();
  DrawFaultLogFrame();
  DrawFaultList();
  if (SelectedFault == 1) {
    s.SetTextPosition(std::max(1, remembered.row - 1), remembered.column);
  } else {
    --SelectedFault;
    s.SetTextPosition(remembered.row, remembered.column);
  }
  if (FaultLog.empty()) {
    CurrentFault = 0;
    return;
  }
  SelectedFault = std::clamp(SelectedFault, 1, FaultCount);
  CurrentFault = static_cast<std::size_t>(SelectedFault);
  HighlightSelectedFault();
}

void Faults::ClearAllFaults() {
  if (Loading()) return;  // the records to clear are not all in yet
  const std::size_t records = FaultLog.size();
  ClearFaultLog();
  c_.station.FaultLogCleared(records);
  c_.screen().ClearScreen();
  CountFaults();
  DrawFaultLogFrame();
  c_.screen().SetTextPosition(1, 2);
  TopFault = 0;
  SelectedFault = 0;
  DrawFaultList();
}

}  // namespace trv
