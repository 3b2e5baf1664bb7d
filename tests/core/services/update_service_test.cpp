// The self-update against an HTTPS release host on loopback: the manifest check, the
// download's refusals, unpacking, and the upgrade script in the download's private
// directory.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include "app/core/services/update_service_io.h"
#include "tests/support/run_loop.h"
#include "tests/support/test_server.h"
#include "tests/core/services/release_signer.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::blockOn;
using testing::TestResponse;
using testing::TestServer;

constexpr const char* kManifestPath = "/releases/latest/download/manifest.json";
constexpr const char* kBundlePath = "/releases/download/v2.30.0/velmora-gui.tar.gz";

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A gzip-compressed tar archive of the files (relative path -> content).
std::string makeArchive(const std::vector<std::pair<std::string, std::string>>& files) {
  char pattern[] = "/tmp/vl-test-archive-XXXXXX";
  const fs::path dir = g_mkdtemp(pattern);
  const fs::path tree = dir / "tree";
  for (const auto& [name, content] : files) {
    fs::create_directories((tree / name).parent_path());
    std::ofstream(tree / name, std::ios::binary) << content;
  }
  fs::create_directories(tree);
  const std::string archive = (dir / "a.tar.gz").string();
  const std::string treePath = tree.string();
  const gchar* argv[] = {"tar", "-czf", archive.c_str(), "-C", treePath.c_str(), ".", nullptr};
  gint status = 0;
  EXPECT_TRUE(g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH,
                           nullptr, nullptr, nullptr, nullptr, &status, nullptr));
  EXPECT_EQ(status, 0);
  std::string bytes = readFile(archive);
  fs::remove_all(dir);
  return bytes;
}

unsigned modeOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

class UpdateServiceTest : public ::testing::Test {
 protected:
  UpdateServiceTest() {
    UpdateService::forgetDownloadedBundle();
    GTlsDatabase* trust = server.certificate().toTrustDatabase();
    UpdateService::Hooks hooks;
    hooks.executable = fs::path("/opt/velmora gui/velmora-gui");
    hooks.launch = [this](const fs::path& script) {
      launched.push_back(script);
      return true;
    };
    hooks.exitProcess = [this] { ++exits; };
    service = std::make_unique<UpdateService>(server.baseUrl() + kManifestPath,
                                              signer.publicKeyBase64(), trust, timers, hooks);
    g_object_unref(trust);
  }
  ~UpdateServiceTest() override {
    for (const fs::path& dir : made)
      fs::remove_all(dir);
    UpdateService::forgetDownloadedBundle();
    testing::drainMainContext();
  }

  // Serves `bundle` and a manifest naming it with its hash and signature.
  DesktopUpdate publish(const std::string& bundle, const std::string& version = "2.30.0") {
    server.on("GET", kBundlePath, TestResponse::text(bundle));
    nlohmann::json manifest = {{"desktop",
                                {{"version", version},
                                 {"url", server.baseUrl() + kBundlePath},
                                 {"sha256", sha256Hex(bundle)},
                                 {"sig", signer.signBase64(bundle)}}}};
    server.on("GET", kManifestPath, TestResponse::json(manifest));
    auto update = blockOn(service->checkDesktopUpdate());
    EXPECT_TRUE(update);
    return update.value_or(DesktopUpdate{});
  }

  // The private directory of the remembered bundle, removed at the end.
  fs::path downloadDirectory() {
    auto bundle = UpdateService::downloadedBundle();
    EXPECT_TRUE(bundle);
    if (!bundle) return {};
    made.push_back(bundle->parent_path());
    return bundle->parent_path();
  }

  TestServer server;
  testing::ReleaseSigner signer;
  ManualTimerSource timers;
  std::unique_ptr<UpdateService> service;
  std::vector<fs::path> launched;
  int exits = 0;
  std::vector<fs::path> made;
};

TEST_F(UpdateServiceTest, CheckReadsTheManifestWithoutAgentHeaders) {
  const DesktopUpdate update = publish("bytes");
  EXPECT_TRUE(update.available);
  EXPECT_EQ(update.latestVersion, "2.30.0");
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].path, kManifestPath);
  EXPECT_FALSE(server.requests()[0].header("Authorization"));
}

TEST_F(UpdateServiceTest, CheckGivesNoneForAnUnreadableManifest) {
  const TestResponse answers[] = {
      TestResponse::json({{"desktop", {{"version", "9"}}}}, 500),
      TestResponse::text("not json"),
      TestResponse::json(nlohmann::json::array({1, 2})),
      TestResponse::dropConnection(),
  };
  for (const auto& answer : answers) {
    server.on("GET", kManifestPath, answer);
    EXPECT_FALSE(blockOn(service->checkDesktopUpdate())) << answer.body;
  }
}

TEST_F(UpdateServiceTest, CheckRefusesAHostTheTrustStoreRejects) {
  TestServer other;  // its certificate is in no store the service trusts
  other.on("GET", kManifestPath, TestResponse::json({{"desktop", {{"version", "9"}}}}));
  UpdateService strict(other.baseUrl() + kManifestPath, signer.publicKeyBase64(), nullptr, timers);
  EXPECT_FALSE(blockOn(strict.checkDesktopUpdate()));
  UpdateService plain("http://127.0.0.1:1" + std::string(kManifestPath));
  EXPECT_FALSE(blockOn(plain.checkDesktopUpdate()));
}

TEST_F(UpdateServiceTest, CheckGivesUpAfterThirtySeconds) {
  server.on("GET", kManifestPath, TestResponse::hang());
  bool finished = false;
  std::optional<DesktopUpdate> result{DesktopUpdate{}};
  Scope scope;
  scope.spawn(
      [](UpdateService& s, bool& finished, std::optional<DesktopUpdate>& result) -> Task<void> {
        result = co_await s.checkDesktopUpdate();
        finished = true;
      }(*service, finished, result));
  ASSERT_TRUE(testing::runUntil([&] { return server.requests().size() == 1; }));
  timers.advance(Millis(29999));
  testing::drainMainContext();
  EXPECT_FALSE(finished);
  timers.advance(Millis(1));
  ASSERT_TRUE(testing::runUntil([&] { return finished; }));
  EXPECT_FALSE(result);
}

TEST_F(UpdateServiceTest, DownloadRefusesABundleThatFailsItsChecks) {
  const std::string bundle = makeArchive({{"velmora-gui", "new program"}});
  const DesktopUpdate good = publish(bundle);
  const std::string sigText = "Signaturen kunde inte verifieras mot den inbyggda nyckeln";
  testing::ReleaseSigner stranger;

  struct Case {
    const char* what;
    std::function<void(DesktopUpdate&)> change;
    std::string failure;
  };
  const Case cases[] = {
      {"wrong hash", [](DesktopUpdate& u) { u.sha256 = sha256Hex("other"); },
       "SHA256 stämmer inte — avbryter"},
      {"63-byte signature",
       [&](DesktopUpdate& u) { u.sig = testing::base64(signer.sign(bundle).substr(0, 63)); },
       sigText},
      {"another key's signature", [&](DesktopUpdate& u) { u.sig = stranger.signBase64(bundle); },
       sigText},
      {"status 404",
       [&](DesktopUpdate& u) { u.url = server.baseUrl() + "/releases/missing.tar.gz"; },
       "Nedladdning misslyckades (HTTP 404)"},
      {"no signature", [](DesktopUpdate& u) { u.sig.reset(); },
       "Manifestet saknar url/sha256/signatur för desktop-bunten"},
      {"no url", [](DesktopUpdate& u) { u.url.reset(); },
       "Manifestet saknar url/sha256/signatur för desktop-bunten"},
  };
  for (const Case& c : cases) {
    DesktopUpdate update = good;
    c.change(update);
    EXPECT_EQ(blockOn(service->downloadDesktopUpdate(update)), c.failure) << c.what;
    EXPECT_FALSE(UpdateService::downloadedBundle()) << c.what;
  }
  // Nothing to install after a refused download.
  EXPECT_EQ(blockOn(service->applyDesktopUpdate()),
            "Ingen nedladdad och verifierad bunt att installera");
  EXPECT_TRUE(launched.empty());
}

TEST_F(UpdateServiceTest, DownloadOfADamagedArchiveReportsTar) {
  const std::string junk = "this is not a tar archive";
  const DesktopUpdate update = publish(junk);
  auto failure = blockOn(service->downloadDesktopUpdate(update));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->rfind("Kunde inte packa upp bunten: ", 0), 0u) << *failure;
  EXPECT_FALSE(UpdateService::downloadedBundle());
}

TEST_F(UpdateServiceTest, ABundleWithOneTopDirectoryInstallsFromIt) {
  const std::string bundle = makeArchive(
      {{"velmora-2.30.0/velmora-gui", "new program"}, {"velmora-2.30.0/libapp.so", "library"}});
  const DesktopUpdate update = publish(bundle);
  ASSERT_EQ(blockOn(service->downloadDesktopUpdate(update)), std::nullopt);
  const fs::path dir = downloadDirectory();
  EXPECT_EQ(dir.filename().string().rfind("vl-gui-update-", 0), 0u);
  EXPECT_EQ(dir.parent_path(), fs::path(g_get_tmp_dir()));
  EXPECT_EQ(modeOf(dir), 0700u);
  EXPECT_EQ(readFile(dir / "bundle.tar.gz"), bundle);
  EXPECT_EQ(readFile(dir / "bundle" / "velmora-2.30.0" / "velmora-gui"), "new program");
  EXPECT_EQ(findBundleRoot(dir / "bundle", "velmora-gui"), dir / "bundle" / "velmora-2.30.0");

  std::optional<std::string> applied{"not run"};
  bool finished = false;
  Scope scope;
  scope.spawn(
      [](UpdateService& s, std::optional<std::string>& applied, bool& finished) -> Task<void> {
        applied = co_await s.applyDesktopUpdate();
        finished = true;
      }(*service, applied, finished));
  testing::drainMainContext();
  // The script lies in the download's private directory, is the owner's alone, and is
  // started before the client leaves 300 ms later.
  const fs::path script = dir / UpdateService::kScriptName;
  ASSERT_EQ(launched, std::vector<fs::path>{script});
  EXPECT_EQ(modeOf(script), 0700u);
  EXPECT_NE(script.parent_path(), fs::path(g_get_tmp_dir()));
  const std::string text = readFile(script);
  EXPECT_NE(text.find("rsync -a --delete \"" + (dir / "bundle" / "velmora-2.30.0").string() +
                      "/\" \"/opt/velmora gui/\""),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("kill -0 " + std::to_string(::getpid()) + " 2>/dev/null"), std::string::npos);
  EXPECT_EQ(exits, 0);
  timers.advance(UpdateService::kExitDelay);
  ASSERT_TRUE(testing::runUntil([&] { return finished; }));
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(applied, std::nullopt);
}

TEST_F(UpdateServiceTest, ABundleWithTheProgramAtItsTopInstallsFromItsRoot) {
  const std::string bundle = makeArchive({{"velmora-gui", "new"}, {"lib/libapp.so", "x"}});
  ASSERT_EQ(blockOn(service->downloadDesktopUpdate(publish(bundle))), std::nullopt);
  const fs::path dir = downloadDirectory();
  EXPECT_EQ(findBundleRoot(dir / "bundle", "velmora-gui"), dir / "bundle");
}

TEST_F(UpdateServiceTest, TheScriptIsNeverWrittenThroughAPlantedLink) {
  const std::string bundle = makeArchive({{"velmora-gui", "new"}});
  ASSERT_EQ(blockOn(service->downloadDesktopUpdate(publish(bundle))), std::nullopt);
  const fs::path dir = downloadDirectory();
  const fs::path target = dir / "elsewhere";
  std::ofstream(target) << "untouched";
  fs::create_symlink(target, dir / UpdateService::kScriptName);
  auto written = service->writeUpgradeScript();
  ASSERT_TRUE(std::holds_alternative<fs::path>(written));
  EXPECT_FALSE(fs::is_symlink(dir / UpdateService::kScriptName));
  EXPECT_EQ(readFile(target), "untouched");
  EXPECT_EQ(modeOf(dir / UpdateService::kScriptName), 0700u);
}

}  // namespace
}  // namespace velmora
