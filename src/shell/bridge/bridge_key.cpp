/*
 * Makes a random key once per process, compares presented keys in a loop without an early exit,
 * and wraps the key in a meta tag for the page.
 */
#include "shell/bridge/bridge_key.h"

#include "shell/base/random_bytes.h"

namespace shell {
namespace {

constexpr std::size_t kKeyBytes = 32;

std::string make_key() {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string key;
  for (const unsigned char byte : random_bytes(kKeyBytes)) {
    // High half first: the byte 0x3f becomes "3f", so 32 bytes give 64 digits.
    key += kDigits[byte >> 4];
    key += kDigits[byte & 0xf];
  }
  return key;
}

}  // namespace

const std::string& bridge_key() {
  // A local static is initialised once, even when several threads arrive together.
  static const std::string key = make_key();
  return key;
}

bool same_key(std::string_view key, const std::optional<std::string>& presented) {
  // The key's length is no secret; its digits are.
  if (!presented || presented->size() != key.size() || key.empty()) return false;
  unsigned char differences = 0;
  for (std::size_t i = 0; i < key.size(); ++i) {
    // Any differing bit stays set to the end.
    differences |= static_cast<unsigned char>(key[i] ^ (*presented)[i]);
  }
  return differences == 0;
}

std::string bridge_key_markup() {
  return "<meta name=\"vanu-bridge-key\" content=\"" + bridge_key() + "\">";
}

}  // namespace shell
