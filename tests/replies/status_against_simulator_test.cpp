// The console polls the simulated redundant system under virtual time; after
// a few poll cycles every field of the status screen holds what the
// equipment reports.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "support/rig.h"
#include "virtual_peer.h"

namespace trv::testing {
namespace {

// Gives the three-character text of an indicator with no earlier fault. One that has recovered
// reads "OK*" on the screen, which this never returns.
const char* IndicatorText(lk70sim::Indicator indicator) {
  switch (indicator) {
    case lk70sim::Indicator::Fault: return "FLT";
    case lk70sim::Indicator::NotApplicable: return "N/A";
    default: return "OK ";
  }
}

class StatusAgainstSimulator : public ::testing::Test {
 protected:
  // Unit B gets values unlike unit A's, so a field filled from the wrong unit shows up. The peer
  // is attached before the console starts, so that the first polls already find their equipment.
  void SetUp() override {
    lk70sim::Device& sw = *peer.model().SwitchUnit();
    sw.sw.uplinkSwitch = 'B';
    sw.sw.downlinkAuto = false;
    sw.sw.v32 = 27.5;
    // Indicator 4 of the switch unit appears in status field 10 + 4 = 14.
    sw.faults[4] = lk70sim::Indicator::NotApplicable;  // ULA
    lk70sim::Device& b = *peer.model().Unit('B');
    b.unit.ucf = 6425.0;
    b.unit.dcf = std::nullopt;
    b.unit.uca = 0.5;
    b.unit.rf = lk70sim::RfState::Warm;
    b.unit.selected = 0;
    b.unit.uct = -12;
    b.unit.hpt = std::nullopt;
    b.unit.options.hpa = false;
    b.faults[5] = lk70sim::Indicator::NotApplicable;  // HPA
    rig.serial.SetPeer(&peer);
    rig.StartAsIfConfigured(true, 6, 0, 0);
  }
  std::string Status(int device, int field) { return rig.console->screens.Status(device, field).value.str(); }
  // A voltage travels as one byte and is shown with one decimal, so an exact match cannot be
  // expected: on the 32 V field FF reads 54.3, about 0.21 V per step. Text that is no number reads
  // as 0 and fails for the voltages used here.
  void ExpectVolts(int device, int field, double volts) {
    const std::string text = Status(device, field);
    EXPECT_NEAR(std::strtod(text.c_str(), nullptr), volts, 0.15) << "device " << device << " field " << field << " '" << text << "'";
  }
  // Relies on the model listing its indicators in the order of the screen fields, which begin at
  // 10 for the switch unit and 13 for a unit.
  void ExpectIndicators(int device, int firstField, const lk70sim::Device& model) {
    for (int i = 0; i < model.FaultCount(); ++i)
      EXPECT_EQ(Status(device, firstField + i), IndicatorText(model.faults[i])) << model.name << " " << model.FaultTable()[i].name;
  }

  Rig rig;
  // The same number goes to StartAsIfConfigured; the unit addresses 7 and 8 expected on the switch
  // unit's fields follow from it.
  lk70sim::VirtualPeer peer{lk70sim::Model::Redundant(6)};
};

TEST_F(StatusAgainstSimulator, EveryStatusFieldTakesTheEquipmentsValue) {
  rig.RunFor(40.0);  // more than three poll cycles of 12 s
  const lk70sim::Device& sw = *peer.model().SwitchUnit();
  EXPECT_EQ(Status(0, 0), "B");
  EXPECT_EQ(Status(0, 1), "AUTO");
  EXPECT_EQ(Status(0, 2), "A");
  EXPECT_EQ(Status(0, 3), "MAN");
  EXPECT_EQ(Status(0, 4), "7");
  EXPECT_EQ(Status(0, 5), "8");
  ExpectVolts(0, 6, sw.sw.xva);
  ExpectVolts(0, 7, sw.sw.xvb);
  ExpectVolts(0, 8, sw.sw.v5);
  ExpectVolts(0, 9, sw.sw.v32);
  ExpectIndicators(0, 10, sw);

  // SetUp leaves unit A alone, so these texts are the simulator's own starting values and must
  // change along with them.
  const lk70sim::Device& a = *peer.model().Unit('A');
  EXPECT_EQ(Status(1, 0), "6123.500");
  EXPECT_EQ(Status(1, 1), "ON");
  EXPECT_EQ(Status(1, 2), "5.0");
  EXPECT_EQ(Status(1, 3), "3900.000");
  EXPECT_EQ(Status(1, 4), "12.5");
  EXPECT_EQ(Status(1, 5), "1");
  EXPECT_EQ(Status(1, 6), "38");
  EXPECT_EQ(Status(1, 7), "36");
  EXPECT_EQ(Status(1, 8), "45");
  for (int field : {9, 10, 11}) ExpectVolts(1, field, 10.0);
  ExpectVolts(1, 12, 12.0);
  ExpectIndicators(1, 13, a);

  const lk70sim::Device& b = *peer.model().Unit('B');
  EXPECT_EQ(Status(2, 0), "6425.000");
  EXPECT_EQ(Status(2, 1), "WRM");
  EXPECT_EQ(Status(2, 2), "0.5");
  // The missing DCF fills the whole eight-character frequency field, hence the blanks.
  EXPECT_EQ(Status(2, 3), "N/A     ");
  EXPECT_EQ(Status(2, 5), "NONE");
  EXPECT_EQ(Status(2, 6), "-12");
  EXPECT_EQ(Status(2, 8), "N/A");
  EXPECT_EQ(Status(2, 12), "N/A ");
  ExpectIndicators(2, 13, b);

  // The screen shows them too.
  EXPECT_EQ(rig.Text(7, 35, 8), "6123.500");
  EXPECT_EQ(rig.Text(7, 61, 8), "6425.000");
  EXPECT_EQ(rig.Text(7, 10, 1), "B");
  // The two indicators set to not applicable must not be logged as faults.
  EXPECT_TRUE(rig.console->faults.FaultLog().empty());
}

// With a 12 s poll cycle, the first 15 s let LNA be read as healthy, the next 36 s show the fault
// for about three cycles, and the last 24 s cover its recovery. Repeated sightings must still give
// one record.
TEST_F(StatusAgainstSimulator, FaultThatComesAndGoesIsRecordedOnceAndStaysMarked) {
  rig.RunFor(15.0);
  lk70sim::Device& a = *peer.model().Unit('A');
  // A negative index would reach outside the fault list below, so the test stops here if the name
  // is unknown.
  const int lna = a.FaultIndex("LNA");
  ASSERT_GE(lna, 0);
  a.faults[lna] = lk70sim::Indicator::Fault;
  rig.RunFor(36.0);
  EXPECT_EQ(Status(1, 13 + lna), "FLT");
  ASSERT_EQ(rig.console->faults.FaultLog().size(), 1u);
  EXPECT_EQ(rig.console->faults.FaultLog().front().equipment.str(), "Unit A");

  a.faults[lna] = lk70sim::Indicator::Ok;
  rig.RunFor(24.0);
  // The star stays after recovery because the fault latch has not been cleared.
  EXPECT_EQ(Status(1, 13 + lna), "OK*");
  EXPECT_EQ(rig.console->faults.FaultLog().size(), 1u);
}

}  // namespace
}  // namespace trv::testing
