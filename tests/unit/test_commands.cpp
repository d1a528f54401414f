/*
 * Checks how handle_command() deals with log_msg: what it answers, what it logs and which names it
 * leaves alone. Each call carries a responder that records its answer, and a temporary profile
 * gives the log file to compare, so a test sees both effects of a call.
 */
#include <gtest/gtest.h>

#include <optional>

#include "app/commands.h"
#include "log_file.h"

namespace vanu {
namespace {

// Keeps the two kinds of answer apart and tells no answer from an answer of null: resolved stays
// empty until resolve() is called, and then holds a value even if that value is JSON null.
struct RecordingResponder : shell::CallResponder {
  void resolve(const nlohmann::json& value) override { resolved = value; }
  void reject(const std::string& error) override { rejected = error; }
  std::optional<nlohmann::json> resolved;
  std::optional<std::string> rejected;
};

struct RecordedCall {
  shell::Call call;
  // Shared with the call, so the test can still read the answer after the command was handled.
  std::shared_ptr<RecordingResponder> responder = std::make_shared<RecordingResponder>();

  RecordedCall(std::string command, shell::CallArguments arguments) {
    call = {.command = std::move(command),
            .window_label = "vanu",
            .arguments = std::move(arguments),
            .responder = responder};
  }
};

TEST(LogMsg, WritesTheMessageUnchangedAndAnswersNull) {
  // The log gets one line break after the message whatever it ends with, so "two\nlines\r\n" is
  // followed by another "\n". The unknown key "extra" must not cause a refusal.
  for (const std::string msg : {"", "two\nlines\r\n", "瓦努 ✓ \u00e9", "  padded  "}) {
    // A new profile for each message, since the whole log is compared with a single entry.
    testing::TemporaryProfile profile;
    RecordedCall call("log_msg", nlohmann::json{{"msg", msg}, {"extra", 1}});
    EXPECT_TRUE(handle_command(call.call));
    ASSERT_TRUE(call.responder->resolved.has_value());
    EXPECT_TRUE(call.responder->resolved->is_null());
    EXPECT_FALSE(call.responder->rejected);
    EXPECT_EQ(profile.log(), "[native] " + msg + "\n");
  }
}

// Each refusal has to name the key, the command and the cause, and leave no log file behind. Key
// names are case-sensitive: "Msg" counts as missing.
TEST(LogMsg, InvalidArgumentsAreRefusedUnloggedWithAReasonNamingKeyAndCommand) {
  struct Case {
    const char* name;
    shell::CallArguments body;
    const char* reason;
  };
  const Case cases[] = {
      {"missing key", nlohmann::json::object(), "missing required key msg"},
      {"other key case", nlohmann::json{{"Msg", "x"}}, "missing required key msg"},
      {"number", nlohmann::json{{"msg", 7}}, "number"},
      {"boolean", nlohmann::json{{"msg", true}}, "boolean"},
      {"null", nlohmann::json{{"msg", nullptr}}, "null"},
      {"object", nlohmann::json{{"msg", {{"a", 1}}}}, "object"},
      {"array", nlohmann::json{{"msg", {1, 2}}}, "array"},
      {"body is an array", nlohmann::json::array({"msg"}), "not an object"},
      {"raw bytes", std::vector<std::uint8_t>{'m', 's', 'g'}, "raw bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TemporaryProfile profile;
    RecordedCall call("log_msg", c.body);
    EXPECT_TRUE(handle_command(call.call));
    // Stops the test here if there was no refusal, because the next line reads the optional.
    ASSERT_TRUE(call.responder->rejected.has_value());
    const std::string& error = *call.responder->rejected;
    EXPECT_NE(error.find("`msg`"), std::string::npos) << error;
    EXPECT_NE(error.find("`log_msg`"), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_FALSE(call.responder->resolved);
    EXPECT_FALSE(std::filesystem::exists(profile.log_path()));
  }
}

// Names are matched exactly, with no trimming or case folding. A false return must come with an
// untouched responder, so that the shell can still answer the call.
TEST(LogMsg, OtherNamesAreLeftToTheShellUnanswered) {
  testing::TemporaryProfile profile;
  for (const char* name : {"nav", "LOG_MSG", "Log_msg", "log_msg ", " log_msg", "log_ms", ""}) {
    RecordedCall call(name, nlohmann::json{{"msg", "x"}});
    EXPECT_FALSE(handle_command(call.call)) << '"' << name << '"';
    EXPECT_FALSE(call.responder->resolved);
    EXPECT_FALSE(call.responder->rejected);
  }
  EXPECT_FALSE(std::filesystem::exists(profile.log_path()));
}

}  // namespace
}  // namespace vanu
