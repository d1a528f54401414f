/*
 * Checks how closing the main window is held back until the user confirms. on_app_event marks a
 * close request of the window labelled "vanu" as prevented and has a dialog shown. An OK sets
 * ExitConfirmed and then asks the window to close, and the request that follows passes without a
 * question. ExitConfirmed is global, so the fixture clears it around every test. The answer is
 * acted on by a worker thread, so tests wait for its effects instead of reading them at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "app/exit_confirmation.h"
#include "fake_shell.h"
#include "log_file.h"

namespace vanu {
namespace {

using testing::FakeApp;
using testing::FakeWindow;

// The flag is shared with the PreventClose inside the event, so a test can still read after the
// call whether the close was held back.
struct CloseRequest {
  shell::RunEvent event;
  std::shared_ptr<std::atomic<bool>> prevented;
};

CloseRequest close_request(const std::string& label) {
  auto flag = std::make_shared<std::atomic<bool>>(false);
  return {shell::WindowEvent{label, shell::CloseRequested{shell::PreventClose(flag)}}, flag};
}

// Waits (bounded) for a worker on another thread to reach a state.
template <class Predicate>
bool eventually(Predicate predicate) {
  // At most 500 pauses of 10 ms, about five seconds. The predicate is asked once more at the end,
  // so a state reached during the last pause still counts.
  for (int i = 0; i < 500 && !predicate(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return predicate();
}

class ExitConfirmationTest : public ::testing::Test {
 protected:
  void SetUp() override { ExitConfirmed.store(false); }
  void TearDown() override { ExitConfirmed.store(false); }

  // Declared first, so the log's location is set up before the app exists and goes away after it.
  testing::TemporaryProfile profile_;
  std::shared_ptr<FakeApp> app_ = std::make_shared<FakeApp>();
  std::shared_ptr<FakeWindow> window_ = app_->add_window("vanu");
};

// The label has to match exactly: a longer name with the same beginning and the same name in
// capitals both close freely, as do events of other kinds.
TEST_F(ExitConfirmationTest, OnlyCloseRequestsOfTheMainWindowAreHeldBack) {
  auto other_window = close_request("other");
  auto prefixed = close_request("vanu2");
  auto upper = close_request("VANU");
  on_app_event(app_, shell::Ready{});
  on_app_event(app_, shell::ExitRequested{});
  on_app_event(app_, shell::Exit{});
  on_app_event(app_, shell::WindowEvent{"vanu", shell::Destroyed{}});
  for (auto* request : {&other_window, &prefixed, &upper}) {
    on_app_event(app_, request->event);
    EXPECT_FALSE(request->prevented->load());
  }
  EXPECT_TRUE(app_->fake_dialogs().wait_for_shown(0).empty());
}

TEST_F(ExitConfirmationTest, CancelKeepsTheWindowAndTheNextCloseAsksAgain) {
  auto first = close_request("vanu");
  on_app_event(app_, first.event);
  EXPECT_TRUE(first.prevented->load());
  const auto shown = app_->fake_dialogs().wait_for_shown(1);
  EXPECT_EQ(shown[0].message, "确定要退出瓦努吗？");
  EXPECT_EQ(shown[0].title, "退出瓦努");
  EXPECT_EQ(shown[0].kind, shell::MessageDialog::Kind::Info);
  EXPECT_EQ(shown[0].buttons, shell::MessageDialog::Buttons::OkCancel);

  app_->fake_dialogs().answer(false);
  auto second = close_request("vanu");
  on_app_event(app_, second.event);
  EXPECT_TRUE(second.prevented->load());
  app_->fake_dialogs().wait_for_shown(2);
  EXPECT_FALSE(ExitConfirmed.load());
  EXPECT_EQ(window_->close_requests(), 0);
  // Answers the second dialog as well, so that no question is left open when the test ends.
  app_->fake_dialogs().answer(false);
}

TEST_F(ExitConfirmationTest, OkSetsTheFlagThenClosesAndTheCloseGoesThrough) {
  auto request = close_request("vanu");
  on_app_event(app_, request.event);
  app_->fake_dialogs().wait_for_shown(1);
  app_->fake_dialogs().answer(true);
  // The flag is set before the close is asked for, so once the close is counted the flag can be
  // read without waiting. In the opposite order, the resulting close request could arrive early
  // and be asked about again.
  ASSERT_TRUE(eventually([&] { return window_->close_requests() == 1; }));
  EXPECT_TRUE(ExitConfirmed.load());

  auto follow_up = close_request("vanu");
  on_app_event(app_, follow_up.event);
  EXPECT_FALSE(follow_up.prevented->load());
  EXPECT_EQ(app_->fake_dialogs().wait_for_shown(1).size(), 1u) << "no second dialog";
}

// The second request does not join the first dialog, and a Cancel in one does not undo an OK in
// the other. Exactly one close results.
TEST_F(ExitConfirmationTest, TwoRequestsOpenTwoIndependentDialogs) {
  auto first = close_request("vanu");
  auto second = close_request("vanu");
  on_app_event(app_, first.event);
  on_app_event(app_, second.event);
  EXPECT_EQ(app_->fake_dialogs().wait_for_shown(2).size(), 2u);
  app_->fake_dialogs().answer(false);
  app_->fake_dialogs().answer(true);
  ASSERT_TRUE(eventually([&] { return window_->close_requests() == 1; }));
  EXPECT_TRUE(ExitConfirmed.load());
}

// The refused close is still counted as an attempt. The confirmation is not taken back, so the
// user, who has already agreed, can close the window without a second dialog.
TEST_F(ExitConfirmationTest, FailedCloseLeavesTheFlagSoTheNextCloseIsNotAsked) {
  window_->refuse_close("event loop is not running");
  on_app_event(app_, close_request("vanu").event);
  app_->fake_dialogs().wait_for_shown(1);
  app_->fake_dialogs().answer(true);
  ASSERT_TRUE(eventually([&] { return window_->close_requests() == 1; }));
  auto next = close_request("vanu");
  on_app_event(app_, next.event);
  EXPECT_FALSE(next.prevented->load());
}

TEST_F(ExitConfirmationTest, WorkerWithoutAWindowShowsNothingAndLogsNothing) {
  auto empty_app = std::make_shared<FakeApp>();
  // Called directly and not through an event, so it has finished when the checks run and no
  // waiting is needed.
  confirm_exit(empty_app);
  EXPECT_TRUE(empty_app->fake_dialogs().wait_for_shown(0).empty());
  EXPECT_FALSE(ExitConfirmed.load());
  EXPECT_FALSE(std::filesystem::exists(profile_.log_path()));
}

}  // namespace
}  // namespace vanu
