// The view's side of the engine's reported behaviour: downloads, hangs,
// failed frame processes, unreadable failures and the engine's own error page.
#include <shlobj.h>
#include <windows.h>

#include <thread>

#include "event_args.h"
#include "fault_args.h"
#include "record.h"
#include "text.h"
#include "ui_thread.h"
#include "view.h"

namespace standin {
namespace {

// The engine's default: the user's download folder, the server's name.
std::wstring default_download_path(const std::wstring& suggested) {
  PWSTR folder = nullptr;
  std::wstring path;
  // KF_FLAG_CREATE has Windows make the folder when the account has none yet. If the lookup still
  // fails, the path stays empty instead of naming a file without a folder.
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Downloads, KF_FLAG_CREATE, nullptr, &folder))) {
    path = std::wstring(folder) + L"\\" + suggested;
  }
  // The buffer is the caller's to free whether or not the call succeeded, so this stands outside
  // the branch; freeing null does nothing.
  CoTaskMemFree(folder);
  return path;
}

// "If the directory does not exist, it is created"; an existing file "will
// be overwritten".
bool write_file(const std::wstring& path, const std::string& content) {
  // Either separator ends the directory part: "C:\a/b.txt" gives "C:\a". A bare file name has no
  // directory to create.
  const std::size_t slash = path.find_last_of(L"\\/");
  if (slash != std::wstring::npos) {
    // The result goes unchecked because an existing directory also comes back as an error code. A
    // directory that really could not be made shows up when CreateFileW fails below.
    SHCreateDirectoryExW(nullptr, path.substr(0, slash).c_str(), nullptr);
  }
  // CREATE_ALWAYS empties an existing file, and share mode 0 keeps others from opening it until
  // the handle is closed.
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written,
                            nullptr) != FALSE;
  CloseHandle(file);
  return ok;
}

}  // namespace

// Builds an attempt like any other navigation but with `download` filled in, which become_download
// and start_download read later. The reply travels inside the attempt, so the command is not
// answered here.
void View::navigate_to_download(const nlohmann::json& command, Reply reply) {
  auto attempt = std::make_shared<Attempt>();
  // The counter is shared with show_engine_error_page, so that the error page never reuses the id
  // of a download.
  attempt->id = ++last_navigation_id_;
  attempt->hops.push_back(wide(command["uri"].get<std::string>()));
  attempt->user_initiated = true;
  // Missing fields get defaults here, so later steps can read all three keys without checking. Any
  // order other than "failure_first" acts as "download_first".
  attempt->download = {{"suggested", command.value("suggested", std::string("file"))},
                       {"content", command.value("content", std::string())},
                       {"order", command.value("order", std::string("download_first"))}};
  attempt->report = {{"id", attempt->id}, {"cause", "download"}, {"uri", command["uri"]}};
  attempt->reply = std::move(reply);
  next_hop(std::move(attempt));
}

// The page stays; as the engine's public fault reports say, the navigation
// completes as failed (CONNECTION_ABORTED, no HTTP status), before or after
// DownloadStarting: the order is the test's ("order").
void View::become_download(std::shared_ptr<Attempt> attempt) {
  // The failure is raised here, ahead of the download, so start_download gets false for
  // `then_complete`; in the other order it gets true and leaves the completion to complete().
  if (attempt->download["order"] == "failure_first") {
    auto completed = make<NavigationCompletedArgs>(
        attempt->id, COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, 0);
    NavigationCompleted_.raise(static_cast<ICoreWebView2*>(this), completed.get());
    // Posted rather than called, so the NavigationCompleted handlers have returned before
    // DownloadStarting is raised. The held reference keeps the view alive until then.
    post_to_ui([self = Ref<View>::hold(this), attempt] { self->start_download(attempt, false); });
    return;
  }
  start_download(attempt, true);
}

// Raises DownloadStarting and finishes the attempt only when the event's gate lets it: the handler
// may take a deferral and settle path, handled and cancelled later. Nothing is written to disk
// before that.
void View::start_download(std::shared_ptr<Attempt> attempt, bool then_complete) {
  auto operation =
      make<DownloadOperation>(attempt->hops.back(), L"attachment", L"application/octet-stream");
  // The operation carries the last address of the hop chain, while the report below keeps the
  // address that the command asked for.
  auto args = make<DownloadStartingArgs>(
      std::move(operation),
      default_download_path(wide(attempt->download["suggested"].get<std::string>())));
  DownloadStarting_.raise(static_cast<ICoreWebView2*>(this), args.get());
  // The lambda holds `args` because the handler's choices must be read after the gate opens, not
  // when the event returns.
  args->gate()->after([self = Ref<View>::hold(this), attempt, args, then_complete] {
    nlohmann::json download = {{"uri", attempt->report["uri"]},
                               {"result_file_path", utf8(args->result_file_path())},
                               {"handled", args->handled()},
                               {"cancelled", args->cancelled()}};
    // A cancelled download has no "saved" key at all, which tells it apart from a write that
    // failed, where "saved" is false.
    if (!args->cancelled()) {
      download["saved"] =
          write_file(args->result_file_path(), attempt->download["content"].get<std::string>());
    }
    // The record goes to the view's list and into the attempt's report before complete() is
    // called, so the report is whole by then.
    self->downloads_.push_back(download);
    attempt->report["download"] = download;
    self->complete(attempt, COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, 0, then_complete);
  });
}

// Raises ContentLoading marked as an error page, then a failed completion under the same fresh id.
// No NavigationStarting is raised, and `source_` keeps the address of the page that was lost.
void View::show_engine_error_page() {
  // raise_renderer_exit posts this call, so the view may have been closed in between.
  if (closed_) return;
  const UINT64 id = ++last_navigation_id_;
  auto loading = make<ContentLoadingArgs>(id, /*error_page=*/true);
  ContentLoading_.raise(static_cast<ICoreWebView2*>(this), loading.get());
  auto completed =
      make<NavigationCompletedArgs>(id, COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR);
  NavigationCompleted_.raise(static_cast<ICoreWebView2*>(this), completed.get());
  navigations_.push_back(
      {{"id", id}, {"cause", "engine error page"}, {"uri", utf8(source_)}, {"success", false}});
}

// Each hang gets its own number, and `hang_` holds the current one, or 0 when the page answers.
// The first report is raised at once, the later ones after each interval until the number no
// longer matches.
void View::hang(const nlohmann::json& command, Reply reply) {
  // A new number also retires the timer of an earlier hang: if hang 3 is replaced by 4, the thread
  // that carries 3 sees the difference at its next turn and ends.
  hang_ = ++last_hang_;
  // Both settings are used outside this method: renderer_ended picks the order of exit and
  // navigation by the first, and renderer_info leaves the main frame out when the second is false.
  navigation_first_ = command.value("renderer_end", std::string()) == "navigation_first";
  renderer_listed_ = command.value("renderer_listed", true);
  const int interval = command.value("interval_ms", 2000);
  const int hang = hang_;
  report_unresponsive(hang);
  // A thread of its own keeps time; the reports are raised on the UI thread.
  std::thread([self = Ref<View>::hold(this), hang, interval] {
    for (;;) {
      Sleep(static_cast<DWORD>(interval));
      bool over = false;
      HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
      post_to_ui([self, hang, &over, done] {
        // Compared in the posted task, so that `hang_` is touched only on the UI thread and needs
        // no lock.
        over = self->hang_ != hang;
        if (!over) self->report_unresponsive(hang);
        SetEvent(done);
      });
      WaitForSingleObject(done, 10000);
      CloseHandle(done);
      if (over) return;
    }
  }).detach();
  reply({{"hang", hang}});
}

// Clearing the number makes the timer thread stop at its next turn, and the navigations that
// waited for the page then run. The count in the reply is a running total that hang() does not
// reset.
void View::unhang(Reply reply) {
  hang_ = 0;
  start_waiting();
  reply({{"reports", unresponsive_reports_}});
}

void View::report_unresponsive(int hang) {
  // The number is checked here as well, so a report for a hang that is already over raises nothing
  // and is not counted.
  if (closed_ || hang_ != hang) return;
  ++unresponsive_reports_;
  // "The exit code is always STILL_ACTIVE (259)".
  auto args = make<ProcessFailedArgs>(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE,
                                      COREWEBVIEW2_PROCESS_FAILED_REASON_UNRESPONSIVE, 259);
  ProcessFailed_.raise(static_cast<ICoreWebView2*>(this), args.get());
}

// Reports a crashed frame process with one nameless frame for each address in "sources". Without
// that key the event still comes, with an empty collection. The view's own renderer and hang state
// are left alone.
void View::fail_frame_process(const nlohmann::json& command, Reply reply) {
  std::vector<Ref<FrameInfo>> frames;
  for (const auto& source : command.value("sources", nlohmann::json::array())) {
    frames.push_back(make<FrameInfo>(L"", wide(source.get<std::string>())));
  }
  auto args = make<ProcessFailedArgs>(COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED,
                                      COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED, 1);
  auto infos = make<FrameInfos>(std::move(frames));
  // Must come before the raise, since handlers read the frames from the arguments while the event
  // runs.
  args->set_failed_frames(Ref<ICoreWebView2FrameInfoCollection>::hold(infos.get()));
  ProcessFailed_.raise(static_cast<ICoreWebView2*>(this), args.get());
  reply({{"views", {number_}}});
}

// Raises a process failure whose kind has been made unreadable, for testing how a handler copes
// when it cannot learn what failed.
void View::fail_unreadable_process(Reply reply) {
  auto args = make<ProcessFailedArgs>(COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED,
                                      COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED, 1);
  args->make_kind_unreadable();
  ProcessFailed_.raise(static_cast<ICoreWebView2*>(this), args.get());
  reply({{"views", {number_}}});
}

// Runs no script: the text is recorded for the test, and the handler gets success with the JSON
// text "null" as the result of whatever was asked.
HRESULT View::ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) {
  check_thread("ICoreWebView2::ExecuteScript");
  if (closed_) return kClosed;
  if (script == nullptr) return E_INVALIDARG;
  executed_scripts_.push_back(utf8(script));
  if (handler != nullptr) {
    // The answer comes from a later UI task, never from inside this call. The caller may drop its
    // reference meanwhile, so the task holds one.
    post_to_ui([handler = Ref<ICoreWebView2ExecuteScriptCompletedHandler>::hold(handler)] {
      handler->Invoke(S_OK, L"null");
    });
  }
  return S_OK;
}

}  // namespace standin
