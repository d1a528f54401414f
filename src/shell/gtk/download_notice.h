// The small window that shows the downloads of one top-level window: a row per
// download with its name, its progress and its outcome, and for a finished
// download a button that opens the download folder (the folder, never the
// file). It stays above its window without being modal or taking the focus,
// and goes with it. Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>

#include "shell/gtk/glib_ptr.h"
#include "shell/gtk/signal_connections.h"

namespace shell::gtk {

class DownloadNotice;

// One download's row. It lives as long as its download or its widgets,
// whichever goes last; without its notice it changes nothing on the screen.
class DownloadRow {
 public:
  // A row in `notice`; `cancel` cancels the download.
  static std::shared_ptr<DownloadRow> add_to(std::shared_ptr<DownloadNotice> notice,
                                             const std::string& name, std::function<void()> cancel);
  DownloadRow(const DownloadRow&) = delete;
  DownloadRow& operator=(const DownloadRow&) = delete;

  // `fraction` of the bytes are in, from 0 to 1.
  void progress(double fraction);
  void finished(const std::string& final_name, const std::string& folder);
  void failed(bool cancelled);

 private:
  DownloadRow(std::shared_ptr<DownloadNotice> notice, const std::string& name,
              std::function<void()> cancel);
  static void on_button(GtkButton* button, DownloadRow* self);
  void settle(const std::string& text);

  std::shared_ptr<DownloadNotice> notice_;
  std::string name_;
  std::function<void()> cancel_;  // empty once the download is over
  std::string folder_;            // set once the file is complete
  GObjectPtr<GtkWidget> text_;
  GObjectPtr<GtkWidget> bar_;
  GObjectPtr<GtkWidget> button_;
  SignalConnections signals_;  // last, so it disconnects while the button is still held
};

class DownloadNotice : public std::enable_shared_from_this<DownloadNotice> {
 public:
  // The notice of `parent`, made on first use; `parent` may be null.
  static std::shared_ptr<DownloadNotice> of(GtkWindow* parent);

  explicit DownloadNotice(GtkWindow* parent);
  DownloadNotice(const DownloadNotice&) = delete;
  DownloadNotice& operator=(const DownloadNotice&) = delete;

  // Adds a row's widget and brings the notice up.
  void add(GtkWidget* row);
  // Brings the notice up again after the user has closed it.
  void reveal();
  GtkWindow* parent() const { return parent_; }

 private:
  static gboolean on_delete(GtkWidget* window, GdkEvent* event, DownloadNotice* self);
  static void on_destroy(GtkWidget* window, DownloadNotice* self);
  void place();

  GtkWindow* parent_;  // null once it is gone
  GtkWidget* window_;  // GTK owns it; null once destroyed
  GtkWidget* rows_;
};

}  // namespace shell::gtk
