// The switch unit: its requests and their decoders, its turns, its fault
// indicators.
#include "devices/kind_tables.h"
#include "replies/replies.h"

namespace trv {

namespace {

using R = Replies;

constexpr KindRequest kRequests[] = {
    {"ET", 1, &R::DecodeSwitchIdentification, Redraw::kNone, kNoCommField},
    {"PACOS", 0, &R::DecodeSwitchOperatingStatus, Redraw::kSwitchStatus, kNoCommField},
    {"PACMS", 0, &R::DecodeSwitchMaintenanceStatus, Redraw::kSwitchStatus, kNoCommField},
    {"PACFS", 0, &R::DecodeSwitchFaultStatus, Redraw::kSwitchStatus, kNoCommField},
    {"ASR", 0, &R::DecodeAddress, Redraw::kCommByDevice, kCommAddress},
    {"BR", 0, &R::DecodeCommValue, Redraw::kCommByDevice, kCommBaudRate},
    {"PS", 0, &R::DecodeCommValue, Redraw::kCommByDevice, kCommParity},
    {"LM", 0, &R::DecodeLockMode, Redraw::kCommOnCommScreen, kCommLock},
};

using namespace poll_steps;

constexpr Step kStatus[] = {
    {"ET", kFirstPoll}, {"PACOS", 0}, {"PACMS", 0}, {"LM", kWhileShowLockOnce}, {"PACFS", kEndsTurn},
};
constexpr Step kCommUtil[] = {
    {"ET", kFirstPoll}, {"ASR", 0}, {"BR", 0}, {"PS", 0}, {"LM", kEndsTurn},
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
                                                  /*firstIndicatorField=*/10,
                                                  kFaultTexts};

}  // namespace trv
