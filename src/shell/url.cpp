#include "shell/url.h"

#include <glib.h>

#include "shell/gtk/glib_ptr.h"

namespace shell {
namespace {

using gtk::GCharPtr;
using gtk::GErrorPtr;
using gtk::GUriPtr;

// Percent-escapes stay as written; the scheme's default port is dropped and an
// empty HTTP path becomes "/", as in a browser's serialisation.
constexpr auto kParseFlags =
    static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_SCHEME_NORMALIZE);

// Schemes whose URLs always name a host, as browsers parse them.
bool is_special(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp";
}

}  // namespace

Result<Url> Url::parse(std::string_view text) {
  const std::string owned(text);
  GError* raw_error = nullptr;
  const GUriPtr parsed(g_uri_parse(owned.c_str(), kParseFlags, &raw_error));
  if (!parsed) {
    const GErrorPtr error(raw_error);
    return Error{error->message};
  }
  const char* host = g_uri_get_host(parsed.get());
  if (is_special(g_uri_get_scheme(parsed.get())) && (host == nullptr || *host == '\0')) {
    return Error{"URI ‘" + owned + "’ has no host"};
  }
  const GCharPtr lower_host(host ? g_ascii_strdown(host, -1) : nullptr);
  // Host names compare without regard to case, so keep the one canonical form.
  const GUriPtr canonical(
      g_uri_build(kParseFlags, g_uri_get_scheme(parsed.get()), g_uri_get_userinfo(parsed.get()),
                  lower_host.get(), g_uri_get_port(parsed.get()), g_uri_get_path(parsed.get()),
                  g_uri_get_query(parsed.get()), g_uri_get_fragment(parsed.get())));
  const GCharPtr serialized(g_uri_to_string(canonical.get()));
  return Url(serialized.get(), lower_host ? lower_host.get() : "");
}

}  // namespace shell
