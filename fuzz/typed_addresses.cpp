// Text typed or pasted into the rule editor's address field, and into the SNI dialog's host
// names: an address is read only when it is one (hex digits, dots, colons and one prefix
// length in range), a selection never holds it twice, a save turns it into exactly one
// address object holding it alone, and host names come out trimmed, without blanks or
// commas. Anything else is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/core/views/policies/policy_editor_rules.h"
#include "app/core/views/sni_routes/sni_routes_rules.h"

namespace {

bool addressCharacters(const std::string& text) {
  for (char c : text) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex && c != '.' && c != ':' && c != '/') return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmora;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto address = parseTypedAddress(text);
  if (address) {
    if (text.empty() || !addressCharacters(text)) std::abort();
    if (address->prefix && (*address->prefix < 0 || *address->prefix > (address->v6 ? 128 : 32)))
      std::abort();
    if (!address->v6 && text.find(':') != std::string::npos) std::abort();
  }

  const auto once = withEntry({"LAN"}, text);
  if (withEntry(once, text) != once) std::abort();

  ConfigModel document;
  EditorDraft draft = editorDraftOf(nullptr, document);
  draft.name = "x";
  draft.source = once;
  const auto result = saveDraft(draft, nullptr, document, WallTime{});
  if (const auto* save = std::get_if<EditorSave>(&result)) {
    if (save->newObjects.size() > 1) std::abort();
    if (address && save->newObjects.size() != 1) std::abort();
    for (const ObjectModel& made : save->newObjects) {
      if (made.values.size() != 1 || !parseTypedAddress(made.values[0])) std::abort();
      if (save->policy.sourceObj != made.id) std::abort();
    }
  }

  BackendEdit edit;
  edit.hostnames = text;
  edit.port = text;
  const SNIBackendModel backend = edit.toModel();
  for (const std::string& name : backend.hostnames) {
    if (name.empty() || name.find(',') != std::string::npos || name.front() == ' ' ||
        name.back() == ' ')
      std::abort();
  }
  return 0;
}
