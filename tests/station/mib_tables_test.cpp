// The published objects taken from a console that has polled the
// in-process simulator: rows per configuration, values as the screen
// shows them, numbers in their stated units, OID order for GETNEXT.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "station/agent_link.h"
#include "station/mib_objects.h"
#include "support/rig.h"
#include "virtual_peer.h"

namespace trv::testing {
namespace {

using Objects = std::map<MibOid, MibObject>;

// Copies the published objects into a map for lookup by OID. The copy does not follow the console,
// so it must be taken again after a change. A repeated OID would be dropped silently here, which
// is why the order check below walks the list itself.
Objects ByOid(Console& c) {
  Objects out;
  for (MibObject& o : PublishedObjects(c)) out.emplace(o.oid, o);
  return out;
}

// Builds the OID of one table cell: the table, the entry node 1, the column, then the row's index.
// Devices count from 1 here, so {2, 6} is the sixth row of unit A, which the console holds as
// device 1.
MibOid Column(uint32_t table, uint32_t column, std::initializer_list<uint32_t> index) {
  MibOid oid = MibOidOf({mib::kObjects, table, 1, column});
  oid.insert(oid.end(), index.begin(), index.end());
  return oid;
}

// A console joined to a simulated system. The serial port keeps a pointer to peer, so the two must
// stay together in place. Changes to the model belong between construction and Start, so that the
// first poll already sees them.
struct Polled {
  Rig rig;
  lk70sim::VirtualPeer peer;
  explicit Polled(bool redundant)
      : peer(redundant ? lk70sim::Model::Redundant(1) : lk70sim::Model::Single(1)) {
    rig.serial.SetPeer(&peer);
  }
  // Takes the same value as the constructor; otherwise the console would be configured for a
  // different system from the one that answers.
  void Start(bool redundant) {
    rig.StartAsIfConfigured(redundant, 1, 0, 0);
    rig.RunFor(40.0);  // more than three poll cycles
  }
};

TEST(MibTables, RedundantSystemAsTheStatusScreenShowsIt) {
  Polled p(true);
  lk70sim::Device& a = *p.peer.model().Unit('A');
  a.unit.ucf = 6123.5;
  a.unit.uct = -12;
  a.faults[5] = lk70sim::Indicator::Fault;  // HPA
  p.Start(true);
  Console& c = *p.rig.console;
  const Objects o = ByOid(c);

  EXPECT_EQ(o.at(MibOidOf({mib::kObjects, mib::kConfiguration, 0})).number, mib::kRedundant);
  for (uint32_t d = 1; d <= 3; ++d) {
    EXPECT_EQ(o.at(Column(mib::kDeviceTable, mib::kDeviceCommState, {d})).number, mib::kAnswering) << d;
    // The switch unit has address 1 and the units 2 and 3, so in this setup the address equals the
    // row number.
    EXPECT_EQ(o.at(Column(mib::kDeviceTable, mib::kDeviceAddress, {d})).number, static_cast<long>(d)) << d;
    EXPECT_EQ(o.at(Column(mib::kDeviceTable, mib::kDeviceLineSpeed, {d})).number, 9600) << d;
    EXPECT_EQ(o.at(Column(mib::kDeviceTable, mib::kDeviceLineParity, {d})).number, mib::kParityEven) << d;
  }
  EXPECT_EQ(o.at(Column(mib::kDeviceTable, mib::kDeviceIdentification, {2})).text, "740 SW_2.10");
  EXPECT_EQ(o.at(Column(mib::kDeviceTable, mib::kDeviceFaultCount, {2})).number, 1);
  EXPECT_EQ(o.at(Column(mib::kDeviceTable, mib::kDeviceFaultCount, {3})).number, 0);

  // Every indicator's text is the field's; HPA of unit A is the sixth.
  for (int field = 13; field <= 25; ++field) {
    // Status fields 13 to 25 become rows 1 to 13; HPA, in field 18, is row 6.
    const uint32_t n = static_cast<uint32_t>(field - 12);
    EXPECT_EQ(o.at(Column(mib::kIndicatorTable, mib::kIndicatorText, {2, n})).text, c.screens.Status(1, field).value.str());
  }
  EXPECT_EQ(o.at(Column(mib::kIndicatorTable, mib::kIndicatorLabel, {2, 6})).text, "HPA");
  EXPECT_EQ(o.at(Column(mib::kIndicatorTable, mib::kIndicatorState, {2, 6})).number, mib::kIndicatorFault);
  // The row next to the fault stays OK, so a shift by one row would show.
  EXPECT_EQ(o.at(Column(mib::kIndicatorTable, mib::kIndicatorState, {2, 7})).number, mib::kIndicatorOk);
  EXPECT_EQ(o.at(Column(mib::kIndicatorTable, mib::kIndicatorFaultText, {2, 6})).text,
            "HPA:  High Power Amplifier fault");
  EXPECT_EQ(o.count(Column(mib::kIndicatorTable, mib::kIndicatorText, {1, 11})), 0u);  // the switch unit has ten

  // Readings: text as shown, numbers in their units, none for states.
  EXPECT_EQ(o.at(Column(mib::kReadingTable, mib::kReadingLabel, {2, 1})).text, "UCF");
  EXPECT_EQ(o.at(Column(mib::kReadingTable, mib::kReadingText, {2, 1})).text, "6123.500");
  // The number is the shown text scaled to its unit without a fraction: 6123.500 with three
  // decimals becomes 6123500 kHz.
  EXPECT_EQ(o.at(Column(mib::kReadingTable, mib::kReadingValue, {2, 1})).number, 6123500);
  EXPECT_EQ(o.at(Column(mib::kReadingTable, mib::kReadingValueUnits, {2, 1})).text, "kHz");
  EXPECT_EQ(o.at(Column(mib::kReadingTable, mib::kReadingText, {2, 2})).text, "ON");
  // A state such as ON has no number, so the value cell is absent rather than 0.
  EXPECT_EQ(o.count(Column(mib::kReadingTable, mib::kReadingValue, {2, 2})), 0u);
  // Reading rows are the status field number plus one: UCT is field 6 and so row 7.
  EXPECT_EQ(o.at(Column(mib::kReadingTable, mib::kReadingValue, {2, 7})).number, -12);  // UCT
  EXPECT_EQ(o.at(Column(mib::kReadingTable, mib::kReadingUnits, {2, 7})).text, "C");
  EXPECT_EQ(o.count(Column(mib::kReadingTable, mib::kReadingText, {2, 13})), 0u);  // no HPV without a 740R

  // The newest fault record.
  EXPECT_EQ(o.at(MibOidOf({mib::kObjects, mib::kFaultLog, mib::kFaultCount, 0})).number, 1);
  EXPECT_EQ(o.at(MibOidOf({mib::kObjects, mib::kFaultLog, mib::kFaultNewestEquipment, 0})).text, "Unit A");

  // Strictly increasing, all under our root: GETNEXT walks them in order.
  const std::vector<MibObject> list = PublishedObjects(c);
  // Strictly less also rules out an OID published twice. GETNEXT needs this order to move forward
  // from any object to the next.
  for (std::size_t k = 1; k < list.size(); ++k) ASSERT_LT(list[k - 1].oid, list[k].oid) << k;
  for (const MibObject& x : list) ASSERT_EQ(MibOid(x.oid.begin(), x.oid.begin() + 8), MibRoot());
}

TEST(MibTables, SingleTerminalHasOneRowAndSilenceShowsInItsState) {
  Polled p(false);
  p.Start(false);
  Console& c = *p.rig.console;
  Objects o = ByOid(c);
  EXPECT_EQ(o.at(MibOidOf({mib::kObjects, mib::kConfiguration, 0})).number, mib::kSingle);
  EXPECT_EQ(o.count(Column(mib::kDeviceTable, mib::kDeviceName, {1})), 0u);
  EXPECT_EQ(o.count(Column(mib::kDeviceTable, mib::kDeviceName, {3})), 0u);
  // The single terminal keeps row 2, its console device 1 plus one, and rows 1 and 3 do not exist.
  EXPECT_EQ(o.at(Column(mib::kDeviceTable, mib::kDeviceName, {2})).text, "MXU-740 terminal");

  p.peer.Silent("T");
  // The terminal falls silent only after it has answered, so this covers the loss of a working
  // line. The wait is asserted because the checks below have no meaning until the console has
  // noticed.
  ASSERT_TRUE(p.rig.RunUntil([&] { return c.devices.At(1).NoCommunication(); }, 60.0));
  o = ByOid(c);
  EXPECT_EQ(o.at(Column(mib::kDeviceTable, mib::kDeviceCommState, {2})).number, mib::kNoCommunication);
  // The trailing space belongs to the console's text and is published unchanged.
  EXPECT_EQ(o.at(Column(mib::kDeviceTable, mib::kDeviceStatusText, {2})).text, "No Communication ");
}

// The value is compared only where number is true; for refused texts it is a filler.
struct NumberCase {
  const char* text;
  int decimals;
  bool number;
  long value;
};

TEST(MibTables, ShownNumbersInStatedUnits) {
  // The decimals give the scale, not the digits required: "5" with one decimal is 50, and "1.25"
  // is 12 because the extra digit is dropped. A sign and surrounding spaces are accepted, a
  // trailing unit is not. The last number exceeds 32 bits and is refused even where long is wider.
  const NumberCase cases[] = {
      {"6123.500", 3, true, 6123500}, {"12.5", 1, true, 125},  {"5", 1, true, 50},    {"+38", 0, true, 38},
      {"-12", 0, true, -12},          {" 24.5 ", 1, true, 245}, {"1.25", 1, true, 12}, {"N/A", 1, false, 0},
      {"XX.X", 1, false, 0},          {"ON", 0, false, 0},      {"", 0, false, 0},     {"12.5V", 1, false, 0},
      {"99999999999", 0, false, 0},
  };
  for (const NumberCase& k : cases) {
    long value = 0;
    EXPECT_EQ(ScaledNumber(k.text, k.decimals, value), k.number) << k.text;
    if (k.number) {
      EXPECT_EQ(value, k.value) << k.text;
    }
  }
}

TEST(MibTables, RecordTimesAsDateAndTime) {
  struct Case {
    const char* date;
    const char* time;
    std::string octets;  // empty: no date
  };
  // The octets are the year in two bytes, high byte first, then month, day, hour, minute, second
  // and tenths: 0x07EA is 2026. The explicit length of 8 keeps the zero bytes. Two-digit years
  // turn between 69 and 70, so 70 is 1970 and 69 is 2069.
  const Case cases[] = {
      {"12/24/26", "09:03:23", std::string("\x07\xEA\x0C\x18\x09\x03\x17\x00", 8)},
      {"03/05/96", "14:07:09", std::string("\x07\xCC\x03\x05\x0E\x07\x09\x00", 8)},
      {"01/01/70", "00:00:60", std::string("\x07\xB2\x01\x01\x00\x00\x3C\x00", 8)},  // a leap second
      {"12/31/69", "23:59:59", std::string("\x08\x15\x0C\x1F\x17\x3B\x3B\x00", 8)},
      {"", "", ""},                  // the empty log's newest record
      {"13/01/26", "09:03:23", ""},  // no month 13
      {"12/24/26", "24:00:00", ""},
      {"12-24-26", "09:03:23", ""},
      {"1/24/26", "09:03:23", ""},
      {"12/24/2x", "09:03:23", ""},
  };
  for (const Case& k : cases) EXPECT_EQ(DateAndTimeOf(k.date, k.time), k.octets) << k.date << " " << k.time;
}

TEST(MibTables, OnlyLocalAgentXSocketsAreTaken) {
  // A path or a loopback host is accepted, with or without its prefix. The host must match as a
  // whole: the last case merely begins like the loopback address and is refused. A prefix with no
  // path after it is refused too.
  const struct {
    const char* socket;
    bool ok;
  } cases[] = {
      {"/var/agentx/master", true},      {"unix:/tmp/agentx", true},       {"tcp:127.0.0.1:705", true},
      {"tcp:localhost:705", true},       {"tcp:[::1]:705", true},           {"127.0.0.1:705", true},
      {"tcp:192.0.2.7:705", false},      {"tcp:nms.example:705", false},    {"unix:", false},
      {"", false},                       {"tcp:127.0.0.1.5:705", false},
  };
  for (const auto& k : cases) EXPECT_EQ(AcceptableAgentXSocket(k.socket), k.ok) << k.socket;
}

}  // namespace
}  // namespace trv::testing
