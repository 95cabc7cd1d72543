// Screens: the field tables, the selection and its helpers, the common
// frame, and the status, pre-select and comm/util screens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/bounded_text.h"
#include "screens/screen_descriptor.h"
#include "screens/screen_field.h"

namespace trv {

struct Console;

class Screens {
 public:
  explicit Screens(Console& console);

  // ---- Field tables (device-major: entry = device * fields + field) ----
  ScreenField StatusFieldTable[3 * kStatusFieldsPerDevice];
  ScreenField PreselectFieldTable[3 * kPreselectFieldsPerDevice];
  ScreenField CommUtilFieldTable[3 * kCommUtilFieldsPerDevice];
  ScreenField& Status(int device, int field) { return StatusFieldTable[device * kStatusFieldsPerDevice + field]; }
  ScreenField& Preselect(int device, int field) { return PreselectFieldTable[device * kPreselectFieldsPerDevice + field]; }
  ScreenField& CommUtil(int device, int field) { return CommUtilFieldTable[device * kCommUtilFieldsPerDevice + field]; }
  // Restores every table to its initial contents (templates, drawn 0).
  void ResetFieldTables();

  // ---- Selection state ----
  uint8_t SelectedDevice = 0;
  uint8_t SelectedField = 0;
  uint8_t EntryColumn = 1;
  BoundedText<37> EditBuffer;
  BoundedText<10> MergeBuffer;
  BoundedText<10> ValueBeforeEdit;
  std::size_t EditPointer = 0;  // index into EditBuffer
  // [unit A = 0, unit B = 1][program 1..3 -> 0..2]
  bool PreselectProgrammed[2][3] = {{false, false, false}, {false, false, false}};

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

  // ---- Draw functions of the screen descriptors (screens/screen_table.cpp);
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
  Console& c_;
};

}  // namespace trv
