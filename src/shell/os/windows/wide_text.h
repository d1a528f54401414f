// UTF-8 <-> UTF-16 for the wide Win32 calls. Both directions refuse invalid
// input instead of replacing it, so a broken name never quietly becomes
// another one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace shell::windows {

// Empty when `utf8` is not well-formed UTF-8 (overlong forms and encoded
// surrogates included).
std::optional<std::wstring> to_wide(std::string_view utf8);

// Empty when `utf16` holds an unpaired surrogate.
std::optional<std::string> to_utf8(std::wstring_view utf16);

}  // namespace shell::windows
