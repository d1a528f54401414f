// The Windows view's page loads, driven with the engine's own event values
// through the view's seam, with the real retry timer on this thread's
// message loop: a failed start page brings the shell's error page and the
// retries that the Linux view makes, one started / finished pair per attempt.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/embedded.h"
#include "shell/load/error_page.h"
#include "shell/webview2/load_failure.h"
#include "shell/webview2/page_loads.h"

namespace shell::webview2 {
namespace {

using namespace std::chrono_literals;

constexpr char kStart[] = "https://h5.vanu.app/exeIndex.php";
constexpr char kOther[] = "https://h5.vanu.app/other";
constexpr char kBlank[] = "about:blank";
// Longer than any wait the timer is asked for here.
constexpr auto kPatience = 20s;

const std::string kStarted = std::string("started ") + kStart;
const std::string kFinished = std::string("finished ") + kStart;
const std::string kLoadStart = std::string("load ") + kStart;

std::string error_page(const char* kind, const char* retry) {
  return std::string("error page ") + kind + " " + kStart + " retry " + retry;
}

// The engine's view as page loads see it: what they ask of it, one line each.
class RecordingView final : public LoadView {
 public:
  void navigate(const std::string& url) override { asked.push_back("load " + url); }
  void show_html(const std::string& html) override { asked.push_back(describe(html)); }
  std::string address() const override { return shown; }

  std::vector<std::string> asked;
  std::string shown = kBlank;

 private:
  // The failure the filled-in packaged page carries.
  static std::string describe(const std::string& html) {
    const std::string before = "var failure = ";
    const auto at = html.find(before);
    if (at == std::string::npos) return "html without a failure";
    const auto end = html.find(";\n", at);
    const auto failure =
        nlohmann::json::parse(html.substr(at + before.size(), end - at - before.size()));
    const std::string retry = failure["retryIn"].is_null()
                                  ? "never"
                                  : std::to_string(failure["retryIn"].get<int>()) + "s";
    return "error page " + failure["kind"].get<std::string>() + " " +
           failure["url"].get<std::string>() + " retry " + retry;
  }
};

class PageLoadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto created =
        PageLoads::create(view_, packaged_error_page(vanu::embedded::packaged_assets()),
                          [this](const PageLoadEvent& event) {
                            const bool start = event.stage == PageLoadEvent::Stage::Started;
                            view_.asked.push_back((start ? "started " : "finished ") + event.url);
                          });
    ASSERT_TRUE(created) << created.error().message;
    loads_ = std::move(created).value();
  }

  // The lines added since the last call.
  std::vector<std::string> asked() {
    std::vector<std::string> added(view_.asked.begin() + static_cast<long>(seen_),
                                   view_.asked.end());
    seen_ = view_.asked.size();
    return added;
  }

  // Serves this thread's message loop until the view is sent somewhere.
  bool wait_for_load() { return wait_for_asked("load "); }
  bool wait_for_error_page() { return wait_for_asked("error page "); }
  // Serves this thread's message loop until the view is asked `what`.
  bool wait_for_asked(const std::string& what) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    const auto loaded = [&] {
      for (std::size_t i = seen_; i < view_.asked.size(); ++i) {
        if (view_.asked[i].starts_with(what)) return true;
      }
      return false;
    };
    while (!loaded() && std::chrono::steady_clock::now() < deadline) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    return loaded();
  }

  // An attempt at `url` that the engine reports failed with `status`.
  void fail(UINT64 id, const char* url, COREWEBVIEW2_WEB_ERROR_STATUS status) {
    loads_->navigation_starting(id, url);
    loads_->navigation_completed(id, false, status, 0);
  }
  // An attempt that the site answers.
  void succeed(UINT64 id, const char* url) {
    loads_->navigation_starting(id, url);
    view_.shown = url;
    loads_->content_loading(id, false);
    loads_->navigation_completed(id, true, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, 200);
  }
  // The error page's own load, which the view began at show_html.
  void error_page_loads(UINT64 id) {
    ASSERT_TRUE(loads_->error_page_requested());
    loads_->navigation_starting(id, kBlank);
    view_.shown = kBlank;
    loads_->content_loading(id, false);
    loads_->navigation_completed(id, true, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, 0);
  }

  // The page shown crashes its renderer: the error page, then the page again
  // at once, shown under navigation 3.
  void crash_and_reload() {
    succeed(1, kStart);
    asked();
    loads_->process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED,
                           COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED);
    EXPECT_EQ(asked(), std::vector<std::string>{error_page("ended", "0s")});
    error_page_loads(2);
    ASSERT_TRUE(wait_for_load());
    EXPECT_EQ(asked(), std::vector<std::string>{kLoadStart});
    succeed(3, kStart);
  }

  RecordingView view_;
  std::unique_ptr<PageLoads> loads_;
  std::size_t seen_ = 0;
};

TEST_F(PageLoadsTest, AnUnreachableStartPageIsTriedByTheTimerAndWhenTheNetworkComesBack) {
  fail(1, kStart, COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT);
  EXPECT_EQ(asked(),
            (std::vector<std::string>{kStarted, error_page("unreachable", "2s"), kFinished}));
  error_page_loads(2);
  EXPECT_EQ(asked(), std::vector<std::string>{}) << "the error page's own load is not reported";
  // The timer, on this thread's loop.
  ASSERT_TRUE(wait_for_load());
  EXPECT_EQ(asked(), std::vector<std::string>{kLoadStart});

  fail(3, kStart, COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED);
  error_page_loads(4);
  EXPECT_EQ(asked(),
            (std::vector<std::string>{kStarted, error_page("unreachable", "4s"), kFinished}));
  // The network's word comes before the timer's 4 s.
  loads_->network_back();
  EXPECT_EQ(asked(), std::vector<std::string>{kLoadStart});

  succeed(5, kStart);
  EXPECT_EQ(asked(), (std::vector<std::string>{kStarted, kFinished}));
  // The host answered: the next failure waits the first wait again.
  fail(6, kStart, COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT);
  EXPECT_EQ(asked(),
            (std::vector<std::string>{kStarted, error_page("unreachable", "2s"), kFinished}));
}

TEST_F(PageLoadsTest, ABadCertificateWaitsForTheUser) {
  fail(1, kStart, COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID);
  error_page_loads(2);
  EXPECT_EQ(asked(),
            (std::vector<std::string>{kStarted, error_page("insecure", "never"), kFinished}));
  // The network's word tries an unreachable host again (above), not this one.
  loads_->network_back();
  EXPECT_EQ(asked(), std::vector<std::string>{});
  // The retry button: a navigation of the page's, which fails the same way.
  fail(3, kStart, COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED);
  EXPECT_EQ(asked(),
            (std::vector<std::string>{kStarted, error_page("insecure", "never"), kFinished}));
}

TEST_F(PageLoadsTest, RedirectsAndLoadsGivenUpReportOnePairPerAttempt) {
  // A redirect raises the start again with the same id.
  loads_->navigation_starting(1, kStart);
  loads_->navigation_starting(1, kOther);
  view_.shown = kOther;
  loads_->content_loading(1, false);
  loads_->navigation_completed(1, true, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, 200);
  EXPECT_EQ(asked(), (std::vector<std::string>{kStarted, std::string("finished ") + kOther}));

  // A navigation that replaces one in flight; the engine ends the first late.
  loads_->navigation_starting(2, kOther);
  succeed(3, kStart);
  loads_->navigation_completed(2, false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, 0);
  EXPECT_EQ(asked(),
            (std::vector<std::string>{std::string("started ") + kOther,
                                      std::string("finished ") + kOther, kStarted, kFinished}));
  EXPECT_FALSE(loads_->error_page_requested());
}

TEST_F(PageLoadsTest, TheSitesOwnErrorResponseStaysInTheView) {
  loads_->navigation_starting(1, kStart);
  view_.shown = kStart;
  loads_->content_loading(1, false);
  loads_->navigation_completed(1, false, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, 404);
  EXPECT_EQ(asked(), (std::vector<std::string>{kStarted, kFinished}));
  EXPECT_FALSE(loads_->error_page_requested());
}

TEST_F(PageLoadsTest, TheRenderProcessEndingReloadsOnceThenWaitsForTheUser) {
  crash_and_reload();
  EXPECT_EQ(asked(), (std::vector<std::string>{kStarted, kFinished}));

  // Again at once: the error page stays until the user's click.
  loads_->process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED,
                         COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED);
  EXPECT_EQ(asked(), std::vector<std::string>{error_page("ended", "never")});
  error_page_loads(4);
  loads_->network_back();
  EXPECT_EQ(asked(), std::vector<std::string>{});

  // The browser process is no render process: nothing to show it in.
  loads_->process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED,
                         COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED);
  EXPECT_EQ(asked(), std::vector<std::string>{});
}

// "重新加载" on a hung page ends its renderer and loads the page at once: the
// engine's report of that end, before or after the load starts, is the
// shell's own and loads nothing more, also right after a crash, when a crash
// of its own would wait for the user.
TEST_F(PageLoadsTest, TheShellsOwnRendererEndLoadsThePageOnceInEitherOrder) {
  crash_and_reload();
  asked();

  loads_->renderer_end_asked();
  EXPECT_EQ(asked(), std::vector<std::string>{kLoadStart});
  loads_->process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED,
                         COREWEBVIEW2_PROCESS_FAILED_REASON_TERMINATED);
  succeed(4, kStart);
  EXPECT_EQ(asked(), (std::vector<std::string>{kStarted, kFinished}));

  loads_->renderer_end_asked();
  EXPECT_EQ(asked(), std::vector<std::string>{kLoadStart});
  loads_->navigation_starting(5, kStart);
  loads_->process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED,
                         COREWEBVIEW2_PROCESS_FAILED_REASON_TERMINATED);
  view_.shown = kStart;
  loads_->content_loading(5, false);
  loads_->navigation_completed(5, true, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, 200);
  EXPECT_EQ(asked(), (std::vector<std::string>{kStarted, kFinished}));

  // Where no renderer was found, a later end is the engine's again.
  loads_->renderer_end_asked();
  loads_->renderer_not_found();
  succeed(6, kStart);
  asked();
  loads_->process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED,
                         COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED);
  EXPECT_EQ(asked(), std::vector<std::string>{error_page("ended", "never")});
}

// The engine tells of a download before or after its navigation's aborted
// end: in neither order does the error page take the page's place.
TEST_F(PageLoadsTest, ADownloadsAbortedNavigationShowsNoErrorPageInEitherOrder) {
  for (const bool download_first : {true, false}) {
    SCOPED_TRACE(download_first ? "download first" : "failure first");
    const UINT64 id = download_first ? 1 : 2;
    loads_->navigation_starting(id, kStart);
    if (download_first) loads_->download_started();
    loads_->navigation_completed(id, false, COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, 0);
    if (!download_first) loads_->download_started();
    EXPECT_EQ(asked(), (std::vector<std::string>{kStarted, kFinished}));
  }
  // Without a download, the held failure is shown once the timer fires.
  fail(3, kStart, COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED);
  EXPECT_EQ(asked(), (std::vector<std::string>{kStarted, kFinished}));
  ASSERT_TRUE(wait_for_error_page());
  EXPECT_EQ(asked(), std::vector<std::string>{error_page("unreachable", "2s")});
}

TEST(LoadFailureTest, SortsEachStatusAsTheLinuxViewSortsItsErrors) {
  struct Case {
    COREWEBVIEW2_WEB_ERROR_STATUS status;
    int http_status;
    std::optional<LoadFailureKind> kind;
  };
  const Case cases[] = {
      {COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED, 0, LoadFailureKind::Unreachable},
      {COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT, 0, LoadFailureKind::Unreachable},
      {COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE, 0, LoadFailureKind::Unreachable},
      {COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT, 0, LoadFailureKind::Unreachable},
      {COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET, 0, LoadFailureKind::Unreachable},
      {COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED, 0, LoadFailureKind::Unreachable},
      // A host that went away, or a download's navigation: the core tells which.
      {COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, 0, LoadFailureKind::Aborted},
      {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID, 0, LoadFailureKind::Insecure},
      {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED, 0, LoadFailureKind::Insecure},
      {COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT, 0,
       LoadFailureKind::Insecure},
      {COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, 0, LoadFailureKind::Cancelled},
      {COREWEBVIEW2_WEB_ERROR_STATUS_REDIRECT_FAILED, 0, LoadFailureKind::Failed},
      {COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, 0, LoadFailureKind::Failed},
      {static_cast<COREWEBVIEW2_WEB_ERROR_STATUS>(31), 0, LoadFailureKind::Failed},
      // A proxy that wants a login the user did not give: the error page,
      // with its retry, though the proxy's 407 came with it.
      {COREWEBVIEW2_WEB_ERROR_STATUS_VALID_PROXY_AUTHENTICATION_REQUIRED, 407,
       LoadFailureKind::Failed},
      {COREWEBVIEW2_WEB_ERROR_STATUS_VALID_PROXY_AUTHENTICATION_REQUIRED, 0,
       LoadFailureKind::Failed},
      // The site answered: its own page stays, its login page too.
      {COREWEBVIEW2_WEB_ERROR_STATUS_VALID_AUTHENTICATION_CREDENTIALS_REQUIRED, 401, std::nullopt},
      {COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, 404, std::nullopt},
      {COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, 200, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.status));
    const auto failure = load_failure(c.status, c.http_status);
    ASSERT_EQ(failure.has_value(), c.kind.has_value());
    if (failure) {
      EXPECT_EQ(failure->kind, *c.kind);
      EXPECT_NE(failure->detail, "");
    }
  }
}

}  // namespace
}  // namespace shell::webview2
