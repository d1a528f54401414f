// The dispatcher on the Windows message loop: tasks posted from many threads
// run on the thread of the loop, once each, in the order each thread posted
// them, and never inline.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <thread>
#include <vector>

#include "shell/base/dispatcher.h"
#include "shell/webview2/task_window.h"

namespace shell::webview2 {
namespace {

constexpr int kPosters = 4;
constexpr int kTasksEach = 500;

// Runs this thread's message loop until a task ends it.
void run_loop() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
}

struct Seen {
  int poster;
  int sequence;
  DWORD thread;
};

TEST(TaskWindowTest, TasksFromManyThreadsRunOnTheLoopOnceEachInOrderPerPoster) {
  auto tasks = TaskWindow::create();
  ASSERT_TRUE(tasks) << tasks.error().message;
  Dispatcher dispatcher([window = tasks.value().get()](std::function<void()> wakeup) {
    window->post(std::move(wakeup));
  });
  std::vector<Seen> seen;  // written on the loop's thread only
  std::atomic<int> done{0};

  std::vector<std::thread> posters;
  for (int poster = 0; poster < kPosters; ++poster) {
    posters.emplace_back([&, poster] {
      for (int sequence = 0; sequence < kTasksEach; ++sequence) {
        const auto posted = dispatcher.dispatch([&seen, &done, poster, sequence] {
          seen.push_back({poster, sequence, GetCurrentThreadId()});
          if (done.fetch_add(1) + 1 == kPosters * kTasksEach) PostQuitMessage(0);
        });
        ASSERT_TRUE(posted.ok()) << posted.error().message;
      }
    });
  }
  run_loop();
  for (auto& poster : posters) poster.join();

  ASSERT_EQ(seen.size(), static_cast<std::size_t>(kPosters * kTasksEach));
  std::vector<int> next(kPosters, 0);
  for (const Seen& task : seen) {
    EXPECT_EQ(task.thread, GetCurrentThreadId());
    ASSERT_EQ(task.sequence, next[task.poster]) << "poster " << task.poster << " out of order";
    ++next[task.poster];
  }
}

TEST(TaskWindowTest, ATaskPostedFromTheLoopRunsAfterTheOneThatPostedIt) {
  auto tasks = TaskWindow::create();
  ASSERT_TRUE(tasks) << tasks.error().message;
  Dispatcher dispatcher([window = tasks.value().get()](std::function<void()> wakeup) {
    window->post(std::move(wakeup));
  });
  std::vector<const char*> order;
  ASSERT_TRUE(dispatcher
                  .dispatch([&] {
                    EXPECT_TRUE(dispatcher
                                    .dispatch([&] {
                                      order.push_back("inner");
                                      PostQuitMessage(0);
                                    })
                                    .ok());
                    order.push_back("outer");
                  })
                  .ok());
  run_loop();
  EXPECT_EQ(order, (std::vector<const char*>{"outer", "inner"}));
}

TEST(TaskWindowTest, TasksStillQueuedWhenTheWindowGoesAreDestroyedUnrun) {
  auto tasks = TaskWindow::create();
  ASSERT_TRUE(tasks) << tasks.error().message;
  auto token = std::make_shared<int>(0);
  const std::weak_ptr<int> alive = token;
  bool ran = false;
  tasks.value()->post([&ran, token = std::move(token)] { ran = true; });
  EXPECT_FALSE(alive.expired()) << "the task went before the loop could run it";
  tasks = Error{"gone"};  // the window goes with nothing having turned the loop
  EXPECT_TRUE(alive.expired());
  EXPECT_FALSE(ran);
}

// A message box's thread keeps the door after the backend, and its window,
// are gone: what it posts then is dropped on its own thread, and what it
// posted before the end runs as any task does.
TEST(TaskWindowTest, TheDoorOutlivesTheWindowAndDropsWhatComesAfter) {
  auto tasks = TaskWindow::create();
  ASSERT_TRUE(tasks) << tasks.error().message;
  const auto door = tasks.value()->door();
  bool before_ran = false;
  door->post([&before_ran] {
    before_ran = true;
    PostQuitMessage(0);
  });
  run_loop();
  EXPECT_TRUE(before_ran);
  tasks = Error{"gone"};
  auto token = std::make_shared<int>(0);
  const std::weak_ptr<int> alive = token;
  bool after_ran = false;
  std::thread([&, token = std::move(token)]() mutable {
    door->post([&after_ran, token = std::move(token)] { after_ran = true; });
  }).join();
  EXPECT_TRUE(alive.expired()) << "the task outlived its drop";
  EXPECT_FALSE(after_ran);
}

}  // namespace
}  // namespace shell::webview2
