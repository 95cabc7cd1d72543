/*
 * Serves one OID subtree by binary search in a list of objects. RegisterSubtree hangs the mailbox
 * on the registration, and each call of Handle takes a snapshot from it and looks up the requested
 * name, exactly for GET or the next greater one for GETNEXT. The search works only on a list in
 * ascending OID order, which PublishedObjects ensures by sorting.
 */
#include "station/agentx/subtree_handler.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/agent/net-snmp-agent-includes.h>

#include <algorithm>

#include "station/agentx/varbind_values.h"

namespace trv {

namespace {

bool Before(const MibObject& object, const MibOid& name) { return object.oid < name; }

int Handle(netsnmp_mib_handler* handler, netsnmp_handler_registration*, netsnmp_agent_request_info* reqinfo,
           netsnmp_request_info* requests) {
  auto* mailbox = static_cast<AgentMailbox*>(handler->myvoid);
  if (mailbox == nullptr) return SNMP_ERR_GENERR;
  // One snapshot for the whole request: its answers agree with each other.
  const AgentMailbox::Objects snapshot = mailbox->Snapshot();
  const std::vector<MibObject>& objects = *snapshot;
  for (netsnmp_request_info* request = requests; request != nullptr; request = request->next) {
    if (request->processed) continue;
    netsnmp_variable_list* vb = request->requestvb;
    const MibOid name = ToMibOid(vb->name, vb->name_length);
    if (reqinfo->mode == MODE_GET) {
      const auto at = std::lower_bound(objects.begin(), objects.end(), name, Before);
      if (at != objects.end() && at->oid == name)
        SetValue(vb, *at);
      else
        netsnmp_set_request_error(reqinfo, request, SNMP_NOSUCHINSTANCE);
    } else if (reqinfo->mode == MODE_GETNEXT) {
      // Strictly greater: a name equal to an object moves on to its successor, so a walk advances.
      const auto at = std::upper_bound(objects.begin(), objects.end(), name,
                                       [](const MibOid& n, const MibObject& o) { return n < o.oid; });
      // Past our last object the request stays unanswered, so the agent
      // goes on to the next subtree.
      if (at == objects.end()) continue;
      // A GETNEXT answer carries the name of the object found, so the name is replaced along with
      // the value.
      const std::vector<oid> next = ToNetSnmpOid(at->oid);
      snmp_set_var_objid(vb, next.data(), next.size());
      SetValue(vb, *at);
    }
  }
  return SNMP_ERR_NOERROR;
}

}  // namespace

bool RegisterSubtree(AgentMailbox* mailbox, std::string& problem) {
  const std::vector<oid> root = ToNetSnmpOid(MibRoot());
  netsnmp_handler_registration* registration =
      netsnmp_create_handler_registration("trvLk70MIB", Handle, root.data(), root.size(), HANDLER_CAN_RONLY);
  if (registration == nullptr) {
    problem = "net-snmp could not create the registration";
    return false;
  }
  // A bare pointer: the mailbox must outlive the registration. It is set before registering, so
  // Handle finds it from its first call.
  registration->handler->myvoid = mailbox;
  if (netsnmp_register_handler(registration) != MIB_REGISTERED_OK) {
    problem = "net-snmp could not register the subtree";
    return false;
  }
  return true;
}

}  // namespace trv
