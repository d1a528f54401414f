#include "shell/gtk/downloads.h"

#include <memory>
#include <optional>
#include <string>

#include "shell/base/callback_boundary.h"
#include "shell/downloads/download_names.h"
#include "shell/gtk/download_file.h"
#include "shell/gtk/download_notice.h"

namespace shell::gtk {
namespace {

constexpr const char* kFollowedKey = "vanu-downloads-followed";
constexpr const char* kJobKey = "vanu-download-job";

// The window the download's view sits in, when it is on the screen; a
// pop-up that only started a download never shows.
GtkWindow* shown_window_of(WebKitDownload* download) {
  WebKitWebView* view = webkit_download_get_web_view(download);
  if (view == nullptr) return nullptr;
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  return GTK_IS_WINDOW(top) && gtk_widget_get_visible(top) ? GTK_WINDOW(top) : nullptr;
}

// The engine reports a download whose connection closed before the announced
// length arrived as finished. With a content coding the announced length is
// not that of the bytes saved, and nothing can be told.
bool cut_short(WebKitDownload* download) {
  WebKitURIResponse* response = webkit_download_get_response(download);
  if (response == nullptr) return false;
  const guint64 announced = webkit_uri_response_get_content_length(response);
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  if (announced == 0 || (headers != nullptr &&
                         soup_message_headers_get_one(headers, "Content-Encoding") != nullptr)) {
    return false;
  }
  return webkit_download_get_received_data_length(download) < announced;
}

// One download from its destination to its outcome; owned by the download.
class DownloadJob {
 public:
  explicit DownloadJob(WebKitDownload* download) : download_(download) {}

  gboolean decide_destination(const gchar* suggested) {
    // The core's cleaning also turns a name that is not UTF-8 into valid text.
    const std::string name = safe_file_name(suggested != nullptr ? suggested : "");
    row_ = DownloadRow::add_to(DownloadNotice::of(shown_window_of(download_)), name,
                               [download = download_] { webkit_download_cancel(download); });
    folder_ = download_folder();
    if (auto created = folder_.empty() ? std::nullopt : DownloadFile::create(folder_, name)) {
      file_.emplace(std::move(*created));
    }
    if (!file_) {
      cannot_save_ = true;
      webkit_download_cancel(download_);
      return TRUE;
    }
    // The partial file is ours, made empty for the download to fill.
    webkit_download_set_allow_overwrite(download_, TRUE);
    webkit_download_set_destination(download_, file_->partial_path().c_str());
    return TRUE;
  }

  void received_data() {
    if (row_) row_->progress(webkit_download_get_estimated_progress(download_));
  }

  void failed(const GError* error) {
    failed_ = true;
    file_.reset();
    if (row_) {
      const bool by_user =
          g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER);
      row_->failed(by_user && !cannot_save_);
    }
  }

  // Also after a failure, which came first.
  void finished() {
    if (failed_ || !file_ || !row_) return;
    if (cut_short(download_)) {
      file_.reset();
      row_->failed(false);
      return;
    }
    const std::optional<std::string> final_name = file_->complete();
    file_.reset();
    if (final_name) {
      row_->finished(*final_name, folder_);
    } else {
      row_->failed(false);
    }
  }

 private:
  WebKitDownload* download_;
  std::string folder_;
  std::optional<DownloadFile> file_;
  std::shared_ptr<DownloadRow> row_;
  bool failed_ = false;
  bool cannot_save_ = false;  // cancelled here: no file could be made
};

DownloadJob* job_of(WebKitDownload* download) {
  return static_cast<DownloadJob*>(g_object_get_data(G_OBJECT(download), kJobKey));
}

gboolean on_decide_destination(WebKitDownload* download, const gchar* suggested, gpointer) {
  return at_callback_boundary("a download",
                              [&] { return job_of(download)->decide_destination(suggested); });
}

void on_received_data(WebKitDownload* download, guint64 /*length*/, gpointer) {
  at_callback_boundary("a download", [&] { job_of(download)->received_data(); });
}

void on_failed(WebKitDownload* download, GError* error, gpointer) {
  at_callback_boundary("a download", [&] { job_of(download)->failed(error); });
}

void on_finished(WebKitDownload* download, gpointer) {
  at_callback_boundary("a download", [&] { job_of(download)->finished(); });
}

void free_job(gpointer job) {
  at_callback_boundary("a download", [&] { delete static_cast<DownloadJob*>(job); });
}

void on_download_started(WebKitWebContext* /*context*/, WebKitDownload* download, gpointer) {
  at_callback_boundary("a download", [&] {
    g_object_set_data_full(G_OBJECT(download), kJobKey, new DownloadJob(download), free_job);
    // The handlers go with the download, and the job with them.
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
    g_signal_connect(download, "received-data", G_CALLBACK(on_received_data), nullptr);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), nullptr);
  });
}

}  // namespace

gboolean on_unshowable_response(WebKitWebView* /*view*/, WebKitPolicyDecision* decision,
                                WebKitPolicyDecisionType type, gpointer /*unused*/) {
  return at_callback_boundary("a response decision", [&]() -> gboolean {
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE ||
        webkit_response_policy_decision_is_mime_type_supported(
            WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
      return FALSE;
    }
    webkit_policy_decision_download(decision);
    return TRUE;
  });
}

void follow_downloads(WebKitWebContext* context) {
  if (g_object_get_data(G_OBJECT(context), kFollowedKey) != nullptr) return;
  g_object_set_data(G_OBJECT(context), kFollowedKey, GINT_TO_POINTER(1));
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

}  // namespace shell::gtk
