// The terminal unit: its requests and their decoders, its turns, its
// fault indicators.
#include "devices/kind_tables.h"
#include "replies/replies.h"

namespace trv {

namespace {

using R = Replies;

constexpr KindRequest kRequests[] = {
    {"ET", 0, &R::DecodeUnitIdentification, Redraw::kNone, kNoCommField},
    {"PACOS", 0, &R::DecodeUnitOperatingStatus, Redraw::kUnitStatus, kNoCommField},
    {"PACMS", 0, &R::DecodeUnitMaintenanceStatus, Redraw::kUnitStatus, kNoCommField},
    {"PACFS", 0, &R::DecodeUnitFaultStatus, Redraw::kUnitStatus, kNoCommField},
    {"SEL", 1, &R::DecodePreselects, Redraw::kUnitPreselects, kNoCommField},
    {"AS", 0, &R::DecodeAddress, Redraw::kCommByDevice, kCommAddress},
    {"BR", 0, &R::DecodeCommValue, Redraw::kCommByDevice, kCommBaudRate},
    {"PS", 0, &R::DecodeCommValue, Redraw::kCommByDevice, kCommParity},
    {"LM", 0, &R::DecodeLockMode, Redraw::kCommOnCommScreen, kCommLock},
    {"RFJ", 0, &R::DecodeCommValue, Redraw::kUnitComm, kCommRfj},
    {"LFE", 0, &R::DecodeOptionalValue, Redraw::kUnitComm, kCommLfe},
    {"PGM", 0, &R::DecodeStoredPrograms, Redraw::kNone, kNoCommField},
    {"XFE", 0, &R::DecodeCommValue, Redraw::kUnitComm, kCommXfe},
    {"LPE", 0, &R::DecodeOptionalValue, Redraw::kUnitComm, kCommLpe},
    {"RSW", 0, &R::DecodeOptionalValue, Redraw::kUnitComm, kCommRsw},
};

using namespace poll_steps;

constexpr Step kStatus[] = {
    {"ET", kEndsTurn},
    {"PACOS", 0},
    {"PACMS", 0},
    {"LM", kWhileProgramCheck},
    {"PGM", kWhileProgramCheck | kEndsProgramCheck},
    {"PACFS", kEndsTurn},
};
constexpr Step kPreselect[] = {
    {"ET", kEndsTurn},
    {"SEL", kEndsTurn},
};
constexpr Step kCommUtil[] = {
    {"ET", kFirstPoll}, {"AS", 0},  {"BR", 0},  {"PS", 0},  {"LM", 0},
    {"RFJ", 0},         {"RSW", 0}, {"LFE", 0}, {"LPE", 0}, {"XFE", kEndsTurn},
};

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

const KindCapabilities kTerminalUnitCapabilities = {
    DeviceKind::kTerminalUnit,
    kRequests,
    {Of(kStatus, true), Of(kPreselect, false, true), Of(kCommUtil)},
    /*firstIndicatorField=*/13,
    kFaultTexts};

}  // namespace trv
