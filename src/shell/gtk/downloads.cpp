/*
 * Turns responses the view cannot display into downloads, and takes each download from the choice
 * of its destination to its final file. follow_downloads connects a context; a download started
 * there gets a DownloadJob, to which the signal handlers pass its events. The job leaves the
 * decisions to its DownloadTracker: it reports what happened, and carry_out performs the steps
 * that come back on the partial file, the notice row and the engine.
 */
#include "shell/gtk/downloads.h"

#include <memory>
#include <optional>
#include <string>

#include "shell/base/callback_boundary.h"
#include "shell/downloads/download_names.h"
#include "shell/downloads/download_tracker.h"
#include "shell/gtk/download_notice.h"
#include "shell/gtk/glib_ptr.h"
#include "shell/os/partial_file.h"
#include "shell/os/profile_directory.h"

namespace shell::gtk {
namespace {

constexpr const char* kFollowedKey = "vanu-downloads-followed";

// The window the download's view sits in, when it is on the screen; a
// pop-up that only started a download never shows.
GtkWindow* shown_window_of(WebKitDownload* download) {
  WebKitWebView* view = webkit_download_get_web_view(download);
  if (view == nullptr) return nullptr;
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  // A view in no window is its own top level, hence the type check. Null is a valid answer: the
  // row then goes into the notice shared by downloads without a shown window.
  return GTK_IS_WINDOW(top) && gtk_widget_get_visible(top) ? GTK_WINDOW(top) : nullptr;
}

// The user's download folder, created if missing; empty when it cannot be.
std::string download_folder() {
  const gchar* configured = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  const GCharPtr fallback(g_build_filename(g_get_home_dir(), "Downloads", nullptr));
  // The desktop may have no download folder configured; with the home /home/me the result is then
  // /home/me/Downloads. A folder that already exists counts as created.
  const std::string folder = configured != nullptr ? configured : fallback.get();
  return g_mkdir_with_parents(folder.c_str(), 0755) == 0 ? folder : std::string();
}

// The engine reports a download whose connection closed before the announced
// length arrived as finished.
bool cut_short(WebKitDownload* download) {
  WebKitURIResponse* response = webkit_download_get_response(download);
  // Without a response there is no announced length to compare with, so the download counts as
  // whole.
  if (response == nullptr) return false;
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  // Content-Length counts the encoded bytes, so under a Content-Encoding it need not match the
  // size of the decoded data.
  return shell::cut_short(
      webkit_uri_response_get_content_length(response),
      headers != nullptr && soup_message_headers_get_one(headers, "Content-Encoding") != nullptr,
      webkit_download_get_received_data_length(download));
}

// One download from its destination to its outcome; owned by the download.
class DownloadJob {
 public:
  explicit DownloadJob(WebKitDownload* download) : download_(download) {}

  // Sets folder_ first, since the steps carried out next may create the partial file and the row
  // with it. TRUE tells the engine that the destination is dealt with and ends the signal's
  // emission. A null suggestion reaches the tracker as an empty name.
  gboolean decide_destination(const gchar* suggested) {
    folder_ = download_folder();
    carry_out(tracker_.destination_asked(suggested != nullptr ? suggested : ""));
    return TRUE;
  }

  void received_data() {
    carry_out(tracker_.received(webkit_download_get_estimated_progress(download_)));
  }

  // The engine reports a cancellation and a real failure through the same signal; the error code
  // tells them apart.
  void failed(const GError* error) {
    carry_out(tracker_.failed(
        g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)));
  }

  void finished() { carry_out(tracker_.finished(cut_short(download_))); }

 private:
  // The order counts. The result of make_file goes back to the tracker, and the steps it answers
  // with are carried out in a nested call before the rest of these. Moving into place needs file_
  // to be set, and file_ is released before the tracker learns the outcome.
  void carry_out(const DownloadSteps& steps) {
    if (steps.row) show(*steps.row);
    if (steps.make_partial_file) {
      carry_out(tracker_.partial_file(make_file(*steps.make_partial_file)));
    }
    if (steps.cancel) webkit_download_cancel(download_);
    if (steps.discard_partial_file) file_.reset();
    if (steps.move_into_place) {
      const auto final_name = claim_free_name(tracker_.name(), [&](const std::string& name) {
        return file_->move_to_new(join_path(folder_, name));
      });
      file_.reset();
      carry_out(tracker_.moved(final_name));
    }
  }

  bool make_file(const std::string& name) {
    // An empty folder_ means that no download folder could be had; the tracker is then told that
    // there is no partial file.
    auto created = folder_.empty() ? std::nullopt : PartialFile::create(folder_, name);
    if (!created) return false;
    file_.emplace(std::move(*created));
    // The partial file is ours, made empty for the download to fill.
    webkit_download_set_allow_overwrite(download_, TRUE);
    webkit_download_set_destination(download_, file_->path().c_str());
    return true;
  }

  void show(const DownloadRowState& state) {
    // The first state makes the row, in the window shown at that moment; later states update the
    // same row, even if the view has moved to another window.
    if (!row_) {
      row_ = DownloadRow::add(shown_window_of(download_), folder_,
                              [download = download_] { webkit_download_cancel(download); });
    }
    row_->show(state);
  }

  // Not owned: the download owns this job through its signal handler, and a reference back would
  // keep both alive for ever.
  WebKitDownload* download_;
  DownloadTracker tracker_;
  std::string folder_;
  std::optional<PartialFile> file_;
  std::shared_ptr<DownloadRow> row_;
};

gboolean on_decide_destination(WebKitDownload*, const gchar* suggested, DownloadJob* job) {
  return at_callback_boundary("a download", [&] { return job->decide_destination(suggested); });
}

void on_received_data(WebKitDownload*, guint64 /*length*/, DownloadJob* job) {
  at_callback_boundary("a download", [&] { job->received_data(); });
}

void on_failed(WebKitDownload*, GError* error, DownloadJob* job) {
  at_callback_boundary("a download", [&] { job->failed(error); });
}

void on_finished(WebKitDownload*, DownloadJob* job) {
  at_callback_boundary("a download", [&] { job->finished(); });
}

void on_download_started(WebKitWebContext* /*context*/, WebKitDownload* download, gpointer) {
  at_callback_boundary("a download", [&] {
    auto* job = new DownloadJob(download);
    // The handlers go with the download, and the job with the first of them.
    g_signal_connect_data(
        download, "decide-destination", G_CALLBACK(on_decide_destination), job,
        [](gpointer data, GClosure*) {
          at_callback_boundary("a download", [&] { delete static_cast<DownloadJob*>(data); });
        },
        GConnectFlags{});
    // No destroy notify from here on: the job must be deleted once only, and the handler above
    // sees to it.
    g_signal_connect(download, "received-data", G_CALLBACK(on_received_data), job);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), job);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), job);
  });
}

}  // namespace

gboolean on_unshowable_response(WebKitWebView* /*view*/, WebKitPolicyDecision* decision,
                                WebKitPolicyDecisionType type, gpointer /*unused*/) {
  return at_callback_boundary("a response decision", [&]() -> gboolean {
    // The type is checked first because the cast holds only for a response decision. FALSE leaves
    // the decision to other handlers and the engine's default; TRUE claims it, as it has just been
    // turned into a download.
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
  // A second connection would give a download two jobs, each setting its destination. The stored 1
  // has no meaning of its own; only null or not is tested.
  if (g_object_get_data(G_OBJECT(context), kFollowedKey) != nullptr) return;
  g_object_set_data(G_OBJECT(context), kFollowedKey, GINT_TO_POINTER(1));
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

}  // namespace shell::gtk
