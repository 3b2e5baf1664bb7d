#include "app/core/services/update_types.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>
#include <string_view>
#include <system_error>
#include <vector>

#include <glib.h>
#include <nlohmann/json.hpp>

#include "app/core/services/crypto_library.h"

namespace velmora {

namespace {

constexpr std::string_view kSpace = " \t\r\n\f\v";

std::string trim(std::string_view text) {
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return "";
  const auto last = text.find_last_not_of(kSpace);
  return std::string(text.substr(first, last - first + 1));
}

// One part of a version: its decimal value, or -1.
long long versionPart(std::string_view part) {
  const std::string text = trim(part);
  long long value = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (text.empty() || (text[0] != '-' && !(text[0] >= '0' && text[0] <= '9'))) return -1;
  auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || ptr != end) return -1;
  return value;
}

std::vector<long long> versionParts(std::string version) {
  if (auto v = version.find('v'); v != std::string::npos) version.erase(v, 1);
  std::vector<long long> parts;
  std::string_view rest = version;
  while (true) {
    const auto dot = rest.find('.');
    parts.push_back(versionPart(rest.substr(0, dot)));
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  return parts;
}

// A JSON value as text: a text as it stands, anything else in its JSON form.
std::string asText(const nlohmann::json& value) {
  return value.is_string() ? value.get<std::string>() : value.dump();
}

std::optional<std::string> memberText(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  return asText(*it);
}

int base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Strict Base64 (standard alphabet, padded to a multiple of 4); none for anything else.
std::optional<std::string> decodeBase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int v[4];
    int padding = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + k];
      if (c == '=' && last && k >= 2) {
        ++padding;
        v[k] = 0;
        continue;
      }
      if (padding > 0) return std::nullopt;  // data after padding
      v[k] = base64Value(c);
      if (v[k] < 0) return std::nullopt;
    }
    const std::uint32_t bits = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    out.push_back(static_cast<char>(bits >> 16));
    if (padding < 2) out.push_back(static_cast<char>((bits >> 8) & 0xff));
    if (padding < 1) out.push_back(static_cast<char>(bits & 0xff));
  }
  return out;
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

int compareVersions(const std::string& a, const std::string& b) {
  const std::vector<long long> left = versionParts(a);
  const std::vector<long long> right = versionParts(b);
  const std::size_t common = std::min(left.size(), right.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (left[i] != right[i]) return left[i] < right[i] ? -1 : 1;
  }
  if (left.size() == right.size()) return 0;
  return left.size() < right.size() ? -1 : 1;
}

std::optional<DesktopUpdate> desktopUpdateFromManifest(const nlohmann::json& manifest) {
  if (!manifest.is_object()) return std::nullopt;
  DesktopUpdate update;
  auto desktop = manifest.find("desktop");
  if (desktop == manifest.end() || !desktop->is_object()) return update;
  auto version = desktop->find("version");
  if (version != desktop->end()) update.latestVersion = asText(*version);
  update.url = memberText(*desktop, "url");
  update.sha256 = memberText(*desktop, "sha256");
  update.sig = memberText(*desktop, "sig");
  update.available = compareVersions(update.latestVersion, kDesktopVersion) > 0;
  return update;
}

std::string sha256Hex(const std::string& bytes) {
  gchar* hex = g_compute_checksum_for_data(
      G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string text = hex;
  g_free(hex);
  return text;
}

bool verifyEd25519(const std::string& message, const std::string& signatureB64,
                   const std::string& publicKeyB64) {
  const std::optional<std::string> key = decodeBase64(trim(publicKeyB64));
  const std::optional<std::string> signature = decodeBase64(trim(signatureB64));
  if (!key || key->size() != 32 || !signature || signature->size() != 64) return false;
  // Without libcrypto nothing can be verified, and nothing is installed.
  const CryptoLibrary* crypto = cryptoLibrary();
  if (crypto == nullptr) return false;
  std::unique_ptr<EVP_PKEY, decltype(crypto->EVP_PKEY_free)> pkey(
      crypto->EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                          reinterpret_cast<const unsigned char*>(key->data()), 32),
      crypto->EVP_PKEY_free);
  if (!pkey) return false;
  std::unique_ptr<EVP_MD_CTX, decltype(crypto->EVP_MD_CTX_free)> context(
      crypto->EVP_MD_CTX_new(), crypto->EVP_MD_CTX_free);
  if (!context ||
      crypto->EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) {
    return false;
  }
  return crypto->EVP_DigestVerify(context.get(),
                                  reinterpret_cast<const unsigned char*>(signature->data()), 64,
                                  reinterpret_cast<const unsigned char*>(message.data()),
                                  message.size()) == 1;
}

std::optional<std::string> bundleFailure(const DesktopUpdate& update, int status,
                                         const std::string& body, const std::string& publicKeyB64) {
  if (status != 200) return "Nedladdning misslyckades (HTTP " + std::to_string(status) + ")";
  if (sha256Hex(body) != lower(update.sha256.value_or(""))) {
    return "SHA256 stämmer inte — avbryter";
  }
  if (!verifyEd25519(body, update.sig.value_or(""), publicKeyB64)) {
    return "Signaturen kunde inte verifieras mot den inbyggda nyckeln";
  }
  return std::nullopt;
}

std::filesystem::path findBundleRoot(const std::filesystem::path& bundleDir,
                                     const std::string& executableName) {
  std::error_code ec;
  if (std::filesystem::is_regular_file(bundleDir / executableName, ec)) return bundleDir;
  for (const auto& entry : std::filesystem::directory_iterator(bundleDir, ec)) {
    std::error_code inner;
    if (entry.is_directory(inner) &&
        std::filesystem::is_regular_file(entry.path() / executableName, inner)) {
      return entry.path();
    }
  }
  return bundleDir;
}

std::string shellQuoted(const std::string& path) {
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '$' || c == '`' || c == '"' || c == '\\') quoted.push_back('\\');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  return quoted;
}

std::string upgradeScript(const UpgradePlan& plan) {
  const std::string pid = std::to_string(plan.pid);
  const std::string exe = shellQuoted(plan.executable.string());
  const std::string root = plan.bundleRoot.string();
  const std::string install = plan.installDir.string();
  std::string s;
  s += "#!/bin/bash\n";
  s += "set -e\n";
  s += "# Wait for the running client (process " + pid + ") to end.\n";
  s += "for i in $(seq 1 100); do\n";
  s += "  kill -0 " + pid + " 2>/dev/null || break\n";
  s += "  sleep 0.3\n";
  s += "done\n";
  s += "# Replace the installation directory with the new bundle.\n";
  s += "if command -v rsync >/dev/null 2>&1; then\n";
  s += "  rsync -a --delete " + shellQuoted(root + "/") + " " + shellQuoted(install + "/") + "\n";
  s += "else\n";
  s += "  cp -a " + shellQuoted(root + "/.") + " " + shellQuoted(install) + "\n";
  s += "fi\n";
  s += "chmod +x " + exe + " || true\n";
  s += "# Start the client again.\n";
  s += "nohup " + exe + " >/dev/null 2>&1 &\n";
  return s;
}

}  // namespace velmora
