#include "shell/gtk/download_notice.h"

#include <algorithm>
#include <cmath>

#include "shell/base/callback_boundary.h"

namespace shell::gtk {
namespace {

constexpr const char* kNoticeKey = "vanu-download-notice";
constexpr const char* kOverKey = "vanu-download-over";
constexpr const char* kRowKey = "vanu-download-row";
constexpr int kMargin = 16;
constexpr int kWidth = 360;

void free_row(gpointer row) {
  delete static_cast<std::shared_ptr<DownloadRow>*>(row);
}

void free_notice(gpointer notice) {
  delete static_cast<std::shared_ptr<DownloadNotice>*>(notice);
}

GtkWidget* new_text(const std::string& text) {
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0.0F);
  gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_MIDDLE);
  return label;
}

}  // namespace

DownloadRow::DownloadRow(std::shared_ptr<DownloadNotice> notice, const std::string& name,
                         std::function<void()> cancel)
    : notice_(std::move(notice)),
      name_(name),
      cancel_(std::move(cancel)),
      text_(hold(new_text("正在下载：" + name))),
      bar_(hold(gtk_progress_bar_new())),
      button_(hold(gtk_button_new_with_label("取消"))) {
  gtk_progress_bar_set_show_text(GTK_PROGRESS_BAR(bar_.get()), TRUE);
  gtk_progress_bar_set_text(GTK_PROGRESS_BAR(bar_.get()), "0%");
  gtk_widget_set_halign(button_.get(), GTK_ALIGN_END);
  signals_.connect(button_.get(), "clicked", G_CALLBACK(on_button), this);
}

std::shared_ptr<DownloadRow> DownloadRow::add_to(std::shared_ptr<DownloadNotice> notice,
                                                 const std::string& name,
                                                 std::function<void()> cancel) {
  std::shared_ptr<DownloadRow> row(new DownloadRow(notice, name, std::move(cancel)));
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
  gtk_box_pack_start(GTK_BOX(box), row->text_.get(), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), row->bar_.get(), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), row->button_.get(), FALSE, FALSE, 0);
  // The button still answers after the download has gone.
  g_object_set_data_full(G_OBJECT(box), kRowKey, new std::shared_ptr<DownloadRow>(row), free_row);
  notice->add(box);
  return row;
}

void DownloadRow::progress(double fraction) {
  fraction = std::clamp(fraction, 0.0, 1.0);
  gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(bar_.get()), fraction);
  const std::string percent = std::to_string(static_cast<int>(std::floor(fraction * 100))) + "%";
  gtk_progress_bar_set_text(GTK_PROGRESS_BAR(bar_.get()), percent.c_str());
}

void DownloadRow::finished(const std::string& final_name, const std::string& folder) {
  folder_ = folder;
  settle("已下载：" + final_name);
  gtk_button_set_label(GTK_BUTTON(button_.get()), "打开文件夹");
  gtk_widget_show(button_.get());
}

void DownloadRow::failed(bool cancelled) {
  settle((cancelled ? "已取消下载：" : "下载失败：") + name_);
}

void DownloadRow::settle(const std::string& text) {
  cancel_ = nullptr;
  gtk_label_set_text(GTK_LABEL(text_.get()), text.c_str());
  gtk_widget_hide(bar_.get());
  gtk_widget_hide(button_.get());
  if (GtkWidget* row = gtk_widget_get_parent(text_.get())) {
    g_object_set_data(G_OBJECT(row), kOverKey, GINT_TO_POINTER(1));
  }
  notice_->reveal();
}

// Cancels a running download; opens the folder of a finished one, with the
// system's file manager. The downloaded file itself is never opened.
void DownloadRow::on_button(GtkButton* /*button*/, DownloadRow* self) {
  at_callback_boundary("a download notice", [&] {
    if (self->cancel_) {
      auto cancel = std::move(self->cancel_);
      self->cancel_ = nullptr;
      cancel();
      return;
    }
    if (self->folder_.empty()) return;
    const GCharPtr uri(g_filename_to_uri(self->folder_.c_str(), nullptr, nullptr));
    if (uri) {
      gtk_show_uri_on_window(self->notice_->parent(), uri.get(), GDK_CURRENT_TIME, nullptr);
    }
  });
}

std::shared_ptr<DownloadNotice> DownloadNotice::of(GtkWindow* parent) {
  if (parent == nullptr) {
    static const auto shared = std::make_shared<DownloadNotice>(nullptr);
    return shared;
  }
  if (auto* found = static_cast<std::shared_ptr<DownloadNotice>*>(
          g_object_get_data(G_OBJECT(parent), kNoticeKey))) {
    return *found;
  }
  auto notice = std::make_shared<DownloadNotice>(parent);
  g_object_set_data_full(G_OBJECT(parent), kNoticeKey, new std::shared_ptr<DownloadNotice>(notice),
                         free_notice);
  return notice;
}

DownloadNotice::DownloadNotice(GtkWindow* parent)
    : parent_(parent),
      window_(gtk_window_new(GTK_WINDOW_TOPLEVEL)),
      rows_(gtk_box_new(GTK_ORIENTATION_VERTICAL, 12)) {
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
  gtk_container_add(GTK_CONTAINER(window_), rows_);
  // GTK owns the window; the handlers go with it.
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
}

void DownloadNotice::add(GtkWidget* row) {
  if (window_ == nullptr) {
    g_object_unref(g_object_ref_sink(row));
    return;
  }
  gtk_box_pack_start(GTK_BOX(rows_), row, FALSE, FALSE, 0);
  gtk_widget_show_all(row);
  reveal();
}

void DownloadNotice::reveal() {
  if (window_ == nullptr || gtk_widget_get_visible(window_)) return;
  gtk_widget_show(rows_);
  gtk_widget_show(window_);
  place();
}

// In the bottom right-hand corner of its window, clear of the frame's edge.
void DownloadNotice::place() {
  if (parent_ == nullptr) return;
  int x = 0, y = 0, width = 0, height = 0, own_width = 0, own_height = 0;
  gtk_window_get_position(parent_, &x, &y);
  gtk_window_get_size(parent_, &width, &height);
  gtk_window_get_size(GTK_WINDOW(window_), &own_width, &own_height);
  gtk_window_move(GTK_WINDOW(window_), x + width - own_width - kMargin,
                  y + height - own_height - kMargin);
}

// Closing the notice hides it and clears the rows of downloads that are over;
// the rows of running downloads come back with it.
gboolean DownloadNotice::on_delete(GtkWidget* /*window*/, GdkEvent* /*event*/,
                                   DownloadNotice* self) {
  return at_callback_boundary("a download notice", [&]() -> gboolean {
    GList* rows = gtk_container_get_children(GTK_CONTAINER(self->rows_));
    for (GList* row = rows; row != nullptr; row = row->next) {
      if (g_object_get_data(G_OBJECT(row->data), kOverKey) != nullptr) {
        gtk_widget_destroy(GTK_WIDGET(row->data));
      }
    }
    g_list_free(rows);
    gtk_widget_hide(self->window_);
    return TRUE;
  });
}

void DownloadNotice::on_destroy(GtkWidget* /*window*/, DownloadNotice* self) {
  at_callback_boundary("a download notice", [&] {
    self->window_ = nullptr;
    self->rows_ = nullptr;
    self->parent_ = nullptr;
  });
}

}  // namespace shell::gtk
