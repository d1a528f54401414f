// The dispatcher: the one road from any thread to the main loop. A plain
// thread with a queue of its own stands in for the backend's loop.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "shell/base/dispatcher.h"

namespace shell {
namespace {

constexpr int kPosters = 4;
constexpr int kTasksEach = 2000;

// A loop of its own on a thread of its own once start() is called; post() is
// the backend's way onto it.
class LoopThread {
 public:
  LoopThread() = default;
  LoopThread(const LoopThread&) = delete;
  LoopThread& operator=(const LoopThread&) = delete;
  ~LoopThread() { quit_and_join(); }

  Dispatcher::Post poster() {
    return [this](std::function<void()> wakeup) {
      const std::lock_guard lock(mutex_);
      posted_.push_back(std::move(wakeup));
      ready_.notify_one();
    };
  }

  void start() {
    thread_ = std::thread([this] {
      while (auto task = next()) task();
    });
  }

  std::thread::id id() const { return thread_.get_id(); }

  // Any thread but the loop's. Tasks still posted stay for turn_by_hand().
  void quit_and_join() {
    {
      const std::lock_guard lock(mutex_);
      quitting_ = true;
      ready_.notify_one();
    }
    if (thread_.joinable()) thread_.join();
  }

  // Runs what was posted on this thread, once the loop's own thread is gone.
  void turn_by_hand() {
    std::deque<std::function<void()>> posted;
    {
      const std::lock_guard lock(mutex_);
      posted.swap(posted_);
    }
    for (auto& task : posted) task();
  }

 private:
  std::function<void()> next() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return quitting_ || !posted_.empty(); });
    if (quitting_) return nullptr;
    auto task = std::move(posted_.front());
    posted_.pop_front();
    return task;
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> posted_;
  bool quitting_ = false;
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
  Dispatcher dispatcher(loop.poster());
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
  Dispatcher dispatcher(loop.poster());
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
  auto dispatcher = std::make_shared<Dispatcher>(loop.poster());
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
  Dispatcher dispatcher(loop.poster());
  loop.start();
  loop.quit_and_join();
  std::atomic<int> runs{0};
  ASSERT_TRUE(dispatcher.dispatch([&runs] { runs.fetch_add(1); }).ok());
  dispatcher.stop();
  EXPECT_FALSE(dispatcher.dispatch([&runs] { runs.fetch_add(10); }).ok());
  loop.turn_by_hand();
  EXPECT_EQ(runs.load(), 1);
}

}  // namespace
}  // namespace shell
