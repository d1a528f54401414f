// Names of downloaded files: whatever a server or a page suggests becomes one
// plain file name inside the download folder, and a name already taken there
// becomes a numbered one.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/base/name_claim.h"

namespace shell {

// The file name to save `suggested` (UTF-8) under: its last path component,
// without control or text-direction characters, without leading dots or
// blanks (no hidden file, no "..") and trailing ones, at most 200 bytes.
// Never empty.
std::string safe_file_name(std::string_view suggested);

// `name` with the characters that Windows refuses in a file name, and Linux
// allows, as "_": a colon would even name a stream of another file.
std::string without_windows_reserved(std::string name);

// "name (n).ext" for the n-th alternative to `name`; `name` itself for 0.
std::string numbered_file_name(const std::string& name, int n);

// Offers `name`, then "name (1).ext", "name (2).ext", ... up to 9999 to
// `claim`, which takes the name for good (the system decides which of two
// claimants gets it) or says it is taken. The name claimed; nothing when the
// system refused or every alternative is taken.
std::optional<std::string> claim_free_name(
    const std::string& name, const std::function<NameClaim(const std::string&)>& claim);

}  // namespace shell
