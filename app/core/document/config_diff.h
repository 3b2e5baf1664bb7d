#pragma once
// What differs between two configuration documents, as a flat list of readable
// changes: section, item, field, how, and the old and new value as short texts.
//
// The diff works on the documents' JSON form (ConfigModel::toJson) and knows nothing of
// the sections beyond a few tables of key names: list elements are matched by an
// identity key ("id", "name", ...), labelled by a label key and summarised by a fixed
// set of keys; status keys kept by the agent are ignored, and so are the document's own
// members that the agent maintains on every store ("version", "revision", "updated_at"). Additions come first, in the
// new order, then removals and modifications in the old order. Elements that only
// moved within their list are not a change.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace velmora {

struct ConfigModel;

enum class ChangeKind { added, removed, modified };

struct ConfigChange {
  std::string section;  // root key of the document ("interfaces", "settings", ...)
  std::string item;     // label of the changed element, "LAN › host" when nested; "" for none
  std::string field;    // dotted key path inside the item or section; "" for all of it
  ChangeKind kind = ChangeKind::modified;
  std::optional<std::string> before;  // none for added; the element's summary for removed
  std::optional<std::string> after;   // none for removed; the element's summary for added

  bool operator==(const ConfigChange&) const = default;
};

// The changes from `before` to `after`, two documents in JSON form. A side that is not
// a JSON object (null, for no document) gives an empty list, and so does a pair nested
// deeper than any configuration document (more than 128 levels).
std::vector<ConfigChange> diffConfigs(const nlohmann::ordered_json& before,
                                      const nlohmann::ordered_json& after);

// The same for two documents; a null pointer stands for no document.
std::vector<ConfigChange> diffConfigs(const ConfigModel* before, const ConfigModel* after);

}  // namespace velmora
