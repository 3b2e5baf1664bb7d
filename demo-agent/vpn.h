#pragma once
// The VPN servers' key material: WireGuard server information and fresh peer key pairs,
// the OpenVPN certificate authority and client profiles it signs.
//
// Private keys made for a peer or a client are returned once and kept nowhere.

#include "http.h"

namespace velmora::agent {

class Agent;
class Router;

// A client name usable as a certificate's common name: 1 to 64 characters, no control
// characters. Throws HttpError 400 otherwise.
void checkClientName(const std::string& name);

class VpnService {
 public:
  explicit VpnService(Agent& agent) : agent_(agent) {}
  void registerRoutes(Router& router);

  Json wireGuardServerInfo() const;
  Json newPeerKeys() const;
  Json caInfo() const;
  Json newOpenVpnClient(const std::string& name) const;

 private:
  Agent& agent_;
};

}  // namespace velmora::agent
