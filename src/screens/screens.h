// Screens: the field tables, the selection and its helpers, the common
// frame, and the status, pre-select and comm/util screens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "core/bounded_text.h"
#include "core/settings.h"
#include "screens/colour_roles.h"
#include "screens/screen_descriptor.h"
#include "screens/screen_field.h"
#include "screens/selection.h"

namespace trv {

class Screen;
struct FieldDrawRule;

// What the screens read of the rest of the console, besides the platform's
// screen, the colour roles and the settings: handed in by whoever builds
// the screens, so that drawing needs no console.
struct ScreensFacts {
  // The id of the screen shown.
  std::function<int()> shownScreen;
  // The screen's size in pixels, as the start-up configured it.
  std::function<int()> width;
  std::function<int()> height;
  // A device's text on the banner line, and its identification as
  // received (whatever its length).
  std::function<std::string_view(int device)> statusText;
  std::function<std::string_view(int device)> identification;
};

class Screens {
 public:
  Screens(Screen& screen, const ColourRoles& colours, const Settings& settings, ScreensFacts facts);
  Screens(const Screens&) = delete;
  Screens& operator=(const Screens&) = delete;

  // ---- Field tables (device-major: entry = device * fields + field) ----
  // The entry (device, field) of each screen's table.
  ScreenField& Status(int device, int field) { return statusFields_[device * kStatusFieldsPerDevice + field]; }
  ScreenField& Preselect(int device, int field) {
    return preselectFields_[device * kPreselectFieldsPerDevice + field];
  }
  ScreenField& CommUtil(int device, int field) {
    return commUtilFields_[device * kCommUtilFieldsPerDevice + field];
  }
  const ScreenField& Status(int device, int field) const {
    return statusFields_[device * kStatusFieldsPerDevice + field];
  }
  const ScreenField& CommUtil(int device, int field) const {
    return commUtilFields_[device * kCommUtilFieldsPerDevice + field];
  }
  // Every entry of each table, devices in order.
  std::span<const ScreenField> StatusFieldTable() const { return statusFields_; }
  std::span<const ScreenField> PreselectFieldTable() const { return preselectFields_; }
  std::span<const ScreenField> CommUtilFieldTable() const { return commUtilFields_; }
  // Restores every table to its initial contents (templates, drawn 0).
  void ResetFieldTables();

  // ---- The selection (screens/selection.h) ----
  Selection& selection() { return selection_; }
  const Selection& selection() const { return selection_; }

  // ---- Which pre-selects each unit reports as programmed ----
  // unit: unit A = 0, unit B = 1; program: pre-select 1..3 as 0..2.
  bool PreselectProgrammed(int unit, int program) const { return preselectProgrammed_[unit][program]; }
  void RecordPreselectProgrammed(int unit, int program, bool programmed) {
    preselectProgrammed_[unit][program] = programmed;
  }

  // The selected entry of the field table of the screen shown, or nullptr.
  ScreenField* SelectedEntry();
  // The table entry (device, field) of the given screen, or nullptr.
  ScreenField* EntryOf(int screenId, int device, int field);

  void LoadSelection();
  void PlaceCursorOnSelectedField();
  void BlankSelectedField();
  void BlankSelectedFieldByWidth();
  void InvalidateScreenFields();
  void StoreEditedValue();
  void ClearFaultLatches();

  // ---- Output helpers ----
  // Writes text at (row, column) of the text window in colour, leaving the
  // text colour as it was.
  void WriteAt(int row, int column, std::string_view text, int colour);
  void WriteAt(int row, int column, std::string_view text);

  // ---- Screen frame ----
  void DrawScreenFrame(const char* title, int titleColumn);
  void DrawUnitBanners();
  // The key legend of the screen, from its descriptor.
  void DrawKeyLegend(int screenId);
  // Texts of the outer columns in the single configuration.
  void DrawNotInUseColumns();

  // ---- Draw functions of the screen descriptors (console/screen_table.cpp);
  // ShowScreen is the way onto a screen. ----

  // ---- Status screen ----
  void ShowStatusScreen();
  void DrawSwitchUnitStatus();
  void DrawUnitAStatus();
  void DrawUnitBStatus();

  // ---- Pre-select screen ----
  void ShowPreselectScreen();
  void DrawUnitAPreselects();
  void DrawUnitBPreselects();

  // ---- Comm/util screen ----
  void ShowCommUtilScreen();
  void DrawSwitchUnitComm();
  void DrawUnitAComm();
  void DrawUnitBComm();
  // The comm/util draw pass of a device (0, 1, other 2).
  void DrawCommOfDevice(int device);

 private:
  bool Redundant() const { return settings_.Redundant() == 1; }
  int ShownScreen() const { return facts_.shownScreen(); }
  void DrawStatusColumn(int device);
  void DrawPreselectColumn(int device);
  void DrawCommColumn(int device, const FieldDrawRule& rule);
  // Only units that report a 740R carry the HPV reading.
  bool ShowsHpv(int device) const;

  Screen& screen_;
  const ColourRoles& colours_;
  const Settings& settings_;
  ScreensFacts facts_;
  ScreenField statusFields_[3 * kStatusFieldsPerDevice];
  ScreenField preselectFields_[3 * kPreselectFieldsPerDevice];
  ScreenField commUtilFields_[3 * kCommUtilFieldsPerDevice];
  Selection selection_;
  bool preselectProgrammed_[2][3] = {{false, false, false}, {false, false, false}};
};

}  // namespace trv
