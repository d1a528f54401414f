/*
 * Carries out one JSON command from the test and hands the answer to `reply`. "state" is answered
 * first and needs no view; the other commands are resolved to one view and passed to it, most of
 * them together with the reply. The end of a browser process is handled here instead, because it
 * reaches across the live controllers and the environment. The two combined "new_window" forms
 * differ only in whether the request or the process's end comes first.
 */
#include "commands.h"

#include <functional>
#include <map>
#include <string>

#include "controller.h"
#include "environment.h"
#include "record.h"
#include "text.h"

namespace standin {
namespace {

// Walks the kinds from 0 up to `Count`, so `Count` must stay the last enumerator and the values
// must have no gaps. The kind's name is the key: two kinds with the same name would overwrite each
// other. The argument picks the live or the created tally.
nlohmann::json counts(int (*count)(Kind)) {
  nlohmann::json out = nlohmann::json::object();
  for (int kind = 0; kind < static_cast<int>(Kind::Count); ++kind) {
    out[kind_name(static_cast<Kind>(kind))] = count(static_cast<Kind>(kind));
  }
  return out;
}

// A controller stays in the list until its last release, so one that is closed but still
// referenced shows up here with "closed" true.
nlohmann::json state() {
  nlohmann::json controllers = nlohmann::json::array();
  for (const Controller* controller : Controller::live())
    controllers.push_back(controller->state());
  return {{"controllers", controllers},
          {"notes", notes()},
          {"live", counts(live_count)},
          {"created", counts(created_count)}};
}

// The view named by "view" (its number), else the oldest one still open.
View* target_view(const nlohmann::json& command) {
  const int wanted = command.value("view", 0);
  for (Controller* controller : Controller::live()) {
    View& view = controller->view();
    // Number 0, or no number, means none was asked for, and closed views are passed over. A view
    // asked for by number is returned even when closed, and a number that matches nothing gives
    // null rather than falling back to the oldest.
    if (wanted != 0 ? view.number() == wanted : !view.closed()) return &view;
  }
  return nullptr;
}

const std::map<std::string, COREWEBVIEW2_PROCESS_FAILED_KIND>& process_kinds() {
  static const std::map<std::string, COREWEBVIEW2_PROCESS_FAILED_KIND> kinds = {
      {"browser_exited", COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED},
      {"render_exited", COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED},
      {"render_unresponsive", COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE},
      {"frame_render_exited", COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED},
      {"utility_exited", COREWEBVIEW2_PROCESS_FAILED_KIND_UTILITY_PROCESS_EXITED},
      {"gpu_exited", COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED},
  };
  return kinds;
}

// Browser: every view learns of it and moves to the Closed state, and the
// environment makes no more views. Any other kind: the one view learns of it.
// `before_close` runs once every view has heard of a browser process's end.
void fail_process(const nlohmann::json& command, View& view, Reply reply,
                  const std::function<void()>& before_close = {}) {
  // A missing "kind" reads as an empty string, which is not in the table, so it gets the same
  // error as a misspelt one, before anything has been changed.
  const auto kind = process_kinds().find(command.value("kind", std::string()));
  if (kind == process_kinds().end()) return reply({{"error", "unknown process kind"}});
  const bool browser = kind->second == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED;
  const auto reason = kind->second == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE
                          ? COREWEBVIEW2_PROCESS_FAILED_REASON_UNRESPONSIVE
                          : COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED;
  const int exit_code = reason == COREWEBVIEW2_PROCESS_FAILED_REASON_UNRESPONSIVE ? 259 : 1;
  if (!browser) {
    view.fail_process(kind->second, reason, exit_code);
    return reply({{"views", {view.number()}}});
  }
  // Comes before the views are told, so whatever the app does in answer to the failure meets an
  // environment whose browser processes have already ended.
  Environment::end_browser_processes(command.value("release_ms", 1500),
                                     command.value("exited_first", false));
  nlohmann::json views = nlohmann::json::array();
  // `auto` makes a copy here, although `live()` returns a reference to the list itself: a
  // controller created or destroyed during the loop would otherwise change the vector being
  // walked.
  const auto controllers = Controller::live();
  std::vector<View*> ended;
  for (Controller* controller : controllers) {
    View& each = controller->view();
    if (each.closed()) continue;
    each.fail_process(kind->second, COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED, exit_code);
    // Without `before_close` each view closes straight after its own event, before the next one
    // hears. With it, closing waits for the second loop, so the callback still finds the views
    // open.
    if (!before_close) each.close();
    ended.push_back(&each);
    views.push_back(each.number());
  }
  if (!before_close) return reply({{"views", views}});
  before_close();
  for (View* each : ended) each->close();
  reply({{"views", views}});
}

nlohmann::json script_texts(const View& view) {
  nlohmann::json texts = nlohmann::json::array();
  for (const auto& script : view.scripts()) texts.push_back(utf8(script));
  return texts;
}

}  // namespace

// Each branch returns, so one command runs one operation and `reply` is moved from at most once.
// An unknown op is reported as such only when a view was found; otherwise the answer is "no open
// view".
void run_command(const nlohmann::json& command, Reply reply) {
  const std::string op = command.value("op", std::string());
  if (op == "state") return reply(state());
  View* view = target_view(command);
  if (view == nullptr) return reply({{"error", "no open view"}});
  if (op == "navigate") return view->navigate_page(command, std::move(reply));
  if (op == "navigate_frame") return view->navigate_frame(command, std::move(reply));
  if (op == "request") return view->request(command, std::move(reply));
  if (op == "permission") return view->request_permission(command, std::move(reply));
  if (op == "form_post") return view->submit_form(command, std::move(reply));
  if (op == "scripts") return reply({{"scripts", script_texts(*view)}});
  // Must be tested before the plain "new_window" below, which would match too. The request gets an
  // empty reply, so that the command is answered once, by `fail_process`. That call receives a
  // fresh object with only the kind in it, so "release_ms" and "exited_first" take their defaults.
  if (op == "new_window" && command.value("then_browser_exits", false)) {
    // The same turn: the app's handling of the request is still to come
    // when the browser process ends, and the request ends with its view.
    view->request_window(command, [](const nlohmann::json&) {});
    return fail_process({{"kind", "browser_exited"}}, *view, std::move(reply));
  }
  // The lambda captures by reference, which works because `fail_process` calls it before
  // returning, while `command` and `view` still exist.
  if (op == "new_window" && command.value("browser_exits_first", false)) {
    // The other order: the end is reported first, and the request the
    // engine had queued before it comes after, on the view that ends.
    return fail_process({{"kind", "browser_exited"}}, *view, std::move(reply),
                        [&] { view->request_window(command, [](const nlohmann::json&) {}); });
  }
  if (op == "new_window") return view->request_window(command, std::move(reply));
  if (op == "download") return view->navigate_to_download(command, std::move(reply));
  if (op == "hang") return view->hang(command, std::move(reply));
  if (op == "unhang") return view->unhang(std::move(reply));
  if (op == "frame_process_failed") return view->fail_frame_process(command, std::move(reply));
  if (op == "unreadable_process_failure") return view->fail_unreadable_process(std::move(reply));
  if (op == "close_window") return view->request_close(std::move(reply));
  if (op == "process_failed") return fail_process(command, *view, std::move(reply));
  reply({{"error", "unknown op " + op}});
}

}  // namespace standin
