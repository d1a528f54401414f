#include "shell/gtk/bridge_scheme.h"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "shell/base/callback_boundary.h"
#include "shell/base/origins.h"
#include "shell/bridge/body_read.h"
#include "shell/bridge/bridge_key.h"
#include "shell/gtk/glib_ptr.h"

namespace shell::gtk {
namespace {

// `G_MESSAGES_DEBUG=vanu-bridge` shows every request and answer; silent otherwise.
constexpr char kLogDomain[] = "vanu-bridge";
constexpr std::size_t kLoggedAnswer = 200;

// Holding the request keeps it valid: an answer that comes after the page went
// away (a dialog answered late) finishes a request the engine has stopped,
// which it ignores.
using HeldRequest = std::shared_ptr<WebKitURISchemeRequest>;

using GotChunk = std::function<void(const BodyChunk&)>;

void on_body_read(GObject* stream, GAsyncResult* result, gpointer data) {
  at_callback_boundary("the page bridge", [&] {
    const std::unique_ptr<GotChunk> got(static_cast<GotChunk*>(data));
    GError* raw_error = nullptr;
    const GBytesPtr chunk(
        g_input_stream_read_bytes_finish(G_INPUT_STREAM(stream), result, &raw_error));
    const GErrorPtr error(raw_error);
    if (!chunk) return (*got)({.bytes = {}, .lost = error->message});
    gsize size = 0;
    const auto* bytes = static_cast<const std::uint8_t*>(g_bytes_get_data(chunk.get(), &size));
    (*got)({.bytes = {bytes, size}, .lost = {}});
  });
}

// The body is read on the main loop, a chunk at a time.
BodyReader body_reader(HeldRequest request) {
  return [request](std::size_t limit, std::function<void(ReadBody)> done) {
    GObjectPtr<GInputStream> owned(webkit_uri_scheme_request_get_http_body(request.get()));
    if (!owned) return done(ReadBody::missing());
    const std::shared_ptr<GInputStream> body(std::move(owned));
    const auto read_some = [body](std::size_t most, GotChunk got) {
      g_input_stream_read_bytes_async(body.get(), most, G_PRIORITY_DEFAULT, nullptr, on_body_read,
                                      new GotChunk(std::move(got)));
    };
    read_capped_body(read_some, limit, std::move(done));
  };
}

BridgeSink response_to(HeldRequest request) {
  return [request](int status, const HttpHeaders& headers, std::string_view body) {
    g_log(kLogDomain, G_LOG_LEVEL_DEBUG, "bridge answer: %d %s %.*s", status,
          webkit_uri_scheme_request_get_uri(request.get()),
          static_cast<int>(std::min(body.size(), kLoggedAnswer)), body.data());
    const GBytesPtr bytes(g_bytes_new(body.data(), body.size()));
    const GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
    const GObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(body.size())));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
    SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : headers) {
      soup_message_headers_append(soup_headers, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(response.get(), soup_headers);  // takes them
    webkit_uri_scheme_request_finish_with_response(request.get(), response.get());
  };
}

BridgeRequest describe(const HeldRequest& request, const ViewLabels& labels) {
  BridgeRequest described;
  const char* method = webkit_uri_scheme_request_get_http_method(request.get());
  described.method = method != nullptr ? method : "GET";
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request.get())) {
    if (const char* origin = soup_message_headers_get_one(headers, "Origin")) {
      described.origin = origin;
    }
    if (const char* key = soup_message_headers_get_one(headers, kBridgeKeyHeader)) {
      described.key = key;
    }
  }
  described.url = webkit_uri_scheme_request_get_uri(request.get());
  if (WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request.get())) {
    described.window_label = labels.label_of(view);
  }
  described.read_body = body_reader(request);
  // WebKitURISchemeRequest tells the method, headers and body, not what the
  // request is for (context Unknown), and WebKitGTK checks no allowed
  // origins for a scheme: a request without an Origin is nobody's.
  return described;
}

// What the scheme handler needs of the shell.
struct SchemeHandlerData {
  const ViewLabels& labels;
  BackendHost& host;
};

void on_bridge_request(WebKitURISchemeRequest* raw_request, gpointer data) {
  at_callback_boundary("the page bridge", [&] {
    const auto& self = *static_cast<const SchemeHandlerData*>(data);
    const HeldRequest held(hold(raw_request));
    BridgeRequest request = describe(held, self.labels);
    g_log(kLogDomain, G_LOG_LEVEL_DEBUG, "bridge request: %s %s origin=%s window=%s",
          request.method.c_str(), request.url.c_str(),
          request.origin ? request.origin->c_str() : "(none)",
          request.window_label.empty() ? "(none)" : request.window_label.c_str());
    self.host.answer_bridge(std::move(request), response_to(held));
  });
}

void free_scheme_handler_data(gpointer data) {
  delete static_cast<SchemeHandlerData*>(data);
}

}  // namespace

void register_bridge_scheme(WebKitWebContext* context, const ViewLabels& labels,
                            BackendHost& host) {
  webkit_web_context_register_uri_scheme(context, kBridgeScheme, on_bridge_request,
                                         new SchemeHandlerData{labels, host},
                                         free_scheme_handler_data);
  // Secure: the packaged pages (a secure context) may call it without mixed
  // content. CORS-enabled: fetch reaches it and the engine sends its Origin.
  // Not local: the origin check, not the scheme, keeps remote pages out.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kBridgeScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kBridgeScheme);
}

}  // namespace shell::gtk
