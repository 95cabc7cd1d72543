// The fault log screen: the stored faults, newest first, fifteen to a page,
// with a highlighted selection that the arrow keys move.
#include <sys/stat.h>

#include <algorithm>
#include <iterator>

#include "core/settings.h"
#include "faultlog/faults.h"
#include "screens/colour_roles.h"
#include "screens/screens.h"

namespace trv {

namespace {

// Equals the height of the text window of rows 7 to 21 that DrawFaultLogFrame leaves set; the two
// must change together, since SelectOlderFault takes this row for the bottom one.
constexpr int kListRows = 15;

struct Box { int x1, y1, x2, y2; };

// The nine outlines, from the screen size.
void FaultLogBoxes(int w, int h, Box out[9]) {
  // Pixel corners, with 4 pixels between stacked boxes. For h = 480 the title box spans 21 to 50,
  // the headings 54 to 82, the list 86 to 340 and the help 344 to 388, inside a frame ending at
  // 392. The column boxes repeat the heading and list heights, so a change to one must be made in
  // both.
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
  Screen& s = platform_.screen;
  Box boxes[9];
  // The hook may be unset; the built-in screen size then stands in.
  const auto [width, height] =
      hooks_.screenSize ? hooks_.screenSize() : std::pair{kScreenPixelWidth, kScreenPixelHeight};
  FaultLogBoxes(width, height, boxes);
  s.SetColour(colours_.FrameColour);
  for (const Box& b : boxes) s.Rectangle(false, b.x1, b.y1, b.x2, b.y2);
}

// Prints faultCount_ as CountFaults last left it, so callers count first. The headings are placed
// in a window starting at the screen's corner.
void Faults::DrawFaultLogFrame() {
  Screen& s = platform_.screen;
  Screens& screens = screens_;
  const ColourRoles& colours = colours_;
  s.SetTextColour(colours.TextColour);
  DrawFaultLogBoxes();
  s.SetTextWindow(1, 1, 27, 79);
  if (settings_.Redundant() == 1)
    screens.WriteAt(1, 18, "REDUNDANT CONFIGURATION - CURRENT FAULT LOG");
  else
    screens.WriteAt(1, 16, "SINGLE MXU-740 CONFIGURATION - CURRENT FAULT LOG");
  BoundedText<48> total;
  total.Format("Total number of stored faults = %i", faultCount_);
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
  // Must come last: the list code counts rows from this window's top, so its row 1 is screen row
  // 7, and scrolling stays within these rows.
  s.SetTextWindow(7, 1, 21, 79);
  s.SetTextPosition(1, 5);
}

void Faults::DrawArchiveNotice() {
  // The archive is looked for each time: it may be from an earlier run.
  struct stat st{};
  if (lstat((platform_.dataDir / "trv_lk.arc").c_str(), &st) != 0) return;
  Screen& s = platform_.screen;
  const TextWindow window = s.GetTextWindow();
  // Row 29 lies below the frame's 27-row window, so the window is widened for the notice and put
  // back afterwards.
  s.SetTextWindow(1, 1, 30, 80);
  BoundedText<80> notice;
  notice.Format("Older faults are kept in trv_lk.arc; this list keeps the newest %zu.", maxFaultRecords_);
  screens_.WriteAt(29, 3, notice.view());
  s.SetTextWindow(window.top, window.left, window.bottom, window.right);
}

void Faults::DrawFaultLine(int number, const FaultRecord& record) {
  Screen& s = platform_.screen;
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
  // Leaves the cursor one row down in the starting column, so successive calls stack lines; a
  // caller redrawing in place has to restore the position itself.
  s.SetTextPosition(start.row + 1, start.column);
}

void Faults::DrawLoadProgress() {
  if (!load_) return;
  BoundedText<48> progress;
  progress.Format("loading %zu of %zu", load_->LinesRead(), load_->LinesInFile());
  // Unchanged progress is not drawn again, as this runs on main loop passes; DrawFaultList empties
  // the remembered text so that a fresh screen gets it anew.
  if (progress.view() == loadProgressShown_) return;
  loadProgressShown_ = progress.view();
  Screen& s = platform_.screen;
  const TextPosition keep = s.GetTextPosition();
  s.SetTextPosition(1, 44);
  s.OutText(progress.view());
  s.SetTextPosition(keep.row, keep.column);
}

// Draws downwards from topFault_ and leaves currentFault_ on that top record with the cursor in
// row 1. A caller whose selection is elsewhere must set both again.
void Faults::DrawFaultList() {
  Screen& s = platform_.screen;
  s.SetTextPosition(1, 5);
  if (Loading()) {
    // The records come when the file has been read (FinishLoading).
    loadProgressShown_.clear();
    DrawLoadProgress();
    s.SetTextPosition(1, 2);
    return;
  }
  if (faultLog_.empty()) {
    s.SetTextPosition(1, 44);
    s.OutText("No Faults");
    s.SetTextPosition(1, 2);
    return;
  }
  // ClearSelectedFault can bring topFault_ down to 0 while records remain. The empty list has
  // returned above, so the upper bound is at least 1.
  topFault_ = std::clamp(topFault_, 1, static_cast<int>(faultLog_.size()));
  std::size_t record = static_cast<std::size_t>(topFault_);
  currentFault_ = record;
  int number = topFault_;
  // Stops one line short, and the call after the loop draws the last. With 20 records from the
  // top, the loop draws 20 to 7 and the final call 6; with 3 it draws 3 and 2, then 1.
  for (int drawn = 0; record > 1 && drawn < kListRows - 1; ++drawn) {
    DrawFaultLine(number--, faultLog_.At(record - 1));
    --record;
  }
  DrawFaultLine(number, faultLog_.At(record - 1));
  s.SetTextPosition(1, 5);
}

// Redraws the selected line in the cursor's row, which therefore has to be the selection's row;
// the cursor is put back there for the next move. currentFault_ counts from 1, while At counts
// from 0.
void Faults::HighlightSelectedFault() {
  if (Loading() || faultCount_ == 0 || currentFault_ == 0 || currentFault_ > faultLog_.size()) return;
  Screen& s = platform_.screen;
  const TextPosition keep = s.GetTextPosition();
  s.SetTextColour(colours_.EditableColour);
  s.SetTextEmphasis(true);  // a terminal without colours shows it by an attribute
  DrawFaultLine(selectedFault_, faultLog_.At(currentFault_ - 1));
  s.SetTextEmphasis(false);
  s.SetTextColour(colours_.TextColour);
  s.SetTextPosition(keep.row, keep.column);
}

void Faults::UnhighlightSelectedFault() {
  if (faultCount_ == 0 || currentFault_ == 0 || currentFault_ > faultLog_.size()) return;
  Screen& s = platform_.screen;
  const TextPosition keep = s.GetTextPosition();
  s.SetTextColour(colours_.TextColour);
  DrawFaultLine(selectedFault_, faultLog_.At(currentFault_ - 1));
  s.SetTextPosition(keep.row, keep.column);
}

void Faults::ShowFaultLogScreen() {
  CountFaults();
  topFault_ = faultCount_;
  selectedFault_ = faultCount_;
  DrawFaultLogFrame();
  DrawFaultList();
  HighlightSelectedFault();
}

// Newer records stand higher. The row, currentFault_ and selectedFault_ move together, so that the
// cursor row stays topFault_ - selectedFault_ + 1; in row 1 the list scrolls and topFault_ rises
// instead.
void Faults::SelectNewerFault() {
  if (Loading() || faultLog_.empty() || selectedFault_ >= faultCount_ || currentFault_ == 0 ||
      currentFault_ >= faultLog_.size())
    return;
  Screen& s = platform_.screen;
  const TextPosition pos = s.GetTextPosition();
  UnhighlightSelectedFault();
  if (pos.row > 1) {
    s.SetTextPosition(pos.row - 1, pos.column);
  } else {
    s.ScrollTextWindow(-1);  // a blank line opens at the top
    ++topFault_;
  }
  ++currentFault_;
  ++selectedFault_;
  HighlightSelectedFault();
  // pos still holds the row from before the move, so this tells whether the window scrolled.
  if (pos.row <= 1) DrawFaultLogBoxes();  // the scroll moved them
}

void Faults::SelectOlderFault() {
  if (Loading() || faultLog_.empty() || selectedFault_ <= 1 || currentFault_ <= 1) return;
  Screen& s = platform_.screen;
  const TextPosition pos = s.GetTextPosition();
  UnhighlightSelectedFault();
  // With 20 at the top and 6 selected in row 15, the scroll makes 19 the top and 5 the selection,
  // still in row 15. A shorter list ends at record 1 before reaching this row.
  if (pos.row < kListRows) {
    s.SetTextPosition(pos.row + 1, pos.column);
  } else {
    s.ScrollTextWindow(1);  // a blank line opens at the bottom
    --topFault_;
  }
  --currentFault_;
  --selectedFault_;
  HighlightSelectedFault();
  if (pos.row >= kListRows) DrawFaultLogBoxes();
}

// Keeps the selection near the deleted line by lowering topFault_ with the numbers. With 20
// records and 18 selected in row 3, the redraw starts at 19 and row 3 shows 17, the new selection.
void Faults::ClearSelectedFault() {
  if (Loading() || faultLog_.empty() || currentFault_ == 0) return;
  Screen& s = platform_.screen;
  DeleteFaultRecord(currentFault_);
  --topFault_;
  // Read before the redraw, which moves the cursor.
  const TextPosition remembered = s.GetTextPosition();
  s.ClearScreen();
  CountFaults();
  DrawFaultLogFrame();
  DrawFaultList();
  // The oldest record has no older neighbour, so the selection stays at number 1 and moves up a
  // row: of 3 records, deleting the one in row 3 leaves number 1 in row 2.
  if (selectedFault_ == 1) {
    s.SetTextPosition(std::max(1, remembered.row - 1), remembered.column);
  } else {
    --selectedFault_;
    s.SetTextPosition(remembered.row, remembered.column);
  }
  if (faultLog_.empty()) {
    currentFault_ = 0;
    return;
  }
  selectedFault_ = std::clamp(selectedFault_, 1, faultCount_);
  // DrawFaultList has pointed currentFault_ at the top record; it must match the selection again
  // before the highlight is drawn.
  currentFault_ = static_cast<std::size_t>(selectedFault_);
  HighlightSelectedFault();
}

void Faults::ClearAllFaults() {
  if (Loading()) return;  // the records to clear are not all in yet
  // Taken before the clearing, since the hook is told how many records went.
  const std::size_t records = faultLog_.size();
  ClearFaultLog();
  if (hooks_.cleared) hooks_.cleared(records);
  platform_.screen.ClearScreen();
  // Recounted before the frame is drawn, so that its total reads 0.
  CountFaults();
  DrawFaultLogFrame();
  platform_.screen.SetTextPosition(1, 2);
  topFault_ = 0;
  selectedFault_ = 0;
  DrawFaultList();
}

}  // namespace trv
