#include "shell/gtk/site_permission_prompt.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "shell/base/callback_boundary.h"
#include "shell/gtk/glib_ptr.h"
#include "shell/gtk/signal_connections.h"
#include "shell/site_permissions/permission_choices.h"

namespace shell::gtk {
namespace {

struct SecurityOriginUnref {
  void operator()(WebKitSecurityOrigin* origin) const { webkit_security_origin_unref(origin); }
};

// The page's own origin, as the engine holds it.
struct Site {
  std::string origin;  // scheme://host[:port]
  std::string host;
};

std::vector<Capability> capabilities_of(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return {Capability::Notifications};
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return {Capability::Geolocation};
  if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return {Capability::ClipboardRead};
  if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return {};
  auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
  // Sharing the screen is not among what a site may ask for.
  if (webkit_user_media_permission_is_for_display_device(media)) return {};
  std::vector<Capability> wanted;
  if (webkit_user_media_permission_is_for_video_device(media)) {
    wanted.push_back(Capability::Camera);
  }
  if (webkit_user_media_permission_is_for_audio_device(media)) {
    wanted.push_back(Capability::Microphone);
  }
  return wanted;
}

std::string wording(const std::vector<Capability>& wanted) {
  const bool camera = !wanted.empty() && wanted.front() == Capability::Camera;
  const bool microphone = !wanted.empty() && wanted.back() == Capability::Microphone;
  if (camera && microphone) return "使用摄像头和麦克风";
  if (camera) return "使用摄像头";
  if (microphone) return "使用麦克风";
  switch (wanted.front()) {
    case Capability::Notifications:
      return "显示通知";
    case Capability::Geolocation:
      return "获取您的位置";
    default:
      break;
  }
  return "读取剪贴板";
}

std::optional<Site> site_of(WebKitWebView* view) {
  const gchar* uri = webkit_web_view_get_uri(view);
  if (uri == nullptr) return std::nullopt;
  const std::unique_ptr<WebKitSecurityOrigin, SecurityOriginUnref> origin(
      webkit_security_origin_new_for_uri(uri));
  if (!origin) return std::nullopt;
  // An opaque origin (a data: page, for one) has no text and no host.
  const GCharPtr text(webkit_security_origin_to_string(origin.get()));
  const gchar* host = webkit_security_origin_get_host(origin.get());
  if (!text || host == nullptr || *host == '\0') return std::nullopt;
  return Site{text.get(), host};
}

PermissionChoices& choices() {
  static PermissionChoices remembered;
  return remembered;
}

class Prompt;
// The prompts on the screen, oldest first.
std::list<std::unique_ptr<Prompt>>& open_prompts() {
  static std::list<std::unique_ptr<Prompt>> prompts;
  return prompts;
}

void answer(WebKitPermissionRequest* request, bool allowed) {
  if (allowed) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
}

class Prompt {
 public:
  Prompt(WebKitWebView* view, WebKitPermissionRequest* request, Site site,
         std::vector<Capability> wanted);
  Prompt(const Prompt&) = delete;
  Prompt& operator=(const Prompt&) = delete;
  ~Prompt() { gtk_widget_destroy(dialog_.get()); }

  // Answers, closes the prompt and ends this object.
  void finish(bool allowed, bool remembered);
  std::optional<bool> remembered_answer() const { return choices().answer(site_.origin, wanted_); }

 private:
  static void on_response(GtkDialog* dialog, gint response, Prompt* self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, Prompt* self);
  static void on_view_destroy(GtkWidget* view, Prompt* self);

  GObjectPtr<WebKitWebView> view_;
  GObjectPtr<WebKitPermissionRequest> request_;
  Site site_;
  std::vector<Capability> wanted_;
  GObjectPtr<GtkWidget> dialog_;  // held until the handlers below are gone
  SignalConnections signals_;
};

Prompt::Prompt(WebKitWebView* view, WebKitPermissionRequest* request, Site site,
               std::vector<Capability> wanted)
    : view_(hold(view)),
      request_(hold(request)),
      site_(std::move(site)),
      wanted_(std::move(wanted)) {
  // A window that shows it and waits for the answer: the main loop runs on.
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GtkWindow* parent = GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
  const std::string question = site_.host + " 请求" + wording(wanted_);
  dialog_ =
      hold(gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(0), GTK_MESSAGE_QUESTION,
                                  GTK_BUTTONS_NONE, "%s", question.c_str()));
  GtkDialog* dialog = GTK_DIALOG(dialog_.get());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", "是否允许？");
  gtk_window_set_title(GTK_WINDOW(dialog), "权限请求");
  gtk_dialog_add_buttons(dialog, "拒绝", GTK_RESPONSE_REJECT, "允许", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(dialog, GTK_RESPONSE_REJECT);
  signals_.connect(dialog, "response", G_CALLBACK(on_response), this);
  signals_.connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
  signals_.connect(view, "destroy", G_CALLBACK(on_view_destroy), this);
  gtk_window_present(GTK_WINDOW(dialog));
}

void Prompt::finish(bool allowed, bool remembered) {
  if (remembered) choices().remember(site_.origin, wanted_, allowed);
  answer(request_.get(), allowed);
  auto& prompts = open_prompts();
  prompts.remove_if([this](const std::unique_ptr<Prompt>& prompt) { return prompt.get() == this; });
  // This object is gone. Prompts that the answer settles go with it.
  if (!remembered) return;
  std::vector<Prompt*> settled;
  for (const auto& prompt : prompts) {
    if (prompt->remembered_answer()) settled.push_back(prompt.get());
  }
  for (Prompt* prompt : settled) prompt->finish(*prompt->remembered_answer(), false);
}

// Escape and the title-bar button deny this request only; the buttons'
// answers are remembered.
void Prompt::on_response(GtkDialog* /*dialog*/, gint response, Prompt* self) {
  at_callback_boundary("a permission prompt", [&] {
    if (response == GTK_RESPONSE_ACCEPT || response == GTK_RESPONSE_REJECT) {
      self->finish(response == GTK_RESPONSE_ACCEPT, true);
    } else {
      self->finish(false, false);
    }
  });
}

// Another document has replaced the one that asked.
void Prompt::on_load_changed(WebKitWebView* /*view*/, WebKitLoadEvent event, Prompt* self) {
  at_callback_boundary("a permission prompt", [&] {
    if (event == WEBKIT_LOAD_COMMITTED) self->finish(false, false);
  });
}

void Prompt::on_view_destroy(GtkWidget* /*view*/, Prompt* self) {
  at_callback_boundary("a permission prompt", [&] { self->finish(false, false); });
}

}  // namespace

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                               gpointer /*unused*/) {
  return at_callback_boundary("a permission request", [&]() -> gboolean {
    const std::vector<Capability> wanted = capabilities_of(request);
    const std::optional<Site> site = site_of(view);
    if (wanted.empty() || !site) {
      webkit_permission_request_deny(request);
      return TRUE;
    }
    if (const std::optional<bool> known = choices().answer(site->origin, wanted)) {
      answer(request, *known);
      return TRUE;
    }
    open_prompts().push_back(std::make_unique<Prompt>(view, request, *site, wanted));
    return TRUE;
  });
}

}  // namespace shell::gtk
