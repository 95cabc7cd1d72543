/*
 * Converts identifiers between the console's 32-bit form and net-snmp's oid arrays, and writes a
 * MibObject's typed value into a varbind.
 */
#include "station/agentx/varbind_values.h"

namespace trv {

MibOid ToMibOid(const oid* name, std::size_t length) {
  MibOid out;
  out.reserve(length);
  // A sub-identifier too wide for 32 bits is clamped: 4294967296 becomes 4294967295, where a plain
  // cast would wrap it to 0.
  for (std::size_t k = 0; k < length; ++k)
    out.push_back(name[k] > 0xFFFFFFFFul ? 0xFFFFFFFFu : static_cast<uint32_t>(name[k]));
  return out;
}

std::vector<oid> ToNetSnmpOid(const MibOid& in) { return std::vector<oid>(in.begin(), in.end()); }

void SetValue(netsnmp_variable_list* vb, const MibObject& object) {
  switch (object.type) {
    case MibObject::Type::Integer: {
      const long value = object.number;
      snmp_set_var_typed_value(vb, ASN_INTEGER, &value, sizeof(value));
      break;
    }
    case MibObject::Type::Gauge: {
      // A negative number goes out as 0; the cast alone would turn -1 into the largest u_long.
      const u_long value = object.number < 0 ? 0 : static_cast<u_long>(object.number);
      snmp_set_var_typed_value(vb, ASN_GAUGE, &value, sizeof(value));
      break;
    }
    case MibObject::Type::Counter: {
      const u_long value = object.number < 0 ? 0 : static_cast<u_long>(object.number);
      snmp_set_var_typed_value(vb, ASN_COUNTER, &value, sizeof(value));
      break;
    }
    case MibObject::Type::Text:
      snmp_set_var_typed_value(vb, ASN_OCTET_STR, object.text.data(), object.text.size());
      break;
    case MibObject::Type::Oid: {
      const std::vector<oid> value = ToNetSnmpOid(object.oidValue);
      // The length counts bytes, not sub-identifiers: 8 of them take 64 where oid is 8 bytes wide.
      snmp_set_var_typed_value(vb, ASN_OBJECT_ID, value.data(), value.size() * sizeof(oid));
      break;
    }
  }
}

}  // namespace trv
