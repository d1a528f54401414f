#include "shell/gtk/shell_window.h"

#include "shell/base/callback_boundary.h"
#include "shell/bridge/navigation_gate.h"
#include "shell/gtk/downloads.h"
#include "shell/gtk/engine_popup.h"
#include "shell/gtk/file_drop_guard.h"
#include "shell/gtk/history_keys_script.h"
#include "shell/gtk/icon_pixbuf.h"
#include "shell/gtk/media_timestamps_script.h"
#include "shell/gtk/site_permission_prompt.h"
#include "shell/load/error_page.h"

namespace shell::gtk {
namespace {

struct UserScriptUnref {
  void operator()(WebKitUserScript* script) const { webkit_user_script_unref(script); }
};

// A script for every frame, run before the document's own; in the page's
// world, or in the world named `world` when it has one.
void add_script(WebKitUserContentManager* scripts, const std::string& source,
                const char* world = nullptr) {
  constexpr auto kFrames = WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES;
  constexpr auto kWhen = WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START;
  const std::unique_ptr<WebKitUserScript, UserScriptUnref> script(
      world == nullptr ? webkit_user_script_new(source.c_str(), kFrames, kWhen, nullptr, nullptr)
                       : webkit_user_script_new_for_world(source.c_str(), kFrames, kWhen, world,
                                                          nullptr, nullptr));
  webkit_user_content_manager_add_script(scripts, script.get());
}

std::string text_of(std::span<const std::uint8_t> bytes) {
  return {bytes.begin(), bytes.end()};
}

// The engine's media repair and the window's scripts run in the page's world,
// in every frame, before the document's own. The history keys' script keeps
// to a world of its own, out of the page's sight and reach.
GObjectPtr<WebKitUserContentManager> new_script_set(const std::vector<std::string>& sources) {
  GObjectPtr<WebKitUserContentManager> scripts(webkit_user_content_manager_new());
  add_script(scripts.get(), text_of(embedded::media_timestamps_script()));
  for (const std::string& source : sources) {
    add_script(scripts.get(), source);
  }
  add_script(scripts.get(), text_of(embedded::history_keys_script()), "vanu-history-keys");
  return scripts;
}

GtkWidget* new_toplevel(const WindowSpec& spec) {
  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(widget);
  gtk_window_set_title(window, spec.title.c_str());
  gtk_window_set_decorated(window, spec.decorations);
  gtk_window_set_resizable(window, spec.resizable);
  if (spec.resizable) {
    gtk_window_set_default_size(window, spec.inner_size.width, spec.inner_size.height);
  }
  if (spec.fullscreen) {
    gtk_window_fullscreen(window);
  }
  return widget;
}

// A script's window.open() without an address asks for the empty page.
std::string request_uri(WebKitNavigationAction* action) {
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  return uri != nullptr && *uri != '\0' ? uri : "about:blank";
}

}  // namespace

ShellWindow::ShellWindow(const WebContext& context, ViewLabels& labels, WindowSpec spec,
                         const std::string& start_uri, WindowObserver& observer)
    : spec_(std::move(spec)),
      observer_(observer),
      labels_(labels),
      scripts_(new_script_set(spec_.initialization_scripts)),
      window_(hold(new_toplevel(spec_))),
      view_(hold(context.new_view(scripts_.get()))),
      page_loads_(WEBKIT_WEB_VIEW(view_.get()), packaged_error_page(context.assets()),
                  spec_.on_page_load),
      packaged_release_(WEBKIT_WEB_VIEW(view_.get())),
      keys_(WEBKIT_WEB_VIEW(view_.get())),
      // The window's title is the product's name.
      hung_page_(WEBKIT_WEB_VIEW(view_.get()), GTK_WINDOW(window_.get()), spec_.title,
                 [this] { page_loads_.restart_page(); }) {
  gtk_container_add(GTK_CONTAINER(window_.get()), keys_.widget());
  labels_.add(WEBKIT_WEB_VIEW(view_.get()), spec_.label);
  init_signals();
  follow_downloads(webkit_web_view_get_context(WEBKIT_WEB_VIEW(view_.get())));
  realize_fixed_frame();
  if (!spec_.resizable) {
    // A window that cannot be resized takes the size of its fit to the
    // monitor, which its size hints hold.
    gtk_widget_realize(window_.get());
    fit_ = std::make_unique<ScreenFit>(GTK_WINDOW(window_.get()), WEBKIT_WEB_VIEW(view_.get()),
                                       PixelSize{spec_.inner_size.width, spec_.inner_size.height});
  }
  gtk_widget_show_all(window_.get());
  gtk_window_present(GTK_WINDOW(window_.get()));
  navigate(start_uri);
}

ShellWindow::~ShellWindow() {
  labels_.remove(WEBKIT_WEB_VIEW(view_.get()));
}

void ShellWindow::init_signals() {
  signals_.connect(view_.get(), "decide-policy", G_CALLBACK(on_unshowable_response), nullptr);
  signals_.connect(view_.get(), "decide-policy", G_CALLBACK(on_decide_policy), this);
  signals_.connect(view_.get(), "create", G_CALLBACK(on_create), this);
  signals_.connect(view_.get(), "enter-fullscreen", G_CALLBACK(on_enter_fullscreen), this);
  signals_.connect(view_.get(), "drag-motion", G_CALLBACK(on_file_drag_motion), nullptr);
  signals_.connect(view_.get(), "drag-drop", G_CALLBACK(on_file_drop), nullptr);
  signals_.connect(view_.get(), "permission-request", G_CALLBACK(on_permission_request), nullptr);
  signals_.connect(window_.get(), "delete-event", G_CALLBACK(on_delete_event), this);
  signals_.connect(window_.get(), "destroy", G_CALLBACK(on_destroy), this);
}

// GTK alone leaves the window manager free to maximise the window by its
// button, a double-click on the title bar or a _NET_WM_STATE request. The
// functions it may offer are read from the realized window when it is mapped.
void ShellWindow::realize_fixed_frame() {
  if (spec_.maximizable) {
    return;
  }
  gtk_widget_realize(window_.get());
  auto offered = GDK_FUNC_MOVE | GDK_FUNC_MINIMIZE | GDK_FUNC_CLOSE;
  if (spec_.resizable) {
    offered |= GDK_FUNC_RESIZE;
  }
  gdk_window_set_functions(gtk_widget_get_window(window_.get()),
                           static_cast<GdkWMFunction>(offered));
}

std::string ShellWindow::title() const {
  const gchar* title = gtk_window_get_title(GTK_WINDOW(window_.get()));
  return title != nullptr ? title : "";
}

void ShellWindow::navigate(const std::string& uri) {
  sent_by_shell_ = uri;
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view_.get()), uri.c_str());
}

void ShellWindow::set_icon(const Image& icon) {
  set_window_icon(GTK_WINDOW(window_.get()), icon);
}

void ShellWindow::close() {
  gtk_window_close(GTK_WINDOW(window_.get()));
}

// Responses take the engine's default; new windows are decided in on_create.
// The engine does not say which frame navigates: every navigation is taken
// for the top document's, and the packaged pages' scheme, local to the
// engine, keeps remote pages from framing them.
gboolean ShellWindow::on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                       WebKitPolicyDecisionType type, ShellWindow* self) {
  return at_callback_boundary("the navigation handler", [&]() -> gboolean {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    std::string url = request_uri(webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
    const char* shown = webkit_web_view_get_uri(view);
    // Taken when it comes: a frame's navigation may come first.
    const bool sent_by_shell = !url.empty() && url == self->sent_by_shell_;
    if (sent_by_shell) self->sent_by_shell_.clear();
    const NavigationRequest request{
        .url = url, .sent_by_shell = sent_by_shell, .view_address = shown != nullptr ? shown : ""};
    if (!goes_ahead(decide_navigation(request, self->spec_.on_navigation))) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    self->page_loads_.navigation_allowed(std::move(url));
    webkit_policy_decision_use(decision);
    return TRUE;
  });
}

// An allowed window is the engine's own, related to the opener: see engine_popup.h.
// It is built at once, in the engine's event.
GtkWidget* ShellWindow::on_create(WebKitWebView* view, WebKitNavigationAction* action,
                                  ShellWindow* self) {
  return at_callback_boundary("the new-window handler", [&]() -> GtkWidget* {
    const NewWindowHandler& policy = self->spec_.on_new_window;
    const NewWindowStep step = self->new_windows_.requested(
        webkit_navigation_action_is_user_gesture(action) != FALSE,
        [&] { return !policy || policy(request_uri(action)) == NewWindowResponse::Allow; });
    return step == NewWindowStep::Refuse ? nullptr : new_engine_popup(view);
  });
}

// The window keeps its fixed size: a page's full-screen request never turns
// the window itself full screen; the element still fills the whole view.
gboolean ShellWindow::on_enter_fullscreen(WebKitWebView* /*view*/, ShellWindow* /*self*/) {
  return TRUE;
}

gboolean ShellWindow::on_delete_event(GtkWidget* /*window*/, GdkEvent* /*event*/,
                                      ShellWindow* self) {
  return at_callback_boundary("the close handler", [&]() -> gboolean {
    return self->observer_.close_requested(self->spec_.label) ? TRUE : FALSE;
  });
}

void ShellWindow::on_destroy(GtkWidget* /*window*/, ShellWindow* self) {
  at_callback_boundary("the destroy handler",
                       [&] { self->observer_.destroyed(self->spec_.label); });
}

}  // namespace shell::gtk
