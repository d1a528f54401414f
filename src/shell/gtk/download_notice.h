// The rows of the small window that shows the downloads of one top-level
// window: a row per download, as the core's download tracker has it look,
// whose button cancels the download or opens the download folder (the
// folder, never the file). Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>

#include "shell/downloads/download_tracker.h"
#include "shell/gtk/glib_ptr.h"
#include "shell/gtk/signal_connections.h"

namespace shell::gtk {

class DownloadNotice;

// One download's row. It lives as long as its download or its place in the
// notice, whichever goes last.
class DownloadRow {
 public:
  // A new row in the notice of `parent` (null for a window never shown) for a
  // download saved in `folder`; `cancel` cancels the download.
  static std::shared_ptr<DownloadRow> add(GtkWindow* parent, std::string folder,
                                          std::function<void()> cancel);
  DownloadRow(std::weak_ptr<DownloadNotice> notice, std::string folder,
              std::function<void()> cancel);
  DownloadRow(const DownloadRow&) = delete;
  DownloadRow& operator=(const DownloadRow&) = delete;

  void show(const DownloadRowState& state);
  bool over() const { return button_ != DownloadButton::Cancel; }
  GtkWidget* widget() const { return box_.get(); }

 private:
  static void on_button(GtkButton* button, DownloadRow* self);

  std::weak_ptr<DownloadNotice> notice_;
  std::string folder_;
  std::function<void()> cancel_;  // empty once used
  DownloadButton button_ = DownloadButton::Cancel;
  GObjectPtr<GtkWidget> box_;
  GObjectPtr<GtkWidget> text_;
  GObjectPtr<GtkWidget> bar_;
  GObjectPtr<GtkWidget> button_widget_;
  SignalConnections signals_;  // last, so it disconnects while the button is still held
};

}  // namespace shell::gtk
