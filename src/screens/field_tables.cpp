// The three field tables, the mnemonic tables, and their initial contents.
#include <cstring>
#include <utility>

#include "screens/screens.h"

namespace trv {

namespace {

// One row of a table layout: label, row, column per device, width, template.
struct FieldLayout {
  const char* label;
  int16_t row;
  int16_t column[3];  // switch unit, unit A, unit B (0 = not used for that device)
  int16_t width;
  const char* templ[3];
};

// Placeholder entries: value "X", label " ", row 0, column 0, width 1.
constexpr FieldLayout kPlaceholder = {" ", 0, {0, 0, 0}, 1, {"X", "X", "X"}};

constexpr FieldLayout kSwitchStatus[20] = {
    {"ULS = ", 7, {10}, 3, {"X  "}},  {"ULM = ", 8, {10}, 4, {"XXXX"}},
    {"DLS = ", 9, {10}, 3, {"X  "}},  {"DLM = ", 10, {10}, 4, {"XXXX"}},
    {"ASA = ", 11, {10}, 3, {"XXX"}}, {"ASB = ", 12, {10}, 3, {"XXX"}},
    {"XVA = ", 17, {10}, 4, {"XX.X"}}, {"XVB = ", 18, {10}, 4, {"XX.X"}},
    {" 5V = ", 19, {10}, 4, {"X.X"}},  {"32V = ", 20, {10}, 4, {"XX.X"}},
    {"XVA = ", 7, {23}, 3, {"XXX"}},  {"XVB = ", 8, {23}, 3, {"XXX"}},
    {"P05 = ", 9, {23}, 3, {"XXX"}},  {"P32 = ", 10, {23}, 3, {"XXX"}},
    {"ULA = ", 11, {23}, 3, {"XXX"}}, {"ULB = ", 12, {23}, 3, {"XXX"}},
    {"ULS = ", 13, {23}, 3, {"XXX"}}, {"DLA = ", 14, {23}, 3, {"XXX"}},
    {"DLB = ", 15, {23}, 3, {"XXX"}}, {"DLS = ", 16, {23}, 3, {"XXX"}},
};

#define UNIT(label, row, colA, colB, width, templ) \
  { label, row, {0, colA, colB}, width, {templ, templ, templ} }
constexpr FieldLayout kUnitStatus[26] = {
    UNIT("UCF = ", 7, 35, 61, 8, "XXXX.XXX"), UNIT(" RF = ", 8, 35, 61, 3, "XXX"),
    UNIT("UCA = ", 9, 35, 61, 4, "XX  "),     UNIT("DCF = ", 10, 35, 61, 8, "XXXX.XXX"),
    UNIT("DCA = ", 11, 35, 61, 4, "XX  "),    UNIT("SEL = ", 12, 35, 61, 4, "XXXX"),
    UNIT("UCT = ", 17, 35, 61, 3, "+XX"),     UNIT("DCT = ", 18, 35, 61, 3, "+XX"),
    UNIT("HPT = ", 19, 35, 61, 3, "+XX"),     UNIT("TUV = ", 20, 35, 61, 4, "XX.X"),
    UNIT("TDV = ", 21, 35, 61, 4, "XX.X"),    UNIT("TIV = ", 22, 35, 61, 4, "XX.X"),
    UNIT("HPV = ", 23, 35, 61, 4, "XX.X"),    UNIT("RST = ", 7, 49, 75, 3, "XXX"),
    UNIT(" UL = ", 8, 49, 75, 3, "XXX"),      UNIT(" DL = ", 9, 49, 75, 3, "XXX"),
    UNIT("PS5 = ", 10, 49, 75, 3, "XXX"),     UNIT("P12 = ", 11, 49, 75, 3, "XXX"),
    UNIT("HPA = ", 12, 49, 75, 3, "XXX"),     UNIT("LNA = ", 13, 49, 75, 3, "XXX"),
    UNIT("ULD = ", 14, 49, 75, 3, "XXX"),     UNIT("UTM = ", 15, 49, 75, 3, "XXX"),
    UNIT("DLD = ", 16, 49, 75, 3, "XXX"),     UNIT("DTM = ", 17, 49, 75, 3, "XXX"),
    UNIT("ILD = ", 18, 49, 75, 3, "XXX"),     UNIT("ITM = ", 19, 49, 75, 3, "XXX"),
};

// Pre-select k = 0 of a unit; rows shift by 7 per pre-select.
constexpr FieldLayout kUnitPreselect[6] = {
    UNIT("PROG/CLR = ", 6, 40, 66, 4, "NO  "), UNIT("UCF =", 8, 34, 60, 8, "XXXX.XXX"),
    UNIT("DCF =", 9, 34, 60, 8, "XXXX.XXX"),   UNIT("      ", 7, 50, 76, 3, "   "),
    UNIT("UCA = ", 8, 49, 75, 4, "XXXX"),      UNIT("DCA = ", 9, 49, 75, 4, "XXXX"),
};

constexpr FieldLayout kCommUtil[11] = {
    {"Address   = ", 6, {18, 44, 71}, 3, {"X  ", "XX ", "XXX"}},
    {"Baud Rate = ", 7, {18, 44, 71}, 5, {"XXXX ", "XXXX ", "XXXX "}},
    {"Parity    = ", 8, {18, 44, 71}, 2, {"XX", "XX", "XX"}},
    {"Acquire Comm? = ", 10, {20, 46, 73}, 3, {"NO ", "NO ", "NO "}},
    {"LOCK = ", 15, {17, 43, 70}, 2, {"XX", "XX", "XX"}},
    {" RFJ = ", 17, {0, 43, 70}, 3, {nullptr, "XXX", "XXX"}},
    {" RSW = ", 18, {0, 43, 70}, 5, {nullptr, "XXX  ", "XXX  "}},
    {" LFE = ", 19, {0, 43, 70}, 3, {nullptr, "XXX", "XXX"}},
    {" LPE = ", 20, {0, 43, 70}, 3, {nullptr, "XXX", "XXX"}},
    {"CLNA = ", 21, {0, 43, 70}, 3, {nullptr, "NO ", "NO "}},
    {" XFE = ", 23, {0, 43, 70}, 3, {nullptr, "XXX", "XXX"}},
};
#undef UNIT

void Fill(ScreenField& f, const FieldLayout& l, int device, int rowShift) {
  const char* templ = l.templ[device];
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
  f.column = l.column[device];
  f.width = l.width;
  f.value.SetLimit(16);
  f.value = templ;
  f.value.SetLimit(std::strlen(templ));
}

}  // namespace

const char* const StatusMnemonicTable[3][6] = {
    {"ULS_", "ULM_", "DLS_", "DLM_", "ASA_", "ASB_"},
    {"UCF_", "RF_", "UCA_", "DCF_", "DCA_", "SEL_"},
    {"UCF_", "RF_", "UCA_", "DCF_", "DCA_", "SEL_"},
};

const char* const CommUtilMnemonicTable[3][kCommUtilFieldsPerDevice] = {
    {"ASR_", "BR_", "PS_", "0", "LM_", "0", "0", "0", "0", "0", "0"},
    {"ASA_", "BR_", "PS_", "1", "LM_", "RFJ_", "RSW_", "LFE_", "LPE_", "CLNA_", "XFE_"},
    {"ASB_", "BR_", "PS_", "2", "LM_", "RFJ_", "RSW_", "LFE_", "LPE_", "CLNA_", "XFE_"},
};

Screens::Screens(Screen& screen, const ColourRoles& colours, const Settings& settings, ScreensFacts facts)
    : screen_(screen), colours_(colours), settings_(settings), facts_(std::move(facts)) {
  ResetFieldTables();
}

void Screens::ResetFieldTables() {
  for (int f = 0; f < kStatusFieldsPerDevice; ++f) {
    Fill(Status(0, f), f < 20 ? kSwitchStatus[f] : kPlaceholder, 0, 0);
    Fill(Status(1, f), kUnitStatus[f], 1, 0);
    Fill(Status(2, f), kUnitStatus[f], 2, 0);
  }
  for (int f = 0; f < kPreselectFieldsPerDevice; ++f) {
    Fill(Preselect(0, f), kPlaceholder, 0, 0);
    Fill(Preselect(1, f), kUnitPreselect[f % 6], 1, 7 * (f / 6));
    Fill(Preselect(2, f), kUnitPreselect[f % 6], 2, 7 * (f / 6));
  }
  for (int d = 0; d < 3; ++d)
    for (int f = 0; f < kCommUtilFieldsPerDevice; ++f) Fill(CommUtil(d, f), kCommUtil[f], d, 0);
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
