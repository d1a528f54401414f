/*
 * Serves the packaged assets to WebKitGTK through a URI scheme. register_asset_scheme gives the
 * context an AssetServer as handler data; for each request on_asset_request has that server look
 * up the path and answers with a stream over the asset's own bytes, or with an error when there is
 * none. The bytes are shared and not copied: an answer keeps a reference to its asset until the
 * engine is done with the stream.
 */
#include "shell/gtk/asset_scheme.h"

#include <gio/gio.h>

#include <memory>
#include <utility>

#include "shell/assets/asset_server.h"
#include "shell/base/callback_boundary.h"
#include "shell/base/origins.h"
#include "shell/bridge/bridge_key.h"
#include "shell/gtk/glib_ptr.h"

namespace shell::gtk {
namespace {

void release_asset(gpointer asset) {
  delete static_cast<std::shared_ptr<const ServedAsset>*>(asset);
}

// The response stream reads the kept file itself; the GBytes holds it alive.
GBytesPtr to_gbytes(std::shared_ptr<const ServedAsset> asset) {
  // Pointer and size are taken before the call: arguments are evaluated in no fixed order, so
  // beside the std::move they could be read through an emptied pointer.
  const void* data = asset->bytes.data();
  const auto size = asset->bytes.size();
  return GBytesPtr(g_bytes_new_with_free_func(
      data, size, release_asset, new std::shared_ptr<const ServedAsset>(std::move(asset))));
}

void answer_asset_request(WebKitURISchemeRequest* request, AssetServer& assets) {
  std::shared_ptr<const ServedAsset> asset =
      assets.serve(webkit_uri_scheme_request_get_path(request));
  if (!asset) {
    // The load itself fails with this error; the page does not get a response with a 404 status.
    const GErrorPtr error(
        g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no packaged asset for this path"));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  const auto length = static_cast<gint64>(asset->bytes.size());
  // Copied, not moved: content_type is still read from the asset below.
  const GBytesPtr bytes = to_gbytes(asset);
  const GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  const GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), length));
  webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), asset->content_type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void on_asset_request(WebKitURISchemeRequest* request, gpointer assets) {
  at_callback_boundary("the packaged-asset handler",
                       [&] { answer_asset_request(request, *static_cast<AssetServer*>(assets)); });
}

void free_asset_server(gpointer assets) {
  delete static_cast<AssetServer*>(assets);
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, const AssetTable& table) {
  webkit_web_context_register_uri_scheme(context, kAssetScheme, on_asset_request,
                                         new AssetServer(table, bridge_key_markup()),
                                         free_asset_server);
  // Secure: its pages are a secure context. Local: remote pages must not load or frame them.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kAssetScheme);
  webkit_security_manager_register_uri_scheme_as_local(security, kAssetScheme);
}

}  // namespace shell::gtk
