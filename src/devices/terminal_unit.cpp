// The terminal unit: its requests and their decoders, its turns, its
// fields, its fault indicators, its MIB readings.
#include "devices/kind_tables.h"

namespace trv {

namespace {

using D = Decoder;

// Each word that the sequences below send needs its entry here, since this table gives the decoder
// and the redraw for its reply. The order of the entries does not set the order of polling; the
// sequences do that. LM is asked on the status screen as well as on comm/util, so its redraw is
// the one limited to the time the comm/util screen shows. SEL alone carries the long-timeout flag,
// while ET goes without it, unlike the switch unit's ET.
constexpr KindRequest kRequests[] = {
    {"ET", 0, D::kUnitIdentification, Redraw::kNone, kNoCommField},
    {"PACOS", 0, D::kUnitOperatingStatus, Redraw::kUnitStatus, kNoCommField},
    {"PACMS", 0, D::kUnitMaintenanceStatus, Redraw::kUnitStatus, kNoCommField},
    {"PACFS", 0, D::kUnitFaultStatus, Redraw::kUnitStatus, kNoCommField},
    {"SEL", 1, D::kPreselects, Redraw::kUnitPreselects, kNoCommField},
    {"AS", 0, D::kAddress, Redraw::kCommByDevice, kCommAddress},
    {"BR", 0, D::kCommValue, Redraw::kCommByDevice, kCommBaudRate},
    {"PS", 0, D::kCommValue, Redraw::kCommByDevice, kCommParity},
    {"LM", 0, D::kLockMode, Redraw::kCommOnCommScreen, kCommLock},
    {"RFJ", 0, D::kCommValue, Redraw::kUnitComm, kCommRfj},
    {"LFE", 0, D::kOptionalValue, Redraw::kUnitComm, kCommLfe},
    {"PGM", 0, D::kStoredPrograms, Redraw::kNone, kNoCommField},
    {"XFE", 0, D::kCommValue, Redraw::kUnitComm, kCommXfe},
    {"LPE", 0, D::kOptionalValue, Redraw::kUnitComm, kCommLpe},
    {"RSW", 0, D::kOptionalValue, Redraw::kUnitComm, kCommRsw},
};

using namespace poll_steps;

// ET ends its turn, so the identification never shares a turn with the status requests after it.
// LM has to stand before PGM: both are sent only while the program check is pending, and PGM's
// step clears that mark. With the check over, a pass is ET in one turn, then PACOS, PACMS and
// PACFS.
constexpr Step kStatus[] = {
    {"ET", kEndsTurn},
    {"PACOS", 0},
    {"PACMS", 0},
    {"LM", kWhileProgramCheck},
    {"PGM", kWhileProgramCheck | kEndsProgramCheck},
    {"PACFS", kEndsTurn},
};
// Both steps end the turn because this screen takes one step a turn: step 1 while the unit is
// silent, step 2 once it answers. One SEL reply serves all three pre-selects.
constexpr Step kPreselect[] = {
    {"ET", kEndsTurn},
    {"SEL", kEndsTurn},
};
// The steps follow the rows of the comm/util column, from the address on row 6 to XFE on row 23,
// not the order of the request table. LM has no condition here, unlike in the status sequence.
constexpr Step kCommUtil[] = {
    {"ET", kFirstPoll}, {"AS", 0},  {"BR", 0},  {"PS", 0},  {"LM", 0},
    {"RFJ", 0},         {"RSW", 0}, {"LFE", 0}, {"LPE", 0}, {"XFE", kEndsTurn},
};

// Its status column: the settings, the readings, then the indicators.
constexpr KindField kStatusFields[] = {
    {"UCF = ", 7, 35, 8, "XXXX.XXX", "UCF_"}, {" RF = ", 8, 35, 3, "XXX", "RF_"},
    {"UCA = ", 9, 35, 4, "XX  ", "UCA_"},     {"DCF = ", 10, 35, 8, "XXXX.XXX", "DCF_"},
    {"DCA = ", 11, 35, 4, "XX  ", "DCA_"},    {"SEL = ", 12, 35, 4, "XXXX", "SEL_", /*slowCommand=*/true},
    {"UCT = ", 17, 35, 3, "+XX", nullptr},    {"DCT = ", 18, 35, 3, "+XX", nullptr},
    {"HPT = ", 19, 35, 3, "+XX", nullptr},    {"TUV = ", 20, 35, 4, "XX.X", nullptr},
    {"TDV = ", 21, 35, 4, "XX.X", nullptr},   {"TIV = ", 22, 35, 4, "XX.X", nullptr},
    {"HPV = ", 23, 35, 4, "XX.X", nullptr},   {"RST = ", 7, 49, 3, "XXX", nullptr},
    {" UL = ", 8, 49, 3, "XXX", nullptr},     {" DL = ", 9, 49, 3, "XXX", nullptr},
    {"PS5 = ", 10, 49, 3, "XXX", nullptr},    {"P12 = ", 11, 49, 3, "XXX", nullptr},
    {"HPA = ", 12, 49, 3, "XXX", nullptr},    {"LNA = ", 13, 49, 3, "XXX", nullptr},
    {"ULD = ", 14, 49, 3, "XXX", nullptr},    {"UTM = ", 15, 49, 3, "XXX", nullptr},
    {"DLD = ", 16, 49, 3, "XXX", nullptr},    {"DTM = ", 17, 49, 3, "XXX", nullptr},
    {"ILD = ", 18, 49, 3, "XXX", nullptr},    {"ITM = ", 19, 49, 3, "XXX", nullptr},
};

// Pre-select 1; pre-selects 2 and 3 follow 7 rows further down each.
constexpr KindField kPreselectFields[] = {
    {"PROG/CLR = ", 6, 40, 4, "NO  ", nullptr}, {"UCF =", 8, 34, 8, "XXXX.XXX", nullptr},
    {"DCF =", 9, 34, 8, "XXXX.XXX", nullptr},   {"      ", 7, 50, 3, "   ", nullptr},
    {"UCA = ", 8, 49, 4, "XXXX", nullptr},      {"DCA = ", 9, 49, 4, "XXXX", nullptr},
};

// Its comm/util column; its address text and command are the device's.
constexpr KindField kCommUtilFields[] = {
    {"Address   = ", 6, 44, 3, "XX ", nullptr}, {"Baud Rate = ", 7, 44, 5, "XXXX ", "BR_"},
    {"Parity    = ", 8, 44, 2, "XX", "PS_"},    {"Acquire Comm? = ", 10, 46, 3, "NO ", nullptr},
    {"LOCK = ", 15, 43, 2, "XX", "LM_"},        {" RFJ = ", 17, 43, 3, "XXX", "RFJ_"},
    {" RSW = ", 18, 43, 5, "XXX  ", "RSW_"},    {" LFE = ", 19, 43, 3, "XXX", "LFE_"},
    {" LPE = ", 20, 43, 3, "XXX", "LPE_"},      {"CLNA = ", 21, 43, 3, "NO ", "CLNA_"},
    {" XFE = ", 23, 43, 3, "XXX", "XFE_"},
};

// A unit's status field 12 is its high-power amplifier's voltage.
constexpr MibReading kMibReadings[] = {
    {0, "MHz", 3, "kHz"},
    {1, "", 0, ""},
    {2, "dB", 1, "0.1 dB"},
    {3, "MHz", 3, "kHz"},
    {4, "dB", 1, "0.1 dB"},
    {5, "", 0, ""},
    {6, "C", 0, "degrees C"},
    {7, "C", 0, "degrees C"},
    {8, "C", 0, "degrees C"},
    {9, "V", 1, "0.1 V"},
    {10, "V", 1, "0.1 V"},
    {11, "V", 1, "0.1 V"},
    {12, "V", 1, "0.1 V", /*only740R=*/true},
};

// Text i belongs to status field 13 + i, so the order must stay that of the indicators in
// kStatusFields: the HPA text is number 5 and its field is 18. The last, number 12, goes with
// field 25.
constexpr const char* kFaultTexts[] = {
    "RST:  Unit experienced a Restart",
    " UL:  Uplink Fault",
    " DL:  Downlink Fault",
    "PS5:  Internal +5 volt power",
    "P12:  Internal +12 volt power",
    "HPA:  High Power Amplifier fault",
    "LNA:  Low Noise Amplifier fault",
    "ULD:  Up Conv. LO Lock Detect",
    "UTM:  Up Conv. LO Tuning Monitor",
    "DLD:  Dn Conv. LO Lock Detect",
    "DTM:  Dn Conv. LO Tuning Monitor",
    "ILD:  IF LO Lock Detect",
    "ITM:  IF LO Tuning Monitor",
};

}  // namespace

// The sequences and the fields both stand in the order status, pre-select, comm/util. Indicators
// start at field 13 because the settings and readings fill 0 to 12; a field added before them
// moves this number. The six pre-select fields are repeated three times, so UCF on row 8 appears
// again on rows 15 and 22.
const KindCapabilities kTerminalUnitCapabilities = {
    DeviceKind::kTerminalUnit,
    kRequests,
    {Of(kStatus, true), Of(kPreselect, false, true), Of(kCommUtil)},
    {{kStatusFields}, {kPreselectFields, /*repeats=*/3, /*rowStep=*/7}, {kCommUtilFields}},
    /*firstIndicatorField=*/13,
    kFaultTexts,
    kMibReadings};

}  // namespace trv
