// Moving the selection among the settable fields: Home, Tab, Up and Down.
//
// The settable fields of each screen and configuration form one ring, held
// by the screen's descriptor; Down goes to the next field of the ring and Up
// to the previous one, so that the last field of a device leads to the first
// of the next device.
#include <cstddef>

#include "console/console.h"

namespace trv {

namespace {

struct Place {
  int device;
  int field;
};

const SelectionRing* RingOf(Console& c) { return SelectionRingOf(c.core.ScreenId(), c.settings.Redundant() == 1); }

std::size_t RingLength(const SelectionRing& ring) {
  std::size_t n = 0;
  for (std::size_t r = 0; r < ring.count; ++r)
    n += (ring.runs[r].lastField - ring.runs[r].firstField) / ring.runs[r].step + 1;
  return n;
}

Place PlaceAt(const SelectionRing& ring, std::size_t index) {
  for (std::size_t r = 0; r < ring.count; ++r) {
    const FieldRun& run = ring.runs[r];
    const std::size_t inRun = (run.lastField - run.firstField) / run.step + 1;
    if (index < inRun) return {run.device, static_cast<int>(run.firstField + index * run.step)};
    index -= inRun;
  }
  return {ring.runs[0].device, ring.runs[0].firstField};
}

// Position of (device, field) in the ring, or the ring's length when the
// selection is not one of its fields.
std::size_t IndexOf(const SelectionRing& ring, int device, int field) {
  const std::size_t n = RingLength(ring);
  for (std::size_t i = 0; i < n; ++i) {
    const Place p = PlaceAt(ring, i);
    if (p.device == device && p.field == field) return i;
  }
  return n;
}

void Select(Console& c, Place p) {
  c.screens.selection().MoveToField(p.device, p.field);
  c.screens.PlaceCursorOnSelectedField();
}

void MoveInRing(Console& c, bool down) {
  const SelectionRing* ring = RingOf(c);
  if (ring == nullptr) return;
  const std::size_t n = RingLength(*ring);
  const std::size_t at =
      IndexOf(*ring, c.screens.selection().SelectedDevice(), c.screens.selection().SelectedField());
  std::size_t next = 0;  // a selection outside the ring goes to its start
  if (at < n) next = down ? (at + 1) % n : (at + n - 1) % n;
  Select(c, PlaceAt(*ring, next));
}

}  // namespace

void Input::SelectFirstField() {
  const SelectionRing* ring = RingOf(c_);
  if (ring == nullptr) return;
  Select(c_, PlaceAt(*ring, 0));
  c_.screens.LoadSelection();
}

void Input::SelectNextDevice() {
  const SelectionRing* ring = RingOf(c_);
  if (ring == nullptr) return;
  // The devices of the ring in order; Tab goes to field 0 of the next one.
  std::size_t at = ring->count;
  for (std::size_t r = 0; r < ring->count; ++r)
    if (ring->runs[r].device == c_.screens.selection().SelectedDevice()) at = r;
  const std::size_t next = at < ring->count ? (at + 1) % ring->count : 0;
  Select(c_, {ring->runs[next].device, ring->runs[next].firstField});
  c_.screens.LoadSelection();
}

void Input::MoveSelectionUp() { MoveInRing(c_, false); }
void Input::MoveSelectionDown() { MoveInRing(c_, true); }

}  // namespace trv
