/*
 * A flag carries one fact from signal to signal: a committed packaged page sets it, and the first
 * load to finish at another address clears it and empties the memory cache of the view's web
 * context.
 */
#include "shell/gtk/packaged_page_release.h"

#include <string_view>

#include "shell/base/callback_boundary.h"
#include "shell/base/origins.h"

namespace shell::gtk {
namespace {

bool shows_packaged_page(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  // A view without an address and an address without a scheme both count as not packaged. GLib
  // returns the scheme in lower case, so a plain comparison will do.
  const char* scheme = uri != nullptr ? g_uri_peek_scheme(uri) : nullptr;
  return scheme != nullptr && std::string_view(scheme) == kAssetScheme;
}

}  // namespace

PackagedPageRelease::PackagedPageRelease(WebKitWebView* view) {
  signals_.connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
}

void PackagedPageRelease::on_load_changed(WebKitWebView* view, WebKitLoadEvent event,
                                          PackagedPageRelease* self) {
  at_callback_boundary("the packaged-page release", [&] {
    if (event == WEBKIT_LOAD_COMMITTED && shows_packaged_page(view)) {
      self->left_behind_ = true;
    } else if (event == WEBKIT_LOAD_FINISHED && self->left_behind_ && !shows_packaged_page(view)) {
      self->left_behind_ = false;
      webkit_website_data_manager_clear(
          webkit_web_context_get_website_data_manager(webkit_web_view_get_context(view)),
          WEBKIT_WEBSITE_DATA_MEMORY_CACHE, 0, nullptr, nullptr, nullptr);
    }
  });
}

}  // namespace shell::gtk
