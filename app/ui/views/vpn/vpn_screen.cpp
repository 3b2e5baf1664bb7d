#include "app/ui/views/vpn/vpn_screen.h"

#include <glibmm/main.h>
#include <gtkmm/frame.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <nlohmann/json.hpp>

#include "app/core/base/save_text_file.h"
#include "app/core/base/wipe.h"
#include "app/core/base/timer_source.h"
#include "app/core/i18n/localization.h"
#include "app/core/providers/config_provider.h"
#include "app/core/base/match_text.h"
#include "app/core/views/vpn/vpn_rules.h"
#include "app/ui/widgets/adaptive_row.h"
#include "app/ui/widgets/dialog_helpers.h"
#include "app/ui/widgets/icons.h"
#include "app/ui/widgets/notice.h"
#include "app/ui/widgets/view_style.h"

namespace velmora {

namespace {

std::string vpnStyle(const Palette& p) {
  return ".vpn-card { background-color: " + p.surface.css() + "; border: 1px solid " +
         p.border.css() +
         "; border-radius: 10px; padding: 16px; }\n"
         ".vpn-card-title { font-size: 13pt; font-weight: bold; }\n"
         "notebook.vpn-tabs { border: none; background-color: transparent; }\n"
         "notebook.vpn-tabs > stack { background-color: transparent; }\n"
         ".vpn-name { font-weight: bold; }\n"
         ".vpn-mono { font-family: monospace; font-size: 10pt; }\n"
         ".vpn-file-text { background-color: " +
         p.surfaceDeep.css() +
         "; padding: 10px; border-radius: 6px; }\n"
         ".vpn-dialog-title { font-size: 14pt; font-weight: bold; }\n"
         "button.vpn-green { background-color: " +
         p.ok.css() + "; border-color: " + p.ok.css() + "; color: " + p.onStatus.css() +
         "; }\n"
         "button.vpn-green:disabled { background-color: alpha(" +
         p.text.css() + ", 0.12); border-color: transparent; color: " + p.textFaint.css() + "; }\n";
}

// A card on the page: a column with the card's look.
Gtk::Box* card() {
  auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  box->get_style_context()->add_class("vpn-card");
  return box;
}

// The card's title row: the title, and at the end the server switch with its state word.
Gtk::Box* titleRow(const Glib::ustring& title, Gtk::Switch& toggle, Gtk::Label& state) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  Gtk::Label* heading = wrappedLabel(title, "vpn-card-title");
  heading->set_valign(Gtk::ALIGN_CENTER);
  row->pack_start(*heading, Gtk::PACK_EXPAND_WIDGET);
  state.set_valign(Gtk::ALIGN_CENTER);
  row->pack_end(toggle, Gtk::PACK_SHRINK);
  row->pack_end(state, Gtk::PACK_SHRINK);
  toggle.set_valign(Gtk::ALIGN_CENTER);
  toggle.get_accessible()->set_name(title);
  return row;
}

void showEnabledWord(Gtk::Label& state, bool enabled) {
  state.set_text(enabled ? "Aktiverad" : "Inaktiverad");
  state.get_style_context()->remove_class(enabled ? "muted" : "ok-text");
  state.get_style_context()->add_class(enabled ? "ok-text" : "muted");
}

// A field whose value is filled from the document only when the document's value changed.
void refill(const Glib::RefPtr<Gtk::EntryBuffer>& field, const std::string& value,
            std::string& filled) {
  if (value == filled) return;
  field->set_text(value);
  filled = value;
}

void refillPort(const Glib::RefPtr<Gtk::EntryBuffer>& field, std::int64_t value,
                std::int64_t& filled) {
  if (value == filled) return;
  field->set_text(std::to_string(value));
  filled = value;
}

Gtk::Label* amberNote(const Glib::ustring& body) {
  Gtk::Label* note = wrappedLabel(body, "caution-text");
  note->set_max_width_chars(90);
  return note;
}

}  // namespace

VpnScreen::VpnScreen(ConfigProvider& provider, TimerSource& timers)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12),
      provider_(provider),
      timers_(timers),
      header_(Gtk::ORIENTATION_HORIZONTAL, 10),
      serverKeyBox_(Gtk::ORIENTATION_HORIZONTAL, 8),
      binding_(provider, [this] { rebuild(); }) {
  installViewStyle(vpnStyle);
  property_margin() = 16;
  header_.pack_start(*iconLabel(Icon::vpnLock, 24), Gtk::PACK_SHRINK);
  title_.get_style_context()->add_class("heading");
  title_.set_xalign(0);
  header_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(header_, Gtk::PACK_SHRINK);
  state_.set_xalign(0);
  state_.get_style_context()->add_class("muted");
  state_.set_no_show_all(true);
  pack_start(state_, Gtk::PACK_SHRINK);

  tabs_.get_style_context()->add_class("vpn-tabs");
  tabs_.append_page(*buildWireGuardPage(), "WireGuard");
  tabs_.append_page(*buildOpenVpnPage(), "OpenVPN");
  pack_start(tabs_, Gtk::PACK_EXPAND_WIDGET);
  // Shown or hidden by rebuild() alone: a container's show_all() leaves them as they are.
  for (Gtk::Widget* widget : adminOnly_)
    widget->set_no_show_all(true);
  for (Gtk::Widget* widget : std::initializer_list<Gtk::Widget*>{
           &serverKeySpinner_, &serverKeyIcon_, &serverKeyCaption_, &serverKey_, &serverKeyPending_,
           &caIcon_, &peersEmpty_, &clientsEmpty_, peers_.get_parent(), clients_.get_parent()})
    widget->set_no_show_all(true);
  show_all();
  rebuild();
  scope_.spawn(loadServerInfo());
  scope_.spawn(loadOpenVpnCa());
}

VpnScreen::~VpnScreen() = default;

// --- Building the pages -----------------------------------------------------------------

Gtk::Widget* VpnScreen::buildWireGuardPage() {
  auto* page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
  page->property_margin() = 12;

  Gtk::Box* server = card();
  server->pack_start(*titleRow(text("vpn.serverinstallningar_wg0"), wgSwitch_, wgState_),
                     Gtk::PACK_SHRINK);
  wgSwitchChanged_ = wgSwitch_.property_active().signal_changed().connect(
      [this] { setWireGuardEnabled(wgSwitch_.get_active()); });
  OutlinedField* address =
      dialogField(wgAddress, text("vpn.vpn_nat_label"), Glib::ustring("10.66.66.1/24"));
  OutlinedField* port = dialogField(wgPort, text("vpn.lyssningsport_udp"), Glib::ustring("51820"));
  port->set_size_request(140, -1);
  server->pack_start(*Gtk::make_managed<AdaptiveRow>(*address, *port, 12), Gtk::PACK_SHRINK);
  OutlinedField* endpoint =
      dialogField(wgEndpoint, text("vpn.publik_endpoint_label"), text("vpn.publik_endpoint_hint"));
  server->pack_start(*endpoint, Gtk::PACK_SHRINK);
  editable_ = {&address->entry(), &port->entry(), &endpoint->entry()};

  auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  wgSave_.set_label(text("vpn.spara_serverinstallningar"));
  wgSave_.get_style_context()->add_class("accent");
  wgSave_.set_valign(Gtk::ALIGN_START);
  wgSave_.signal_clicked().connect([this] { saveWireGuardSettings(); });
  actions->pack_start(wgSave_, Gtk::PACK_SHRINK);
  serverKeyBox_.pack_start(serverKeySpinner_, Gtk::PACK_SHRINK);
  serverKeyIcon_.set_text(Glib::ustring(1, static_cast<gunichar>(Icon::key)));
  serverKeyIcon_.get_style_context()->add_class("icon");
  serverKeyIcon_.get_style_context()->add_class("ok-text");
  serverKeyBox_.pack_start(serverKeyIcon_, Gtk::PACK_SHRINK);
  serverKeyCaption_.set_text(text("vpn.server_publik_nyckel"));
  serverKeyCaption_.get_style_context()->add_class("muted");
  serverKeyBox_.pack_start(serverKeyCaption_, Gtk::PACK_SHRINK);
  serverKey_.set_selectable(true);
  serverKey_.set_xalign(0);
  serverKey_.set_ellipsize(Pango::ELLIPSIZE_END);
  serverKey_.get_style_context()->add_class("vpn-mono");
  serverKey_.get_accessible()->set_name(text("vpn.server_publik_nyckel"));
  serverKeyBox_.pack_start(serverKey_, Gtk::PACK_EXPAND_WIDGET);
  serverKeyPending_.set_xalign(0);
  serverKeyPending_.set_line_wrap(true);
  serverKeyPending_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  serverKeyPending_.get_style_context()->add_class("muted");
  serverKeyBox_.pack_start(serverKeyPending_, Gtk::PACK_EXPAND_WIDGET);
  serverKeyBox_.set_valign(Gtk::ALIGN_CENTER);
  actions->pack_start(serverKeyBox_, Gtk::PACK_EXPAND_WIDGET);
  server->pack_start(*actions, Gtk::PACK_SHRINK);
  server->pack_start(*amberNote(text("vpn.kom_ihag_att_applicera_bekrafta_andringarna")),
                     Gtk::PACK_SHRINK);
  page->pack_start(*server, Gtk::PACK_SHRINK);

  Gtk::Box* peersCard = card();
  auto* heading = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  peersHeading_.set_xalign(0);
  peersHeading_.get_style_context()->add_class("vpn-card-title");
  heading->pack_start(peersHeading_, Gtk::PACK_EXPAND_WIDGET);
  addPeer_.set_label(text("vpn.lagg_till_klient"));
  addPeer_.get_style_context()->add_class("vpn-green");
  addPeer_.signal_clicked().connect([this] { showAddPeerFlow(); });
  heading->pack_end(addPeer_, Gtk::PACK_SHRINK);
  peersCard->pack_start(*heading, Gtk::PACK_SHRINK);
  auto* frame = Gtk::make_managed<Gtk::Frame>();
  peers_.set_selection_mode(Gtk::SELECTION_NONE);
  peers_.set_header_func([](Gtk::ListBoxRow* row, Gtk::ListBoxRow* before) {
    if (before && !row->get_header()) row->set_header(*Gtk::make_managed<Gtk::Separator>());
  });
  frame->add(peers_);
  peersCard->pack_start(*frame, Gtk::PACK_SHRINK);
  peersEmpty_.set_xalign(0);
  peersEmpty_.get_style_context()->add_class("muted");
  peersCard->pack_start(peersEmpty_, Gtk::PACK_SHRINK);
  page->pack_start(*peersCard, Gtk::PACK_SHRINK);
  adminOnly_ = {&wgSave_, &addPeer_};

  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->add(*page);
  return scroller;
}

Gtk::Widget* VpnScreen::buildOpenVpnPage() {
  auto* page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
  page->property_margin() = 12;

  Gtk::Box* server = card();
  server->pack_start(*titleRow(text("vpn.serverinstallningar_tls_pki"), ovpnSwitch_, ovpnState_),
                     Gtk::PACK_SHRINK);
  ovpnSwitchChanged_ = ovpnSwitch_.property_active().signal_changed().connect(
      [this] { setOpenVpnEnabled(ovpnSwitch_.get_active()); });
  OutlinedField* address =
      dialogField(ovpnAddress, text("vpn.vpn_subnat_label"), Glib::ustring("10.77.77.0/24"));
  OutlinedField* port = dialogField(ovpnPort, text("vpn.lyssningsport"), Glib::ustring("1194"));
  port->set_size_request(140, -1);
  auto* protocolBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  auto* protocolLabel = Gtk::make_managed<Gtk::Label>(text("vpn.protokoll"));
  protocolLabel->get_style_context()->add_class("field-label");
  protocolLabel->set_xalign(0);
  protocolBox->pack_start(*protocolLabel, Gtk::PACK_SHRINK);
  protocol_.append("udp", text("vpn.udp"));
  protocol_.append("tcp", text("vpn.tcp"));
  protocol_.set_size_request(110, -1);
  protocol_.get_accessible()->set_name(text("vpn.protokoll"));
  protocolChanged_ =
      protocol_.signal_changed().connect([this] { setOpenVpnProtocol(protocol_.get_active_id()); });
  protocolBox->pack_start(protocol_, Gtk::PACK_SHRINK);
  auto* portAndProtocol = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  portAndProtocol->pack_start(*port, Gtk::PACK_SHRINK);
  portAndProtocol->pack_start(*protocolBox, Gtk::PACK_SHRINK);
  server->pack_start(*Gtk::make_managed<AdaptiveRow>(*address, *portAndProtocol, 12),
                     Gtk::PACK_SHRINK);
  OutlinedField* endpoint = dialogField(ovpnEndpoint, text("vpn.publik_endpoint_label"),
                                        text("vpn.publik_endpoint_hint"));
  server->pack_start(*endpoint, Gtk::PACK_SHRINK);
  editable_.insert(editable_.end(),
                   {&address->entry(), &port->entry(), &endpoint->entry(), &protocol_});

  auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  ovpnSave_.set_label(text("vpn.spara_serverinstallningar"));
  ovpnSave_.get_style_context()->add_class("accent");
  ovpnSave_.set_valign(Gtk::ALIGN_START);
  ovpnSave_.signal_clicked().connect([this] { saveOpenVpnSettings(); });
  actions->pack_start(ovpnSave_, Gtk::PACK_SHRINK);
  caIcon_.set_text(Glib::ustring(1, static_cast<gunichar>(Icon::verifiedUser)));
  caIcon_.get_style_context()->add_class("icon");
  caIcon_.get_style_context()->add_class("ok-text");
  caIcon_.set_valign(Gtk::ALIGN_CENTER);
  actions->pack_start(caIcon_, Gtk::PACK_SHRINK);
  caState_.set_xalign(0);
  caState_.set_line_wrap(true);
  caState_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  caState_.set_valign(Gtk::ALIGN_CENTER);
  actions->pack_start(caState_, Gtk::PACK_EXPAND_WIDGET);
  server->pack_start(*actions, Gtk::PACK_SHRINK);
  server->pack_start(*amberNote(text("vpn.kom_ihag_att_applicera_bekrafta_andringarna_2")),
                     Gtk::PACK_SHRINK);
  page->pack_start(*server, Gtk::PACK_SHRINK);

  Gtk::Box* clientsCard = card();
  auto* heading = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  clientsHeading_.set_xalign(0);
  clientsHeading_.get_style_context()->add_class("vpn-card-title");
  heading->pack_start(clientsHeading_, Gtk::PACK_EXPAND_WIDGET);
  issueClient_.set_label(text("vpn.utfarda_klientcertifikat"));
  issueClient_.get_style_context()->add_class("vpn-green");
  issueClient_.signal_clicked().connect([this] { showAddOpenVpnClientFlow(); });
  heading->pack_end(issueClient_, Gtk::PACK_SHRINK);
  clientsCard->pack_start(*heading, Gtk::PACK_SHRINK);
  auto* frame = Gtk::make_managed<Gtk::Frame>();
  clients_.set_selection_mode(Gtk::SELECTION_NONE);
  clients_.set_header_func([](Gtk::ListBoxRow* row, Gtk::ListBoxRow* before) {
    if (before && !row->get_header()) row->set_header(*Gtk::make_managed<Gtk::Separator>());
  });
  frame->add(clients_);
  clientsCard->pack_start(*frame, Gtk::PACK_SHRINK);
  clientsEmpty_.set_xalign(0);
  clientsEmpty_.get_style_context()->add_class("muted");
  clientsCard->pack_start(clientsEmpty_, Gtk::PACK_SHRINK);
  page->pack_start(*clientsCard, Gtk::PACK_SHRINK);
  adminOnly_.insert(adminOnly_.end(), {&ovpnSave_, &issueClient_});

  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->add(*page);
  return scroller;
}

// --- Rebuilding from the document -------------------------------------------------------

void VpnScreen::rebuild() {
  title_.set_text(text("vpn.vpn"));
  const auto& document = provider_.workingConfig();
  const bool admin = provider_.isAdmin();
  state_.set_text(text("views.no_configuration"));
  state_.set_visible(!document);
  for (Gtk::Widget* widget : adminOnly_) {
    widget->set_visible(admin);
    widget->set_sensitive(document.has_value());
  }
  for (Gtk::Widget* widget : editable_)
    widget->set_sensitive(admin && document.has_value());
  wgSwitch_.set_sensitive(admin && document.has_value());
  ovpnSwitch_.set_sensitive(admin && document.has_value());

  const WireGuardConfigModel wg = document ? currentWireGuard(*document) : defaultWireGuard();
  const OpenVPNConfigModel ovpn = document ? currentOpenVpn(*document) : defaultOpenVpn();
  {
    // Showing the document's state is no edit: the handlers stay quiet meanwhile.
    wgSwitchChanged_.block();
    wgSwitch_.set_active(wg.enabled);
    wgSwitchChanged_.unblock();
    ovpnSwitchChanged_.block();
    ovpnSwitch_.set_active(ovpn.enabled);
    ovpnSwitchChanged_.unblock();
    protocolChanged_.block();
    protocol_.set_active_id(ovpn.protocol == "tcp" ? "tcp" : "udp");
    protocolChanged_.unblock();
  }
  showEnabledWord(wgState_, wg.enabled);
  showEnabledWord(ovpnState_, ovpn.enabled);
  refill(wgAddress, wg.address, wgFilled_.address);
  refillPort(wgPort, wg.listenPort, wgFilled_.port);
  refill(wgEndpoint, wg.endpoint, wgFilled_.endpoint);
  refill(ovpnAddress, ovpn.address, ovpnFilled_.address);
  refillPort(ovpnPort, ovpn.listenPort, ovpnFilled_.port);
  refill(ovpnEndpoint, ovpn.endpoint, ovpnFilled_.endpoint);
  showServerKey();
  showCaState();

  peersHeading_.set_text("VPN-klienter (" + std::to_string(wg.peers.size()) + ")");
  removeChildren(peers_);
  for (std::size_t i = 0; i < wg.peers.size(); ++i)
    peers_.append(*buildPeerRow(wg.peers[i], i, admin));
  peers_.get_parent()->set_visible(!wg.peers.empty());
  peers_.show_all();
  peersEmpty_.set_text(emptyListText(document ? ListState::loaded : ListState::noDocument,
                                     "vpn.inga_vpn_klienter_tillagda_annu"));
  peersEmpty_.set_visible(wg.peers.empty());

  clientsHeading_.set_text("Klientprofiler (" + std::to_string(ovpn.clients.size()) + ")");
  removeChildren(clients_);
  for (std::size_t i = 0; i < ovpn.clients.size(); ++i)
    clients_.append(*buildClientRow(ovpn.clients[i], i, admin));
  clients_.get_parent()->set_visible(!ovpn.clients.empty());
  clients_.show_all();
  clientsEmpty_.set_text(emptyListText(document ? ListState::loaded : ListState::noDocument,
                                       "vpn.inga_openvpn_klientprofiler_utfardade_annu"));
  clientsEmpty_.set_visible(ovpn.clients.empty());
}

void VpnScreen::showServerKey() {
  const bool known = runningServerKey_ && !runningServerKey_->empty();
  serverKeySpinner_.set_visible(loading_);
  if (loading_) {
    serverKeySpinner_.start();
  } else {
    serverKeySpinner_.stop();
  }
  serverKeyIcon_.set_visible(!loading_ && known);
  serverKeyCaption_.set_visible(!loading_ && known);
  serverKey_.set_visible(!loading_ && known);
  serverKey_.set_text(known ? *runningServerKey_ : "");
  // A key that could not be read is not one still to be made.
  serverKeyPending_.set_text(
      serverKeyFailure_ ? Glib::ustring(loadFailedText(*serverKeyFailure_))
                        : text("vpn.serverns_nyckelpar_genereras_automatiskt_nar_vpn"));
  serverKeyPending_.set_visible(!loading_ && !known);
}

void VpnScreen::showCaState() {
  const bool ready = caPem_ && !caPem_->empty();
  caIcon_.set_visible(ready);
  caState_.set_text(ready       ? text("vpn.ca_certifikat_genererat_och_redo_att")
                    : caFailure_ ? Glib::ustring(loadFailedText(*caFailure_))
                                 : text("vpn.ca_t_genereras_automatiskt_vid_forsta"));
  caState_.get_style_context()->remove_class(ready ? "muted" : "ok-text");
  caState_.get_style_context()->add_class(ready ? "ok-text" : "muted");
}

Gtk::Widget* VpnScreen::buildPeerRow(const WireGuardPeerModel& peer, std::size_t index,
                                     bool admin) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  row->property_margin() = 10;
  Gtk::Label* icon = iconLabel(peer.enabled ? Icon::person : Icon::personOff, 22);
  icon->get_style_context()->add_class(peer.enabled ? "ok-text" : "muted");
  icon->set_valign(Gtk::ALIGN_CENTER);
  row->pack_start(*icon, Gtk::PACK_SHRINK);

  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  auto* name = Gtk::make_managed<Gtk::Label>(peer.name);
  name->set_xalign(0);
  name->set_ellipsize(Pango::ELLIPSIZE_END);
  name->get_style_context()->add_class("vpn-name");
  texts->pack_start(*name, Gtk::PACK_SHRINK);
  auto* address = Gtk::make_managed<Gtk::Label>(peer.allowedIps);
  address->set_xalign(0);
  address->set_ellipsize(Pango::ELLIPSIZE_END);
  address->get_style_context()->add_class("muted");
  texts->pack_start(*address, Gtk::PACK_SHRINK);
  auto* key = Gtk::make_managed<Gtk::Label>(peer.publicKey);
  key->set_xalign(0);
  key->set_ellipsize(Pango::ELLIPSIZE_END);
  key->get_style_context()->add_class("vpn-mono");
  key->get_style_context()->add_class("faint");
  texts->pack_start(*key, Gtk::PACK_SHRINK);
  texts->set_valign(Gtk::ALIGN_CENTER);
  row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);

  Gtk::Switch* toggle = rowSwitch(peer.enabled, text("vpn.aktiv"), peer.name,
                                  [this, index](bool enabled) { setPeerEnabled(index, enabled); });
  toggle->set_sensitive(admin);
  row->pack_start(*toggle, Gtk::PACK_SHRINK);
  if (admin) {
    Gtk::Button* remove = rowActionButton(Icon::trash, text("vpn.ta_bort_klient"), peer.name);
    remove->get_style_context()->add_class("danger-text");
    remove->signal_clicked().connect([this, index] { removePeer(index); });
    row->pack_start(*remove, Gtk::PACK_SHRINK);
  }
  return namedListRow(*row, peer.name, peer.allowedIps);
}

Gtk::Widget* VpnScreen::buildClientRow(const OpenVPNClientModel& client, std::size_t index,
                                       bool admin) {
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
  row->property_margin() = 10;
  const Icon glyph = client.revoked ? Icon::block : client.enabled ? Icon::person : Icon::personOff;
  Gtk::Label* icon = iconLabel(glyph, 22);
  icon->get_style_context()->add_class(client.revoked   ? "danger-text"
                                       : client.enabled ? "ok-text"
                                                        : "muted");
  icon->set_valign(Gtk::ALIGN_CENTER);
  row->pack_start(*icon, Gtk::PACK_SHRINK);

  auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  auto* name = Gtk::make_managed<Gtk::Label>(client.name);
  name->set_xalign(0);
  name->set_ellipsize(Pango::ELLIPSIZE_END);
  name->get_style_context()->add_class("vpn-name");
  line->pack_start(*name, Gtk::PACK_SHRINK);
  const Glib::ustring stateText = client.revoked   ? text("vpn.sparrad")
                                  : client.enabled ? text("vpn.aktiv")
                                                   : text("vpn.inaktiverad");
  auto* state = Gtk::make_managed<Gtk::Label>(stateText);
  state->get_style_context()->add_class(client.revoked ? "danger-text" : "muted");
  line->pack_start(*state, Gtk::PACK_SHRINK);
  texts->pack_start(*line, Gtk::PACK_SHRINK);
  auto* serial = Gtk::make_managed<Gtk::Label>("Serienr: " + client.certSerial);
  serial->set_xalign(0);
  serial->set_ellipsize(Pango::ELLIPSIZE_END);
  serial->get_style_context()->add_class("vpn-mono");
  serial->get_style_context()->add_class("faint");
  texts->pack_start(*serial, Gtk::PACK_SHRINK);
  texts->set_valign(Gtk::ALIGN_CENTER);
  row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);

  if (!client.revoked) {
    Gtk::Switch* toggle =
        rowSwitch(client.enabled, text("vpn.aktiv"), client.name,
                  [this, index](bool enabled) { setClientEnabled(index, enabled); });
    toggle->set_sensitive(admin);
    row->pack_start(*toggle, Gtk::PACK_SHRINK);
  }
  if (admin) {
    Gtk::Button* action =
        client.revoked ? rowActionButton(Icon::trash, text("vpn.ta_bort_permanent"), client.name)
                       : rowActionButton(Icon::block, text("vpn.sparra_certifikat"), client.name);
    action->get_style_context()->add_class("danger-text");
    action->signal_clicked().connect([this, index] { revokeOrRemoveClient(index); });
    row->pack_start(*action, Gtk::PACK_SHRINK);
  }
  return namedListRow(*row, client.name, stateText);
}

// --- Edits --------------------------------------------------------------------------------

void VpnScreen::selectTab(int page) {
  tabs_.set_current_page(page);
}

void VpnScreen::storeWireGuard(WireGuardConfigModel section) {
  if (!provider_.workingConfig()) return;
  scope_.spawn(saveWireGuard(std::move(section)));
}

void VpnScreen::storeOpenVpn(OpenVPNConfigModel section) {
  if (!provider_.workingConfig()) return;
  scope_.spawn(saveOpenVpn(std::move(section)));
}

Task<void> VpnScreen::saveWireGuard(WireGuardConfigModel section) {
  const auto& document = provider_.workingConfig();
  if (!document) co_return;
  ConfigModel next =
      document->copyWith({.wireguard = std::make_shared<const WireGuardConfigModel>(section)});
  Task<void> storing = storeCandidate(*this, provider_, std::move(next));
  co_await storing;
  Task<void> reload = loadServerInfo();
  co_await reload;
}

Task<void> VpnScreen::saveOpenVpn(OpenVPNConfigModel section) {
  const auto& document = provider_.workingConfig();
  if (!document) co_return;
  ConfigModel next =
      document->copyWith({.openvpn = std::make_shared<const OpenVPNConfigModel>(section)});
  Task<void> storing = storeCandidate(*this, provider_, std::move(next));
  co_await storing;
  Task<void> reload = loadOpenVpnCa();
  co_await reload;
}

void VpnScreen::setWireGuardEnabled(bool enabled) {
  const auto& document = provider_.workingConfig();
  if (!document) return;
  const WireGuardConfigModel wg = currentWireGuard(*document);
  showEnabledWord(wgState_, enabled);
  storeWireGuard(wg.copyWith({.enabled = enabled}));
}

void VpnScreen::saveWireGuardSettings() {
  const auto& document = provider_.workingConfig();
  if (!document) return;
  const WireGuardConfigModel wg = currentWireGuard(*document);
  storeWireGuard(wg.copyWith({.listenPort = portFromText(wgPort->get_text().raw(), wg.listenPort),
                              .address = trimmed(wgAddress->get_text().raw()),
                              .endpoint = trimmed(wgEndpoint->get_text().raw())}));
}

void VpnScreen::setPeerEnabled(std::size_t index, bool enabled) {
  const auto& document = provider_.workingConfig();
  if (!document) return;
  const WireGuardConfigModel wg = currentWireGuard(*document);
  if (index >= wg.peers.size() || wg.peers[index].enabled == enabled) return;
  storeWireGuard(
      wg.copyWith({.peers = wg.peers.with(index, wg.peers[index].copyWith({.enabled = enabled}))}));
}

void VpnScreen::removePeer(std::size_t index) {
  const auto& document = provider_.workingConfig();
  if (!document) return;
  const WireGuardConfigModel wg = currentWireGuard(*document);
  if (index >= wg.peers.size()) return;
  storeWireGuard(wg.copyWith({.peers = wg.peers.removeAt(index)}));
}

void VpnScreen::setOpenVpnEnabled(bool enabled) {
  const auto& document = provider_.workingConfig();
  if (!document) return;
  showEnabledWord(ovpnState_, enabled);
  storeOpenVpn(currentOpenVpn(*document).copyWith({.enabled = enabled}));
}

void VpnScreen::setOpenVpnProtocol(const std::string& protocol) {
  const auto& document = provider_.workingConfig();
  if (!document || (protocol != "udp" && protocol != "tcp")) return;
  const OpenVPNConfigModel ovpn = currentOpenVpn(*document);
  if (ovpn.protocol == protocol) return;
  storeOpenVpn(ovpn.copyWith({.protocol = protocol}));
}

void VpnScreen::saveOpenVpnSettings() {
  const auto& document = provider_.workingConfig();
  if (!document) return;
  const OpenVPNConfigModel ovpn = currentOpenVpn(*document);
  storeOpenVpn(
      ovpn.copyWith({.listenPort = portFromText(ovpnPort->get_text().raw(), ovpn.listenPort),
                     .address = trimmed(ovpnAddress->get_text().raw()),
                     .endpoint = trimmed(ovpnEndpoint->get_text().raw())}));
}

void VpnScreen::setClientEnabled(std::size_t index, bool enabled) {
  const auto& document = provider_.workingConfig();
  if (!document) return;
  const OpenVPNConfigModel ovpn = currentOpenVpn(*document);
  if (index >= ovpn.clients.size()) return;
  const OpenVPNClientModel& client = ovpn.clients[index];
  if (client.revoked || client.enabled == enabled) return;
  storeOpenVpn(
      ovpn.copyWith({.clients = ovpn.clients.with(index, client.copyWith({.enabled = enabled}))}));
}

void VpnScreen::revokeOrRemoveClient(std::size_t index) {
  const auto& document = provider_.workingConfig();
  if (!document) return;
  const OpenVPNConfigModel ovpn = currentOpenVpn(*document);
  if (index >= ovpn.clients.size()) return;
  const OpenVPNClientModel& client = ovpn.clients[index];
  if (client.revoked) {
    storeOpenVpn(ovpn.copyWith({.clients = ovpn.clients.removeAt(index)}));
  } else {
    storeOpenVpn(ovpn.copyWith({.clients = ovpn.clients.with(
                                    index, client.copyWith({.enabled = false, .revoked = true}))}));
  }
}

// --- Reads of the agent -----------------------------------------------------------------

Task<void> VpnScreen::loadServerInfo() {
  Task<Fetched<nlohmann::json>> fetch = provider_.api.fetchWireGuardServerInfo();
  Fetched<nlohmann::json> info = co_await fetch;
  runningServerKey_ = info.ok() ? serverKeyOf(*info.value) : std::nullopt;
  serverKeyFailure_.reset();
  if (!info.ok()) serverKeyFailure_ = std::move(info.failure);
  loading_ = false;
  showServerKey();
}

Task<void> VpnScreen::loadOpenVpnCa() {
  Task<Fetched<std::string>> fetch = provider_.api.fetchOpenVPNCACertPem();
  Fetched<std::string> ca = co_await fetch;
  caPem_ = std::move(ca.value);
  caFailure_.reset();
  if (!caPem_) caFailure_ = std::move(ca.failure);
  showCaState();
}

// --- Adding a peer or a client ----------------------------------------------------------

Glib::ustring VpnScreen::storeFailure() const {
  const std::optional<std::string> error = provider_.errorMessage();
  return error ? Glib::ustring(*error) : text("provider.error.save_candidate_failed");
}

void VpnScreen::showAddPeerFlow() {
  const auto& document = provider_.workingConfig();
  if (!document || !provider_.isAdmin()) return;
  const std::optional<std::string> proposal = suggestNextClientIp(currentWireGuard(*document));
  addDialog_ = std::make_unique<VpnAddDialog>(
      *this, text("vpn.lagg_till_vpn_klient"), text("vpn.generera_nyckelpar_lagg_till"),
      proposal.value_or(""), [this] { scope_.spawn(addPeer()); });
}

Task<void> VpnScreen::addPeer() {
  VpnAddDialog* dialog = addDialog_.get();
  dialog->setBusy(true);
  Task<std::optional<TextMap>> generating = provider_.api.generateWireGuardPeerKeys();
  std::optional<TextMap> keys = co_await generating;
  const auto& document = provider_.workingConfig();
  if (!keys || !document) {
    // A key pair without both halves reads as none: nothing is added.
    dialog->setBusy(false);
    const Glib::ustring failure = text("vpn.misslyckades_generera_nyckelpar_fran_brandvaggen");
    dialog->showError(failure);
    showNotice(*this, failure, NoticeColor::error);
    co_return;
  }
  std::string privateKey = std::move((*keys)["private_key"]);
  const WireGuardConfigModel before = currentWireGuard(*document);
  const WireGuardPeerModel peer =
      newPeer(dialog->name->get_text().raw(), dialog->address->get_text().raw(),
              (*keys)["public_key"], timers_.now(), tr("vpn.klient"));
  ConfigModel next =
      document->copyWith({.wireguard = std::make_shared<const WireGuardConfigModel>(
                              before.copyWith({.peers = before.peers.append(peer)}))});
  Task<bool> storing = provider_.updateCandidate(std::move(next));
  const bool stored = co_await storing;
  dialog->setBusy(false);
  if (!stored) {
    // The dialog keeps what was typed; the key pair is dropped, a new try makes a new one.
    wipe(privateKey);
    dialog->showError(storeFailure());
    co_return;
  }
  dialog->hide();
  Task<void> reload = loadServerInfo();
  co_await reload;
  showFileOnce({trp("vpn.client_config_for", {{"name", peer.name}}),
                text("vpn.detta_visas_bara_en_gang_den"),
                wireGuardClientConfig(peer, privateKey, before, runningServerKey_), true, false,
                text("vpn.spara_till_fil"), text("vpn.klientkonfiguration_kopierad"),
                safeFileName(peer.name) + ".conf"});
  wipe(privateKey);
}

void VpnScreen::showAddOpenVpnClientFlow() {
  const auto& document = provider_.workingConfig();
  if (!document || !provider_.isAdmin()) return;
  addDialog_ = std::make_unique<VpnAddDialog>(*this, text("vpn.utfarda_openvpn_klientcertifikat"),
                                              text("vpn.signera_med_ca_lagg_till"), std::nullopt,
                                              [this] { scope_.spawn(addOpenVpnClient()); });
}

Task<void> VpnScreen::addOpenVpnClient() {
  VpnAddDialog* dialog = addDialog_.get();
  dialog->setBusy(true);
  const std::string name = clientNameOrDefault(dialog->name->get_text().raw(), tr("vpn.klient"));
  Task<std::optional<TextMap>> signing = provider_.api.generateOpenVPNClient(name);
  std::optional<TextMap> answer = co_await signing;
  const auto& document = provider_.workingConfig();
  if (!answer || !document) {
    dialog->setBusy(false);
    const Glib::ustring failure = text("vpn.misslyckades_signera_klientcertifikat_pa_brandvaggen");
    dialog->showError(failure);
    showNotice(*this, failure, NoticeColor::error);
    co_return;
  }
  std::string profile = std::move((*answer)["ovpn_config"]);
  const OpenVPNConfigModel before = currentOpenVpn(*document);
  const OpenVPNClientModel client =
      newOpenVpnClient(name, (*answer)["serial"], (*answer)["cert_pem"], timers_.now());
  ConfigModel next =
      document->copyWith({.openvpn = std::make_shared<const OpenVPNConfigModel>(
                              before.copyWith({.clients = before.clients.append(client)}))});
  Task<bool> storing = provider_.updateCandidate(std::move(next));
  const bool stored = co_await storing;
  dialog->setBusy(false);
  if (!stored) {
    wipe(profile);
    dialog->showError(storeFailure());
    co_return;
  }
  dialog->hide();
  Task<void> reload = loadOpenVpnCa();
  co_await reload;
  showFileOnce({trp("vpn.client_profile_for", {{"name", client.name}}),
                text("vpn.detta_ar_en_komplett_ovpn_fil"), profile, false, true,
                text("vpn.spara_ovpn"), text("vpn.ovpn_innehall_kopierat"),
                safeFileName(client.name) + ".ovpn"});
  wipe(profile);
}

void VpnScreen::showFileOnce(OneTimeFile file) {
  fileDialog_ = std::make_unique<OneTimeFileDialog>(
      *this, std::move(file), [this](const std::string& fileName, const std::string& body) {
        return saveClientConfig(fileName, body);
      });
  fileDialog_->signal_hide().connect([this] {
    // Closed: the private key goes with the dialog, once the toolkit is done with it (the
    // slot is dropped should the view go first).
    Glib::signal_idle().connect_once(sigc::mem_fun(*this, &VpnScreen::dropFileDialog));
  });
}

void VpnScreen::dropFileDialog() {
  if (fileDialog_ && !fileDialog_->get_visible()) fileDialog_.reset();
}

std::optional<std::string> VpnScreen::saveClientConfig(const std::string& fileName,
                                                       const std::string& body) {
  // The stem was made safe, but a name is checked again right before it is used.
  if (!isPlainFileName(fileName)) return std::nullopt;
  return saveTextFile(fileName, body);
}

}  // namespace velmora
