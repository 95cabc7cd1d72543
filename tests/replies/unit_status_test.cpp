/*
 * Feeds status replies to the console as hex payloads and checks the text they leave in the status
 * table, so decoding is tested without looking at the drawn screen. A reply passes through Receive
 * into the column of the device it names, and Status(device, field) reads the result back. Within
 * a test the table keeps its values from one reply to the next, so the order of the payload rows
 * matters.
 */
#include <string>

#include "replies/reply_fixture.h"

namespace trv::testing {
namespace {

class UnitStatus : public ReplyTest {};

TEST_F(UnitStatus, OperatingStatusTable) {
  struct Case { const char* payload; const char* ucf; const char* dcf; const char* uca; const char* dca; const char* rf; const char* sel; };
  // Worked from the second row: 1220 hex is 4640 steps of 0.125, or 580, which gives 5845 + 580 =
  // 6425.000 for UCF and 3620 + 580 = 4200.000 for DCF. FA is 250 tenths, or 25.0. A frequency of
  // FFFF or an attenuation of FF reads N/A.
  const Case cases[] = {
      {"00000000190550", "5845.000", "3620.000", "2.5", "0.5", "ON", "NONE"},
      {"12201220FA0034", "6425.000", "4200.000", "25.0", "0.0", "WRM", "2"},
      {"FFFFFFFFFFFF82", "N/A     ", "N/A     ", "N/A", "N/A", "N/A", "1"},
      {"0001000100FF18", "5845.125", "3620.125", "0.0", "N/A", "OFF", "3"},
  };
  for (const Case& k : cases) {
    Receive(6, kUnitA, Reply("PACOS_", k.payload));
    EXPECT_EQ(Status(1, 0), k.ucf) << k.payload;
    EXPECT_EQ(Status(1, 3), k.dcf) << k.payload;
    EXPECT_EQ(Status(1, 2), k.uca) << k.payload;
    EXPECT_EQ(Status(1, 4), k.dca) << k.payload;
    EXPECT_EQ(Status(1, 1), k.rf) << k.payload;
    EXPECT_EQ(Status(1, 5), k.sel) << k.payload;
  }
}

TEST_F(UnitStatus, RepliesOfUnitBFillUnitBsColumn) {
  Receive(10, kUnitB, Reply("PACOS_", "00000000190550"));
  EXPECT_EQ(Status(2, 0), "5845.000");
  // Unit A has had no reply, so its field must still hold the template.
  EXPECT_EQ(Status(1, 0), "XXXX.XXX");
}

TEST_F(UnitStatus, MaintenanceTable) {
  struct Case { const char* payload; const char* uct; const char* dct; const char* hpt; const char* tuv; const char* hpv; };
  // Temperatures are offset by 50: 32 hex is 50 and reads 0, 00 reads -50, 33 reads 1. FF reads
  // N/A.
  const Case cases[] = {
      {"3200FFFF", "0", "-50", "N/A", "N/A", nullptr},
      // Twelve characters: the unit has no amplifier voltage.
      {"FF3233C8C8C8", "N/A", "0", "1", "9.6", "N/A "},
      {"FF3233C8C8C8FF", "N/A", "0", "1", "9.6", "N/A"},
      {"FF3233C8C8C8C8", "N/A", "0", "1", "9.6", "13.8"},
  };
  for (const Case& k : cases) {
    Receive(7, kUnitA, Reply("PACMS_", k.payload));
    EXPECT_EQ(Status(1, 6), k.uct) << k.payload;
    EXPECT_EQ(Status(1, 7), k.dct) << k.payload;
    EXPECT_EQ(Status(1, 8), k.hpt) << k.payload;
    EXPECT_EQ(Status(1, 9), k.tuv) << k.payload;
    // A null hpv marks a payload that ends before that reading, so there is nothing to compare.
    if (k.hpv != nullptr) {
      EXPECT_EQ(Status(1, 12), k.hpv) << k.payload;
    }
  }
  // The eight-character payload did not reach TDV, TIV or HPV; the later
  // ones set them.
  EXPECT_EQ(Status(1, 10), "9.6");
  EXPECT_EQ(Status(1, 11), "9.6");
}

TEST_F(UnitStatus, ShortMaintenancePayloadLeavesUnsentReadings) {
  Receive(7, kUnitA, Reply("PACMS_", "3232"));
  EXPECT_EQ(Status(1, 7), "0");
  EXPECT_EQ(Status(1, 8), "+XX");
  EXPECT_EQ(Status(1, 12), "XX.X");
}

TEST_F(UnitStatus, NotApplicableBitsByIdentification) {
  // "p" (0x70) in character 4 sets the not-applicable bits of DLD and DTM
  // and none of their fault bits; ILD has no such bit and reads OK.
  struct Case { const char* identification; const char* dld; };
  const Case cases[] = {{"740R SW_1.00", "OK "}, {"740 SW_2.03", "OK "}, {"740R SW_1.10", "N/A"}};
  for (const Case& k : cases) {
    c.devices.At(kUnitB).SetIdentification(k.identification);
    Receive(12, kUnitB, Reply("PACFS_", "000p0"));
    EXPECT_EQ(Status(2, 22), k.dld) << k.identification;
    EXPECT_EQ(Status(2, 23), k.dld) << k.identification;
    EXPECT_EQ(Status(2, 24), "OK ") << k.identification;
  }
}

TEST_F(UnitStatus, IndicatorsWithoutNotApplicableBitOnlyReadOkOrFault) {
  // 0x7F: every bit below 0x80.
  Receive(12, kUnitB, Reply("PACFS_", "\x7F\x7F\x7F\x7F\x7F"));
  EXPECT_EQ(Status(2, 24), "FLT");  // ILD
  EXPECT_EQ(Status(2, 25), "FLT");  // ITM
  EXPECT_EQ(Status(2, 13), "FLT");  // RST
  // UL has a not-applicable bit, and with all seven low bits set it wins over the fault.
  EXPECT_EQ(Status(2, 14), "N/A");  //  UL
  // ASSERT stops the test here, because back() on an empty log is undefined.
  ASSERT_FALSE(c.faults.FaultLog().empty());
  EXPECT_EQ(c.faults.FaultLog().back().equipment.str(), "Unit B");
}

}  // namespace
}  // namespace trv::testing
