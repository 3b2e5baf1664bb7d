// The self-update's rules without I/O: versions, the manifest, the bundle's checks and
// the upgrade script's text.
#include "app/core/services/update_types.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/core/services/release_signer.h"

namespace velmora {
namespace {

TEST(CompareVersions, Table) {
  const struct {
    const char* latest;
    int sign;  // of compareVersions(latest, "2.29.0")
  } cases[] = {
      {"2.29.0", 0},   {"v2.30", 1},    {"2.30", 1},       {"2.29", -1},  // fewer parts
      {"2.29.0.1", 1}, {"2.x", -1},     {"v2.29.0", 0},    {" 2 . 29 . 0 ", 0},
      {"3", 1},        {"2.28.99", -1}, {"10.0.0", 1},     {"", -1},
      {"okänd", -1},   {"2.29.0v", 0},  {"2.29.1-rc", -1},  // "1-rc" is no integer
  };
  for (const auto& c : cases) {
    const int result = compareVersions(c.latest, kDesktopVersion);
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.latest;
    EXPECT_EQ(-((result > 0) - (result < 0)), (compareVersions(kDesktopVersion, c.latest) > 0) -
                                                  (compareVersions(kDesktopVersion, c.latest) < 0))
        << c.latest;
  }
}

TEST(DesktopUpdateFromManifest, ReadsTheDesktopMember) {
  auto update = desktopUpdateFromManifest(nlohmann::json::parse(
      R"({"desktop": {"version": "v2.30", "url": "https://h/b.tar.gz", "sha256": "AB",
          "sig": " c2ln "}, "other": 1})"));
  ASSERT_TRUE(update);
  EXPECT_EQ(update->currentVersion, "2.29.0");
  EXPECT_EQ(update->latestVersion, "v2.30");
  EXPECT_TRUE(update->available);
  EXPECT_EQ(update->url, "https://h/b.tar.gz");
  EXPECT_EQ(update->sha256, "AB");
  EXPECT_EQ(update->sig, " c2ln ");

  // A number is read as text; nothing newer is not available; missing members are none.
  update = desktopUpdateFromManifest(nlohmann::json::parse(R"({"desktop": {"version": 2}})"));
  ASSERT_TRUE(update);
  EXPECT_EQ(update->latestVersion, "2");
  EXPECT_FALSE(update->available);
  EXPECT_FALSE(update->url || update->sha256 || update->sig);

  for (const char* manifest : {R"({})", R"({"desktop": null})"}) {
    update = desktopUpdateFromManifest(nlohmann::json::parse(manifest));
    ASSERT_TRUE(update) << manifest;
    EXPECT_EQ(update->latestVersion, "okänd");
    EXPECT_FALSE(update->available);
  }
  update = desktopUpdateFromManifest(nlohmann::json::parse(R"({"desktop": {}})"));
  ASSERT_TRUE(update);
  EXPECT_EQ(update->latestVersion, "okänd");

  EXPECT_FALSE(desktopUpdateFromManifest(nlohmann::json::parse("[1]")));
  EXPECT_FALSE(desktopUpdateFromManifest(nlohmann::json::parse("\"x\"")));
}

TEST(Sha256Hex, KnownDigestsInLowerCase) {
  EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sha256Hex(std::string("a\0b", 3)),
            "59b271ae1bbcb1d31d41929817f4b16fb439eb4f31520b5ad1d5ce98920a7138");
}

TEST(BundleFailure, StatusHashThenSignature) {
  testing::ReleaseSigner signer;
  testing::ReleaseSigner stranger;
  const std::string body = "the bundle's bytes";
  const std::string hash = sha256Hex(body);
  std::string upper = hash;
  for (char& c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string goodSig = signer.signBase64(body);
  const std::string shortSig = testing::base64(signer.sign(body).substr(0, 63));
  const struct {
    int status;
    std::string sha256;
    std::string sig;
    std::optional<std::string> failure;
  } cases[] = {
      {200, hash, goodSig, std::nullopt},
      {200, upper, "  " + goodSig + "\n", std::nullopt},  // case and blanks do not matter
      {404, hash, goodSig, "Nedladdning misslyckades (HTTP 404)"},
      {302, hash, goodSig, "Nedladdning misslyckades (HTTP 302)"},
      {200, sha256Hex("other"), goodSig, "SHA256 stämmer inte — avbryter"},
      {200, hash, shortSig, "Signaturen kunde inte verifieras mot den inbyggda nyckeln"},
      {200, hash, stranger.signBase64(body),
       "Signaturen kunde inte verifieras mot den inbyggda nyckeln"},
      {200, hash, signer.signBase64(body + "x"),
       "Signaturen kunde inte verifieras mot den inbyggda nyckeln"},
      {200, hash, "not base64!", "Signaturen kunde inte verifieras mot den inbyggda nyckeln"},
      {200, hash, "", "Signaturen kunde inte verifieras mot den inbyggda nyckeln"},
  };
  for (const auto& c : cases) {
    DesktopUpdate update;
    update.sha256 = c.sha256;
    update.sig = c.sig;
    EXPECT_EQ(bundleFailure(update, c.status, body, signer.publicKeyBase64()), c.failure)
        << c.status << " " << c.sig;
  }
}

TEST(VerifyEd25519, RefusesKeysThatAreNot32Bytes) {
  testing::ReleaseSigner signer;
  const std::string sig = signer.signBase64("m");
  EXPECT_TRUE(verifyEd25519("m", sig, signer.publicKeyBase64()));
  EXPECT_FALSE(verifyEd25519("m", sig, testing::base64(std::string(31, 'k'))));
  EXPECT_FALSE(verifyEd25519("m", sig, ""));
  // The built-in key is a valid 32-byte key.
  EXPECT_FALSE(verifyEd25519("m", sig, kReleasePublicKey));
  EXPECT_EQ(std::string(kReleasePublicKey).size(), 44u);
}

TEST(ShellQuoted, KeepsEveryPathOneWord) {
  EXPECT_EQ(shellQuoted("/opt/velmora gui/app"), "\"/opt/velmora gui/app\"");
  EXPECT_EQ(shellQuoted("/a/$(x)`y`\"z\\"), "\"/a/\\$(x)\\`y\\`\\\"z\\\\\"");
}

TEST(UpgradeScript, WaitsReplacesAndRestarts) {
  UpgradePlan plan;
  plan.executable = "/opt/Velmora GUI/velmora-gui";
  plan.installDir = "/opt/Velmora GUI";
  plan.bundleRoot = "/tmp/vl-gui-update-AbC123/bundle/velmora-2.30";
  plan.pid = 4242;
  const std::string script = upgradeScript(plan);
  const std::string expected =
      "#!/bin/bash\n"
      "set -e\n"
      "# Wait for the running client (process 4242) to end.\n"
      "for i in $(seq 1 100); do\n"
      "  kill -0 4242 2>/dev/null || break\n"
      "  sleep 0.3\n"
      "done\n"
      "# Replace the installation directory with the new bundle.\n"
      "if command -v rsync >/dev/null 2>&1; then\n"
      "  rsync -a --delete \"/tmp/vl-gui-update-AbC123/bundle/velmora-2.30/\" "
      "\"/opt/Velmora GUI/\"\n"
      "else\n"
      "  cp -a \"/tmp/vl-gui-update-AbC123/bundle/velmora-2.30/.\" \"/opt/Velmora GUI\"\n"
      "fi\n"
      "chmod +x \"/opt/Velmora GUI/velmora-gui\" || true\n"
      "# Start the client again.\n"
      "nohup \"/opt/Velmora GUI/velmora-gui\" >/dev/null 2>&1 &\n";
  EXPECT_EQ(script, expected);
}

}  // namespace
}  // namespace velmora
