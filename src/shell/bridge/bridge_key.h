// The per-run secret that vouches for the packaged pages' bridge calls. The
// shell hands it only to the pages it serves itself, inside the page, so a
// remote page can neither read it (another origin's document) nor guess it,
// whatever headers its engine leaves off the requests it sends. It is made
// from the system's random generator, kept in memory only and never logged.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace shell {

// The request header in which the bridge script sends the key.
inline constexpr char kBridgeKeyHeader[] = "X-Vanu-Bridge-Key";

// This run's key, made on first use: 64 hexadecimal digits. Any thread.
const std::string& bridge_key();

// Whether `presented` is exactly `key`, taking as long whatever it holds, so a
// page that tries keys learns nothing from how soon it is refused.
bool same_key(std::string_view key, const std::optional<std::string>& presented);

// What the shell puts in the <head> of every packaged page it serves: the key,
// where the bridge script finds it.
std::string bridge_key_markup();

}  // namespace shell
