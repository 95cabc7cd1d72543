// The simulator's replies, read by the console's own decoders: for each
// (request, equipment state) the fields must show what the equipment holds.
#include <functional>
#include <string>
#include <vector>

#include "model.h"
#include "replies/reply_fixture.h"

namespace trv::testing {
namespace {

using lk70sim::Device;
using lk70sim::HeardLine;
using lk70sim::Indicator;
using lk70sim::Model;

// Selects which of the fixture's readers, Status, Preselect or CommUtil, Field() uses to look up a
// value.
enum class Table { Status, Preselect, CommUtil };

// One field to check after the reply is decoded. Device 0 is the switch unit, 1 is unit A (or the
// single terminal) and 2 is unit B. A field number has meaning only within its table, and the
// value is compared with its padding, as in "4800 ".
struct Expect {
  Table table;
  int device;
  int field;
  std::string value;
};

// One request to one device in a prepared state. The requestType and pollDevice tell the console's
// decoder what was asked, so they must agree with device and request: PACOS_ is type 2 for the
// switch unit, 6 for unit A and 10 for unit B. A null setup leaves the model at its defaults.
struct Case {
  const char* name;
  std::function<void(Model&)> setup;
  const char* device;  // who is asked
  const char* request;
  int requestType;
  int pollDevice;
  std::vector<Expect> expect;
};

// Puts a request to the model, hands the reply bytes to the console's decoders through Receive,
// and reads the resulting fields back. The model and the console share no state, so a field can
// show a value only if it came through the reply.
class SimRepliesDecode : public ReplyTest {
 protected:
  // The reply of the model to "<address/request", as it goes on the line.
  static std::string Ask(Model& model, const char* device, const std::string& request) {
    // The name must be one the model has: "S", "A" or "B" in a redundant system, "T" for a single
    // terminal.
    Device* d = model.Find(device);
    HeardLine heard;
    // The frame is heard with the settings of the line that faces this device, so a case that
    // changes them, such as unit A set to odd parity, still gets its answer.
    heard.speed = model.FacingLine(*d).speed;
    heard.parity = model.FacingLine(*d).parity;
    auto ex = model.HandleFrame("<" + std::to_string(d->address) + "/" + request, heard);
    std::string bytes;
    // A silent device gives no reply, and the empty string is then passed on to Receive.
    if (ex.reply) {
      for (const auto& part : ex.reply->parts) bytes += part.bytes;
    }
    return bytes;
  }
  std::string Field(const Expect& e) {
    switch (e.table) {
      case Table::Status: return Status(e.device, e.field);
      case Table::Preselect: return Preselect(e.device, e.field);
      case Table::CommUtil: return CommUtil(e.device, e.field);
    }
    return {};
  }
  // The identification first, as the poll cycle does, so that the legacy
  // tests of the fault decoders see the device's software. Each case's
  // equipment may run other software than the last: a changed
  // identification is taken once two replies agree.
  void Identify(Model& model) {
    for (int i = 0; i < 2; ++i) {
      if (model.redundant()) {
        // The switch unit's ET_ reply also carries the identifications of units A and B, so this
        // one request serves all three devices. A single terminal is asked directly, as device 1.
        Receive(1, 0, Ask(model, "S", "ET_"));
      } else {
        Receive(5, 1, Ask(model, "T", "ET_"));
      }
    }
  }
  // The base is the switch unit's address, and the units take the next two: with 6, unit A is at 7
  // and unit B at 8.
  void Run(const std::vector<Case>& cases, int base = 6) {
    for (const Case& k : cases) {
      // The model is new for each case, but the console state in c lasts for the whole test. A
      // fault latched by one case would otherwise carry over into the next.
      for (int d = 0; d < 3; ++d)  // each case on its own
        for (int f = 0; f < kStatusFieldsPerDevice; ++f) c.screens.Status(d, f).faultLatched = 0;
      Model model = Model::Redundant(base);
      // Setup has to run before Identify, because it may replace the identification by which the
      // fault replies are decoded. The legacy cases depend on this order.
      if (k.setup) k.setup(model);
      Identify(model);
      const std::string reply = Ask(model, k.device, k.request);
      // The screen follows from the request type: 21 and 22 are read on the pre-select screen, 31
      // and above on the COMM/UTIL screen, except 50 and 51, which go with the remaining types to
      // the status screen. So 41 gives COMM/UTIL, while 8 and 50 give status.
      Receive(k.requestType, k.pollDevice, reply, k.requestType >= 31 && k.requestType != 50 && k.requestType != 51 ? kCommUtilScreen : k.requestType == 21 || k.requestType == 22 ? kPreselectScreen : kStatusScreen);
      for (const Expect& e : k.expect) {
        EXPECT_EQ(Field(e), e.value) << k.name << ": reply " << ::testing::PrintToString(reply) << " field " << e.field;
      }
    }
  }
};

// Short names for the tables below. The bare S is the status table, while "S" in quotes is the
// switch unit.
constexpr auto S = Table::Status;
constexpr auto P = Table::Preselect;
constexpr auto C = Table::CommUtil;

TEST_F(SimRepliesDecode, SwitchUnitStatus) {
  const std::vector<Case> cases = {
      {"positions and modes, units' lines",
       [](Model& m) {
         // One PACOS_ reply fills two tables: the switch positions and unit addresses in the
         // status table, and each unit's address, speed and parity in COMM/UTIL. The uplink mode
         // is left alone and so stays AUTO beside the downlink's MAN.
         m.Find("S")->sw.uplinkSwitch = 'B';
         m.Find("S")->sw.downlinkAuto = false;
         m.Find("A")->line = {4800, lk70sim::Parity::Odd, 2};
         m.Find("B")->line = {19200, lk70sim::Parity::None, 2};
       },
       "S", "PACOS_", 2, 0,
       {{S, 0, 0, "B"}, {S, 0, 1, "AUTO"}, {S, 0, 2, "A"}, {S, 0, 3, "MAN"}, {S, 0, 4, "7"}, {S, 0, 5, "8"},
        {C, 1, 0, "7"}, {C, 1, 1, "4800 "}, {C, 1, 2, "OD"}, {C, 2, 1, "19200"}, {C, 2, 2, "NO"}}},
      {"switch values not applicable",
       [](Model& m) {
         // Each flag blanks its own value only: the uplink position reads N/A while the uplink
         // mode still reads AUTO.
         m.Find("S")->sw.uplinkSwitchNA = true;
         m.Find("S")->sw.downlinkModeNA = true;
         m.Find("A")->address = 200;
       },
       "S", "PACOS_", 2, 0, {{S, 0, 0, "N/A"}, {S, 0, 3, "N/A"}, {S, 0, 1, "AUTO"}, {S, 0, 4, "200"}}},
      {"supply voltages",
       [](Model& m) {
         auto& s = m.Find("S")->sw;
         s.xva = 13.8;
         // Zero is a reading and must show as 0.0, not as N/A.
         s.xvb = 0.0;
         s.v5 = 5.1;
         s.v32 = 42.6;
       },
       "S", "PACMS_", 3, 0, {{S, 0, 6, "13.8"}, {S, 0, 7, "0.0"}, {S, 0, 8, "5.1"}, {S, 0, 9, "42.6"}}},
      {"faults and not-applicable indicators",
       [](Model& m) {
         Device& s = *m.Find("S");
         // Indicator i of the switch unit appears in field 10 + i, so 4, 8 and 9 are checked in
         // fields 14, 18 and 19.
         s.faults[4] = Indicator::Fault;          // ULA
         s.faults[8] = Indicator::NotApplicable;  // DLB
         s.faults[9] = Indicator::Fault;          // DLS
       },
       "S", "PACFS_", 4, 0,
       {{S, 0, 10, "OK "}, {S, 0, 13, "OK "}, {S, 0, 14, "FLT"}, {S, 0, 15, "OK "}, {S, 0, 16, "OK "},
        {S, 0, 18, "N/A"}, {S, 0, 19, "FLT"}}},
      {"legacy software has no not-applicable bits",
       [](Model& m) {
         Device& s = *m.Find("S");
         s.identification = lk70sim::kLegacySwitchIdentification;
         // Under the legacy identification this indicator reads OK in field 18, while the real
         // fault at index 2 still reads FLT in field 12.
         s.faults[8] = Indicator::NotApplicable;
         s.faults[2] = Indicator::Fault;  // P05
       },
       "S", "PACFS_", 4, 0, {{S, 0, 12, "FLT"}, {S, 0, 14, "OK "}, {S, 0, 16, "OK "}, {S, 0, 18, "OK "}}},
  };
  Run(cases);
}

TEST_F(SimRepliesDecode, UnitStatus) {
  const std::vector<Case> cases = {
      {"operating status", nullptr, "A", "PACOS_", 6, 1,
       {{S, 1, 0, "6123.500"}, {S, 1, 3, "3900.000"}, {S, 1, 2, "5.0"}, {S, 1, 4, "12.5"}, {S, 1, 1, "ON"},
        {S, 1, 5, "1"}}},
      {"band edges, warm, pre-select 3",
       [](Model& m) {
         // The fields do not follow the order of these members: ucf is field 0, rf 1, uca 2, dcf
         // 3, dca 4 and selected 5.
         auto& u = m.Find("B")->unit;
         u.ucf = 6425.0;
         u.dcf = 3620.125;
         u.uca = 25.0;
         u.dca = 0.0;
         u.rf = lk70sim::RfState::Warm;
         u.selected = 3;
       },
       "B", "PACOS_", 10, 2,
       {{S, 2, 0, "6425.000"}, {S, 2, 3, "3620.125"}, {S, 2, 2, "25.0"}, {S, 2, 4, "0.0"}, {S, 2, 1, "WRM"},
        {S, 2, 5, "3"}}},
      {"values not applicable, RF off, no pre-select",
       [](Model& m) {
         auto& u = m.Find("A")->unit;
         // An emptied value reads N/A, padded to the eight characters of a frequency. A selected
         // value of 0 reads NONE instead, since no pre-select is a valid state.
         u.ucf.reset();
         u.dca.reset();
         u.rf = lk70sim::RfState::NotApplicable;
         u.selected = 0;
       },
       "A", "PACOS_", 6, 1, {{S, 1, 0, "N/A     "}, {S, 1, 4, "N/A"}, {S, 1, 1, "N/A"}, {S, 1, 5, "NONE"}}},
      {"maintenance with amplifier",
       [](Model& m) {
         auto& u = m.Find("A")->unit;
         // A negative and a zero temperature are both readings; only the emptied hpt reads N/A.
         u.uct = -5;
         u.dct = 0;
         u.hpt.reset();
         u.tuv = 10.0;
         u.tiv = 5.5;
         u.hpv = 13.8;
       },
       "A", "PACMS_", 7, 1,
       {{S, 1, 6, "-5"}, {S, 1, 7, "0"}, {S, 1, 8, "N/A"}, {S, 1, 9, "10.0"}, {S, 1, 11, "5.5"}, {S, 1, 12, "13.8"}}},
      {"maintenance without amplifier", [](Model& m) { m.Find("A")->unit.options.hpa = false; }, "A", "PACMS_", 7,
       1, {{S, 1, 12, "N/A "}, {S, 1, 6, "38"}}},
      {"faults of a unit",
       [](Model& m) {
         Device& a = *m.Find("A");
         // A unit's indicators start at field 13, and HPA, at index 5, lands in field 18. Fields
         // beside the changed ones are expected to be OK, so an indicator decoded one place off is
         // noticed.
         a.faults[a.FaultIndex("HPA")] = Indicator::Fault;
         a.faults[a.FaultIndex("UTM")] = Indicator::NotApplicable;
         a.faults[a.FaultIndex("ITM")] = Indicator::Fault;
         a.faults[a.FaultIndex("DTM")] = Indicator::NotApplicable;
       },
       "A", "PACFS_", 8, 1,
       {{S, 1, 13, "OK "}, {S, 1, 18, "FLT"}, {S, 1, 21, "N/A"}, {S, 1, 23, "N/A"}, {S, 1, 25, "FLT"},
        {S, 1, 19, "OK "}, {S, 1, 22, "OK "}, {S, 1, 24, "OK "}}},
      {"legacy unit software",
       [](Model& m) {
         Device& b = *m.Find("B");
         b.identification = lk70sim::kLegacyUnitIdentification;
         b.faults[b.FaultIndex("UL")] = Indicator::NotApplicable;
         b.faults[b.FaultIndex("DL")] = Indicator::Fault;
       },
       "B", "PACFS_", 12, 2, {{S, 2, 14, "OK "}, {S, 2, 15, "FLT"}, {S, 2, 19, "OK "}}},
  };
  Run(cases);
}

TEST_F(SimRepliesDecode, IdentificationsPreselectsAndPrograms) {
  const std::vector<Case> cases = {
      {"full pre-selects at a three-digit address",
       [](Model& m) {
         auto& u = m.Find("A")->unit;
         // Each pre-select takes six fields, so the three begin at 1, 7 and 13. The second is not
         // stored and must show blanks rather than its zeros.
         u.preselects[0] = {true, 6123.125, 3999.875, 25.0, 12.5};
         u.preselects[1] = {false, 0, 0, 0, 0};
         u.preselects[2] = {true, 6000.0, 3700.0, 5.0, 0.5};
       },
       "A", "SEL_", 21, 1,
       {{P, 1, 1, "6123.125"}, {P, 1, 2, "3999.875"}, {P, 1, 4, "25"}, {P, 1, 5, "12.5"}, {P, 1, 7, "      "},
        {P, 1, 10, "  "}, {P, 1, 13, "6000.000"}, {P, 1, 14, "3700.000"}, {P, 1, 16, "5 "}, {P, 1, 17, "0.5"}}},
  };
  Run(cases, 121);
  // Three pre-selects at their widest still decode at a three-digit address.
  Model model = Model::Redundant(121);
  for (auto& p : model.Find("B")->unit.preselects) p = {true, 6123.125, 3999.875, 12.5, 12.5};
  Receive(22, 2, Ask(model, "B", "SEL_"), kPreselectScreen);
  EXPECT_EQ(Preselect(2, 13), "6123.125");
  EXPECT_EQ(Preselect(2, 17), "12.5");

  Model programs = Model::Redundant(6);
  programs.Find("A")->unit.preselects[1].stored = false;
  Receive(50, 1, Ask(programs, "A", "PGM_"));
  // PreselectProgrammed counts units from 0, with unit A first, whereas Receive above takes unit A
  // as device 1.
  EXPECT_TRUE(c.screens.PreselectProgrammed(0, 0));
  EXPECT_FALSE(c.screens.PreselectProgrammed(0, 1));
  EXPECT_FALSE(c.screens.PreselectProgrammed(0, 2));  // the third is empty by default

  Model ids = Model::Redundant(6);
  ids.Find("B")->identification = lk70sim::kUnitKIdentification;
  ids.Find("A")->mode = lk70sim::ReplyMode::Silent;
  // Set beforehand, so that the check below shows the switch unit's replies leave this text alone
  // while unit A is silent.
  c.devices.At(1).SetIdentification("No Communication");
  Receive(1, 0, Ask(ids, "S", "ET_"));  // unit B's new identification, once ...
  Receive(1, 0, Ask(ids, "S", "ET_"));  // ... and agreed
  EXPECT_EQ(c.devices.At(0).StatusText().str(), lk70sim::kSwitchIdentification);
  EXPECT_EQ(c.devices.At(1).StatusText().str(), "No Communication");  // unit A does not answer the switch unit
  EXPECT_EQ(c.devices.At(2).StatusText().str(), lk70sim::kUnitKIdentification);
  // No PACOS_ reply from unit B is read in this test, so its frequency field holds no reading yet.
  EXPECT_EQ(Status(2, 0), "XXXXX.X");
  Receive(5, 1, Ask(ids, "A", "ET_"));  // silent: no reply at all
  EXPECT_EQ(c.devices.At(1).StatusText().str(), "No Communication");
  ids.Find("A")->mode = lk70sim::ReplyMode::Normal;
  // One reply is enough to replace "No Communication"; the two agreeing replies are needed when
  // one identification changes to another.
  Receive(5, 1, Ask(ids, "A", "ET_"));
  EXPECT_EQ(c.devices.At(1).StatusText().str(), lk70sim::kUnitIdentification);
}

TEST_F(SimRepliesDecode, CommUtilValues) {
  // Two of these replies reach a second field. Unit B's address also lands in field 5 of the
  // switch unit's status, and an absent LFE marks field 8 as well as field 7.
  const std::vector<Case> cases = {
      {"switch unit's address, line, lock", [](Model& m) { m.Find("S")->locked = true; }, "S", "ASR_", 31, 0,
       {{C, 0, 0, "6"}}},
      {"switch lock", [](Model& m) { m.Find("S")->locked = true; }, "S", "LM_", 34, 0, {{C, 0, 4, "LK"}}},
      {"switch speed", nullptr, "S", "BR_", 32, 0, {{C, 0, 1, "9600"}}},
      {"unit address", nullptr, "B", "AS_", 41, 2, {{C, 2, 0, "8"}, {S, 0, 5, "8"}}},
      {"unit parity", [](Model& m) { m.Find("A")->line.parity = lk70sim::Parity::Odd; }, "A", "PS_", 37, 1,
       {{C, 1, 2, "OD"}}},
      {"unit RFJ", [](Model& m) { m.Find("A")->unit.rfj = "12"; }, "A", "RFJ_", 39, 1, {{C, 1, 5, "12"}}},
      {"unit RSW", [](Model& m) { m.Find("A")->unit.rswDependent = false; }, "A", "RSW_", 80, 1,
       {{C, 1, 6, "INDEP"}}},
      {"absent LFE takes LPE with it", [](Model& m) { m.Find("A")->unit.options.lfe = false; }, "A", "LFE_", 40, 1,
       {{C, 1, 7, "N/A"}, {C, 1, 8, "N/A"}}},
      {"absent RSW", [](Model& m) { m.Find("B")->unit.options.rsw = false; }, "B", "RSW_", 81, 2,
       {{C, 2, 6, "N/A"}}},
      {"XFE", [](Model& m) { m.Find("B")->unit.xfeOn = true; }, "B", "XFE_", 61, 2, {{C, 2, 10, "ON"}}},
  };
  Run(cases);
}

}  // namespace
}  // namespace trv::testing
