/*
 * Answers the engine's permission requests, asking the user where the rules call for it. A request
 * is reduced to an origin and a list of capabilities and given to the shared
 * `PermissionQuestions`, which may return an answer for now, a question to show, or both parts
 * empty. A reply, a newly committed document or the view's destruction goes back to the same
 * rules, and `carry_out` answers and closes the prompts they settle. Rules and prompts live in one
 * unlocked static, matched by question id.
 */
#include "shell/gtk/site_permission_prompt.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shell/base/callback_boundary.h"
#include "shell/gtk/glib_ptr.h"
#include "shell/gtk/signal_connections.h"
#include "shell/site_permissions/permission_questions.h"

namespace shell::gtk {
namespace {

struct SecurityOriginUnref {
  void operator()(WebKitSecurityOrigin* origin) const { webkit_security_origin_unref(origin); }
};

// An empty list stands for a request of a kind not handled here. A media request can name two
// capabilities: one for both video and audio gives Camera, then Microphone.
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

// The page's own origin, as the engine holds it, and what it asks for.
PermissionRequest request_of(WebKitWebView* view, WebKitPermissionRequest* request) {
  PermissionRequest read{.wanted = capabilities_of(request)};
  const gchar* uri = webkit_web_view_get_uri(view);
  if (uri == nullptr) return read;
  const std::unique_ptr<WebKitSecurityOrigin, SecurityOriginUnref> origin(
      webkit_security_origin_new_for_uri(uri));
  if (!origin) return read;
  // An opaque origin (a data: page, for one) has no text and no host.
  const GCharPtr text(webkit_security_origin_to_string(origin.get()));
  const gchar* host = webkit_security_origin_get_host(origin.get());
  // Origin and host are set together or stay empty together; the request goes to the rules either
  // way.
  if (text && host != nullptr) {
    read.origin = text.get();
    read.host = host;
  }
  return read;
}

void answer(WebKitPermissionRequest* request, bool allowed) {
  if (allowed) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
}

// A question on the screen, with the engine's request that waits for it.
class Prompt {
 public:
  Prompt(WebKitWebView* view, WebKitPermissionRequest* request, const PermissionQuestion& question);
  Prompt(const Prompt&) = delete;
  Prompt& operator=(const Prompt&) = delete;
  // GTK keeps its own reference to a toplevel, so dropping `dialog_` alone would leave the
  // question on the screen. The members go after this body, in reverse order: the handlers first,
  // then the widgets they were connected to.
  ~Prompt() { gtk_widget_destroy(dialog_.get()); }

  void answer(bool allowed) { gtk::answer(request_.get(), allowed); }

 private:
  static void on_response(GtkDialog* dialog, gint response, Prompt* self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, Prompt* self);
  static void on_view_destroy(GtkWidget* view, Prompt* self);

  QuestionId id_;
  // Held so that the view is still a valid object when `signals_` disconnects from it, even if it
  // has been destroyed as a widget.
  GObjectPtr<WebKitWebView> view_;
  GObjectPtr<WebKitPermissionRequest> request_;
  GObjectPtr<GtkWidget> dialog_;  // held until the handlers below are gone
  SignalConnections signals_;
};

struct Questions {
  PermissionQuestions rules;
  std::map<QuestionId, std::unique_ptr<Prompt>> shown;
};

Questions& questions() {
  static Questions all;
  return all;
}

// Each settled request is answered and its prompt closed.
void carry_out(const PermissionSteps& steps) {
  for (const auto& [id, allowed] : steps.settle) {
    auto& shown = questions().shown;
    const auto prompt = shown.find(id);
    if (prompt == shown.end()) continue;
    // Taken out of the map before the engine is answered, so a nested call no longer finds this
    // id. `settled` deletes the prompt at the end of each pass, and that may be the very prompt
    // whose signal handler is running: the handlers must not touch `self` after `carry_out`.
    const std::unique_ptr<Prompt> settled = std::move(prompt->second);
    shown.erase(prompt);
    settled->answer(allowed);
  }
}

Prompt::Prompt(WebKitWebView* view, WebKitPermissionRequest* request,
               const PermissionQuestion& question)
    : id_(question.id), view_(hold(view)), request_(hold(request)) {
  // A window that shows it and waits for the answer: the main loop runs on.
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GtkWindow* parent = GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
  // With no flags the dialog is neither modal nor destroyed with its parent; the view's own
  // destroy signal withdraws it instead. The text goes in through "%s" so that a percent sign in
  // it is not read as a format.
  dialog_ =
      hold(gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(0), GTK_MESSAGE_QUESTION,
                                  GTK_BUTTONS_NONE, "%s", question.text.c_str()));
  GtkDialog* dialog = GTK_DIALOG(dialog_.get());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", "是否允许？");
  gtk_window_set_title(GTK_WINDOW(dialog), "权限请求");
  gtk_dialog_add_buttons(dialog, "拒绝", GTK_RESPONSE_REJECT, "允许", GTK_RESPONSE_ACCEPT, nullptr);
  // Accepting the dialog's default refuses the request; allowing takes a deliberate choice.
  gtk_dialog_set_default_response(dialog, GTK_RESPONSE_REJECT);
  signals_.connect(dialog, "response", G_CALLBACK(on_response), this);
  signals_.connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
  signals_.connect(view, "destroy", G_CALLBACK(on_view_destroy), this);
  gtk_window_present(GTK_WINDOW(dialog));
}

// Escape and the title-bar button dismiss the question.
void Prompt::on_response(GtkDialog* /*dialog*/, gint response, Prompt* self) {
  at_callback_boundary("a permission prompt", [&] {
    // A response from neither button, such as GTK_RESPONSE_DELETE_EVENT, becomes Dismiss, which
    // the rules can tell apart from Deny.
    const PermissionReply reply = response == GTK_RESPONSE_ACCEPT   ? PermissionReply::Allow
                                  : response == GTK_RESPONSE_REJECT ? PermissionReply::Deny
                                                                    : PermissionReply::Dismiss;
    carry_out(questions().rules.replied(self->id_, reply));
  });
}

// Another document has replaced the one that asked.
void Prompt::on_load_changed(WebKitWebView* /*view*/, WebKitLoadEvent event, Prompt* self) {
  at_callback_boundary("a permission prompt", [&] {
    // Until the commit the asking document is still the one shown, so a load that only starts, or
    // fails before that point, leaves the question open.
    if (event == WEBKIT_LOAD_COMMITTED) carry_out(questions().rules.withdrawn(self->id_));
  });
}

void Prompt::on_view_destroy(GtkWidget* /*view*/, Prompt* self) {
  // The dialog is a toplevel of its own and would otherwise outlast the view that asked.
  at_callback_boundary("a permission prompt",
                       [&] { carry_out(questions().rules.withdrawn(self->id_)); });
}

}  // namespace

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                               gpointer /*unused*/) {
  return at_callback_boundary("a permission request", [&]() -> gboolean {
    const PermissionSteps steps = questions().rules.requested(request_of(view, request));
    if (steps.answer_now) answer(request, *steps.answer_now);
    if (steps.ask) {
      // The constructor presents the dialog before the map holds the prompt. The user's response
      // comes on a later turn of the main loop, when `carry_out` can find it by id. The prompt's
      // own reference keeps the request alive until then.
      questions().shown.emplace(steps.ask->id, std::make_unique<Prompt>(view, request, *steps.ask));
    }
    // TRUE stops the signal here, so the engine's default handler does not deny a request that is
    // still waiting for its prompt.
    return TRUE;
  });
}

}  // namespace shell::gtk
