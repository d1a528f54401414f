// When a view tries a failed address again, and what its error page is told.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/embedded.h"
#include "shell/assets/packaged_assets.h"
#include "shell/load/engine_end_guard.h"
#include "shell/load/error_page.h"
#include "shell/load/load_recovery.h"
#include "shell/load/retry_schedule.h"

namespace {

using namespace std::chrono_literals;
using shell::ErrorPage;
using shell::LoadFailureKind;
using shell::LoadRecovery;

constexpr char kUrl[] = "https://h5.vanu.app/exeIndex.php";

// Draws `count` waits in a row. Each next() moves the schedule on, so a second call carries on
// where the first stopped unless reset() comes between. Taking the bare count drops the unit, so
// the expected numbers must be in the unit that next() returns.
std::vector<long long> waits(shell::RetrySchedule& schedule, int count) {
  std::vector<long long> out;
  for (int i = 0; i < count; ++i) out.push_back(schedule.next().count());
  return out;
}

TEST(RetrySchedule, DoublesFromTwoSecondsAndStopsAtThirty) {
  shell::RetrySchedule schedule;
  // Eight draws reach past the ceiling: 16 would double to 32 but comes out as 30, and three more
  // draws show that it stays there.
  EXPECT_EQ(waits(schedule, 8), (std::vector<long long>{2, 4, 8, 16, 30, 30, 30, 30}));
  schedule.reset();
  EXPECT_EQ(waits(schedule, 3), (std::vector<long long>{2, 4, 8}));
}

TEST(LoadRecovery, OnlyAnUnreachableHostIsTriedAgainByItself) {
  // `page` says whether an error page is expected, `retried` whether that page carries a wait, and
  // `shown` the kind it carries, which differs from the reported kind for Aborted.
  struct Case {
    LoadFailureKind kind;
    bool page;
    bool retried;
    LoadFailureKind shown;
  };
  const Case cases[] = {
      {LoadFailureKind::Cancelled, false, false, LoadFailureKind::Cancelled},
      {LoadFailureKind::Unreachable, true, true, LoadFailureKind::Unreachable},
      // A cut connection that no download explained: the host went away.
      {LoadFailureKind::Aborted, true, true, LoadFailureKind::Unreachable},
      {LoadFailureKind::Insecure, true, false, LoadFailureKind::Insecure},
      {LoadFailureKind::Failed, true, false, LoadFailureKind::Failed},
  };
  for (const Case& c : cases) {
    LoadRecovery recovery;
    const auto page = recovery.load_failed(c.kind, kUrl, "engine text");
    SCOPED_TRACE(static_cast<int>(c.kind));
    ASSERT_EQ(page.has_value(), c.page);
    // The Cancelled row ends here: it has no page to look into, so its `shown` goes unchecked.
    if (!page) continue;
    EXPECT_EQ(page->kind, c.shown);
    EXPECT_EQ(page->url, kUrl);
    EXPECT_EQ(page->detail, "engine text");
    EXPECT_EQ(page->retry_in.has_value(), c.retried);
  }
}

TEST(LoadRecovery, WaitsLongerAfterEachFailureUntilAPageIsShown) {
  LoadRecovery recovery;
  std::vector<std::chrono::milliseconds> seen;
  for (int i = 0; i < 6; ++i) {
    seen.push_back(*recovery.load_failed(LoadFailureKind::Unreachable, kUrl, "")->retry_in);
  }
  EXPECT_EQ(seen, (std::vector<std::chrono::milliseconds>{2s, 4s, 8s, 16s, 30s, 30s}));
  // A failure of another kind or a cancelled load does not count as an answer.
  recovery.load_failed(LoadFailureKind::Cancelled, kUrl, "");
  recovery.load_failed(LoadFailureKind::Insecure, kUrl, "");
  // Six unreachable failures came before, so the schedule stands at its ceiling. Had either call
  // above reset it, this would be 2s.
  EXPECT_EQ(recovery.load_failed(LoadFailureKind::Unreachable, kUrl, "")->retry_in, 30s);
  recovery.page_shown();
  EXPECT_EQ(recovery.load_failed(LoadFailureKind::Unreachable, kUrl, "")->retry_in, 2s);
}

TEST(LoadRecovery, ReloadsAfterTheEngineEndsUnlessItEndedAMomentAgo) {
  const LoadRecovery::Clock::time_point start{};
  struct Case {
    std::chrono::milliseconds since_last;
    bool reloads;
  };
  // The limit itself counts as long enough: an end 29 s after the last one gets no reload, one at
  // exactly 30 s does.
  const Case cases[] = {{1s, false}, {29s, false}, {30s, true}, {5min, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.since_last.count());
    LoadRecovery recovery;
    const ErrorPage first = recovery.renderer_ended(kUrl, "crashed", start);
    EXPECT_EQ(first.kind, LoadFailureKind::RendererEnded);
    EXPECT_EQ(first.url, kUrl);
    // A wait of zero means reload at once; an empty optional, as on a second end that comes too
    // soon, means no reload by itself.
    EXPECT_EQ(first.retry_in, 0ms);
    // A page shown in between does not make a crash loop a fresh start.
    recovery.page_shown();
    const ErrorPage second = recovery.renderer_ended(kUrl, "crashed", start + c.since_last);
    EXPECT_EQ(second.retry_in.has_value(), c.reloads);
  }
}

TEST(EngineEndGuard, CountsEachEndFromThePreviousOne) {
  const shell::EngineEndGuard::Clock::time_point start{};
  shell::EngineEndGuard guard;
  EXPECT_TRUE(guard.reload_after_end(start));
  EXPECT_FALSE(guard.reload_after_end(start + 20s));
  // This end comes 40 s after the allowed one but 20 s after the refused one, and is refused: a
  // refused end moves the mark as well. The next, at 71 s, is 31 s after this one and passes.
  EXPECT_FALSE(guard.reload_after_end(start + 40s));
  EXPECT_TRUE(guard.reload_after_end(start + 71s));
}

// The object literal that the page's script receives in place of the marker.
nlohmann::json failure_in(const std::string& html) {
  // The literal runs from this text to the first semicolon that ends a line. A semicolon inside an
  // address does not cut it short, since JSON strings hold no raw line break. A page tested with
  // this helper must therefore write the assignment in just this form.
  const std::string before = "var failure = ";
  const auto at = html.find(before);
  EXPECT_NE(at, std::string::npos);
  const auto end = html.find(";\n", at);
  return nlohmann::json::parse(html.substr(at + before.size(), end - at - before.size()));
}

constexpr char kTemplate[] =
    "<script>\n  var failure = __VANU_FAILURE__;\n</script><p>__VANU_FAILURE__ once</p>";

TEST(ErrorPageHtml, TellsThePageWhatFailedAndWhenItRetries) {
  struct Case {
    LoadFailureKind kind;
    std::optional<std::chrono::milliseconds> retry_in;
    const char* kind_name;
    // The wait as JSON, in seconds: 4s becomes 4, 0ms becomes 0, and no wait becomes null, so the
    // page can tell "at once" from "not at all".
    nlohmann::json retry;
  };
  const Case cases[] = {
      {LoadFailureKind::Unreachable, 4s, "unreachable", 4},
      {LoadFailureKind::Insecure, std::nullopt, "insecure", nullptr},
      {LoadFailureKind::Failed, std::nullopt, "failed", nullptr},
      {LoadFailureKind::RendererEnded, 0ms, "ended", 0},
      {LoadFailureKind::RendererEnded, std::nullopt, "ended", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind_name);
    const std::string html = shell::error_page_html(
        kTemplate, ErrorPage{c.kind, kUrl, "Connection refused", c.retry_in});
    const nlohmann::json failure = failure_in(html);
    EXPECT_EQ(failure["kind"], c.kind_name);
    EXPECT_EQ(failure["url"], kUrl);
    EXPECT_EQ(failure["detail"], "Connection refused");
    EXPECT_EQ(failure["retryIn"], c.retry);
    // Only the script's marker is filled in.
    EXPECT_NE(html.find("<p>__VANU_FAILURE__ once</p>"), std::string::npos);
  }
}

TEST(ErrorPageHtml, NoAddressOrEngineTextCanEndTheScript) {
  // The address tries to close the script, open another and start a comment; the detail adds an
  // upper-case closing tag and the byte 0xff, which is not valid UTF-8.
  const std::string url = "https://a.example/</script><script>alert(1)</script><!--&amp;";
  const std::string detail = "\xe6\x97\xa0\xe6\xb3\x95 </SCRIPT> \xff broken";
  const std::string html = shell::error_page_html(
      kTemplate, ErrorPage{LoadFailureKind::Failed, url, detail, std::nullopt});
  const std::string open = "<script>";
  const std::string body = html.substr(open.size(), html.find("</script>") - open.size());
  // The template has no angle bracket of its own between the tags, so one found here would have
  // come from the address or the detail.
  EXPECT_EQ(body.find_first_of("<>"), std::string::npos) << body;
  const nlohmann::json failure = failure_in(html);
  // Parsing gives back the same address, so the brackets were escaped inside the JSON string and
  // not dropped.
  EXPECT_EQ(failure["url"], url);
  // Broken bytes become replacement characters; the rest stays as it was.
  EXPECT_EQ(failure["detail"], "\xe6\x97\xa0\xe6\xb3\x95 </SCRIPT> \xef\xbf\xbd broken");
}

TEST(ErrorPageHtml, ThePackagedPageTakesTheFailureInItsScript) {
  const auto served = shell::serve_asset(vanu::embedded::packaged_assets(), "/error.html");
  ASSERT_TRUE(served.has_value());
  ASSERT_EQ(served->key, "/error.html");
  const std::string page(served->bytes.begin(), served->bytes.end());
  const std::string html = shell::error_page_html(
      page, ErrorPage{LoadFailureKind::Unreachable, kUrl, "Connection refused", 2s});
  // Since one marker is filled in, the packaged page must hold it exactly once, in its script; a
  // second would be left over here.
  EXPECT_EQ(html.find("__VANU_FAILURE__"), std::string::npos);
  EXPECT_EQ(failure_in(html)["url"], kUrl);
}

}  // namespace
