/*
 * Turns a view's WebKit signals into calls on the load tracker and carries out the steps it
 * returns through the LoadStepRunner overrides. Signals arrive in static functions that get this
 * object as their user data and do their work inside a callback boundary. Between signals the
 * object remembers the address last allowed, whether a restart was asked for, and the one pending
 * timer.
 */
#include "shell/gtk/page_loads.h"

#include "shell/base/callback_boundary.h"
#include "shell/gtk/load_failure.h"

namespace shell::gtk {
namespace {

RendererEndReason end_reason(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return RendererEndReason::OutOfMemory;
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return RendererEndReason::Terminated;
    case WEBKIT_WEB_PROCESS_CRASHED:
      break;
  }
  // Reached for a crash and also for a reason the switch does not list, so an unknown end counts
  // as a crash.
  return RendererEndReason::Crashed;
}

std::string view_uri(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  // A std::string must not be built from null, which is what a view without an address reports.
  return uri != nullptr ? uri : "";
}

}  // namespace

PageLoads::PageLoads(WebKitWebView* view, std::optional<std::string> error_template,
                     PageLoadHandler on_page_load)
    : view_(view), on_page_load_(std::move(on_page_load)), tracker_(std::move(error_template)) {
  signals_.connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  signals_.connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
  signals_.connect(view_, "load-failed-with-tls-errors", G_CALLBACK(on_tls_failed), this);
  signals_.connect(view_, "web-process-terminated", G_CALLBACK(on_renderer_ended), this);
  signals_.connect(view_, "authenticate", G_CALLBACK(on_authenticate), this);
  // Unlike the signals above, this one comes from GLib's shared monitor, which does not go away
  // with the view.
  signals_.connect(g_network_monitor_get_default(), "network-changed",
                   G_CALLBACK(on_network_changed), this);
}

PageLoads::~PageLoads() {
  // The timer holds a bare pointer to this object, so it has to go first. Of the members, signals_
  // is declared last and thus destroyed first, while the tracker its handlers use still exists.
  cancel_timer();
}

void PageLoads::report(const PageLoadEvent& event) {
  if (on_page_load_) on_page_load_(event);
}

// The error page is put in place from the failure's own signal, as the
// engine asks, so that the failed address keeps its place in the history.
void PageLoads::show_error_page(const ErrorPageLoad& page) {
  webkit_web_view_load_alternate_html(view_, page.html.c_str(), page.page.url.c_str(), nullptr);
}

void PageLoads::arm_timer(std::chrono::milliseconds wait) {
  // At most one timer is pending: a new wait replaces the old one. The wait must not be negative,
  // as the cast to guint would make it a very long one.
  cancel_timer();
  timer_source_ = g_timeout_add(static_cast<guint>(wait.count()), on_timer_due, this);
}

void PageLoads::cancel_timer() {
  // GLib never gives out 0 as a source id, so 0 stands for no timer. Removing an id that is
  // already gone draws a warning from GLib, hence the reset.
  if (timer_source_ != 0) {
    g_source_remove(timer_source_);
    timer_source_ = 0;
  }
}

void PageLoads::load(const std::string& url) {
  webkit_web_view_load_uri(view_, url.c_str());
}

gboolean PageLoads::carry_out_failure(const LoadSteps& steps) {
  carry_out(steps);
  // TRUE tells WebKit that the failure is dealt with. Without an error page among the steps, FALSE
  // leaves the failure to the engine's own handling.
  return steps.error_page ? TRUE : FALSE;
}

void PageLoads::restart_page() {
  // Set before the process is ended, so that on_renderer_ended finds it whether the signal comes
  // during the call or after it.
  restarting_ = true;
  webkit_web_view_terminate_web_process(view_);
}

void PageLoads::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, PageLoads* self) {
  at_callback_boundary("the page-load handler", [&] {
    switch (event) {
      case WEBKIT_LOAD_STARTED:
        self->proxy_login_.load_started();
        self->carry_out(self->tracker_.started(
            std::nullopt, self->navigating_to_.empty() ? view_uri(view) : self->navigating_to_));
        break;
      case WEBKIT_LOAD_COMMITTED:
        self->tracker_.committed(std::nullopt, view_uri(view));
        break;
      case WEBKIT_LOAD_FINISHED:
        self->carry_out(self->tracker_.finished(std::nullopt));
        break;
      case WEBKIT_LOAD_REDIRECTED:
        break;  // part of the load that started
    }
  });
}

gboolean PageLoads::on_load_failed(WebKitWebView* /*view*/, WebKitLoadEvent /*event*/,
                                   const gchar* /*uri*/, GError* error, PageLoads* self) {
  return at_callback_boundary("the load-failure handler", [&]() -> gboolean {
    // The login state sees the failure first; what it returns, not the raw error, decides the kind
    // and detail the tracker gets.
    const LoadFailure failure = self->proxy_login_.failed(load_failure(error));
    return self->carry_out_failure(
        self->tracker_.failed(std::nullopt, failure.kind, failure.detail));
  });
}

// The engine's own dialog asks for the login; only what becomes of the load is
// the shell's.
gboolean PageLoads::on_authenticate(WebKitWebView* /*view*/, WebKitAuthenticationRequest* request,
                                    PageLoads* self) {
  return at_callback_boundary("the login handler", [&]() -> gboolean {
    if (webkit_authentication_request_is_for_proxy(request)) self->proxy_login_.login_asked();
    return FALSE;
  });
}

gboolean PageLoads::on_tls_failed(WebKitWebView* /*view*/, const gchar* /*uri*/,
                                  GTlsCertificate* /*cert*/, GTlsCertificateFlags /*errors*/,
                                  PageLoads* self) {
  return at_callback_boundary("the load-failure handler", [&]() -> gboolean {
    // The certificate and its error flags are not passed on: each TLS failure is reported as
    // Insecure with the same detail text.
    return self->carry_out_failure(
        self->tracker_.failed(std::nullopt, LoadFailureKind::Insecure, "证书验证失败"));
  });
}

void PageLoads::on_renderer_ended(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                  PageLoads* self) {
  at_callback_boundary("the web-process handler", [&] {
    // Both tests count: a crash, or an end through the API that restart_page did not ask for, is
    // handled below as a dead renderer. Clearing the flag lets one request excuse one end.
    if (self->restarting_ && reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) {
      self->restarting_ = false;
      self->carry_out(self->tracker_.renderer_restarted(view_uri(view)));
      return;
    }
    self->carry_out(self->tracker_.renderer_ended(
        view_uri(view), renderer_end_text(end_reason(reason)), PageLoadTracker::Clock::now()));
  });
}

void PageLoads::on_network_changed(GNetworkMonitor* /*monitor*/, gboolean available,
                                   PageLoads* self) {
  at_callback_boundary("the network-change handler", [&] {
    // The signal also comes when the network is lost, which needs no step here, and it can come
    // again while the network stays available.
    if (available) self->carry_out(self->tracker_.network_back());
  });
}

gboolean PageLoads::on_timer_due(gpointer self) {
  auto* loads = static_cast<PageLoads*>(self);
  // Cleared before the steps run, because they may arm the next timer: arm_timer must not remove
  // the source now being dispatched, and the new id must not be overwritten afterwards.
  loads->timer_source_ = 0;
  at_callback_boundary("the page-load timer",
                       [&] { loads->carry_out(loads->tracker_.timer_due()); });
  return G_SOURCE_REMOVE;
}

}  // namespace shell::gtk
