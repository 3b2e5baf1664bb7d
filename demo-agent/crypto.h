#pragma once
// The few cryptographic operations the agent needs, on OpenSSL.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::agent {

using Bytes = std::vector<std::uint8_t>;

Bytes randomBytes(std::size_t count);
std::string toHex(const Bytes& bytes);
std::string sha256Hex(std::string_view data);

std::string base64Encode(const Bytes& bytes);
// Strict: white space is skipped, any other character outside the alphabet fails.
std::optional<Bytes> base64Decode(std::string_view text);

// Password records: "pbkdf2-sha256$<iterations>$<salt b64>$<hash b64>".
std::string hashPassword(std::string_view password, int iterations);
bool verifyPassword(std::string_view password, const std::string& record);
// Iterations named in a record (0 when it is not one of ours).
int passwordRecordIterations(const std::string& record);

struct ScryptParams {
  std::uint64_t n = 1u << 15;
  std::uint32_t r = 8;
  std::uint32_t p = 1;
};
// A 32-byte key from a passphrase; throws on parameters OpenSSL refuses.
Bytes scryptKey(std::string_view passphrase, const Bytes& salt, const ScryptParams& params);

// AES-256-GCM. seal returns ciphertext followed by the 16-byte tag; open returns none when
// the tag does not match (wrong key or changed data).
Bytes aesGcmSeal(const Bytes& key, const Bytes& nonce, const Bytes& aad, std::string_view plain);
std::optional<std::string> aesGcmOpen(const Bytes& key, const Bytes& nonce, const Bytes& aad,
                                      const Bytes& sealed);

}  // namespace velmora::agent
