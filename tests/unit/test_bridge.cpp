// The page bridge with the program's own commands and its grant: who
// reaches log_msg and the shell's operations, and what the rest are told.
#include <gtest/gtest.h>

#include <optional>

#include "app/commands.h"
#include "app/configuration.h"
#include "bridge_exchange.h"
#include "log_file.h"
#include "shell/base/origins.h"
#include "shell/bridge/bridge_endpoint.h"

namespace shell {
namespace {

using testing::bridge_post;
using testing::bridge_url;
using testing::RecordedAnswer;

// Drives calls through a BridgeEndpoint built from the program's grant and command handler, with a
// small lambda in place of the shell's operations. call() posts one request and returns the
// recorded answer, and the tests then look at what the call left behind: the log in the temporary
// profile, the number of body reads and the operations that ran. That state is shared by all calls
// within a test, while gtest builds a fresh fixture for each test.
class BridgeTest : public ::testing::Test {
 protected:
  RecordedAnswer call(std::optional<std::string> origin, const std::string& command,
                      const std::string& body = R"({"msg":"hello"})", bool raw_body = false,
                      std::string window = "vanu", std::string method = "POST") {
    auto request =
        bridge_post(std::move(origin), bridge_url(command, raw_body),
                    testing::reader_of(testing::body_of(body), reads_), std::move(window));
    request.method = std::move(method);
    RecordedAnswer answer;
    endpoint_.answer(std::move(request), testing::recording(answer));
    // Holds only for commands answered before answer() returns: one that kept its responder would
    // be counted as 0 here.
    EXPECT_EQ(answer.count, 1) << "every call is answered exactly once";
    return answer;
  }

  vanu::testing::TemporaryProfile profile_;
  std::shared_ptr<testing::BodyReads> reads_ = std::make_shared<testing::BodyReads>();
  std::vector<std::string> operations_run_;
  // Returning false means the operation is not handled, which the page sees as "not found".
  // Returning true claims the call, so the responder must be used.
  ShellOperations operations_ = [this](const Call& call) {
    if (call.command != "shell.window.title") return false;
    operations_run_.push_back(call.command);
    call.responder->resolve("瓦努");
    return true;
  };
  // Stays last: members are initialised in declaration order, and this one takes operations_,
  // whose lambda writes to operations_run_.
  BridgeEndpoint endpoint_{vanu::PageAccessGrant(), vanu::handle_command, operations_};
};

TEST_F(BridgeTest, PackagedPageReachesLogMsgAndGetsNull) {
  const auto answer = call(kLocalOrigin, "log_msg");
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, "null");
  EXPECT_EQ(profile_.log(), "[native] hello\n");
}

TEST_F(BridgeTest, AnythingButALocalOriginPostIsRefusedBeforeTheProgramsCommands) {
  struct Case {
    const char* name;
    const char* method;
    std::optional<std::string> origin;
  };
  const Case cases[] = {
      {"remote page fetch", "POST", "https://h5.example.test"},
      {"loopback page fetch", "POST", "http://127.0.0.1:47801"},
      {"opaque origin of a sandboxed frame", "POST", "null"},
      {"image or frame: GET without origin", "GET", std::nullopt},
      {"POST without origin", "POST", std::nullopt},
      {"local origin but GET", "GET", kLocalOrigin},
      {"local origin with a path", "POST", "vanu://localhost/"},
      {"bridge scheme origin", "POST", "vanu-ipc://localhost"},
      {"other host on the local scheme", "POST", "vanu://evil"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto answer = call(c.origin, "log_msg", R"({"msg":"hello"})", false, "vanu", c.method);
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.body, "\"Command log_msg not allowed by ACL\"");
  }
  EXPECT_EQ(reads_->count, 0) << "a refused call's body is never read";
  EXPECT_FALSE(std::filesystem::exists(profile_.log_path()));
}

TEST_F(BridgeTest, UnknownCommandsAndOperationsTheShellLacksAreNotFound) {
  EXPECT_EQ(call(kLocalOrigin, "nav", R"({"action":"back"})").body, "\"Command nav not found\"");
  // The trailing space is part of the name and is not trimmed, hence the two spaces in the answer.
  EXPECT_EQ(call(kLocalOrigin, "log_msg ").body, "\"Command log_msg  not found\"");
  EXPECT_EQ(call(kLocalOrigin, "shell.tray.set_tooltip").body,
            "\"Command shell.tray.set_tooltip not found\"");
  EXPECT_EQ(call(kLocalOrigin, "shell.shell.open").body, "\"Command shell.shell.open not found\"");
  EXPECT_FALSE(std::filesystem::exists(profile_.log_path()));
}

TEST_F(BridgeTest, ShellOperationsNeedTheGrantedWindow) {
  EXPECT_EQ(call(kLocalOrigin, "shell.window.title").body, "\"瓦努\"");
  // Same origin and command as above; only the empty window name makes the grant refuse it.
  EXPECT_EQ(call(kLocalOrigin, "shell.window.title", "{}", false, "").body,
            "\"Command shell.window.title not allowed by ACL\"");
  // Two calls but one entry: the refused call never reached the operations handler.
  EXPECT_EQ(operations_run_.size(), 1u);
}

TEST_F(BridgeTest, BodiesThatAreNotJsonObjectsAreInvalidArguments) {
  for (const char* body : {"not json", "[\"msg\"]", ""}) {
    const auto answer = call(kLocalOrigin, "log_msg", body);
    EXPECT_EQ(answer.status, 400) << body;
    EXPECT_NE(answer.body.find("invalid args `msg` for command `log_msg`"), std::string::npos)
        << answer.body;
  }
  // The text would parse as JSON, but the address declares raw bytes, and the declaration decides.
  const auto raw = call(kLocalOrigin, "log_msg", R"({"msg":"looks like JSON"})", true);
  EXPECT_NE(raw.body.find("raw bytes"), std::string::npos) << raw.body;
  EXPECT_FALSE(std::filesystem::exists(profile_.log_path()));
}

TEST(BridgeResponder, OnlyTheFirstAnswerCounts) {
  RecordedAnswer answer;
  {
    // The block ends the responder's life before the count is checked, so an extra answer sent on
    // destruction would show up too.
    auto responder = std::make_shared<BridgeResponder>(testing::recording(answer));
    responder->resolve(nlohmann::json{{"a", 1}});
    responder->reject("late");
  }
  EXPECT_EQ(answer.count, 1) << "neither the late answer nor the unanswered one counts";
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, R"({"a":1})");
}

}  // namespace
}  // namespace shell
