#include "shell/gtk/download_notice.h"

#include <utility>
#include <vector>

#include "shell/base/callback_boundary.h"

namespace shell::gtk {
namespace {

constexpr const char* kNoticeKey = "vanu-download-notice";
constexpr int kMargin = 16;
constexpr int kWidth = 360;

}  // namespace

// It stays above its window without being modal or taking the focus, and goes
// with it.
class DownloadNotice {
 public:
  // The notice of `parent`, made on first use.
  static std::shared_ptr<DownloadNotice> of(GtkWindow* parent) {
    if (parent == nullptr) {
      // Never destroyed: it is there as long as the process.
      static auto* const shared =
          new std::shared_ptr<DownloadNotice>(std::make_shared<DownloadNotice>(nullptr));
      return *shared;
    }
    if (auto* found = static_cast<std::shared_ptr<DownloadNotice>*>(
            g_object_get_data(G_OBJECT(parent), kNoticeKey))) {
      return *found;
    }
    auto notice = std::make_shared<DownloadNotice>(parent);
    g_object_set_data_full(
        G_OBJECT(parent), kNoticeKey, new std::shared_ptr<DownloadNotice>(notice),
        [](gpointer data) { delete static_cast<std::shared_ptr<DownloadNotice>*>(data); });
    return notice;
  }

  explicit DownloadNotice(GtkWindow* parent)
      : parent_(parent),
        window_(gtk_window_new(GTK_WINDOW_TOPLEVEL)),
        box_(gtk_box_new(GTK_ORIENTATION_VERTICAL, 12)) {
    GtkWindow* window = GTK_WINDOW(window_);
    gtk_window_set_title(window, "下载");
    gtk_window_set_default_size(window, kWidth, -1);
    gtk_window_set_resizable(window, FALSE);
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_UTILITY);
    gtk_window_set_skip_taskbar_hint(window, TRUE);
    gtk_window_set_focus_on_map(window, FALSE);
    if (parent_ != nullptr) {
      gtk_window_set_transient_for(window, parent_);
      gtk_window_set_destroy_with_parent(window, TRUE);
    }
    gtk_container_set_border_width(GTK_CONTAINER(window_), 12);
    gtk_container_add(GTK_CONTAINER(window_), box_);
    // GTK owns the window; the handlers go with it.
    g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  }

  void add(std::shared_ptr<DownloadRow> row) {
    if (window_ == nullptr) return;
    gtk_box_pack_start(GTK_BOX(box_), row->widget(), FALSE, FALSE, 0);
    gtk_widget_show_all(row->widget());
    rows_.push_back(std::move(row));
    reveal();
  }

  // Brings the notice up, also after the user has closed it.
  void reveal() {
    if (window_ == nullptr || gtk_widget_get_visible(window_)) return;
    gtk_widget_show(box_);
    gtk_widget_show(window_);
    if (parent_ == nullptr) return;
    // In the bottom right-hand corner of its window, clear of the frame's edge.
    int x = 0, y = 0, width = 0, height = 0, own_width = 0, own_height = 0;
    gtk_window_get_position(parent_, &x, &y);
    gtk_window_get_size(parent_, &width, &height);
    gtk_window_get_size(GTK_WINDOW(window_), &own_width, &own_height);
    gtk_window_move(GTK_WINDOW(window_), x + width - own_width - kMargin,
                    y + height - own_height - kMargin);
  }

  GtkWindow* parent() const { return parent_; }

 private:
  // Closing the notice hides it and clears the rows of downloads that are
  // over; the rows of running downloads come back with it.
  static gboolean on_delete(GtkWidget* /*window*/, GdkEvent* /*event*/, DownloadNotice* self) {
    return at_callback_boundary("a download notice", [&]() -> gboolean {
      std::erase_if(self->rows_, [self](const std::shared_ptr<DownloadRow>& row) {
        if (row->over()) gtk_container_remove(GTK_CONTAINER(self->box_), row->widget());
        return row->over();
      });
      gtk_widget_hide(self->window_);
      return TRUE;
    });
  }

  static void on_destroy(GtkWidget* /*window*/, DownloadNotice* self) {
    at_callback_boundary("a download notice", [&] {
      self->window_ = nullptr;
      self->box_ = nullptr;
      self->parent_ = nullptr;
      self->rows_.clear();
    });
  }

  GtkWindow* parent_;  // null once it is gone
  GtkWidget* window_;  // GTK owns it; null once destroyed
  GtkWidget* box_;
  std::vector<std::shared_ptr<DownloadRow>> rows_;  // their buttons answer while shown
};

std::shared_ptr<DownloadRow> DownloadRow::add(GtkWindow* parent, std::string folder,
                                              std::function<void()> cancel) {
  auto notice = DownloadNotice::of(parent);
  auto row = std::make_shared<DownloadRow>(notice, std::move(folder), std::move(cancel));
  notice->add(row);
  return row;
}

DownloadRow::DownloadRow(std::weak_ptr<DownloadNotice> notice, std::string folder,
                         std::function<void()> cancel)
    : notice_(std::move(notice)),
      folder_(std::move(folder)),
      cancel_(std::move(cancel)),
      box_(hold(gtk_box_new(GTK_ORIENTATION_VERTICAL, 4))),
      text_(hold(gtk_label_new(""))),
      bar_(hold(gtk_progress_bar_new())),
      button_widget_(hold(gtk_button_new())) {
  gtk_label_set_xalign(GTK_LABEL(text_.get()), 0.0F);
  gtk_label_set_ellipsize(GTK_LABEL(text_.get()), PANGO_ELLIPSIZE_MIDDLE);
  gtk_progress_bar_set_show_text(GTK_PROGRESS_BAR(bar_.get()), TRUE);
  gtk_widget_set_halign(button_widget_.get(), GTK_ALIGN_END);
  for (GtkWidget* part : {text_.get(), bar_.get(), button_widget_.get()}) {
    gtk_box_pack_start(GTK_BOX(box_.get()), part, FALSE, FALSE, 0);
  }
  signals_.connect(button_widget_.get(), "clicked", G_CALLBACK(on_button), this);
}

void DownloadRow::show(const DownloadRowState& state) {
  button_ = state.button;
  gtk_label_set_text(GTK_LABEL(text_.get()), state.text.c_str());
  gtk_widget_set_visible(bar_.get(), state.fraction.has_value());
  if (state.fraction) {
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(bar_.get()), *state.fraction);
    gtk_progress_bar_set_text(GTK_PROGRESS_BAR(bar_.get()), state.percent.c_str());
  }
  gtk_button_set_label(GTK_BUTTON(button_widget_.get()), state.button_label.c_str());
  gtk_widget_set_visible(button_widget_.get(), state.button != DownloadButton::None);
  // The outcome comes up even when the user has closed the notice.
  if (const auto notice = notice_.lock(); notice && over()) notice->reveal();
}

// The downloaded file itself is never opened, only its folder, with the
// system's file manager.
void DownloadRow::on_button(GtkButton* /*button*/, DownloadRow* self) {
  at_callback_boundary("a download notice", [&] {
    if (self->button_ == DownloadButton::Cancel && self->cancel_) {
      std::exchange(self->cancel_, nullptr)();
    } else if (self->button_ == DownloadButton::OpenFolder) {
      const GCharPtr uri(g_filename_to_uri(self->folder_.c_str(), nullptr, nullptr));
      const auto notice = self->notice_.lock();
      if (uri) {
        gtk_show_uri_on_window(notice ? notice->parent() : nullptr, uri.get(), GDK_CURRENT_TIME,
                               nullptr);
      }
    }
  });
}

}  // namespace shell::gtk
