// The user agent that the views send to the site. The site is made for the
// product's Windows engine, a Chromium. Players that sniff the user agent take
// their Safari path for the Linux engine's own Safari-like string, and
// video.js's HLS playback stalls there in that engine (it then relies on the
// engine's own text tracks, which hold playback back).
#pragma once

#include <string>
#include <string_view>

namespace shell {

// `engine_default` with its browser tokens ("Version/… Safari/…") replaced
// by Chromium's ("Chrome/<major>.0.0.0 Safari/<the engine's WebKit version>");
// the platform and the AppleWebKit version stay the engine's own. A string
// without those tokens gets the Chrome token at its end.
std::string site_user_agent(std::string_view engine_default);

}  // namespace shell
