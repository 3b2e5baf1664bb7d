// The VPN view's rules on any agent answer: a WireGuard section as the document holds it
// (member "wireguard") and the running server's information (member "server_info"). The
// proposed peer address is a free host address, the client file has its ten lines whatever
// the values hold, and a file name made from a peer's name is always plain; never a crash.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "app/core/base/save_text_file.h"
#include "app/core/views/vpn/vpn_rules.h"

namespace {

void fail(const char* what, const std::string& value) {
  std::fprintf(stderr, "%s: %s\n", what, value.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmora;
  const auto json = nlohmann::json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded() || !json.is_object()) return 0;
  const auto section = WireGuardConfigModel::fromJson(json.value("wireguard", nlohmann::json()));
  if (!section) return 0;
  const std::optional<std::string> runningKey =
      serverKeyOf(json.value("server_info", nlohmann::json()));

  if (const auto proposal = suggestNextClientIp(*section)) {
    if (proposal->size() < 3 || proposal->substr(proposal->size() - 3) != "/32") {
      fail("a proposal that is not one host", *proposal);
    }
    const std::string host = proposal->substr(0, proposal->size() - 3);
    if (section->address.rfind(host + "/", 0) == 0 || section->address == host) {
      fail("proposed the server's own address", *proposal);
    }
    for (const WireGuardPeerModel& peer : section->peers) {
      if (peer.allowedIps == *proposal) fail("proposed a peer's address", *proposal);
    }
  }

  const auto key = json.find("private_key");
  const std::string privateKey =
      key != json.end() && key->is_string() ? key->get<std::string>() : "";
  const WireGuardPeerModel peer = section->peers.empty() ? WireGuardPeerModel{} : section->peers[0];
  const std::string file = wireGuardClientConfig(peer, privateKey, *section, runningKey);
  if (std::count(file.begin(), file.end(), '\n') != 10) fail("a client file of other lines", file);
  if (file.rfind("[Interface]\nPrivateKey = ", 0) != 0) fail("a client file out of order", file);

  for (const WireGuardPeerModel& each : section->peers) {
    const std::string stem = safeFileName(each.name);
    if (stem.empty() || stem.size() > 64 || stem.front() == '.' ||
        !isPlainFileName(stem + ".conf")) {
      fail("an unsafe file name", stem);
    }
    for (char c : stem) {
      const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-';
      if (!kept) fail("a file name with another character", stem);
    }
  }
  return 0;
}
