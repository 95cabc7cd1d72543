// The console's MIB values as net-snmp's object identifiers and varbinds.
#pragma once

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstddef>
#include <vector>

#include "station/mib_objects.h"

namespace trv {

MibOid ToMibOid(const oid* name, std::size_t length);
std::vector<oid> ToNetSnmpOid(const MibOid& in);
// Sets the varbind's type and value from the object (its name stays).
void SetValue(netsnmp_variable_list* vb, const MibObject& object);

}  // namespace trv
