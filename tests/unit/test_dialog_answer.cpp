// The answer to a message dialog: given once, false when its dialog goes away
// unanswered or never comes up, and the service that hands it to the backend.
#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

#include "shell/runtime/dialog_answer.h"
#include "shell/runtime/message_dialog_service.h"

namespace shell {
namespace {

// The callback from record() keeps a pointer to this object, so a Heard must stay in place and
// outlive every answer that can still be given or dropped.
struct Heard {
  std::vector<bool> answers;
  DialogAnswer::Answered record() {
    return [this](bool ok) { answers.push_back(ok); };
  }
};

TEST(DialogAnswer, IsGivenOnceAndFalseWhenDroppedUnanswered) {
  const struct {
    const char* label;
    std::vector<bool> given;
    std::vector<bool> heard;
  } cases[] = {
      {"answered OK", {true}, {true}},
      {"answered Cancel", {false}, {false}},
      {"answered twice: the first counts", {true, false}, {true}},
      {"dropped unanswered", {}, {false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Heard heard;
    {
      // The inner block destroys the answer before the check, because destruction is what turns an
      // unanswered dialog into false. After a give() it must add nothing.
      DialogAnswer answer(heard.record());
      for (const bool ok : c.given) answer.give(ok);
    }
    EXPECT_EQ(heard.answers, c.heard);
  }
}

TEST(DialogAnswer, AMovedAnswerIsGivenByItsNewHolderOnly) {
  Heard heard;
  std::optional<DialogAnswer> first(std::in_place, heard.record());
  DialogAnswer second(std::move(*first));
  // Destroying the emptied source must not count as dropping the dialog. If it did, a false would
  // be heard here, before the new holder answers.
  first.reset();
  EXPECT_TRUE(heard.answers.empty());
  second.give(true);
  EXPECT_EQ(heard.answers, std::vector<bool>{true});
}

// A loop that runs its tasks when the test says, and a backend that keeps the
// answers of the dialogs it was asked to show.
class HeldDialogs final : public Backend {
 public:
  Result<std::unique_ptr<NativeWindow>> create_window(const WindowSpec&, const std::string&,
                                                      WindowObserver&) override {
    return Error{"no windows here"};
  }
  void post(std::function<void()> task) override { tasks.push_back(std::move(task)); }
  void show_dialog(const MessageDialog&, DialogAnswer answer) override {
    held.push_back(std::move(answer));
  }
  void run() override {
    while (!tasks.empty()) {
      // The task is moved out and erased before it runs, because it may post another one and so
      // reallocate the vector. A task posted that way still runs in the same call, as the loop
      // tests for emptiness again.
      auto task = std::move(tasks.front());
      tasks.erase(tasks.begin());
      task();
    }
  }
  void quit() override {}

  std::vector<std::function<void()>> tasks;
  std::vector<DialogAnswer> held;
};

struct ServiceTest : ::testing::Test {
  HeldDialogs backend;
  // The wakeup refers to the backend through the fixture, and the service is built from both, so
  // the members must stay declared in this order.
  std::shared_ptr<Dispatcher> dispatcher = std::make_shared<Dispatcher>(
      [this](std::function<void()> wakeup) { backend.post(std::move(wakeup)); });
  MessageDialogService service{backend, dispatcher, std::this_thread::get_id()};
  const MessageDialog dialog{};
  // As the last member this is destroyed first, so each test has to settle its answers before it
  // ends.
  Heard heard;
};

TEST_F(ServiceTest, TheBackendGivesTheAnswerOnTheLoop) {
  // show() only queues the request; run() then hands it to the backend, and the answer is heard
  // only when the backend gives it.
  service.show(dialog, heard.record());
  EXPECT_TRUE(backend.held.empty());  // never inline
  backend.run();
  ASSERT_EQ(backend.held.size(), 1u);
  EXPECT_TRUE(heard.answers.empty());
  backend.held.front().give(true);
  EXPECT_EQ(heard.answers, std::vector<bool>{true});
}

TEST_F(ServiceTest, ADialogTheBackendDropsAnswersFalseOnce) {
  service.show(dialog, heard.record());
  backend.run();
  backend.held.clear();
  EXPECT_EQ(heard.answers, std::vector<bool>{false});
}

TEST_F(ServiceTest, ADialogAfterTheLoopEndedAnswersFalseAtOnce) {
  dispatcher->stop();
  // The stopped dispatcher takes no task, so the answer is dropped inside show() itself and false
  // is heard without a turn of the loop.
  service.show(dialog, heard.record());
  EXPECT_EQ(heard.answers, std::vector<bool>{false});
  EXPECT_TRUE(backend.tasks.empty());
}

}  // namespace
}  // namespace shell
