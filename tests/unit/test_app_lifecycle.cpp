// The application's life on a fake backend, from the loop's first turn to the
// process's end: close requests held back or let through, the last window's
// end, and a worker reaching the windows. A run ends the process, so each run
// is a death test whose child tells its story on standard error, one line per
// event and per call that reached a native window; the parent reads the story
// back and the exit status with it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "app/configuration.h"
#include "fake_backend.h"
#include "shell/base/fatal.h"
#include "shell/runtime/application.h"

namespace shell {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::ExitedWithCode;
using ::testing::ResultOf;

constexpr char kKeptPage[] = "https://vanu.test/kept";

// One line of the story, whole, from any thread.
void tell(const std::string& line) {
  static std::mutex mutex;
  const std::lock_guard lock(mutex);
  std::fprintf(stderr, "%s\n", line.c_str());
}

// The story as the parent reads it (a Windows child's text stream ends lines
// with CR LF).
std::vector<std::string> story_of(const std::string& output) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = output.substr(start, end - start);
    if (line.ends_with('\r')) line.pop_back();
    lines.push_back(std::move(line));
  }
  if (start < output.size()) lines.push_back(output.substr(start));
  return lines;
}

// The events' lines, and the rest.
std::vector<std::string> events_of(const std::string& output) {
  auto lines = story_of(output);
  std::erase_if(lines, [](const std::string& line) { return !line.starts_with("event: "); });
  return lines;
}
std::vector<std::string> calls_of(const std::string& output) {
  auto lines = story_of(output);
  std::erase_if(lines, [](const std::string& line) { return line.starts_with("event: "); });
  return lines;
}

std::thread::id main_thread;

std::string event_line(const RunEvent& event) {
  std::string line = "event: ";
  if (std::holds_alternative<Ready>(event)) line += "ready";
  if (std::holds_alternative<ExitRequested>(event)) line += "exit requested";
  if (std::holds_alternative<Exit>(event)) line += "exit";
  if (const auto* window = std::get_if<WindowEvent>(&event)) {
    line += window->label;
    line +=
        std::holds_alternative<CloseRequested>(window->event) ? " close requested" : " destroyed";
  }
  if (std::this_thread::get_id() != main_thread) line += " (off the main thread)";
  return line;
}

void told_if_failed(const std::string& what, const Result<void>& done) {
  if (!done) tell(what + " failed: " + done.error().message);
}

void close_window(const AppHandlePtr& app, const std::string& label) {
  const auto window = app->get_window(label);
  if (!window) return tell("hook: no window " + label + " to close");
  told_if_failed("closing " + label, window->close());
}

Result<BackendStart> make_fake_backend(Context /*context*/, BackendHost& /*host*/) {
  return BackendStart(std::make_unique<vanu::testing::FakeBackend>(tell));
}

// A start that found the program running and handed itself over to it.
Result<BackendStart> hand_over(Context /*context*/, BackendHost& /*host*/) {
  tell("backend: handed over");
  return BackendStart(HandedOver{});
}

WindowSpec window_spec(const std::string& label) {
  WindowSpec spec;
  spec.label = label;
  spec.asset_path = "index.html";
  spec.title = label;
  return spec;
}

SetupHook building(std::vector<std::string> labels) {
  return [labels = std::move(labels)](const AppHandlePtr& app) -> Result<void> {
    for (const auto& label : labels) {
      if (auto built = app->build_window(window_spec(label)); !built) return built.error();
    }
    return {};
  };
}

// The program's own context, with the fake in place of the platform.
[[noreturn]] void run_app(SetupHook setup, EventHook hook,
                          BackendFactory make_backend = make_fake_backend) {
  main_thread = std::this_thread::get_id();
  AppBuilder builder;
  builder.set_setup_hook(std::move(setup));
  auto app = builder.build(vanu::make_context(), make_backend);
  if (!app) fatal("the application was not built: " + app.error().message);
  std::move(app).value().run(std::move(hook));
}

struct CloseCase {
  const char* name;
  std::vector<std::string> windows;  // built by the set-up hook
  std::vector<std::string> closes;   // each asked for once the one before has gone
  int held_back;                     // close requests the hook keeps back, the first ones
  std::vector<std::string> story;
};

// Tells every event; closes the windows one after another; keeps a window
// back by preventing its close, then gives it a page, which only a window
// still there takes, and asks again.
EventHook closing(const CloseCase& test) {
  auto closed = std::make_shared<std::size_t>(0);
  auto held_back = std::make_shared<int>(test.held_back);
  return [closes = test.closes, closed, held_back](const AppHandlePtr& app, RunEvent event) {
    tell(event_line(event));
    const auto close_next = [&] {
      if (*closed < closes.size()) close_window(app, closes[(*closed)++]);
    };
    if (std::holds_alternative<Ready>(event)) return close_next();
    auto* window_event = std::get_if<WindowEvent>(&event);
    if (window_event == nullptr) return;
    const std::string& label = window_event->label;
    if (auto* request = std::get_if<CloseRequested>(&window_event->event)) {
      if (*held_back == 0) return;
      --*held_back;
      request->api.prevent_close();
      const auto window = app->get_window(label);
      if (!window) return tell("hook: " + label + " gone while kept");
      told_if_failed("navigating " + label, window->navigate(Url::parse(kKeptPage).value()));
      return close_window(app, label);
    }
    if (app->get_window(label) != nullptr) tell("hook: " + label + " still listed after its end");
    close_next();
  };
}

void PrintTo(const CloseCase& test, std::ostream* out) {
  *out << test.name;
}

class AppLifecycleDeathTest : public ::testing::TestWithParam<CloseCase> {};

TEST_P(AppLifecycleDeathTest, TheRunEndsWithTheLastWindowAndExitsCleanly) {
  const CloseCase& test = GetParam();
  EXPECT_EXIT(run_app(building(test.windows), closing(test)), ExitedWithCode(0),
              ResultOf(story_of, ElementsAreArray(test.story)));
}

INSTANTIATE_TEST_SUITE_P(
    Closes, AppLifecycleDeathTest,
    ::testing::Values(
        CloseCase{.name = "TheOneWindowLetGo",
                  .windows = {"vanu"},
                  .closes = {"vanu"},
                  .held_back = 0,
                  .story = {"event: ready", "vanu: close", "event: vanu close requested",
                            "event: vanu destroyed", "event: exit requested", "event: exit"}},
        CloseCase{.name = "TheOneWindowKeptOnce",
                  .windows = {"vanu"},
                  .closes = {"vanu"},
                  .held_back = 1,
                  .story = {"event: ready", "vanu: close", "event: vanu close requested",
                            std::string("vanu: navigate ") + kKeptPage, "vanu: close",
                            "event: vanu close requested", "event: vanu destroyed",
                            "event: exit requested", "event: exit"}},
        // The first window's end ends nothing: the second one's requests follow.
        CloseCase{.name = "TwoWindowsLetGo",
                  .windows = {"a", "b"},
                  .closes = {"a", "b"},
                  .held_back = 0,
                  .story = {"event: ready", "a: close", "event: a close requested",
                            "event: a destroyed", "b: close", "event: b close requested",
                            "event: b destroyed", "event: exit requested", "event: exit"}},
        CloseCase{.name = "TheLastBuiltKeptOnceWhileTheOtherIsOpen",
                  .windows = {"a", "b"},
                  .closes = {"b", "a"},
                  .held_back = 1,
                  .story = {"event: ready", "b: close", "event: b close requested",
                            std::string("b: navigate ") + kKeptPage, "b: close",
                            "event: b close requested", "event: b destroyed", "a: close",
                            "event: a close requested", "event: a destroyed",
                            "event: exit requested", "event: exit"}}),
    [](const ::testing::TestParamInfo<CloseCase>& param) { return std::string(param.param.name); });

// A worker may not build a window; what it asks of the windows it reaches
// through their handles is done on the main thread, in the order it asked, and
// their events come there too.
TEST(AppWorkerDeathTest, ReachesTheWindowsOnlyThroughTheMainLoop) {
  const auto working = [](const AppHandlePtr& app) {
    auto built = app->build_window(window_spec("d"));
    tell(built ? "worker: built d" : "worker: d not built: " + built.error().message);
    told_if_failed("navigating a", app->get_window("a")->navigate(Url::parse(kKeptPage).value()));
    for (const char* label : {"c", "a", "b"}) close_window(app, label);
  };
  auto worker = std::make_shared<std::thread>();
  const auto hook = [working, worker](const AppHandlePtr& app, RunEvent event) {
    tell(event_line(event));
    if (std::holds_alternative<Ready>(event)) *worker = std::thread(working, app);
    if (std::holds_alternative<Exit>(event)) worker->join();
  };
  // The windows' requests interleave with the calls that cause them, as the
  // worker and the loop take turns; each of the two runs in its own order.
  EXPECT_EXIT(
      run_app(building({"a", "b", "c"}), hook), ExitedWithCode(0),
      AllOf(
          ResultOf(events_of,
                   ElementsAre("event: ready", "event: c close requested", "event: c destroyed",
                               "event: a close requested", "event: a destroyed",
                               "event: b close requested", "event: b destroyed",
                               "event: exit requested", "event: exit")),
          ResultOf(calls_of,
                   ElementsAre("worker: d not built: windows can only be built on the main thread",
                               std::string("a: navigate ") + kKeptPage, "c: close", "a: close",
                               "b: close"))));
}

TEST(AppSetUpDeathTest, AFailedSetUpEndsTheProcessBeforeAnyEvent) {
  const auto failing = [](const AppHandlePtr&) -> Result<void> { return Error{"no window today"}; };
  const auto hook = [](const AppHandlePtr&, RunEvent event) { tell(event_line(event)); };
  EXPECT_DEATH(run_app(failing, hook),
               ResultOf(story_of, ElementsAre("error while running setup hook: no window today")));
}

TEST(AppHandOverDeathTest, AStartHandedOverExitsWithZeroBeforeTheSetUpAndAnyEvent) {
  const auto setup = [](const AppHandlePtr&) -> Result<void> {
    tell("set-up ran");
    return {};
  };
  const auto hook = [](const AppHandlePtr&, RunEvent event) { tell(event_line(event)); };
  EXPECT_EXIT(run_app(setup, hook, hand_over), ExitedWithCode(0),
              ResultOf(story_of, ElementsAre("backend: handed over")));
}

}  // namespace
}  // namespace shell
