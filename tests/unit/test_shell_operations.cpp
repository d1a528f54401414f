// The shell's own operations behind the page bridge, without a display: the
// application's identity, the calling window's title, and what is not there.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/configuration.h"
#include "shell/bridge/shell_operations.h"

namespace shell {
namespace {

// Both members stay empty until the responder is called, which lets a test tell "not answered"
// from either kind of answer.
struct Answer {
  std::optional<nlohmann::json> value;
  std::optional<std::string> error;
};

// Writes into an Answer owned by the caller and keeps only a reference, so that Answer must
// outlive every call made on the responder.
class Recorder final : public CallResponder {
 public:
  explicit Recorder(Answer& answer) : answer_(answer) {}
  void resolve(const nlohmann::json& value) override { answer_.value = value; }
  void reject(const std::string& error) override { answer_.error = error; }

 private:
  Answer& answer_;
};

class ShellOperationsTest : public ::testing::Test {
 protected:
  // Handled or not, and the answer.
  std::pair<bool, Answer> call(const std::string& command, const std::string& window = "vanu") {
    Answer answer;
    // The answer is read as soon as this returns, so an operation has to respond before returning.
    // A later response would write to a local that no longer exists.
    const bool handled = operations_(Call{.command = command,
                                          .window_label = window,
                                          .arguments = nlohmann::json::object(),
                                          .responder = std::make_shared<Recorder>(answer)});
    return {handled, answer};
  }

  // Stands in for real windows: the lookup knows a title for "vanu" and returns nothing for other
  // labels. The null last argument leaves out the dialog facility, which is why message boxes go
  // unhandled below.
  ShellOperations operations_ = make_shell_operations(
      vanu::make_context().config.identity,
      [](const std::string& label) -> std::optional<std::string> {
        if (label == "vanu") return "瓦努";
        return std::nullopt;
      },
      nullptr);
};

TEST_F(ShellOperationsTest, ApplicationIdentityComesFromTheConfiguration) {
  // Comparing the optional directly also fails the test when the call was rejected or never
  // answered.
  EXPECT_EQ(call("shell.app.name").second.value, "瓦努");
  EXPECT_EQ(call("shell.app.version").second.value, "0.1.0");
  EXPECT_EQ(call("shell.app.identifier").second.value, "com.vanu.app");
}

TEST_F(ShellOperationsTest, WindowTitleIsTheCallingWindows) {
  const auto [handled, answer] = call("shell.window.title");
  EXPECT_TRUE(handled);
  EXPECT_EQ(answer.value, "瓦努");
  // An unknown window is still a handled call: the operation exists, so it answers with an error
  // instead of reporting itself as missing.
  const auto gone = call("shell.window.title", "elsewhere");
  EXPECT_TRUE(gone.first);
  EXPECT_EQ(gone.second.error, "window not found");
}

TEST_F(ShellOperationsTest, OperationsTheShellLacksAreNotHandled) {
  for (const char* command : {"shell.tray.set_tooltip", "shell.dialog.open",
                              "shell.app.bundle_type", "shell.window.inner_size",
                              // without the dialog facility, message boxes too
                              "shell.dialog.message"}) {
    const auto [handled, answer] = call(command);
    EXPECT_FALSE(handled) << command;
    // An unhandled command must leave the responder untouched, neither resolved nor rejected.
    EXPECT_FALSE(answer.value || answer.error) << command << " was answered";
  }
}

// The hyphen and the plus sign appear only with the part they introduce, so empty parts leave a
// plain "0.1.0".
TEST(VersionTextTest, WritesEveryPart) {
  EXPECT_EQ(version_text({.major = 0, .minor = 1, .patch = 0, .pre_release = "", .build = ""}),
            "0.1.0");
  EXPECT_EQ(
      version_text({.major = 1, .minor = 2, .patch = 3, .pre_release = "rc.1", .build = "b5"}),
      "1.2.3-rc.1+b5");
}

}  // namespace
}  // namespace shell
