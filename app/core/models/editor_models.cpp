#include "app/core/models/editor_models.h"

#include "app/core/models/record_codec.h"

namespace velmora {
namespace records {

VELMORA_RECORD_CODEC(ImplicitRuleModel, VELMORA_IMPLICIT_RULE_FIELDS)
VELMORA_RECORD_CODEC(DhcpLeaseModel, VELMORA_DHCP_LEASE_FIELDS)
VELMORA_RECORD_CODEC(IdsCategoryModel, VELMORA_IDS_CATEGORY_FIELDS)
VELMORA_RECORD_CODEC(IdsDisabledSignatureModel, VELMORA_IDS_DISABLED_SIGNATURE_FIELDS)
VELMORA_RECORD_CODEC(IdsRulesModel, VELMORA_IDS_RULES_FIELDS)

}  // namespace records

VELMORA_RECORD_DEFINITIONS(ImplicitRuleModel)
VELMORA_RECORD_DEFINITIONS(DhcpLeaseModel)
VELMORA_RECORD_DEFINITIONS(IdsCategoryModel)
VELMORA_RECORD_DEFINITIONS(IdsDisabledSignatureModel)
VELMORA_RECORD_DEFINITIONS(IdsRulesModel)

}  // namespace velmora
