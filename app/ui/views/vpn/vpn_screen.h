#pragma once
// The VPN editor: the appliance's WireGuard server (wg0) with its peers and its OpenVPN
// server with the client certificates its CA signs, on two tabs. The appliance makes every
// key: a new peer's key pair and a new client's certificate and profile come from it, only
// their public parts go into the configuration, and the private part is shown once, in a
// dialog that offers Copy, Save and (WireGuard) a QR code. Every change becomes a new
// candidate through ConfigProvider::updateCandidate(); the servers start only once the
// candidate is applied and confirmed.

#include <memory>
#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entrybuffer.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/notebook.h>
#include <gtkmm/spinner.h>
#include <gtkmm/switch.h>

#include "app/core/base/async.h"
#include "app/core/services/api_results.h"
#include "app/core/models/config_model.h"
#include "app/ui/views/vpn/vpn_dialogs.h"
#include "app/ui/widgets/view_helpers.h"

namespace velmora {

class ConfigProvider;
class TimerSource;

class VpnScreen : public Gtk::Box {
 public:
  VpnScreen(ConfigProvider& provider, TimerSource& timers);
  ~VpnScreen() override;

  // The operations of the view (public for the tests, which have no pointer device).
  void selectTab(int page);
  // WireGuard: the server switch, "Save server settings", a peer's switch and removal.
  void setWireGuardEnabled(bool enabled);
  void saveWireGuardSettings();
  void setPeerEnabled(std::size_t index, bool enabled);
  void removePeer(std::size_t index);
  // Opens the add-peer dialog; its green button gets the keys, stores the peer and shows
  // the peer's file once.
  void showAddPeerFlow();
  // OpenVPN: the server switch, the protocol, "Save server settings", a client's switch,
  // and its red button (revoke, or remove a revoked client).
  void setOpenVpnEnabled(bool enabled);
  void setOpenVpnProtocol(const std::string& protocol);
  void saveOpenVpnSettings();
  void setClientEnabled(std::size_t index, bool enabled);
  void revokeOrRemoveClient(std::size_t index);
  // Opens the issue dialog; its green button has the CA sign a certificate, stores the
  // client and shows its profile once.
  void showAddOpenVpnClientFlow();
  // Writes a client file into the download directory (owner-only); the path written.
  std::optional<std::string> saveClientConfig(const std::string& fileName, const std::string& text);

  VpnAddDialog* addDialog() { return addDialog_.get(); }
  OneTimeFileDialog* fileDialog() { return fileDialog_.get(); }
  Gtk::Notebook& tabs() { return tabs_; }
  Gtk::ListBox& peerList() { return peers_; }
  Gtk::ListBox& clientList() { return clients_; }
  Gtk::Label& peersHeading() { return peersHeading_; }
  Gtk::Label& clientsHeading() { return clientsHeading_; }
  Gtk::Button& addPeerButton() { return addPeer_; }
  Gtk::Button& issueClientButton() { return issueClient_; }
  Gtk::Label& serverKeyText() { return serverKey_; }
  Gtk::Label& caStateText() { return caState_; }
  Glib::RefPtr<Gtk::EntryBuffer> wgAddress = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> wgPort = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> wgEndpoint = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> ovpnAddress = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> ovpnPort = Gtk::EntryBuffer::create();
  Glib::RefPtr<Gtk::EntryBuffer> ovpnEndpoint = Gtk::EntryBuffer::create();
  // The first server-information read has not finished yet.
  bool loading() const { return loading_; }
  // What the server key's line says while no key is shown.
  Glib::ustring serverKeyStateText() const { return serverKeyPending_.get_text(); }
  // Reads of the agent (server information, CA) or an add flow still under way.
  bool busy() const { return scope_.active() > 0; }

 private:
  // What the server fields were last filled with: a rebuild refills a field only when the
  // document's value changed, so text being typed survives other changes.
  struct Filled {
    std::string address;
    std::int64_t port = -1;
    std::string endpoint;
  };

  void rebuild();
  Gtk::Widget* buildWireGuardPage();
  Gtk::Widget* buildOpenVpnPage();
  Gtk::Widget* buildPeerRow(const WireGuardPeerModel& peer, std::size_t index, bool admin);
  Gtk::Widget* buildClientRow(const OpenVPNClientModel& client, std::size_t index, bool admin);
  void showServerKey();
  void showCaState();
  void storeWireGuard(WireGuardConfigModel section);
  void storeOpenVpn(OpenVPNConfigModel section);
  Task<void> saveWireGuard(WireGuardConfigModel section);
  Task<void> saveOpenVpn(OpenVPNConfigModel section);
  Task<void> loadServerInfo();
  Task<void> loadOpenVpnCa();
  Task<void> addPeer();
  Task<void> addOpenVpnClient();
  void showFileOnce(OneTimeFile file);
  void dropFileDialog();
  // The reason a store failed, for a dialog that stays open.
  Glib::ustring storeFailure() const;

  ConfigProvider& provider_;
  TimerSource& timers_;
  Gtk::Box header_;
  Gtk::Label title_;
  Gtk::Label state_;
  Gtk::Notebook tabs_;
  // WireGuard
  Gtk::Switch wgSwitch_;
  Gtk::Label wgState_;
  Gtk::Button wgSave_;
  Gtk::Box serverKeyBox_;
  Gtk::Spinner serverKeySpinner_;
  Gtk::Label serverKeyIcon_;
  Gtk::Label serverKeyCaption_;
  Gtk::Label serverKey_;
  Gtk::Label serverKeyPending_;
  Gtk::Label peersHeading_;
  Gtk::Button addPeer_;
  Gtk::ListBox peers_;
  Gtk::Label peersEmpty_;
  // OpenVPN
  Gtk::Switch ovpnSwitch_;
  Gtk::Label ovpnState_;
  Gtk::ComboBoxText protocol_;
  Gtk::Button ovpnSave_;
  Gtk::Label caIcon_;
  Gtk::Label caState_;
  Gtk::Label clientsHeading_;
  Gtk::Button issueClient_;
  Gtk::ListBox clients_;
  Gtk::Label clientsEmpty_;
  std::vector<Gtk::Widget*> adminOnly_;
  std::vector<Gtk::Widget*> editable_;
  sigc::connection wgSwitchChanged_;
  sigc::connection ovpnSwitchChanged_;
  sigc::connection protocolChanged_;
  Filled wgFilled_;
  Filled ovpnFilled_;

  bool loading_ = true;
  std::optional<std::string> runningServerKey_;
  std::optional<ReadFailure> serverKeyFailure_;  // why the last read of the key failed
  std::optional<std::string> caPem_;
  std::optional<ReadFailure> caFailure_;  // why the last read of the CA failed
  std::unique_ptr<VpnAddDialog> addDialog_;
  std::unique_ptr<OneTimeFileDialog> fileDialog_;
  ViewBinding binding_;
  Scope scope_;  // last: its coroutines die first
};

}  // namespace velmora
