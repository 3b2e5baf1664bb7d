// The VPN editor against the demo agent: a new peer ends in the candidate the agent holds
// and its file is shown once, saved owner-only and drawn as a QR code that reads back to
// the same text; the OpenVPN issue flow; switches, removal and revocation; failures that
// keep the dialog and what was typed.
#include "app/ui/views/vpn/vpn_screen.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <cairomm/surface.h>
#include <glib.h>
#include <glibmm/spawn.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <nlohmann/json.hpp>

#include "app/core/views/vpn/vpn_rules.h"
#include "app/ui/widgets/notice.h"
#include "app/ui/views/vpn/qr_code.h"
#include "config_store.h"
#include "faults.h"
#include "seed_config.h"
#include "tests/support/view_fixture.h"

namespace velmora {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

// The bytes of a Base64 text; empty when it is not Base64.
std::string base64Bytes(const std::string& text) {
  if (text.empty() || text.size() % 4 != 0) return {};
  gsize length = 0;
  guchar* bytes = g_base64_decode(text.c_str(), &length);
  std::string out(reinterpret_cast<const char*>(bytes), length);
  g_free(bytes);
  return out;
}

// The X25519 public key of a private key, both as Base64.
std::string publicKeyOf(const std::string& privateKey) {
  const std::string raw = base64Bytes(privateKey);
  EVP_PKEY* key = EVP_PKEY_new_raw_private_key(
      EVP_PKEY_X25519, nullptr, reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
  if (!key) return {};
  unsigned char pub[32];
  std::size_t length = sizeof pub;
  EVP_PKEY_get_raw_public_key(key, pub, &length);
  EVP_PKEY_free(key);
  gchar* encoded = g_base64_encode(pub, length);
  std::string out(encoded);
  g_free(encoded);
  return out;
}

// "Key = value" of a client file, by section: "Interface.PrivateKey" -> value. A line
// that is neither a section, a pair nor empty fails the test, as `wg` would refuse it.
std::map<std::string, std::string> readWgFile(const std::string& text) {
  std::map<std::string, std::string> values;
  std::istringstream lines(text);
  std::string line, section;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    if (line.front() == '[') {
      section = line.substr(1, line.size() - 2);
      EXPECT_TRUE(section == "Interface" || section == "Peer") << line;
      continue;
    }
    const std::size_t eq = line.find(" = ");
    EXPECT_NE(eq, std::string::npos) << line;
    EXPECT_FALSE(section.empty()) << line;
    if (eq != std::string::npos) values[section + "." + line.substr(0, eq)] = line.substr(eq + 3);
  }
  return values;
}

class VpnScreenTest : public ViewTest {
 protected:
  void SetUp() override {
    // Files are saved below a home of the test's own.
    home = fs::temp_directory_path() / ("vpn-home-" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::create_directories(home / "Downloads");
    if (const char* saved = std::getenv("HOME")) savedHome = saved;
    ::setenv("HOME", home.c_str(), 1);
    logIn();
    screen = std::make_unique<VpnScreen>(*provider, timers);
    notices.add(*screen);
    show(notices);
    settle();
  }
  void TearDown() override {
    window.reset();
    screen.reset();
    if (savedHome) {
      ::setenv("HOME", savedHome->c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
    fs::remove_all(home);
  }

  // Runs the loop until the view's reads and stores have ended.
  void settle() {
    waitForStore();
    ASSERT_TRUE(testing::runUntil([this] { return !screen->busy(); }));
    waitForStore();
  }
  std::string agentServerKey() {
    std::string key;
    agent.run([&key](agent::Agent& a) { key = a.keys().wireguard.publicKey; });
    return key;
  }
  void failNext(const std::string& path) {
    agent.run([&path](agent::Agent& a) {
      agent::Fault fault;
      fault.path = path;
      fault.status = 500;
      fault.count = 1;
      a.faults().add(fault);
    });
  }
  // Stores a candidate made from the working document's JSON after `edit`.
  void storeEdited(const std::function<void(Json&)>& edit) {
    Json doc = provider->workingConfig()->toJson();
    edit(doc);
    auto next = ConfigModel::fromJson(doc);
    ASSERT_TRUE(next);
    testing::blockOn(provider->updateCandidate(*next));
    settle();
  }
  // Adds a peer through the dialog and waits for its file.
  OneTimeFileDialog& addPeer(const std::string& name) {
    screen->showAddPeerFlow();
    VpnAddDialog& dialog = *screen->addDialog();
    dialog.name->set_text(name);
    dialog.accept();
    EXPECT_TRUE(testing::runUntil([this] { return screen->fileDialog() != nullptr; }));
    settle();
    return *screen->fileDialog();
  }

  fs::path home;
  std::optional<std::string> savedHome;
  NoticeArea notices{timers};
  std::unique_ptr<VpnScreen> screen;
};

TEST_F(VpnScreenTest, ShowsBothServersAndWhatTheApplianceReports) {
  EXPECT_EQ(screen->tabs().get_current_page(), 0);  // WireGuard first
  EXPECT_FALSE(screen->loading());
  EXPECT_EQ(screen->wgAddress->get_text(), "10.66.66.1/24");
  EXPECT_EQ(screen->wgPort->get_text(), "51820");
  EXPECT_EQ(screen->peersHeading().get_text(), "VPN-klienter (3)");
  EXPECT_EQ(screen->peerList().get_children().size(), 3u);
  EXPECT_EQ(screen->serverKeyText().get_text(), agentServerKey());
  EXPECT_TRUE(screen->serverKeyText().get_visible());
  EXPECT_EQ(screen->ovpnPort->get_text(), "1194");
  EXPECT_EQ(screen->clientsHeading().get_text(), "Klientprofiler (2)");
  EXPECT_EQ(screen->caStateText().get_text(), "CA certificate generated and ready to sign clients");
}

TEST_F(VpnScreenTest, ANewPeerEndsInTheCandidateAndItsFileIsShownOnce) {
  screen->showAddPeerFlow();
  VpnAddDialog& dialog = *screen->addDialog();
  // The seed's peers hold .2 to .4 of 10.66.66.0/24.
  EXPECT_EQ(dialog.address->get_text(), "10.66.66.5/32");
  EXPECT_EQ(dialog.name->get_text(), "New client");
  dialog.name->set_text("  Lisa's phone/iPad ");
  dialog.accept();
  EXPECT_TRUE(dialog.busy());
  ASSERT_TRUE(testing::runUntil([this] { return screen->fileDialog() != nullptr; }));
  settle();
  EXPECT_FALSE(dialog.get_visible());

  const Json peers = agentCandidate()["wireguard"]["peers"];
  ASSERT_EQ(peers.size(), 4u);
  const Json& peer = peers.back();
  EXPECT_EQ(peer["name"], "Lisa's phone/iPad");
  EXPECT_EQ(peer["allowed_ips"], "10.66.66.5/32");
  EXPECT_EQ(peer["enabled"], true);
  EXPECT_EQ(peer["id"].get<std::string>().rfind("peer-", 0), 0u);
  const std::string publicKey = peer["public_key"];
  EXPECT_EQ(base64Bytes(publicKey).size(), 32u);
  // Only the public half is in the configuration.
  EXPECT_EQ(agentCandidate().dump().find("private"), std::string::npos);

  OneTimeFileDialog& shown = *screen->fileDialog();
  EXPECT_TRUE(shown.get_visible());
  EXPECT_EQ(shown.get_title(), "Client configuration for \"Lisa's phone/iPad\"");
  const auto file = readWgFile(shown.text());
  ASSERT_EQ(file.size(), 7u) << shown.text();
  EXPECT_EQ(base64Bytes(file.at("Interface.PrivateKey")).size(), 32u);
  // The private key shown is the half of the public key stored.
  EXPECT_EQ(publicKeyOf(file.at("Interface.PrivateKey")), publicKey);
  EXPECT_EQ(file.at("Interface.Address"), "10.66.66.5/32");
  EXPECT_EQ(file.at("Interface.DNS"), "1.1.1.1");
  EXPECT_EQ(file.at("Peer.PublicKey"), agentServerKey());
  EXPECT_EQ(base64Bytes(file.at("Peer.PublicKey")).size(), 32u);
  // The seed's endpoint names its port already.
  EXPECT_EQ(file.at("Peer.Endpoint"), "vpn.nordvik-office.example:51820");
  EXPECT_EQ(file.at("Peer.AllowedIPs"), "0.0.0.0/0, ::/0");
  EXPECT_EQ(file.at("Peer.PersistentKeepalive"), "25");
  EXPECT_EQ(shown.text().back(), '\n');

  // Neither Escape nor the window's close loses the key; Done does close.
  shown.close();  // what Escape and the window's close button do
  testing::drainMainContext();
  EXPECT_TRUE(shown.get_visible());
  shown.done();
  ASSERT_TRUE(testing::runUntil([this] { return screen->fileDialog() == nullptr; }));
}

TEST_F(VpnScreenTest, ThePeersFileIsSavedOwnerOnlyUnderASafeName) {
  OneTimeFileDialog& shown = addPeer("Lisa's phone/iPad");
  EXPECT_EQ(shown.fileName(), "Lisa_s_phone_iPad.conf");
  const std::optional<std::string> path = shown.save();
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, (home / "Downloads" / "Lisa_s_phone_iPad.conf").string());
  struct stat info {};
  ASSERT_EQ(::stat(path->c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  std::ifstream in(*path, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, shown.text());
  EXPECT_EQ(shown.statusText(), "Saved to " + *path);
  EXPECT_TRUE(notices.showing());
  EXPECT_EQ(notices.text(), "Saved to " + *path);

  // No directory takes the file (a directory stands at its name in each): the failure is
  // said, and the text stays for copying.
  const fs::path tmp = home / "tmp";
  fs::remove(*path);
  for (const fs::path& dir : {home / "Downloads", home, tmp})
    fs::create_directories(dir / "Lisa_s_phone_iPad.conf" / "x");
  std::optional<std::string> savedTmp;
  if (const char* t = std::getenv("TMPDIR")) savedTmp = t;
  ::setenv("TMPDIR", tmp.c_str(), 1);
  EXPECT_FALSE(shown.save());
  if (savedTmp) {
    ::setenv("TMPDIR", savedTmp->c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  EXPECT_EQ(shown.statusText(), "Could not save the file — use Copy instead");
  EXPECT_EQ(notices.color(), NoticeColor::error);
  EXPECT_TRUE(shown.get_visible());
}

TEST_F(VpnScreenTest, TheQrCodeReadsBackToTheFile) {
  OneTimeFileDialog& shown = addPeer("Anna");
  QrCodeView* qr = shown.qrCode();
  ASSERT_NE(qr, nullptr);
  ASSERT_TRUE(qr->hasSymbol());
  EXPECT_EQ(qr->get_allocated_width(), QrCodeView::kSide);
  EXPECT_EQ(qr->get_allocated_height(), QrCodeView::kSide);
  // The widget drawn into an image, as on the screen.
  auto surface =
      Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, QrCodeView::kSide, QrCodeView::kSide);
  auto cr = Cairo::Context::create(surface);
  gtk_widget_draw(GTK_WIDGET(qr->gobj()), cr->cobj());
  surface->flush();
  const fs::path png = home / "qr.png";
  surface->write_to_png(png.string());

  std::string out, err;
  int status = -1;
  const std::vector<std::string> argv{"zbarimg", "--quiet", "--raw", "-Sbinary", png.string()};
  Glib::spawn_sync("", argv, Glib::SPAWN_SEARCH_PATH, Glib::SlotSpawnChildSetup(), &out, &err,
                   &status);
  ASSERT_EQ(status, 0) << err;
  EXPECT_EQ(out, shown.text());
}

TEST_F(VpnScreenTest, KeyOrStoreFailuresKeepTheDialogAndWhatWasTyped) {
  failNext("/api/v1/vpn/wireguard/generate-peer-keys");
  screen->showAddPeerFlow();
  VpnAddDialog& dialog = *screen->addDialog();
  dialog.name->set_text("Kim");
  dialog.address->set_text("10.66.66.40/32");
  dialog.accept();
  ASSERT_TRUE(testing::runUntil([&dialog] { return !dialog.busy(); }));
  EXPECT_EQ(dialog.errorText(), "Failed to generate keypair on the firewall");
  EXPECT_EQ(notices.text(), "Failed to generate keypair on the firewall");
  EXPECT_TRUE(dialog.get_visible());
  EXPECT_EQ(dialog.name->get_text(), "Kim");
  EXPECT_EQ(dialog.address->get_text(), "10.66.66.40/32");
  EXPECT_EQ(screen->fileDialog(), nullptr);
  EXPECT_EQ(agentCandidate()["wireguard"]["peers"].size(), 3u);

  // The agent refuses the candidate: no file is shown for a peer that was not stored.
  failNext("/api/v1/config/candidate");
  dialog.accept();
  ASSERT_TRUE(testing::runUntil([&dialog] { return !dialog.busy(); }));
  settle();
  EXPECT_FALSE(dialog.errorText().empty());
  EXPECT_TRUE(dialog.get_visible());
  EXPECT_EQ(screen->fileDialog(), nullptr);

  // The next try goes through.
  dialog.accept();
  ASSERT_TRUE(testing::runUntil([this] { return screen->fileDialog() != nullptr; }));
  settle();
  EXPECT_EQ(agentCandidate()["wireguard"]["peers"].back()["allowed_ips"], "10.66.66.40/32");
}

// A key or certificate that could not be read is not one still to be made.
TEST_F(VpnScreenTest, ReadsThatFailSaySoInsteadOfPromisingAKey) {
  failNext("/api/v1/vpn/wireguard/server-info");
  failNext("/api/v1/vpn/openvpn/ca-info");
  window.reset();
  screen = std::make_unique<VpnScreen>(*provider, timers);
  notices.add(*screen);
  show(notices);
  settle();
  const std::string failed =
      "The data could not be loaded from the firewall.\nThe firewall answered: Injected fault.";
  EXPECT_EQ(screen->serverKeyStateText(), failed);
  EXPECT_EQ(screen->caStateText().get_text(), failed);
}

TEST_F(VpnScreenTest, AFullNetworkProposesNoAddress) {
  storeEdited([](Json& doc) {
    doc["wireguard"]["address"] = "10.9.8.1/30";
    doc["wireguard"]["peers"] = Json::array({{{"id", "peer-1"},
                                              {"name", "only"},
                                              {"public_key", ""},
                                              {"allowed_ips", "10.9.8.2/32"},
                                              {"enabled", true}}});
  });
  screen->showAddPeerFlow();
  EXPECT_EQ(screen->addDialog()->address->get_text(), "");
  screen->addDialog()->hide();
}

TEST_F(VpnScreenTest, ServerSettingsSwitchesRemovalAndWhatWasTyped) {
  // A typed but unsaved field survives another change.
  screen->wgEndpoint->set_text("  vpn.example.org ");
  screen->setPeerEnabled(0, false);
  settle();
  EXPECT_EQ(agentCandidate()["wireguard"]["peers"][0]["enabled"], false);
  EXPECT_EQ(screen->wgEndpoint->get_text(), "  vpn.example.org ");

  screen->wgPort->set_text("not a port");
  screen->wgAddress->set_text(" 10.8.0.1/24 ");
  screen->saveWireGuardSettings();
  settle();
  Json wg = agentCandidate()["wireguard"];
  EXPECT_EQ(wg["listen_port"], 51820);  // kept
  EXPECT_EQ(wg["address"], "10.8.0.1/24");
  EXPECT_EQ(wg["endpoint"], "vpn.example.org");

  screen->removePeer(2);
  settle();
  screen->setWireGuardEnabled(false);
  settle();
  wg = agentCandidate()["wireguard"];
  EXPECT_EQ(wg["peers"].size(), 2u);
  EXPECT_EQ(wg["enabled"], false);
  EXPECT_EQ(screen->peersHeading().get_text(), "VPN-klienter (2)");

  screen->setOpenVpnProtocol("udp");
  settle();
  EXPECT_EQ(agentCandidate()["openvpn"]["protocol"], "udp");
}

TEST_F(VpnScreenTest, RevokingKeepsTheClientListedThenRemovesIt) {
  screen->revokeOrRemoveClient(0);
  settle();
  Json clients = agentCandidate()["openvpn"]["clients"];
  ASSERT_EQ(clients.size(), 2u);
  EXPECT_EQ(clients[0]["revoked"], true);
  EXPECT_EQ(clients[0]["enabled"], false);
  // A revoked client has no switch; a switch request changes nothing.
  screen->setClientEnabled(0, true);
  settle();
  EXPECT_EQ(agentCandidate()["openvpn"]["clients"][0]["enabled"], false);
  screen->revokeOrRemoveClient(0);
  settle();
  clients = agentCandidate()["openvpn"]["clients"];
  ASSERT_EQ(clients.size(), 1u);
  EXPECT_EQ(clients[0]["name"], "former-intern");
}

TEST_F(VpnScreenTest, IssuingAClientStoresItsCertificateAndShowsTheProfileOnce) {
  screen->selectTab(1);
  screen->showAddOpenVpnClientFlow();
  VpnAddDialog& dialog = *screen->addDialog();
  dialog.name->set_text("   ");
  dialog.accept();
  ASSERT_TRUE(testing::runUntil([this] { return screen->fileDialog() != nullptr; }));
  settle();
  const Json client = agentCandidate()["openvpn"]["clients"].back();
  EXPECT_EQ(client["name"], "Client");
  EXPECT_FALSE(client["cert_serial"].get<std::string>().empty());
  EXPECT_EQ(client["cert_pem"].get<std::string>().rfind("-----BEGIN CERTIFICATE-----", 0), 0u);
  EXPECT_EQ(client["revoked"], false);
  EXPECT_EQ(client["id"].get<std::string>().rfind("ovpn-client-", 0), 0u);

  OneTimeFileDialog& shown = *screen->fileDialog();
  EXPECT_EQ(shown.qrCode(), nullptr);
  EXPECT_NE(shown.text().find("<key>"), std::string::npos);
  EXPECT_EQ(shown.fileName(), "Client.ovpn");
  const auto path = shown.save();
  ASSERT_TRUE(path);
  struct stat info {};
  ASSERT_EQ(::stat(path->c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  shown.copy();
  EXPECT_EQ(notices.text(), ".ovpn content copied");
}

TEST_F(VpnScreenTest, ADocumentWithoutTheSectionsShowsAndWritesTheDefaults) {
  storeEdited([](Json& doc) {
    doc.erase("wireguard");
    doc.erase("openvpn");
  });
  EXPECT_EQ(screen->wgAddress->get_text(), "10.66.66.1/24");
  EXPECT_EQ(screen->wgPort->get_text(), "51820");
  EXPECT_EQ(screen->ovpnAddress->get_text(), "10.77.77.0/24");
  EXPECT_EQ(screen->peersHeading().get_text(), "VPN-klienter (0)");
  screen->setWireGuardEnabled(true);
  settle();
  const Json wg = agentCandidate()["wireguard"];
  EXPECT_EQ(wg["enabled"], true);
  EXPECT_EQ(wg["listen_port"], 51820);
  EXPECT_EQ(wg["address"], "10.66.66.1/24");
  EXPECT_EQ(wg["endpoint"], "");
  EXPECT_TRUE(wg["peers"].empty());
}

TEST_F(VpnScreenTest, AViewerSeesTheServersButChangesNothing) {
  const auto made =
      testing::blockOn(provider->api.createUser("reception", "long-enough-pass-9", "viewer"));
  ASSERT_FALSE(made) << *made;
  screen.reset();
  testing::blockOn(provider->logout());
  testing::blockOn(provider->login("reception", "long-enough-pass-9", false));
  ASSERT_TRUE(provider->isLoggedIn());
  ASSERT_FALSE(provider->isAdmin());
  screen = std::make_unique<VpnScreen>(*provider, timers);
  notices.add(*screen);
  notices.show_all();
  settle();
  EXPECT_EQ(screen->peerList().get_children().size(), 3u);
  EXPECT_FALSE(screen->addPeerButton().get_visible());
  EXPECT_FALSE(screen->issueClientButton().get_visible());
  screen->showAddPeerFlow();
  screen->showAddOpenVpnClientFlow();
  EXPECT_EQ(screen->addDialog(), nullptr);
}

}  // namespace
}  // namespace velmora
