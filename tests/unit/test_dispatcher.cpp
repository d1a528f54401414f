// The dispatcher: the one road from any thread to the main loop. A plain GLib
// main loop stands in for GTK's; no display is needed.
#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "shell/gtk/dispatcher.h"

// GLib's own locks are futexes that ThreadSanitizer cannot see, so it would
// take GLib handing its memory from one thread to another for races. What
// GLib calls itself is left out; every access of ours is still checked, and
// ours cross threads only under the dispatcher's own mutex.
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libglib-2.0.so.0\n";
}

namespace shell::gtk {
namespace {

constexpr int kPosters = 4;
constexpr int kTasksEach = 2000;

// A GLib main loop of its own context, run on a thread of its own once
// start() is called.
class LoopThread {
 public:
  LoopThread() : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {}
  LoopThread(const LoopThread&) = delete;
  LoopThread& operator=(const LoopThread&) = delete;
  ~LoopThread() {
    quit_and_join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }

  // Whatever was made before this is seen by the loop's thread.
  void start() {
    thread_ = std::thread([this] {
      g_main_context_push_thread_default(context_);
      g_main_loop_run(loop_);
      g_main_context_pop_thread_default(context_);
    });
  }

  GMainContext* context() const { return context_; }
  std::thread::id id() const { return thread_.get_id(); }

  // Any thread but the loop's.
  void quit_and_join() {
    if (!thread_.joinable()) return;
    // Quitting from the loop itself: the loop has run at least once.
    g_main_context_invoke(
        context_,
        [](gpointer loop) -> gboolean {
          g_main_loop_quit(static_cast<GMainLoop*>(loop));
          return G_SOURCE_REMOVE;
        },
        loop_);
    thread_.join();
  }

 private:
  GMainContext* const context_;
  GMainLoop* const loop_;
  std::thread thread_;
};

// Main-loop thread only: what each task saw when it ran.
struct Seen {
  int poster;
  int sequence;
  std::thread::id thread;
};

TEST(DispatcherTest, TasksFromManyThreadsRunOnceOnTheLoopInOrderPerPoster) {
  LoopThread loop;
  Dispatcher dispatcher(loop.context());
  loop.start();
  std::vector<Seen> seen;  // written by the loop's thread only
  std::atomic<int> done{0};

  std::vector<std::thread> posters;
  for (int poster = 0; poster < kPosters; ++poster) {
    posters.emplace_back([&, poster] {
      for (int sequence = 0; sequence < kTasksEach; ++sequence) {
        const auto posted = dispatcher.dispatch([&seen, &done, poster, sequence] {
          seen.push_back({poster, sequence, std::this_thread::get_id()});
          done.fetch_add(1);
        });
        ASSERT_TRUE(posted.ok()) << posted.error().message;
      }
    });
  }
  for (auto& poster : posters) poster.join();
  // Wait for the queue to drain before the loop is asked to end.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (done.load() < kPosters * kTasksEach && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const auto loop_thread = loop.id();
  loop.quit_and_join();

  ASSERT_EQ(seen.size(), static_cast<std::size_t>(kPosters * kTasksEach));
  std::vector<int> next(kPosters, 0);
  for (const Seen& task : seen) {
    EXPECT_EQ(task.thread, loop_thread);
    ASSERT_EQ(task.sequence, next[task.poster]) << "poster " << task.poster << " out of order";
    ++next[task.poster];
  }
  for (int poster = 0; poster < kPosters; ++poster) EXPECT_EQ(next[poster], kTasksEach);
}

TEST(DispatcherTest, NeverRunsATaskInlineEvenOnTheLoopThread) {
  LoopThread loop;
  Dispatcher dispatcher(loop.context());
  loop.start();
  std::atomic<int> order{0};
  std::atomic<int> inner_ran_at{-1};
  std::atomic<int> outer_done_at{-1};
  std::atomic<bool> finished{false};

  ASSERT_TRUE(dispatcher
                  .dispatch([&] {
                    const auto posted = dispatcher.dispatch([&] {
                      inner_ran_at = order.fetch_add(1);
                      finished = true;
                    });
                    EXPECT_TRUE(posted.ok());
                    outer_done_at = order.fetch_add(1);
                  })
                  .ok());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!finished && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  loop.quit_and_join();
  EXPECT_EQ(outer_done_at.load(), 0);
  EXPECT_EQ(inner_ran_at.load(), 1);
}

TEST(DispatcherTest, AfterTheLoopHasEndedPostingFailsAndTheTaskGoesUnrun) {
  LoopThread loop;
  auto dispatcher = std::make_shared<Dispatcher>(loop.context());
  loop.start();
  loop.quit_and_join();
  dispatcher->stop();
  EXPECT_FALSE(dispatcher->running());

  std::atomic<bool> ran{false};
  auto token = std::make_shared<int>(0);  // lives as long as the task does
  const std::weak_ptr<int> task_alive = token;

  std::thread poster([&] {
    const auto posted =
        dispatcher->dispatch([&ran, token = std::move(token)] { ran = *token == 0; });
    ASSERT_FALSE(posted.ok());
    EXPECT_EQ(posted.error().message, "event loop is not running");
    EXPECT_TRUE(task_alive.expired()) << "the task outlived the failed dispatch";
  });
  poster.join();
  EXPECT_FALSE(ran.load());
}

TEST(DispatcherTest, ATaskQueuedBeforeTheEndRunsIfTheLoopTurnsAgain) {
  LoopThread loop;
  Dispatcher dispatcher(loop.context());
  loop.start();
  loop.quit_and_join();
  std::atomic<int> runs{0};
  ASSERT_TRUE(dispatcher.dispatch([&runs] { runs.fetch_add(1); }).ok());
  dispatcher.stop();
  EXPECT_FALSE(dispatcher.dispatch([&runs] { runs.fetch_add(10); }).ok());
  // The loop's context turned by hand on this thread, now the only user of it.
  while (g_main_context_iteration(loop.context(), FALSE)) {
  }
  EXPECT_EQ(runs.load(), 1);
}

}  // namespace
}  // namespace shell::gtk
