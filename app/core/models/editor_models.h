#pragma once
// Records that the configuration editors read from the agent beside the document: the
// agent's automatic firewall rules, the live DHCP leases, and the IDS rule selection.
//
// Each record is read strictly (record_fields.h): a missing or null key takes the default
// of its field list; a value of another JSON type makes the record, and the whole answer
// that holds it, unreadable.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/core/models/record_fields.h"

namespace velmora {

// ---- Policies -------------------------------------------------------------------------------

// One rule that the agent generates for traffic to the firewall itself (read-only in the
// rule table). `chain` is read (and must be a text) but not shown.
#define VELMORA_IMPLICIT_RULE_FIELDS(X)              \
  X(std::string, name, "name", "", Strict)           \
  X(std::string, chain, "chain", "", Strict)         \
  X(std::string, action, "action", "accept", Strict) \
  X(std::string, service, "service", "ANY", Strict)  \
  X(std::string, from, "from", "", Strict)           \
  X(std::string, to, "to", "SELF", Strict)           \
  X(bool, logged, "logged", false, Strict)           \
  X(std::string, reason, "reason", "", Strict)

struct ImplicitRuleModel {
  VELMORA_RECORD_BODY(ImplicitRuleModel, VELMORA_IMPLICIT_RULE_FIELDS)
};

// ---- DHCP -----------------------------------------------------------------------------------

// One active lease of the appliance's DHCP server. Times are seconds since the Unix epoch;
// `interface` is the device that served the lease and `zone` its zone.
#define VELMORA_DHCP_LEASE_FIELDS(X)                 \
  X(std::string, ip, "ip", "", Strict)               \
  X(std::string, mac, "mac", "", Strict)             \
  X(std::string, hostname, "hostname", "", Strict)   \
  X(std::int64_t, startTs, "start_ts", 0, Strict)    \
  X(std::int64_t, expireTs, "expire_ts", 0, Strict)  \
  X(std::string, interface, "interface", "", Strict) \
  X(std::string, zone, "zone", "", Strict)

struct DhcpLeaseModel {
  VELMORA_RECORD_BODY(DhcpLeaseModel, VELMORA_DHCP_LEASE_FIELDS)
};

// ---- IDS rules ------------------------------------------------------------------------------

// One rule category of the intrusion-detection engine: `enabled` of `total` rules are
// active; `disabled` is true when the whole category is switched off.
#define VELMORA_IDS_CATEGORY_FIELDS(X)           \
  X(std::string, name, "name", "", Strict)       \
  X(std::int64_t, total, "total", 0, Strict)     \
  X(std::int64_t, enabled, "enabled", 0, Strict) \
  X(bool, disabled, "disabled", false, Strict)

struct IdsCategoryModel {
  VELMORA_RECORD_BODY(IdsCategoryModel, VELMORA_IDS_CATEGORY_FIELDS)
};

// One individually silenced signature. `disabled_at` is read (and must be a text) but not
// shown.
#define VELMORA_IDS_DISABLED_SIGNATURE_FIELDS(X)     \
  X(std::int64_t, sid, "sid", 0, Strict)             \
  X(std::string, signature, "signature", "", Strict) \
  X(std::string, disabledAt, "disabled_at", "", Strict)

struct IdsDisabledSignatureModel {
  VELMORA_RECORD_BODY(IdsDisabledSignatureModel, VELMORA_IDS_DISABLED_SIGNATURE_FIELDS)
};

using IdsCategoryList = std::vector<IdsCategoryModel>;
using IdsDisabledSignatureList = std::vector<IdsDisabledSignatureModel>;

// The engine's rule selection, and the state of the background rule update.
#define VELMORA_IDS_RULES_FIELDS(X)                                                  \
  X(IdsCategoryList, categories, "categories", {}, Strict)                           \
  X(IdsDisabledSignatureList, disabledSignatures, "disabled_signatures", {}, Strict) \
  X(std::string, updateStatus, "update_status", "unknown", Strict)

struct IdsRulesModel {
  VELMORA_RECORD_BODY(IdsRulesModel, VELMORA_IDS_RULES_FIELDS)
  // True while the agent rewrites and reloads the rules ("activating" or "active").
  bool isUpdating() const { return updateStatus == "activating" || updateStatus == "active"; }
};

}  // namespace velmora
