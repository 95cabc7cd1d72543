// The switch unit: its requests and their decoders, its turns, its fields,
// its fault indicators, its MIB readings.
#include "devices/kind_tables.h"

namespace trv {

namespace {

using D = Decoder;

constexpr KindRequest kRequests[] = {
    {"ET", 1, D::kSwitchIdentification, Redraw::kNone, kNoCommField},
    {"PACOS", 0, D::kSwitchOperatingStatus, Redraw::kSwitchStatus, kNoCommField},
    {"PACMS", 0, D::kSwitchMaintenanceStatus, Redraw::kSwitchStatus, kNoCommField},
    {"PACFS", 0, D::kSwitchFaultStatus, Redraw::kSwitchStatus, kNoCommField},
    {"ASR", 0, D::kAddress, Redraw::kCommByDevice, kCommAddress},
    {"BR", 0, D::kCommValue, Redraw::kCommByDevice, kCommBaudRate},
    {"PS", 0, D::kCommValue, Redraw::kCommByDevice, kCommParity},
    {"LM", 0, D::kLockMode, Redraw::kCommOnCommScreen, kCommLock},
};

using namespace poll_steps;

constexpr Step kStatus[] = {
    {"ET", kFirstPoll}, {"PACOS", 0}, {"PACMS", 0}, {"LM", kWhileShowLockOnce}, {"PACFS", kEndsTurn},
};
constexpr Step kCommUtil[] = {
    {"ET", kFirstPoll}, {"ASR", 0}, {"BR", 0}, {"PS", 0}, {"LM", kEndsTurn},
};

// Its status column: the settings, the voltages, then the indicators.
constexpr KindField kStatusFields[] = {
    {"ULS = ", 7, 10, 3, "X  ", "ULS_"},    {"ULM = ", 8, 10, 4, "XXXX", "ULM_"},
    {"DLS = ", 9, 10, 3, "X  ", "DLS_"},    {"DLM = ", 10, 10, 4, "XXXX", "DLM_"},
    {"ASA = ", 11, 10, 3, "XXX", "ASA_"},   {"ASB = ", 12, 10, 3, "XXX", "ASB_"},
    {"XVA = ", 17, 10, 4, "XX.X", nullptr}, {"XVB = ", 18, 10, 4, "XX.X", nullptr},
    {" 5V = ", 19, 10, 4, "X.X", nullptr},  {"32V = ", 20, 10, 4, "XX.X", nullptr},
    {"XVA = ", 7, 23, 3, "XXX", nullptr},   {"XVB = ", 8, 23, 3, "XXX", nullptr},
    {"P05 = ", 9, 23, 3, "XXX", nullptr},   {"P32 = ", 10, 23, 3, "XXX", nullptr},
    {"ULA = ", 11, 23, 3, "XXX", nullptr},  {"ULB = ", 12, 23, 3, "XXX", nullptr},
    {"ULS = ", 13, 23, 3, "XXX", nullptr},  {"DLA = ", 14, 23, 3, "XXX", nullptr},
    {"DLB = ", 15, 23, 3, "XXX", nullptr},  {"DLS = ", 16, 23, 3, "XXX", nullptr},
};

// Its comm/util column: the line and the lock; the terminal's values are
// not its own (its address text and command are the device's).
constexpr KindField kCommUtilFields[] = {
    {"Address   = ", 6, 18, 3, "X  ", nullptr}, {"Baud Rate = ", 7, 18, 5, "XXXX ", "BR_"},
    {"Parity    = ", 8, 18, 2, "XX", "PS_"},    {"Acquire Comm? = ", 10, 20, 3, "NO ", nullptr},
    {"LOCK = ", 15, 17, 2, "XX", "LM_"},        {" RFJ = ", 17, 0, 3, nullptr, nullptr},
    {" RSW = ", 18, 0, 5, nullptr, nullptr},    {" LFE = ", 19, 0, 3, nullptr, nullptr},
    {" LPE = ", 20, 0, 3, nullptr, nullptr},    {"CLNA = ", 21, 0, 3, nullptr, nullptr},
    {" XFE = ", 23, 0, 3, nullptr, nullptr},
};

constexpr MibReading kMibReadings[] = {
    {0, "", 0, ""},       {1, "", 0, ""},       {2, "", 0, ""},       {3, "", 0, ""},  // ULS ULM DLS DLM
    {4, "", 0, ""},       {5, "", 0, ""},                                              // ASA ASB (unit addresses)
    {6, "V", 1, "0.1 V"}, {7, "V", 1, "0.1 V"}, {8, "V", 1, "0.1 V"}, {9, "V", 1, "0.1 V"},
};

constexpr const char* kFaultTexts[] = {
    "XVA:  Input Power Unit A",        "XVB:  Input Power Unit B",       "P05:  Internal +5 volt power",
    "P32:  Internal +32 volt power",   "ULA:  Uplink Fault on Unit A",   "ULB:  Uplink Fault on Unit B",
    "ULS:  Uplink Switch Ambiguity",   "DLA:  Downlink Fault on Unit A", "DLB:  Downlink Fault on Unit B",
    "DLS:  Downlink Switch Ambiguity",
};

}  // namespace

// The switch unit holds no pre-selects: the units' turns are that screen's.
const KindCapabilities kSwitchUnitCapabilities = {DeviceKind::kSwitchUnit,
                                                  kRequests,
                                                  {Of(kStatus), poll_steps::kNotPolled, Of(kCommUtil)},
                                                  {{kStatusFields}, {}, {kCommUtilFields}},
                                                  /*firstIndicatorField=*/10,
                                                  kFaultTexts,
                                                  kMibReadings};

}  // namespace trv
