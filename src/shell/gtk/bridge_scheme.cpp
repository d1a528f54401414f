#include "shell/gtk/bridge_scheme.h"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <string_view>
#include <utility>

#include "shell/bridge/bridge_endpoint.h"
#include "shell/gtk/glib_ptr.h"
#include "shell/runtime/callback_boundary.h"
#include "shell/runtime/origins.h"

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
    for (const auto& [name, value] : bridge_answer_headers(status)) {
      soup_message_headers_append(headers, name.c_str(), value.c_str());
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

// The request as the engine reports it; the body is read later.
BridgeRequest describe(WebKitURISchemeRequest* request, const ViewLabels& labels) {
  BridgeRequest call;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  call.method = method != nullptr ? method : "GET";
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    if (const char* origin = soup_message_headers_get_one(headers, "Origin")) {
      call.origin = origin;
    }
  }
  if (WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request)) {
    call.window_label = labels.label_of(view);
  }
  if (auto target = parse_bridge_target(webkit_uri_scheme_request_get_uri(request))) {
    call.command = std::move(target->command);
    call.raw_body = target->raw_body;
  }
  return call;
}

// One call whose body is being read, a chunk at a time, on the main loop.
class BodyRead {
 public:
  static void start(BackendHost& host, BridgeRequest call,
                    std::shared_ptr<InvokeResponder> responder, GInputStream* body) {
    auto* read = new BodyRead(host, std::move(call), std::move(responder), body);
    read->next();
  }

 private:
  BodyRead(BackendHost& host, BridgeRequest call, std::shared_ptr<InvokeResponder> responder,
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

  BackendHost& host_;
  BridgeRequest call_;
  std::shared_ptr<InvokeResponder> responder_;
  GObjectPtr<GInputStream> stream_;
};

void answer_bridge_request(WebKitURISchemeRequest* request, const ViewLabels& labels,
                           BackendHost& host) {
  BridgeRequest call = describe(request, labels);
  g_log(kLogDomain, G_LOG_LEVEL_DEBUG, "bridge request: %s %s origin=%s window=%s",
        call.method.c_str(), webkit_uri_scheme_request_get_uri(request),
        call.origin ? call.origin->c_str() : "(none)",
        call.window_label.empty() ? "(none)" : call.window_label.c_str());
  if (call.method == "OPTIONS") {
    const int status = preflight_status(call.origin);
    RequestAnswer(request).finish(status, status == 204 ? "" : "\"preflight refused\"");
    return;
  }
  auto responder = new_responder(request);
  // A call that cannot pass the origin check is decided without its body, so
  // a remote page cannot make the shell buffer anything.
  const bool may_pass = may_come_from_local_page(call.method, call.origin);
  GInputStream* body = may_pass ? webkit_uri_scheme_request_get_http_body(request) : nullptr;
  if (body == nullptr) {
    host.dispatch_bridge(std::move(call), std::move(responder));
    return;
  }
  BodyRead::start(host, std::move(call), std::move(responder), body);  // takes the stream
}

// The scheme handler's data: what the endpoint needs of the shell.
struct Endpoint {
  const ViewLabels& labels;
  BackendHost& host;
};

void on_bridge_request(WebKitURISchemeRequest* request, gpointer endpoint) {
  at_callback_boundary("the page bridge", [&] {
    const auto& self = *static_cast<const Endpoint*>(endpoint);
    answer_bridge_request(request, self.labels, self.host);
  });
}

void free_endpoint(gpointer endpoint) {
  delete static_cast<Endpoint*>(endpoint);
}

}  // namespace

void register_bridge_scheme(WebKitWebContext* context, const ViewLabels& labels,
                            BackendHost& host) {
  webkit_web_context_register_uri_scheme(context, kBridgeScheme, on_bridge_request,
                                         new Endpoint{labels, host}, free_endpoint);
  // Secure: the packaged pages (a secure context) may call it without mixed
  // content. CORS-enabled: fetch reaches it and the engine sends its Origin.
  // Not local: the origin check, not the scheme, keeps remote pages out.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kBridgeScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kBridgeScheme);
}

}  // namespace shell::gtk
