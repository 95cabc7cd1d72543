// The MIB's tables: how each column is taken from the console's state.
// Which status fields are indicators and readings, with their units, is
// each device kind's (devices/).
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include "console/console.h"
#include "station/mib_objects.h"

namespace trv {

namespace {

// Turns the console's state into a sorted list of SNMP objects, and into a hash that tells whether
// that list may have changed. PublishedObjects goes through the devices in the configuration and
// then the fault log, and asks one builder per table for the object at a given column. A builder
// answers with an empty OID when the state has no value to give, and the list leaves that object
// out. PublishedStateSignature reads the same sources without building anything, so a source added
// to a table must be added there too, or its changes go unnoticed until the next periodic rebuild.
std::string Trimmed(std::string_view text) {
  std::size_t a = 0, b = text.size();
  while (a < b && (text[a] == ' ' || text[a] == '=')) ++a;
  while (b > a && (text[b - 1] == ' ' || text[b - 1] == '=')) --b;
  return std::string(text.substr(a, b - a));
}

// Texts from the line are shown as the screen shows them, but an SNMP
// DisplayString holds printable ASCII only.
std::string Printable(std::string_view text) {
  std::string out;
  // A byte of 0x80 or above fails one of the two tests whether char is signed or not, so it
  // becomes a dot as well. One byte gives one character, which keeps the length.
  for (char ch : text) out += (ch >= 0x20 && ch < 0x7F) ? ch : '.';
  return out;
}

// Reads the digits after leading blanks and ignores whatever follows them, so text after the
// number does no harm. found tells a real 0 from a text with no digits, where the result is also
// 0.
long LeadingNumber(std::string_view text, bool& found) {
  long value = 0;
  std::size_t k = 0;
  while (k < text.size() && text[k] == ' ') ++k;
  found = false;
  for (; k < text.size() && text[k] >= '0' && text[k] <= '9'; ++k) {
    found = true;
    // Keeps at most nine significant digits, so the value fits a 32-bit long. Further digits are
    // dropped without notice: "1234567890" gives 123456789.
    if (value < 100000000) value = value * 10 + (text[k] - '0');
  }
  return value;
}

// Without redundancy only device 1 exists; devices 0 and 2 then get no rows.
bool InConfiguration(const Console& c, int device) {
  return c.settings.Redundant() == 1 ? device >= 0 && device <= 2 : device == 1;
}

// The equipment name as the fault log writes it.
std::string_view ShortDeviceName(int device) { return DeviceAt(device).name; }

// Gives -1 unless both characters are digits. The length is tested first, so a short text is not
// read past its end.
int TwoDigits(std::string_view text, std::size_t at) {
  if (at + 2 > text.size() || !std::isdigit(static_cast<unsigned char>(text[at])) ||
      !std::isdigit(static_cast<unsigned char>(text[at + 1])))
    return -1;
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

MibObject Integer(MibOid oid, long value, MibObject::Type type = MibObject::Type::Integer) {
  MibObject o;
  o.oid = std::move(oid);
  o.type = type;
  o.number = value;
  return o;
}

// Text passes through Printable here, so binary octets must not take this way; FaultLogObject
// fills its date-and-time object by hand for that reason.
MibObject Text(MibOid oid, std::string_view text) {
  MibObject o;
  o.oid = std::move(oid);
  o.type = MibObject::Type::Text;
  o.text = Printable(text);
  return o;
}

// The 1 is the table's entry node, which SNMP places between a table and its columns. The index
// follows the column: {2, 5} ends the OID in column.2.5.
MibOid Column(uint32_t table, uint32_t column, std::initializer_list<uint32_t> index) {
  MibOid oid = MibOidOf({mib::kObjects, table, 1, column});
  oid.insert(oid.end(), index.begin(), index.end());
  return oid;
}

// A device that stops answering has its status text replaced by the no-communication message. The
// last identification stands in for it, so the device keeps its identity and its HPV rows while it
// is silent.
std::string_view IdentificationOf(Console& c, int device) {
  return c.devices.At(device).NoCommunication() ? c.station.LastIdentification(device).view()
                                                : c.devices.At(device).StatusText().view();
}

// Only units that report a 740R carry the HPV reading (as on the screen).
bool HasHpv(Console& c, int device) { return IdentificationOf(c, device).find("740R") != std::string_view::npos; }

void AddDevice(Console& c, int device, std::vector<MibObject>& out) {
  // Relies on the device columns being numbered without a gap from the first to the last. A number
  // DeviceObject doesn't know would only be skipped.
  for (uint32_t column = mib::kDeviceName; column <= mib::kDeviceRefusedReplies; ++column) {
    MibObject o = DeviceObject(c, column, device);
    if (!o.oid.empty()) out.push_back(std::move(o));
  }
}

void AddIndicators(Console& c, int device, std::vector<MibObject>& out) {
  const int first = FirstIndicatorField(device);
  const int count = IndicatorCount(device);
  for (uint32_t column = mib::kIndicatorLabel; column <= mib::kIndicatorDevice; ++column)
    for (int field = first; field < first + count; ++field) out.push_back(IndicatorObject(c, column, device, field));
}

// The rows are each kind's (devices/), as its indicators are.
void AddReadings(Console& c, int device, std::vector<MibObject>& out) {
  const uint32_t d = static_cast<uint32_t>(device + 1);
  for (const MibReading& row : CapabilitiesOf(DeviceAt(device).kind).mibReadings) {
    // A skipped row does not shift the others, because the index below comes from the field's
    // number and not from a running count.
    if (row.only740R && !HasHpv(c, device)) continue;
    const ScreenField& f = c.screens.Status(device, row.field);
    const uint32_t n = static_cast<uint32_t>(row.field + 1);
    out.push_back(Text(Column(mib::kReadingTable, mib::kReadingLabel, {d, n}), Trimmed(f.label)));
    out.push_back(Text(Column(mib::kReadingTable, mib::kReadingText, {d, n}), Trimmed(f.value.view())));
    out.push_back(Text(Column(mib::kReadingTable, mib::kReadingUnits, {d, n}), row.units));
    long value = 0;
    // A reading that is no number, such as "N/A", has no value object in its row, while its text
    // column still shows what the screen says.
    if (ScaledNumber(f.value.view(), row.decimals, value))
      out.push_back(Integer(Column(mib::kReadingTable, mib::kReadingValue, {d, n}), value));
    out.push_back(Text(Column(mib::kReadingTable, mib::kReadingValueUnits, {d, n}), row.valueUnits));
    out.push_back(Text(Column(mib::kReadingTable, mib::kReadingDevice, {d, n}), ShortDeviceName(device)));
  }
}

}  // namespace

MibOid MibOidOf(std::initializer_list<uint32_t> tail) {
  MibOid oid = MibRoot();
  oid.insert(oid.end(), tail.begin(), tail.end());
  return oid;
}

// The comparison is exact, with the trailing blank of "OK " included: a trimmed "OK" would come
// out as unknown. Callers must pass the field's text as it stands.
long IndicatorStateOf(std::string_view shown) {
  if (shown == "OK ") return mib::kIndicatorOk;
  if (shown == "FLT") return mib::kIndicatorFault;
  if (shown == "OK*") return mib::kIndicatorLatched;
  if (shown == "N/A") return mib::kIndicatorNotApplicable;
  return mib::kIndicatorUnknown;  // the template, before the first reply
}

// Reads a decimal text as an integer scaled by 10 to the power of decimals: "-12.34" with one
// decimal gives whole 12, fraction 3, scale 10 and so -123. Surplus decimals are cut off, not
// rounded. On false, value is left as it was.
bool ScaledNumber(std::string_view text, int decimals, long& value) {
  std::size_t k = 0;
  while (k < text.size() && text[k] == ' ') ++k;
  // The sign is kept apart from the digits because in "-0.5" the whole part is 0 and could not
  // carry it.
  bool negative = false;
  if (k < text.size() && (text[k] == '+' || text[k] == '-')) negative = text[k++] == '-';
  long whole = 0, fraction = 0;
  int fractionDigits = 0;
  bool digits = false;
  for (; k < text.size() && std::isdigit(static_cast<unsigned char>(text[k])); ++k) {
    digits = true;
    // Tested before the next digit is added, so the multiplication cannot overflow a 32-bit long.
    // Eight digits pass; a ninth is refused once the first eight exceed 10000000.
    if (whole > 10000000) return false;  // no reading of the screen is that large
    whole = whole * 10 + (text[k] - '0');
  }
  if (k < text.size() && text[k] == '.') {
    for (++k; k < text.size() && std::isdigit(static_cast<unsigned char>(text[k])); ++k) {
      digits = true;
      if (fractionDigits < decimals) {
        fraction = fraction * 10 + (text[k] - '0');
        ++fractionDigits;
      }
    }
  }
  // Only blanks may follow the number: "N/A", "OFF" or "XX.X" are no numbers.
  for (; k < text.size(); ++k)
    if (text[k] != ' ') return false;
  // Refuses a blank text, a lone sign and a lone point, which all get this far without a digit.
  if (!digits) return false;
  // Fills up missing decimals: "12.5" with two decimals turns fraction 5 into 50, and the result
  // is 1250.
  for (; fractionDigits < decimals; ++fractionDigits) fraction *= 10;
  long scale = 1;
  for (int d = 0; d < decimals; ++d) scale *= 10;
  value = whole * scale + fraction;
  if (negative) value = -value;
  return true;
}

int FirstIndicatorField(int device) { return CapabilitiesOf(DeviceAt(device).kind).firstIndicatorField; }

// Each indicator has one fault text, so the length of that list is also the number of indicator
// rows.
int IndicatorCount(int device) {
  return static_cast<int>(CapabilitiesOf(DeviceAt(device).kind).faultTexts.size());
}

// Places count from 1, which leaves 0 to say that the field is no indicator of this device. With a
// first field of 5, field 7 has place 3.
int IndicatorPlaceOf(int device, int field) {
  const int first = FirstIndicatorField(device);
  return field >= first && field < first + IndicatorCount(device) ? field - first + 1 : 0;
}

// Packs MM/DD/YY and HH:MM:SS into the eight octets of SNMP's DateAndTime, with the year's high
// octet first. "03/15/24" and "13:05:09" become 07 E8 03 0F 0D 05 09 00. A text of another form or
// out of range gives an empty string.
std::string DateAndTimeOf(std::string_view date, std::string_view time) {
  if (date.size() != 8 || time.size() != 8 || date[2] != '/' || date[5] != '/' || time[2] != ':' || time[5] != ':')
    return "";
  const int month = TwoDigits(date, 0), day = TwoDigits(date, 3), yy = TwoDigits(date, 6);
  const int hour = TwoDigits(time, 0), minute = TwoDigits(time, 3), second = TwoDigits(time, 6);
  // The lower bounds also catch the -1 TwoDigits gives for non-digits. Second 60 is allowed
  // because DateAndTime provides for leap seconds.
  if (month < 1 || month > 12 || day < 1 || day > 31 || yy < 0 || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59 || second < 0 || second > 60)
    return "";
  // Two-digit years from 70 on belong to the 1900s, the others to the 2000s: 70 is 1970 and 69 is
  // 2069.
  const int year = yy >= 70 ? 1900 + yy : 2000 + yy;
  const char octets[8] = {static_cast<char>(year >> 8), static_cast<char>(year & 0xFF), static_cast<char>(month),
                          static_cast<char>(day),       static_cast<char>(hour),        static_cast<char>(minute),
                          static_cast<char>(second),    0};
  // The length is given explicitly because the octets contain zeros, midnight's hour for one, and
  // would otherwise end the string early.
  return std::string(octets, sizeof(octets));
}

// These are single values, not table rows, so their OIDs end in the instance 0 that SNMP gives a
// scalar.
MibObject FaultLogObject(uint32_t column, const FaultRecord& record) {
  const MibOid oid = MibOidOf({mib::kObjects, mib::kFaultLog, column, 0});
  switch (column) {
    case mib::kFaultNewestDate: return Text(oid, record.date.view());
    case mib::kFaultNewestTime: return Text(oid, record.time.view());
    case mib::kFaultNewestEquipment: return Text(oid, record.equipment.view());
    case mib::kFaultNewestText: return Text(oid, record.faultText.view());
    case mib::kFaultNewestDateAndTime: {
      MibObject o;
      o.text = DateAndTimeOf(record.date.view(), record.time.view());
      // A record whose date or time cannot be read has no such object; its four text columns are
      // published all the same.
      if (o.text.empty()) return MibObject{};
      o.oid = oid;
      o.type = MibObject::Type::Text;
      return o;
    }
    default: return MibObject{};
  }
}

// SNMP rows are numbered from 1 and devices from 0, hence the added one. An object with an empty
// OID means there is nothing to publish for this column.
MibObject DeviceObject(Console& c, uint32_t column, int device) {
  const uint32_t d = static_cast<uint32_t>(device + 1);
  MibOid oid = Column(mib::kDeviceTable, column, {d});
  switch (column) {
    case mib::kDeviceName: {
      const char* name = device == kSwitchUnit         ? "QBX-316 switch unit"
                         : c.settings.Redundant() != 1 ? "MXU-740 terminal"
                         : device == kUnitA            ? "MXU-740 unit A"
                                                       : "MXU-740 unit B";
      return Text(std::move(oid), name);
    }
    case mib::kDeviceAddress: {
      bool found = false;
      const long address = LeadingNumber(c.screens.CommUtil(device, kCommAddress).value.view(), found);
      if (!found) return MibObject{};
      return Integer(std::move(oid), address);
    }
    case mib::kDeviceIdentification:
      return Text(std::move(oid), Trimmed(IdentificationOf(c, device)));
    case mib::kDeviceCommState:
      return Integer(std::move(oid),
                     c.devices.At(device).NoCommunication() ? mib::kNoCommunication : mib::kAnswering);
    case mib::kDeviceStatusText: return Text(std::move(oid), c.devices.At(device).StatusText().view());
    case mib::kDeviceFaultCount: {
      const int first = FirstIndicatorField(device);
      const int count = IndicatorCount(device);
      long faults = 0;
      for (int field = first; field < first + count; ++field)
        if (c.screens.Status(device, field).value == "FLT") ++faults;
      // A gauge, since the count falls again when indicators recover; the refused replies below
      // are a counter.
      return Integer(std::move(oid), faults, MibObject::Type::Gauge);
    }
    case mib::kDeviceLineSpeed: {
      bool found = false;
      const long speed = LeadingNumber(c.screens.CommUtil(device, kCommBaudRate).value.view(), found);
      if (!found) return MibObject{};
      return Integer(std::move(oid), speed);
    }
    case mib::kDeviceLineParity: {
      const std::string_view parity = c.screens.CommUtil(device, kCommParity).value.view();
      // Only the first two letters decide, so the rest of the field's wording does not matter.
      const long code = parity.starts_with("EV")   ? mib::kParityEven
                        : parity.starts_with("OD") ? mib::kParityOdd
                        : parity.starts_with("NO") ? mib::kParityNone
                                                   : mib::kParityUnknown;
      return Integer(std::move(oid), code);
    }
    case mib::kDeviceRefusedReplies:
      return Integer(std::move(oid), static_cast<long>(c.replies.RefusedReplies(device)), MibObject::Type::Counter);
    default:
      return MibObject{};
  }
}

// The field must be one of the device's indicators: for another one the place, and with it the row
// index, would be 0. Rows are indexed by place here, but by field number in the readings table.
MibObject IndicatorObject(Console& c, uint32_t column, int device, int field) {
  const uint32_t d = static_cast<uint32_t>(device + 1);
  const uint32_t n = static_cast<uint32_t>(IndicatorPlaceOf(device, field));
  MibOid oid = Column(mib::kIndicatorTable, column, {d, n});
  const ScreenField& f = c.screens.Status(device, field);
  switch (column) {
    case mib::kIndicatorLabel: return Text(std::move(oid), Trimmed(f.label));
    case mib::kIndicatorState: return Integer(std::move(oid), IndicatorStateOf(f.value.view()));
    case mib::kIndicatorText: return Text(std::move(oid), f.value.view());
    case mib::kIndicatorFaultText: return Text(std::move(oid), FaultTextOf(device, field));
    case mib::kIndicatorDevice: return Text(std::move(oid), ShortDeviceName(device));
    default: return MibObject{};
  }
}

std::vector<MibObject> PublishedObjects(Console& c) {
  std::vector<MibObject> out;
  out.reserve(512);
  out.push_back(Integer(MibOidOf({mib::kObjects, mib::kConfiguration, 0}),
                        c.settings.Redundant() == 1 ? mib::kRedundant : mib::kSingle));
  for (int device = 0; device < 3; ++device) {
    if (!InConfiguration(c, device)) continue;
    AddDevice(c, device, out);
    AddIndicators(c, device, out);
    AddReadings(c, device, out);
  }
  const FaultList& log = c.faults.FaultLog();
  out.push_back(Integer(MibOidOf({mib::kObjects, mib::kFaultLog, mib::kFaultCount, 0}),
                        static_cast<long>(log.size()), MibObject::Type::Gauge));
  const FaultRecord empty{};
  // The last record is the newest. For an empty log a blank record takes its place, so the text
  // columns exist from the start; it is a named local so that it lives as long as the loop using
  // it.
  const FaultRecord& newest = log.empty() ? empty : log.back();
  for (uint32_t column = mib::kFaultNewestDate; column <= mib::kFaultNewestDateAndTime; ++column) {
    MibObject o = FaultLogObject(column, newest);
    if (!o.oid.empty()) out.push_back(std::move(o));
  }
  // An SNMP walk goes in OID order, which puts a column's rows for all devices before the next
  // column. The loops above append device by device, so the list has to be sorted.
  std::sort(out.begin(), out.end(), [](const MibObject& a, const MibObject& b) { return a.oid < b.oid; });
  return out;
}

// Station compares this with the hash of its last snapshot and skips the rebuild when they agree,
// until its rebuild interval has passed.
uint64_t PublishedStateSignature(Console& c) {
  // Looked at before every wait: eight bytes a step, not one, and numbers
  // as numbers. Each text is closed by its length, so that no two lists of
  // texts hash alike by where one ends.
  uint64_t h = 0x9e3779b97f4a7c15ull;
  auto mix = [&h](uint64_t word) {
    // The xor, the multiplication by an odd number and the shift below can each be undone, so two
    // different words mixed into the same state never give the same result.
    h = (h ^ word) * 0xff51afd7ed558ccdull;
    h ^= h >> 32;
  };
  auto add = [&mix](std::string_view bytes) {
    std::size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
      uint64_t word = 0;
      std::memcpy(&word, bytes.data() + at, 8);
      mix(word);
    }
    // The rest is padded with zeros, and a zero word is mixed in even when nothing is left. A text
    // of 20 bytes takes four steps: two full words, a tail of 4 bytes and the length.
    uint64_t tail = 0;
    if (at < bytes.size()) std::memcpy(&tail, bytes.data() + at, bytes.size() - at);
    mix(tail);
    mix(bytes.size());
  };
  const char redundant = static_cast<char>(c.settings.Redundant());
  add(std::string_view(&redundant, 1));
  for (const ScreenField& f : c.screens.StatusFieldTable()) add(f.value.view());
  for (const ScreenField& f : c.screens.CommUtilFieldTable()) add(f.value.view());
  // Covers devices outside the configuration too; a change there costs at most a needless rebuild.
  for (int device = 0; device < 3; ++device) {
    add(c.devices.At(device).NoCommunication() ? "1" : "0");
    add(c.devices.At(device).StatusText().view());
    add(c.station.LastIdentification(device).view());
    mix(c.replies.RefusedReplies(device));
  }
  const FaultList& log = c.faults.FaultLog();
  mix(log.size());
  // The tables show only the log's size and newest record, so older lines need no hashing. The
  // line also tells a new record from the old one when the size is the same.
  if (!log.empty()) add(log.LineAt(log.size() - 1));
  return h;
}

}  // namespace trv
