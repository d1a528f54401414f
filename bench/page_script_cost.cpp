// The page script's added cost per document, measured inside the engine: a
// page of nested frames is loaded again and again in a view that runs the
// script and in one that does not, taking turns, and the load times (start to
// finish, all frames included) are compared.
//
//   page_script_cost URL DOCUMENTS ROUNDS

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/configuration.h"
#include "app/embedded.h"
#include "shell/base/fatal.h"
#include "shell/os/threads.h"
#include "shell/runtime/application.h"

namespace {

using Clock = std::chrono::steady_clock;

// Load times per view, filled on the main thread, read by the driving worker.
class Loads {
 public:
  explicit Loads(std::string url) : url_(std::move(url)) {}

  // The handler keeps `this`, so the Loads object must outlive both views. Events for other
  // addresses, such as the splash page each view opens with, are dropped, so only loads of the
  // measured page are timed.
  shell::PageLoadHandler observer(const std::string& label) {
    return [this, label](const shell::PageLoadEvent& event) {
      if (event.url != url_) return;
      std::lock_guard lock(mutex_);
      if (event.stage == shell::PageLoadEvent::Stage::Started) {
        started_[label] = Clock::now();
      } else {
        finished_[label].push_back(Clock::now() - started_[label]);
        changed_.notify_all();
      }
    };
  }

  // Blocks until `label` has `count` loads in total, not `count` new ones, because finished times
  // are never cleared. A load that ended before the call is counted too, since the condition is
  // checked before sleeping.
  void wait_for(const std::string& label, std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return finished_[label].size() >= count; });
  }

  // Needs at least one finished load. With an even count it takes the upper of the two middle
  // times: of 4 sorted times, the one at index 2.
  double median_ms(const std::string& label) {
    std::lock_guard lock(mutex_);
    // Sorts a copy, leaving the recorded times in load order.
    auto times = finished_[label];
    std::sort(times.begin(), times.end());
    return std::chrono::duration<double, std::milli>(times[times.size() / 2]).count();
  }

 private:
  std::string url_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, Clock::time_point> started_;
  std::map<std::string, std::vector<Clock::duration>> finished_;
};

// The two views differ only in label and script, so a gap between their times can be put down to
// the script. The label also keys the view's times in Loads.
shell::WindowSpec view(const std::string& label, bool with_script, Loads& loads) {
  shell::WindowSpec spec;
  spec.label = label;
  spec.asset_path = "splash.html";
  spec.title = label;
  spec.inner_size = {.width = 800, .height = 1000};
  if (with_script) {
    const auto script = vanu::embedded::PageScript();
    spec.initialization_scripts.emplace_back(script.begin(), script.end());
  }
  spec.on_page_load = loads.observer(label);
  return spec;
}

void drive(const shell::AppHandlePtr& app, Loads& loads, const shell::Url& url, int documents,
           int rounds) {
  // Reversed before use, so round 1 runs "without" first and round 2 "with" first.
  std::vector<std::string> order = {"with", "without"};
  for (int round = 1; round <= rounds; ++round) {
    std::reverse(order.begin(), order.end());  // neither view always goes first
    for (const auto& label : order) {
      (void)app->get_window(label)->navigate(url);
      // One load at a time: the next view starts only after this one has finished, so the two
      // never compete.
      loads.wait_for(label, static_cast<std::size_t>(round));
    }
  }
  const double with = loads.median_ms("with");
  const double without = loads.median_ms("without");
  // The gap is spread over the documents of one load: 60 ms with, 50 ms without and 20 documents
  // give 0.500 ms each.
  std::printf(
      "page script, %d documents (nested frames), median of %d loads: with %.2f ms, "
      "without %.2f ms; added cost per document %.3f ms (target < 1 ms)\n",
      documents, rounds, with, without, (with - without) / documents);
  std::fflush(stdout);
  for (const auto& label : order) (void)app->get_window(label)->close();
}

}  // namespace

int main(int argc, char** argv) {
  shell::route_unexpected_errors_to_fatal();
  if (argc != 4) shell::fatal("usage: page_script_cost URL DOCUMENTS ROUNDS");
  const auto url = shell::Url::parse(argv[1]);
  if (!url) shell::fatal(url.error().message);
  const int documents = std::stoi(argv[2]);
  const int rounds = std::stoi(argv[3]);
  Loads loads(url.value().str());

  shell::AppBuilder builder;
  builder.set_setup_hook([&](const shell::AppHandlePtr& app) -> shell::Result<void> {
    // Both windows must exist before the worker starts, as drive looks them up by label and uses
    // the result unchecked.
    for (const bool with_script : {true, false}) {
      if (auto built =
              app->build_window(view(with_script ? "with" : "without", with_script, loads));
          !built) {
        return built.error();
      }
    }
    // drive blocks between loads, and the load events it waits for arrive on the main thread, so
    // it needs a thread of its own.
    if (!shell::spawn_detached([&, app] { drive(app, loads, url.value(), documents, rounds); })) {
      shell::fatal("failed to spawn thread");
    }
    return {};
  });
  auto app = builder.build(vanu::make_context(), shell::create_backend);
  if (!app) shell::fatal(app.error().message);
  std::move(app).value().run([](const shell::AppHandlePtr&, shell::RunEvent) {});
}
