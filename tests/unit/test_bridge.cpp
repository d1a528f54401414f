#include <gtest/gtest.h>

#include <optional>

#include "app/commands.h"
#include "app/configuration.h"
#include "log_file.h"
#include "shell/bridge/bridge.h"
#include "shell/bridge/bridge_endpoint.h"
#include "shell/runtime/origins.h"

namespace shell {
namespace {

struct Answer {
  int status = 0;
  std::string json;
  int count = 0;
};

std::shared_ptr<BridgeResponder> recording(Answer& answer) {
  return std::make_shared<BridgeResponder>([&answer](int status, std::string json) {
    answer.status = status;
    answer.json = std::move(json);
    ++answer.count;
  });
}

BridgeRequest post_from(std::optional<std::string> origin, std::string command,
                        std::string body = R"({"msg":"hello"})") {
  return {.method = "POST",
          .origin = std::move(origin),
          .window_label = "vanu",
          .command = std::move(command),
          .raw_body = false,
          .body = {body.begin(), body.end()}};
}

class BridgeTest : public ::testing::Test {
 protected:
  Answer call(BridgeRequest request) {
    Answer answer;
    dispatch_bridge_call(vanu::PageAccessGrant(), vanu::handle_command, operations_,
                         std::move(request), recording(answer));
    EXPECT_EQ(answer.count, 1) << "every call is answered exactly once";
    return answer;
  }

  vanu::testing::TemporaryProfile profile_;
  std::vector<std::string> operations_run_;
  ShellOperations operations_ = [this](const std::string& command, const nlohmann::json&,
                                       const std::string&, std::shared_ptr<InvokeResponder> r) {
    if (command != "plugin:window|title") return false;
    operations_run_.push_back(command);
    r->resolve("瓦努");
    return true;
  };
};

TEST_F(BridgeTest, PackagedPageReachesLogMsgAndGetsNull) {
  const auto answer = call(post_from(kLocalOrigin, "log_msg"));
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.json, "null");
  EXPECT_EQ(profile_.log(), "[native] hello\n");
}

TEST_F(BridgeTest, AnythingButALocalOriginPostIsRefusedBeforeTheCommandTable) {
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
    auto request = post_from(c.origin, "log_msg");
    request.method = c.method;
    const auto answer = call(std::move(request));
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.json, "\"Command log_msg not allowed by ACL\"");
  }
  EXPECT_FALSE(std::filesystem::exists(profile_.log_path()));
}

TEST_F(BridgeTest, UnknownCommandsAndUnimplementedOperationsAreNotFound) {
  EXPECT_EQ(call(post_from(kLocalOrigin, "nav", R"({"action":"back"})")).json,
            "\"Command nav not found\"");
  EXPECT_EQ(call(post_from(kLocalOrigin, "log_msg ")).json, "\"Command log_msg  not found\"");
  EXPECT_EQ(call(post_from(kLocalOrigin, "plugin:tray|set_tooltip")).json,
            "\"Command plugin:tray|set_tooltip not found\"");
  EXPECT_FALSE(std::filesystem::exists(profile_.log_path()));
}

TEST_F(BridgeTest, AnAddressThatNamesNoCommandIsRefusedBeforeTheCommandTable) {
  int reached = 0;
  const CommandTable table = [&reached](Invoke&) {
    ++reached;
    return false;
  };
  const auto dispatch = [&](std::string address) {
    auto request = post_from(kLocalOrigin, "");
    if (const auto target = parse_bridge_target(address)) request.command = target->command;
    Answer answer;
    dispatch_bridge_call(vanu::PageAccessGrant(), table, operations_, std::move(request),
                         recording(answer));
    EXPECT_EQ(answer.count, 1);
    return answer;
  };
  EXPECT_EQ(dispatch("vanu-ipc://localhost/log_msg").status, 400);
  EXPECT_EQ(reached, 1) << "a named command reaches the table";
  for (const char* address : {"vanu-ipc://localhost/", "vanu-ipc:", "vanu-ipc://[/log_msg"}) {
    const auto answer = dispatch(address);
    EXPECT_EQ(answer.status, 400) << address;
    EXPECT_EQ(answer.json, "\"Command  not allowed by ACL\"") << address;
  }
  EXPECT_EQ(reached, 1);
  EXPECT_TRUE(operations_run_.empty());
}

TEST_F(BridgeTest, ShellOperationsNeedTheGrantedWindow) {
  EXPECT_EQ(call(post_from(kLocalOrigin, "plugin:window|title")).json, "\"瓦努\"");
  auto from_popup = post_from(kLocalOrigin, "plugin:window|title");
  from_popup.window_label = "";
  EXPECT_EQ(call(std::move(from_popup)).json, "\"Command plugin:window|title not allowed by ACL\"");
  EXPECT_EQ(operations_run_.size(), 1u);
}

TEST_F(BridgeTest, BodiesThatAreNotJsonObjectsAreInvalidArguments) {
  for (const char* body : {"not json", "[\"msg\"]", ""}) {
    const auto answer = call(post_from(kLocalOrigin, "log_msg", body));
    EXPECT_EQ(answer.status, 400) << body;
    EXPECT_NE(answer.json.find("invalid args `msg` for command `log_msg`"), std::string::npos)
        << answer.json;
  }
  auto raw = post_from(kLocalOrigin, "log_msg", R"({"msg":"looks like JSON"})");
  raw.raw_body = true;
  EXPECT_NE(call(std::move(raw)).json.find("raw bytes"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(profile_.log_path()));
}

TEST(BridgeResponder, OnlyTheFirstAnswerCounts) {
  Answer answer;
  auto responder = recording(answer);
  responder->resolve(nlohmann::json{{"a", 1}});
  responder->reject("late");
  EXPECT_EQ(answer.count, 1);
  EXPECT_EQ(answer.json, R"({"a":1})");
}

}  // namespace
}  // namespace shell
