#include "shell/gtk/bridge_scheme.h"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <string_view>
#include <utility>

#include "shell/gtk/callback_boundary.h"
#include "shell/gtk/glib_ptr.h"

namespace shell::gtk {
namespace {

// `G_MESSAGES_DEBUG=vanu-bridge` shows every request and answer; silent otherwise.
constexpr char kLogDomain[] = "vanu-bridge";
constexpr gsize kReadChunk = 64 * 1024;
constexpr std::size_t kLoggedAnswer = 200;

// Finishes one request of the scheme, once. Holding the request keeps it
// valid: an answer that comes after the page went away (a dialog answered
// late) finishes a request the engine has stopped, which it ignores.
class RequestAnswer {
 public:
  explicit RequestAnswer(WebKitURISchemeRequest* request) : request_(hold(request)) {}
  RequestAnswer(const RequestAnswer&) = delete;
  RequestAnswer& operator=(const RequestAnswer&) = delete;
  // A call that nothing answered must not leave the page's promise pending.
  ~RequestAnswer() {
    if (request_) finish(500, "\"the call went unanswered\"");
  }

  void finish(int status, std::string_view json) {
    if (!request_) return;
    const GObjectPtr<WebKitURISchemeRequest> request = std::move(request_);
    g_log(kLogDomain, G_LOG_LEVEL_DEBUG, "bridge answer: %d %s %.*s", status,
          webkit_uri_scheme_request_get_uri(request.get()),
          static_cast<int>(std::min(json.size(), kLoggedAnswer)), json.data());
    const GBytesPtr bytes(g_bytes_new(json.data(), json.size()));
    const GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
    const GObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(json.size())));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // Exactly the packaged pages' origin may read answers; never "*".
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", kLocalOrigin);
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    if (status == 204) {
      soup_message_headers_append(headers, "Access-Control-Allow-Methods", "POST");
      soup_message_headers_append(headers, "Access-Control-Allow-Headers", "Content-Type");
    } else {
      soup_message_headers_append(headers, "Content-Type", "application/json");
    }
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes them
    if (status != 204) {
      webkit_uri_scheme_response_set_content_type(response.get(), "application/json");
    }
    webkit_uri_scheme_request_finish_with_response(request.get(), response.get());
  }

 private:
  GObjectPtr<WebKitURISchemeRequest> request_;
};

std::shared_ptr<InvokeResponder> new_responder(WebKitURISchemeRequest* request) {
  auto answer = std::make_shared<RequestAnswer>(request);
  return std::make_shared<BridgeResponder>(
      [answer](int status, std::string json) { answer->finish(status, json); });
}

std::string percent_decoded(const char* text) {
  const GBytesPtr bytes(g_uri_unescape_bytes(text, -1, nullptr, nullptr));
  if (!bytes) return text;  // a broken escape is kept as it came
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  return std::string(data != nullptr ? data : "", size);
}

bool asks_for_raw_body(const char* query) {
  if (query == nullptr) return false;
  std::string_view rest(query);
  while (!rest.empty()) {
    const auto amp = rest.find('&');
    if (rest.substr(0, amp) == "body=raw") return true;
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  return false;
}

// The request as the engine reports it; the body is read later.
BridgeRequest describe(WebKitURISchemeRequest* request, const BridgeHost& host) {
  BridgeRequest call;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  call.method = method != nullptr ? method : "GET";
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    if (const char* origin = soup_message_headers_get_one(headers, "Origin")) {
      call.origin = origin;
    }
  }
  if (WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request)) {
    call.window_label = host.window_label(view);
  }
  const GUriPtr uri(
      g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr));
  if (uri) {
    std::string path = percent_decoded(g_uri_get_path(uri.get()));
    call.command = path.starts_with('/') ? path.substr(1) : std::move(path);
    call.raw_body = asks_for_raw_body(g_uri_get_query(uri.get()));
  }
  return call;
}

// One call whose body is being read, a chunk at a time, on the main loop.
class BodyRead {
 public:
  static void start(BridgeHost& host, BridgeRequest call,
                    std::shared_ptr<InvokeResponder> responder, GInputStream* body) {
    auto* read = new BodyRead(host, std::move(call), std::move(responder), body);
    read->next();
  }

 private:
  BodyRead(BridgeHost& host, BridgeRequest call, std::shared_ptr<InvokeResponder> responder,
           GInputStream* body)
      : host_(host), call_(std::move(call)), responder_(std::move(responder)), stream_(body) {}

  void next() {
    g_input_stream_read_bytes_async(stream_.get(), kReadChunk, G_PRIORITY_DEFAULT, nullptr,
                                    on_chunk, this);
  }

  static void on_chunk(GObject* stream, GAsyncResult* result, gpointer data) {
    at_callback_boundary("the page bridge", [&] {
      std::unique_ptr<BodyRead> self(static_cast<BodyRead*>(data));
      GError* raw_error = nullptr;
      const GBytesPtr chunk(
          g_input_stream_read_bytes_finish(G_INPUT_STREAM(stream), result, &raw_error));
      const GErrorPtr error(raw_error);
      if (!chunk) {
        self->responder_->reject(std::string("the request body could not be read: ") +
                                 error->message);
        return;
      }
      gsize size = 0;
      const auto* bytes = static_cast<const std::uint8_t*>(g_bytes_get_data(chunk.get(), &size));
      if (size == 0) {
        self->host_.dispatch_bridge(std::move(self->call_), std::move(self->responder_));
        return;
      }
      if (self->call_.body.size() + size > kMaxBridgeBody) {
        self->responder_->reject("the request body is larger than 16 MiB");
        return;
      }
      self->call_.body.insert(self->call_.body.end(), bytes, bytes + size);
      self.release()->next();
    });
  }

  BridgeHost& host_;
  BridgeRequest call_;
  std::shared_ptr<InvokeResponder> responder_;
  GObjectPtr<GInputStream> stream_;
};

void answer_bridge_request(WebKitURISchemeRequest* request, BridgeHost& host) {
  BridgeRequest call = describe(request, host);
  g_log(kLogDomain, G_LOG_LEVEL_DEBUG, "bridge request: %s %s origin=%s window=%s",
        call.method.c_str(), webkit_uri_scheme_request_get_uri(request),
        call.origin ? call.origin->c_str() : "(none)",
        call.window_label.empty() ? "(none)" : call.window_label.c_str());
  // The bridge script's text/plain POST needs no preflight; should the engine
  // send one anyway, it may go ahead for the packaged pages' origin only.
  if (call.method == "OPTIONS") {
    const bool local = call.origin == kLocalOrigin;
    RequestAnswer(request).finish(local ? 204 : 403, local ? "" : "\"preflight refused\"");
    return;
  }
  auto responder = new_responder(request);
  // A call that cannot pass the origin check is decided without its body, so
  // a remote page cannot make the shell buffer anything.
  const bool may_pass = call.method == "POST" && call.origin == kLocalOrigin;
  GInputStream* body = may_pass ? webkit_uri_scheme_request_get_http_body(request) : nullptr;
  if (body == nullptr) {
    host.dispatch_bridge(std::move(call), std::move(responder));
    return;
  }
  BodyRead::start(host, std::move(call), std::move(responder), body);  // takes the stream
}

void on_bridge_request(WebKitURISchemeRequest* request, gpointer host) {
  at_callback_boundary("the page bridge",
                       [&] { answer_bridge_request(request, *static_cast<BridgeHost*>(host)); });
}

}  // namespace

void register_bridge_scheme(WebKitWebContext* context, BridgeHost& host) {
  webkit_web_context_register_uri_scheme(context, kBridgeScheme, on_bridge_request, &host, nullptr);
  // Secure: the packaged pages (a secure context) may call it without mixed
  // content. CORS-enabled: fetch reaches it and the engine sends its Origin.
  // Not local: the origin check, not the scheme, keeps remote pages out.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kBridgeScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kBridgeScheme);
}

}  // namespace shell::gtk
