// The engine's rules for the schemes the backend registers, and the fault
// publicly reported against them in the engine's feedback ("Empty request
// body for a cross-origin POST request"), as the view applies them to the
// page's requests before WebResourceRequested.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace standin {

// The registrations as the environment's options described them: a list of
// {"name", "allowed_origins": [...]}.
void remember_schemes(const nlohmann::json& schemes);

// "scheme://host[:port]" of an address, as a custom scheme with an authority
// and http(s) have it; empty for an address with none.
std::wstring origin_of(const std::wstring& uri);

// GetAllowedOrigins: "The origin of any request (requests that have the
// Origin header) to the custom scheme URI needs to be in this list. No-origin
// requests ... are always allowed." Patterns match with "*" (0 or more
// characters) and "?" (0 or 1). Addresses of other schemes are not its to refuse.
bool origin_allowed(const std::wstring& uri, const std::optional<std::wstring>& origin);

// As reported: a cross-origin POST from a page's script reaches the app with
// a null Content.
bool loses_body(const std::wstring& uri, const std::wstring& method,
                const std::wstring& initiator_origin, bool from_script);

}  // namespace standin
