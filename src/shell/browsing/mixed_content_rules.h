// Plain-HTTP requests from HTTPS pages ("mixed content"), narrowed to loopback.
//
// The page script posts its messages to a log service on http://127.0.0.1.
// By default the Linux engine refuses every plain-HTTP load of an HTTPS
// document but images and media, which it upgrades to HTTPS on a host name and
// lets through to a loopback host; so from the site's HTTPS pages the messages
// never leave. Its only switches for this (allow insecure "display" content,
// no upgrading) open plain HTTP to every host. So the switches go on together
// with content rules that, for HTTPS documents, refuse plain HTTP to any host
// but a loopback one (127.0.0.0/8, localhost, [::1]), keep frames of loopback
// pages out as before, and upgrade images and media as the engine does by
// default. Scripts, style sheets and web sockets stay refused by the engine
// itself, loopback included.
//
// The rules know the top document's address and the requesting frame's. An
// HTTPS frame inside a plain-HTTP top document is covered for what it loads
// itself; a frame it opens is matched against that new frame's address, so a
// plain-HTTP frame from elsewhere can load there (the default refused it).
#pragma once

#include <string>

namespace shell {

// The rules in the engine's content-blocker format (JSON: a list of triggers
// and actions, applied in order).
std::string mixed_content_rules();

}  // namespace shell
