// The page bridge's endpoint as every backend shares it: the address of a
// call, and who may pass a preflight or read an answer.
#include <gtest/gtest.h>

#include <algorithm>

#include "shell/bridge/bridge_endpoint.h"

namespace shell {
namespace {

TEST(BridgeTarget, CommandAndBodyKindComeFromTheAddress) {
  struct Case {
    const char* url;
    const char* command;
    bool raw_body;
  };
  const Case cases[] = {
      {"vanu-ipc://localhost/log_msg", "log_msg", false},
      {"vanu-ipc://localhost/plugin%3Adialog%7Cmessage", "plugin:dialog|message", false},
      {"vanu-ipc://localhost/log_msg?body=raw", "log_msg", true},
      {"vanu-ipc://localhost/log_msg?x=1&body=raw", "log_msg", true},
      {"vanu-ipc://localhost/log_msg?body=rawer", "log_msg", false},
      {"vanu-ipc://localhost/%E7%93%A6%E5%8A%AA", "瓦努", false},
      {"vanu-ipc://localhost/bad%zzescape", "bad%zzescape", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const auto target = parse_bridge_target(c.url);
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(target->command, c.command);
    EXPECT_EQ(target->raw_body, c.raw_body);
  }
  EXPECT_FALSE(parse_bridge_target("not a url").has_value());
}

TEST(BridgeTarget, OnlyThePackagedPagesMayPassAPreflightOrReadAnAnswer) {
  EXPECT_EQ(preflight_status(std::string("vanu://localhost")), 204);
  for (const auto& origin : {std::optional<std::string>(), std::optional<std::string>("null"),
                             std::optional<std::string>("https://h5.vanu.app"),
                             std::optional<std::string>("vanu://localhost.evil")}) {
    EXPECT_EQ(preflight_status(origin), 403) << origin.value_or("(none)");
  }
  for (const int status : {200, 204, 400}) {
    const auto headers = bridge_answer_headers(status);
    const auto allowed = std::find(
        headers.begin(), headers.end(),
        std::pair<std::string, std::string>("Access-Control-Allow-Origin", "vanu://localhost"));
    EXPECT_NE(allowed, headers.end()) << status;
  }
}

}  // namespace
}  // namespace shell
