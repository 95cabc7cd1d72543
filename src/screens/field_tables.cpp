// The three field tables and their initial contents: each device's kind's
// fields (devices/).
#include <cstring>
#include <utility>

#include "devices/device_kind.h"
#include "screens/screens.h"

namespace trv {

namespace {

// A placeholder entry: value "X", label " ", row 0, column 0, width 1.
constexpr KindField kPlaceholder = {" ", 0, 0, 1, "X", nullptr};

void Fill(ScreenField& f, const KindField& l, const char* templ, int columnShift, int rowShift) {
  f = ScreenField{};
  f.drawn = 0;
  f.faultLatched = 0;
  if (templ == nullptr) {  // an empty entry: no value, no label, all words 0
    f.hasValue = false;
    f.label = "";
    f.value.SetLimit(0);
    return;
  }
  f.hasValue = true;
  f.label = l.label;
  f.row = static_cast<int16_t>(l.row == 0 ? 0 : l.row + rowShift);
  f.column = static_cast<int16_t>(l.column == 0 ? 0 : l.column + columnShift);
  f.width = l.width;
  f.value.SetLimit(16);
  f.value = templ;
  f.value.SetLimit(std::strlen(templ));
}

// A device's column of one screen's table from its kind's fields; the
// entries past them are placeholders.
void FillColumn(Screens& screens, ScreenField& (Screens::*entry)(int, int), int fieldsPerDevice,
                const Device& device, int screenId) {
  const KindFields* fields = FieldsOn(device.kind, screenId);
  const std::size_t count = fields == nullptr ? 0 : fields->fields.size();
  const int shift = device.columnShift[screenId - kStatusScreen];
  for (int f = 0; f < fieldsPerDevice; ++f) {
    ScreenField& out = (screens.*entry)(device.position, f);
    const std::size_t repeat = count == 0 ? 0 : static_cast<std::size_t>(f) / count;
    if (count == 0 || repeat >= fields->repeats) {
      Fill(out, kPlaceholder, kPlaceholder.templ, 0, 0);
      continue;
    }
    const KindField& field = fields->fields[static_cast<std::size_t>(f) % count];
    // Before its address is known, the address field shows its position's
    // placeholder.
    const char* templ = screenId == kCommUtilScreen && f == kCommAddress ? device.addressTemplate : field.templ;
    Fill(out, field, templ, shift, static_cast<int>(repeat) * fields->rowStep);
  }
}

}  // namespace

Screens::Screens(Screen& screen, const ColourRoles& colours, const Settings& settings, ScreensFacts facts)
    : screen_(screen), colours_(colours), settings_(settings), facts_(std::move(facts)) {
  ResetFieldTables();
}

void Screens::ResetFieldTables() {
  // Each device's columns are its kind's fields, where its position puts them.
  for (const Device& device : kSystemDevices) {
    FillColumn(*this, &Screens::Status, kStatusFieldsPerDevice, device, kStatusScreen);
    FillColumn(*this, &Screens::Preselect, kPreselectFieldsPerDevice, device, kPreselectScreen);
    FillColumn(*this, &Screens::CommUtil, kCommUtilFieldsPerDevice, device, kCommUtilScreen);
  }
}

ScreenField* Screens::EntryOf(int screenId, int device, int field) {
  const ScreenDescriptor* screen = FindScreen(screenId);
  if (screen == nullptr || device < 0 || device > 2 || field < 0 || field >= screen->fields.fieldsPerDevice)
    return nullptr;
  return &(this->*screen->fields.entry)(device, field);
}

ScreenField* Screens::SelectedEntry() {
  return EntryOf(ShownScreen(), selection_.SelectedDevice(), selection_.SelectedField());
}

}  // namespace trv
