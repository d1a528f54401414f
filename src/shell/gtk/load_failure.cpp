#include "shell/gtk/load_failure.h"

#include "shell/gtk/load_error_kind.h"
#include "shell/runtime/callback_boundary.h"

namespace shell::gtk {
namespace {

const char* reason_text(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "网页进程超出内存限制";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return "网页进程已被终止";
    case WEBKIT_WEB_PROCESS_CRASHED:
      break;
  }
  return "网页进程意外退出";
}

std::string view_uri(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return uri != nullptr ? uri : "";
}

}  // namespace

std::optional<std::string> packaged_error_page(const AssetTable& assets) {
  constexpr std::string_view kPath = "/error.html";
  // Serving falls back to the index page for a missing file; that will not do here.
  std::optional<ServedAsset> page = serve_asset(assets, kPath);
  if (!page || page->key != kPath) {
    return std::nullopt;
  }
  return std::string(page->bytes.begin(), page->bytes.end());
}

LoadFailurePages::LoadFailurePages(WebKitWebView* view, std::optional<std::string> page_template)
    : view_(view), template_(std::move(page_template)) {
  if (!template_) {
    return;
  }
  signals_.connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
  signals_.connect(view_, "load-failed-with-tls-errors", G_CALLBACK(on_tls_failed), this);
  signals_.connect(view_, "web-process-terminated", G_CALLBACK(on_engine_ended), this);
  signals_.connect(g_network_monitor_get_default(), "network-changed",
                   G_CALLBACK(on_network_changed), this);
}

LoadFailurePages::~LoadFailurePages() {
  cancel_retry();
}

std::optional<std::string> LoadFailurePages::page_load(WebKitLoadEvent event, std::string url) {
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      if (page_load_ == PageLoad::Requested) {
        page_load_ = PageLoad::Loading;
        return std::nullopt;
      }
      // Another navigation, the user's or a page's, takes over from the error page.
      cancel_retry();
      shown_.reset();
      loading_ = Loading{url, false};
      return url;
    case WEBKIT_LOAD_COMMITTED:
      if (loading_ && page_load_ != PageLoad::Loading) {
        loading_->committed = true;
        recovery_.page_shown();
      }
      return std::nullopt;
    case WEBKIT_LOAD_FINISHED:
      // A load that never committed (failed, or given up for another one)
      // ends with the address it set out for, whatever the view shows by
      // then. It ends before the error page's own load, or in the middle.
      if (loading_) {
        std::string finished = loading_->committed ? std::move(url) : std::move(loading_->url);
        loading_.reset();
        return finished;
      }
      if (page_load_ != PageLoad::None) {
        page_load_ = PageLoad::None;
        arm_retry();
        return std::nullopt;
      }
      return url;
    case WEBKIT_LOAD_REDIRECTED:
      break;
  }
  return std::nullopt;
}

bool LoadFailurePages::failed(LoadFailureKind kind, const char* uri, const char* detail) {
  if (page_load_ != PageLoad::None) {
    // The error page's own load gave way to another navigation; its end
    // stays unreported and arms nothing.
    shown_.reset();
    return false;
  }
  const std::optional<ErrorPage> page =
      recovery_.load_failed(kind, uri != nullptr ? uri : "", detail);
  if (!page) {
    return false;
  }
  show(*page);
  return true;
}

// Called from the failure's own signal, as the engine asks, so that the
// failed address keeps its place in the history.
void LoadFailurePages::show(const ErrorPage& page) {
  cancel_retry();
  shown_ = page;
  page_load_ = PageLoad::Requested;
  const std::string html = error_page_html(*template_, page);
  webkit_web_view_load_alternate_html(view_, html.c_str(), page.url.c_str(), nullptr);
}

void LoadFailurePages::retry() {
  cancel_retry();
  if (shown_) {
    webkit_web_view_load_uri(view_, shown_->url.c_str());
  }
}

void LoadFailurePages::arm_retry() {
  if (!shown_ || !shown_->retry_in) {
    return;
  }
  retry_source_ = g_timeout_add(static_cast<guint>(shown_->retry_in->count()), on_retry_due, this);
}

void LoadFailurePages::cancel_retry() {
  if (retry_source_ != 0) {
    g_source_remove(retry_source_);
    retry_source_ = 0;
  }
}

gboolean LoadFailurePages::on_load_failed(WebKitWebView* /*view*/, WebKitLoadEvent /*event*/,
                                          const gchar* uri, GError* error, LoadFailurePages* self) {
  return at_callback_boundary("the load-failure handler", [&]() -> gboolean {
    return self->failed(classify_load_error(error), uri, error->message) ? TRUE : FALSE;
  });
}

gboolean LoadFailurePages::on_tls_failed(WebKitWebView* /*view*/, const gchar* uri,
                                         GTlsCertificate* /*cert*/, GTlsCertificateFlags /*errors*/,
                                         LoadFailurePages* self) {
  return at_callback_boundary("the load-failure handler", [&]() -> gboolean {
    return self->failed(LoadFailureKind::Insecure, uri, "证书验证失败") ? TRUE : FALSE;
  });
}

void LoadFailurePages::on_engine_ended(WebKitWebView* view,
                                       WebKitWebProcessTerminationReason reason,
                                       LoadFailurePages* self) {
  at_callback_boundary("the web-process handler", [&] {
    // A load under way when the process died reports nothing more.
    self->loading_.reset();
    self->page_load_ = PageLoad::None;
    const std::string shown = self->shown_ ? self->shown_->url : view_uri(view);
    self->show(
        self->recovery_.engine_ended(shown, reason_text(reason), LoadRecovery::Clock::now()));
  });
}

void LoadFailurePages::on_network_changed(GNetworkMonitor* /*monitor*/, gboolean available,
                                          LoadFailurePages* self) {
  at_callback_boundary("the network-change handler", [&] {
    const bool waiting = self->retry_source_ != 0 && self->shown_ &&
                         self->shown_->kind == LoadFailureKind::Unreachable;
    if (available && waiting) {
      self->retry();
    }
  });
}

gboolean LoadFailurePages::on_retry_due(gpointer self) {
  auto* pages = static_cast<LoadFailurePages*>(self);
  pages->retry_source_ = 0;
  at_callback_boundary("the retry timer", [&] { pages->retry(); });
  return G_SOURCE_REMOVE;
}

}  // namespace shell::gtk
