/*
 * Joins a row of GTK widgets, the engine's find controller and a FindSession that holds the state
 * of the search. Typing, keys, buttons, page loads and the engine's answers are each reported to
 * the session, which replies with FindSteps; carry_out() turns those into an engine call and a new
 * count text. A search is answered later, through the controller's signals, and that answer takes
 * the same path back to the label.
 */
#include "shell/gtk/find_bar.h"

#include "shell/base/callback_boundary.h"

namespace shell::gtk {
namespace {

constexpr guint32 kFindOptions =
    WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;
constexpr int kMargin = 12;

// The theme's own colours, so the bar reads as part of the window over any page.
constexpr const char* kStyle =
    ".vanu-find-bar { background-color: @theme_bg_color; border: 1px solid @borders;"
    " border-top: none; border-radius: 0 0 6px 6px; padding: 4px 6px; }";

// The button cannot take the focus, so a click on it leaves the caret in the text field, where
// Enter and Escape are handled.
GtkWidget* new_icon_button(const char* icon, const char* tooltip) {
  GtkWidget* button = gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_BUTTON);
  gtk_widget_set_tooltip_text(button, tooltip);
  gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
  gtk_widget_set_can_focus(button, FALSE);
  return button;
}

void style(GtkWidget* bar) {
  // A new provider is a full reference, not a floating one, so it is owned directly, without
  // hold(). The style context takes its own reference, which keeps the style alive after this one
  // is dropped.
  const GObjectPtr<GtkCssProvider> provider(gtk_css_provider_new());
  gtk_css_provider_load_from_data(provider.get(), kStyle, -1, nullptr);
  GtkStyleContext* context = gtk_widget_get_style_context(bar);
  gtk_style_context_add_provider(context, GTK_STYLE_PROVIDER(provider.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  gtk_style_context_add_class(context, "vanu-find-bar");
}

}  // namespace

// The controller belongs to the view and the new widgets are floating; hold() gives the bar a
// reference of its own to each. The view itself is only pointed to.
FindBar::FindBar(WebKitWebView* view)
    : view_(view),
      finder_(hold(webkit_web_view_get_find_controller(view))),
      bar_(hold(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4))),
      entry_(hold(gtk_entry_new())),
      count_(hold(gtk_label_new(""))),
      previous_(hold(new_icon_button("go-up-symbolic", "上一个"))),
      next_(hold(new_icon_button("go-down-symbolic", "下一个"))),
      close_(hold(new_icon_button("window-close-symbolic", "关闭"))) {
  style(bar_.get());
  gtk_widget_set_halign(bar_.get(), GTK_ALIGN_END);
  gtk_widget_set_valign(bar_.get(), GTK_ALIGN_START);
  gtk_widget_set_margin_end(bar_.get(), kMargin);
  // Keeps a gtk_widget_show_all() on the window from revealing the bar before open(). It would
  // stop such a call on the bar too, so the parts are shown one by one below.
  gtk_widget_set_no_show_all(bar_.get(), TRUE);
  gtk_entry_set_placeholder_text(GTK_ENTRY(entry_.get()), "查找");
  // Screen readers name the field by its accessible name, not by its placeholder.
  atk_object_set_name(gtk_widget_get_accessible(entry_.get()), "查找");
  gtk_entry_set_width_chars(GTK_ENTRY(entry_.get()), 18);
  // Reserves room for seven characters, so the buttons beside the label stay put when "1/5"
  // becomes "12/345".
  gtk_label_set_width_chars(GTK_LABEL(count_.get()), 7);
  for (GtkWidget* part : {entry_.get(), count_.get(), previous_.get(), next_.get(), close_.get()}) {
    gtk_box_pack_start(GTK_BOX(bar_.get()), part, FALSE, FALSE, 0);
    gtk_widget_show(part);
  }
  signals_.connect(entry_.get(), "changed", G_CALLBACK(on_text_changed), this);
  signals_.connect(entry_.get(), "key-press-event", G_CALLBACK(on_entry_key), this);
  signals_.connect(previous_.get(), "clicked", G_CALLBACK(on_previous), this);
  signals_.connect(next_.get(), "clicked", G_CALLBACK(on_next), this);
  signals_.connect(close_.get(), "clicked", G_CALLBACK(on_close), this);
  signals_.connect(finder_.get(), "found-text", G_CALLBACK(on_found), this);
  signals_.connect(finder_.get(), "failed-to-find-text", G_CALLBACK(on_not_found), this);
  signals_.connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
}

// Also works on a bar that is already open: the text is selected again, so typing replaces it.
void FindBar::open() {
  gtk_widget_show(bar_.get());
  gtk_widget_grab_focus(entry_.get());
  gtk_editable_select_region(GTK_EDITABLE(entry_.get()), 0, -1);
  carry_out(session_.opened());
}

void FindBar::close() {
  carry_out(session_.closed());
  gtk_widget_hide(bar_.get());
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

// The one place that drives the engine's search and writes the count. A step without a count
// leaves the label as it is, while an empty count clears it. WebKit requires a search before a
// next or previous step, so the session's steps must come in that order.
void FindBar::carry_out(const FindSteps& steps) {
  switch (steps.engine) {
    case FindSteps::Engine::Nothing:
      break;
    case FindSteps::Engine::Search:
      webkit_find_controller_search(finder_.get(), steps.text.c_str(), kFindOptions,
                                    FindPosition::kMaxCounted);
      break;
    case FindSteps::Engine::ShowNext:
      webkit_find_controller_search_next(finder_.get());
      break;
    case FindSteps::Engine::ShowPrevious:
      webkit_find_controller_search_previous(finder_.get());
      break;
    case FindSteps::Engine::Finish:
      webkit_find_controller_search_finish(finder_.get());
      break;
  }
  if (steps.count) gtk_label_set_text(GTK_LABEL(count_.get()), steps.count->c_str());
}

void FindBar::on_text_changed(GtkEditable* entry, FindBar* self) {
  at_callback_boundary("the find bar", [&] {
    self->carry_out(self->session_.typed(gtk_entry_get_text(GTK_ENTRY(entry))));
  });
}

gboolean FindBar::on_entry_key(GtkWidget* /*entry*/, GdkEventKey* event, FindBar* self) {
  return at_callback_boundary("the find bar", [&]() -> gboolean {
    switch (event->keyval) {
      case GDK_KEY_Escape:
        self->close();
        return TRUE;
      case GDK_KEY_Return:
      case GDK_KEY_KP_Enter:
      case GDK_KEY_ISO_Enter:
        // With Shift held the masked state is not zero, so step(false) goes back, as the previous
        // button does; without it step(true) goes forward. TRUE keeps the key from the entry; the
        // default case lets it type.
        self->carry_out(self->session_.step((event->state & GDK_SHIFT_MASK) == 0));
        return TRUE;
      default:
        return FALSE;
    }
  });
}

void FindBar::on_previous(GtkButton* /*button*/, FindBar* self) {
  at_callback_boundary("the find bar", [&] { self->carry_out(self->session_.step(false)); });
}

void FindBar::on_next(GtkButton* /*button*/, FindBar* self) {
  at_callback_boundary("the find bar", [&] { self->carry_out(self->session_.step(true)); });
}

void FindBar::on_close(GtkButton* /*button*/, FindBar* self) {
  at_callback_boundary("the find bar", [&] { self->close(); });
}

void FindBar::on_found(WebKitFindController* /*finder*/, guint count, FindBar* self) {
  at_callback_boundary("the find bar", [&] { self->carry_out(self->session_.answered(count)); });
}

// No match is reported as a count of zero, so the session handles both answers in one place.
void FindBar::on_not_found(WebKitFindController* /*finder*/, FindBar* self) {
  at_callback_boundary("the find bar", [&] { self->carry_out(self->session_.answered(0)); });
}

// The signal also fires when a load starts, is redirected or is committed; the session hears only
// of the finished one, when the new page's text is there to search.
void FindBar::on_load_changed(WebKitWebView* /*view*/, WebKitLoadEvent event, FindBar* self) {
  at_callback_boundary("the find bar", [&] {
    if (event == WEBKIT_LOAD_FINISHED) self->carry_out(self->session_.page_loaded());
  });
}

}  // namespace shell::gtk
