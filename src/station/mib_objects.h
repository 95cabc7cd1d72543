// The objects of TRV-LK70-MIB (mibs/TRV-LK70-MIB.txt) as values taken from
// the console's state, independent of the SNMP engine that serves them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace trv {

struct FaultRecord;
class Station;

using MibOid = std::vector<uint32_t>;

struct MibObject {
  enum class Type { Integer, Gauge, Counter, Text, Oid };
  MibOid oid;  // full object identifier of the instance
  Type type = Type::Integer;
  long number = 0;
  std::string text;
  MibOid oidValue;
};

// trvLk70MIB: enterprises.32473.70. 32473 is the number IANA keeps for
// examples and documentation (RFC 5612); it stands for the maker's own
// enterprise number until that is registered (see the README).
inline const MibOid& MibRoot() {
  static const MibOid root{1, 3, 6, 1, 4, 1, 32473, 70};
  return root;
}
// The root followed by more sub-identifiers.
MibOid MibOidOf(std::initializer_list<uint32_t> tail);

// Sub-identifiers under the root.
namespace mib {
constexpr uint32_t kNotifications = 0;
constexpr uint32_t kObjects = 1;
// Under kObjects:
constexpr uint32_t kConfiguration = 1;  // scalar
constexpr uint32_t kDeviceTable = 2;
constexpr uint32_t kIndicatorTable = 3;
constexpr uint32_t kReadingTable = 4;
constexpr uint32_t kFaultLog = 5;
// Device table columns.
constexpr uint32_t kDeviceName = 2;
constexpr uint32_t kDeviceAddress = 3;
constexpr uint32_t kDeviceIdentification = 4;
constexpr uint32_t kDeviceCommState = 5;
constexpr uint32_t kDeviceStatusText = 6;
constexpr uint32_t kDeviceFaultCount = 7;
constexpr uint32_t kDeviceLineSpeed = 8;
constexpr uint32_t kDeviceLineParity = 9;
constexpr uint32_t kDeviceRefusedReplies = 10;
// Indicator table columns.
constexpr uint32_t kIndicatorLabel = 2;
constexpr uint32_t kIndicatorState = 3;
constexpr uint32_t kIndicatorText = 4;
constexpr uint32_t kIndicatorFaultText = 5;
constexpr uint32_t kIndicatorDevice = 6;
// Reading table columns.
constexpr uint32_t kReadingLabel = 2;
constexpr uint32_t kReadingText = 3;
constexpr uint32_t kReadingUnits = 4;
constexpr uint32_t kReadingValue = 5;
constexpr uint32_t kReadingValueUnits = 6;
constexpr uint32_t kReadingDevice = 7;
// Fault log scalars.
constexpr uint32_t kFaultCount = 1;
constexpr uint32_t kFaultNewestDate = 2;
constexpr uint32_t kFaultNewestTime = 3;
constexpr uint32_t kFaultNewestEquipment = 4;
constexpr uint32_t kFaultNewestText = 5;
constexpr uint32_t kFaultNewestDateAndTime = 6;
// Notifications.
constexpr uint32_t kFaultRecorded = 1;
constexpr uint32_t kCommunicationLost = 2;
constexpr uint32_t kCommunicationRestored = 3;
constexpr uint32_t kFaultCleared = 4;
constexpr uint32_t kFaultLogCleared = 5;
// Enumerations.
constexpr long kAnswering = 1, kNoCommunication = 2;
constexpr long kIndicatorOk = 1, kIndicatorFault = 2, kIndicatorLatched = 3, kIndicatorNotApplicable = 4,
               kIndicatorUnknown = 5;
constexpr long kParityEven = 1, kParityOdd = 2, kParityNone = 3, kParityUnknown = 4;
constexpr long kRedundant = 1, kSingle = 2;
}  // namespace mib

// Every instance the console publishes now, in OID order.
std::vector<MibObject> PublishedObjects(const Station& station);
// A digest of everything PublishedObjects reads (a source added there
// belongs here too): equal digests, equal tables.
uint64_t PublishedStateSignature(const Station& station);

// Single instances, for the notifications. Table index of a device is
// device + 1; of an indicator, its place (1..13) among the device's.
MibObject DeviceObject(const Station& station, uint32_t column, int device);
MibObject IndicatorObject(const Station& station, uint32_t column, int device, int field);
// The indicator place (1..) of a status field, or 0 when it is none; the
// fields of a device's indicators.
int IndicatorPlaceOf(int device, int field);
int FirstIndicatorField(int device);
int IndicatorCount(int device);
// One of the fault log's scalars (kFaultNewest...) for a record; the
// DateAndTime one is absent (empty oid) for a record whose time is no
// date (the empty log's).
MibObject FaultLogObject(uint32_t column, const FaultRecord& record);
// A record's date ("MM/DD/YY") and time ("HH:MM:SS") as an SNMPv2
// DateAndTime of 8 octets, local time; empty when they are no date. Two
// year digits from 70 stand for 19xx, below for 20xx.
std::string DateAndTimeOf(std::string_view date, std::string_view time);

// Shared by the tables and their tests: the state an indicator text
// stands for, and a shown number as an integer in units of 10^-decimals
// (false when the text holds no number).
long IndicatorStateOf(std::string_view shown);
bool ScaledNumber(std::string_view text, int decimals, long& value);

}  // namespace trv
