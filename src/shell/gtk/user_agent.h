// The user agent that the engine's views send: a Chromium-family one, built
// from the engine's own.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

namespace shell::gtk {

// `engine_default` with its browser tokens ("Version/… Safari/…") replaced
// by Chromium's ("Chrome/<major>.0.0.0 Safari/<the engine's WebKit version>");
// the platform and the AppleWebKit version stay the engine's own.
std::string chromium_family_user_agent(std::string_view engine_default);

// Gives `settings` the Chromium-family form of the engine's user agent.
void use_chromium_family_user_agent(WebKitSettings* settings);

}  // namespace shell::gtk
