// The page bridge's endpoint as every backend shares it: the address of a
// call, who may pass a preflight or read an answer, when a body is read, and
// what every request is answered, with a fake sink and fake body readers.
#include <gtest/gtest.h>

#include <algorithm>

#include "bridge_exchange.h"
#include "shell/base/origins.h"
#include "shell/bridge/bridge_endpoint.h"
#include "shell/bridge/bridge_key.h"

namespace shell {
namespace {

// Follows a request through the bridge in the order the endpoint handles it: the address is
// parsed, the origin and key are checked, the body is read under the cap, the command handler runs
// and the responder answers. The address, preflight and key helpers are first tested alone,
// without a fixture. EndpointTest then sends whole requests and uses its shared records of body
// reads, handler calls and log lines to show how far each one got. A request stopped at one stage
// must leave no trace of the later ones.
TEST(BridgeAddress, CommandAndBodyKindComeFromTheAddress) {
  struct Case {
    const char* after_base;
    const char* command;
    bool raw_body;
    // Defaulted so that only the body=empty row has to set it; that row expects raw_body as well.
    bool empty_body = false;
  };
  // The body parameter is matched whole: "xbody=raw" and "body=rawer" both leave the call a JSON
  // one. Percent escapes are decoded as UTF-8, while an invalid one such as %zz stays in the
  // command as written.
  const Case cases[] = {
      {"log_msg", "log_msg", false},
      {"shell.dialog.message", "shell.dialog.message", false},
      {"log_msg?body=raw", "log_msg", true},
      {"log_msg?x=1&body=raw", "log_msg", true},
      {"log_msg?body=rawer", "log_msg", false},
      {"log_msg?xbody=raw", "log_msg", false},
      {"log_msg?body=empty", "log_msg", true, true},
      {"%E7%93%A6%E5%8A%AA", "瓦努", false},
      {"bad%zzescape", "bad%zzescape", false},
  };
  const std::string base(bridge_base());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.after_base);
    const auto target = parse_bridge_address(base + c.after_base);
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(target->command, c.command);
    EXPECT_EQ(target->raw_body, c.raw_body);
    EXPECT_EQ(target->empty_body, c.empty_body);
    EXPECT_TRUE(names_the_bridge(base + c.after_base));
  }
  // The base alone is malformed because no command follows it, and the base without its last
  // character because it no longer matches. The others have the wrong scheme, host or path.
  for (const std::string& malformed :
       {std::string("not a url"), base, base.substr(0, base.size() - 1),
        std::string("vanu://localhost/log_msg"), std::string("vanu://localhost/index.html"),
        std::string("https://h5.example.test/log_msg"),
        std::string("https://h5.example.test/vanu-ipc/log_msg"),
        std::string("vanu-ipc://elsewhere/log_msg"),
        std::string("vanu://elsewhere/vanu-ipc/log_msg")}) {
    EXPECT_FALSE(parse_bridge_address(malformed).has_value()) << malformed;
  }
}

TEST(BridgeAddress, NoNavigationGoesToTheBridgeOrItsScheme) {
  struct Case {
    std::string url;
    bool bridge;
  };
  const std::string base(bridge_base());
  // This check is wider than parsing: the bridge's own scheme counts in any letter case and with
  // any remainder, as "vanu-ipc:anything" shows. A matching path on another host does not count.
  const Case cases[] = {
      {base + "log_msg", true},
      {base + "log_msg?body=raw", true},
      {"vanu-ipc://localhost/log_msg", true},
      {"VANU-IPC://localhost/", true},
      {"vanu-ipc:anything", true},
      {"vanu://localhost/splash.html", false},
      {"https://h5.example.test/vanu-ipc/log_msg", false},
      {"about:blank", false},
      {"not a url", false},
  };
  for (const auto& c : cases) EXPECT_EQ(names_the_bridge(c.url), c.bridge) << c.url;
}

TEST(BridgeAddress, OnlyThePackagedPagesMayPassAPreflightOrReadAnAnswer) {
  EXPECT_EQ(preflight_status(std::string("vanu://localhost")), 204);
  for (const auto& origin : {std::optional<std::string>(), std::optional<std::string>("null"),
                             std::optional<std::string>("https://h5.vanu.app"),
                             std::optional<std::string>("vanu://localhost.evil")}) {
    EXPECT_EQ(preflight_status(origin), 403) << origin.value_or("(none)");
  }
  // The refusal status 400 carries the header too; without it the browser would hide the error
  // text from the packaged page.
  for (const int status : {200, 204, 400}) {
    const auto headers = bridge_answer_headers(status);
    const auto allowed = std::find(
        headers.begin(), headers.end(),
        std::pair<std::string, std::string>("Access-Control-Allow-Origin", "vanu://localhost"));
    EXPECT_NE(allowed, headers.end()) << status;
  }
}

using testing::bridge_post;
using testing::bridge_url;
using testing::RecordedAnswer;

constexpr char kRemoteOrigin[] = "https://h5.example.test";

// An endpoint whose command handler records its calls and leaves answering to
// the test: "echo" answers with its arguments, "keep" holds the call for the
// test to answer, "drop" handles it and lets it go unanswered.
class EndpointTest : public ::testing::Test {
 protected:
  // The answer is recorded in a local, so this suits only calls answered before answer() returns.
  // A call answered later needs a RecordedAnswer that outlives the wait.
  RecordedAnswer send(BridgeRequest request) {
    RecordedAnswer answer;
    endpoint_.answer(std::move(request), testing::recording(answer));
    return answer;
  }
  // Readers made here share reads_, so its count adds up over all the requests of a test.
  BodyReader reader(const std::string& body) {
    return testing::reader_of(testing::body_of(body), reads_);
  }

  std::shared_ptr<testing::BodyReads> reads_ = std::make_shared<testing::BodyReads>();
  std::vector<std::string> calls_;
  std::vector<std::string> failures_;
  // Holding the responder keeps a "keep" call open after the handler has returned.
  std::shared_ptr<CallResponder> kept_;
  // Declared last because its callbacks use the members above: it is built after them and
  // destroyed before them.
  BridgeEndpoint endpoint_{
      AccessGrant{.windows = {"vanu"}, .local_pages = true, .operation_sets = {}},
      [this](Call& call) {
        calls_.push_back(call.command);
        if (call.command == "echo") {
          // std::get throws if the arguments are not JSON, so "echo" must not be sent a raw body;
          // the raw cases use "drop".
          call.responder->resolve(std::get<nlohmann::json>(call.arguments));
        } else if (call.command == "keep") {
          kept_ = call.responder;
        }
        // "drop" claims the call without storing its responder, so the responder dies unanswered.
        // Any other name returns false and is answered as not found.
        return call.command == "echo" || call.command == "keep" || call.command == "drop";
      },
      nullptr, [this](std::string_view line) { failures_.emplace_back(line); }};
};

TEST_F(EndpointTest, PreflightPassesForThePackagedPagesOnly) {
  struct Case {
    std::optional<std::string> origin;
    int status;
  };
  const Case cases[] = {{kLocalOrigin, 204},
                        {std::nullopt, 403},
                        {"null", 403},
                        {kRemoteOrigin, 403},
                        {"vanu://localhost.evil", 403}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.origin.value_or("(none)"));
    auto request = bridge_post(c.origin, bridge_url("echo"), reader("{}"));
    request.method = "OPTIONS";
    const auto answer = send(std::move(request));
    EXPECT_EQ(answer.count, 1);
    EXPECT_EQ(answer.status, c.status);
    // Refused preflights name the packaged origin as well, never the origin that asked. Comparing
    // with a one-element list also catches a header sent twice.
    EXPECT_EQ(answer.header("Access-Control-Allow-Origin"), std::vector<std::string>{kLocalOrigin});
    EXPECT_EQ(answer.header("Cache-Control"), std::vector<std::string>{"no-store"});
    if (c.status == 204) {
      EXPECT_EQ(answer.header("Access-Control-Allow-Methods"), std::vector<std::string>{"POST"});
      // The key travels in a custom header, which a browser sends across origins only after a
      // preflight has allowed it by name.
      EXPECT_EQ(answer.header("Access-Control-Allow-Headers"),
                std::vector<std::string>{"Content-Type, X-Vanu-Bridge-Key"});
      EXPECT_EQ(answer.header("Content-Type"), std::vector<std::string>{});
      EXPECT_EQ(answer.body, "");
    } else {
      EXPECT_EQ(answer.header("Access-Control-Allow-Methods"), std::vector<std::string>{});
      EXPECT_EQ(answer.body, "\"preflight refused\"");
    }
  }
  EXPECT_EQ(reads_->count, 0) << "a preflight has no body to read";
  EXPECT_TRUE(calls_.empty()) << "a preflight is never a call";
}

// The key a request presents.
enum class Key { ThisRuns, None, OneDigitOff, CutShort };

std::optional<std::string> presented(Key key) {
  std::string text = bridge_key();
  switch (key) {
    case Key::ThisRuns:
      return text;
    case Key::None:
      return std::nullopt;
    case Key::OneDigitOff:
      // The last digit always changes and stays hexadecimal: a key ending in 0 now ends in 1, and
      // one ending in a now ends in 0. Writing 0 every time would leave some keys unchanged.
      text.back() = text.back() == '0' ? '1' : '0';
      return text;
    case Key::CutShort:
      // Leaves 63 of the 64 digits, a true prefix of the key, which a comparison over the shorter
      // length would accept.
      text.pop_back();
      return text;
  }
  // Reached only by a value outside the enumerators; without it such a value would run off the end
  // of the function.
  return std::nullopt;
}

TEST(BridgeKey, IsLongRandomAndTheSameForTheWholeRun) {
  const std::string& key = bridge_key();
  EXPECT_EQ(key.size(), 64U);
  EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;
  // Compares addresses, not text: each call must return the same string object, or pages given the
  // key earlier would stop matching.
  EXPECT_EQ(&bridge_key(), &key);
  EXPECT_NE(key, std::string(64, '0'));
  EXPECT_EQ(bridge_key_markup(), "<meta name=\"vanu-bridge-key\" content=\"" + key + "\">");
}

TEST(BridgeKey, OnlyTheExactKeyMatches) {
  const std::string key = bridge_key();
  EXPECT_TRUE(same_key(key, key));
  // The longer and shorter keys catch a comparison that stops at the end of either one; the
  // last-digit change catches one that stops early.
  for (const auto& other :
       {presented(Key::None), presented(Key::OneDigitOff), presented(Key::CutShort),
        std::optional<std::string>(key + "0"), std::optional<std::string>("")}) {
    EXPECT_FALSE(same_key(key, other)) << other.value_or("(none)");
  }
  // An empty key vouches for nothing, not even an empty header.
  EXPECT_FALSE(same_key("", std::string()));
}

TEST_F(EndpointTest, TheBodyIsReadOnlyForACallThatPassedTheOriginGate) {
  struct Case {
    const char* name;
    const char* method;
    std::optional<std::string> origin;
    RequestContext context;
    bool engine_checks;  // the engine enforces the registration's allowed origins
    int reads;
    int status;
    // Defaults to the right key, so a row that names no key is testing the origin, method or
    // context instead.
    Key key = Key::ThisRuns;
  };
  constexpr auto kFetch = RequestContext::ScriptFetch;
  // Without an Origin a call passes only if it is a script's fetch, the engine checks script
  // origins itself, and the key is right. Rows that lack one of these are refused. With an Origin
  // present, it must be the packaged one and the key must still match.
  const Case cases[] = {
      // An engine that leaves the Origin off a remote page's no-cors or
      // keepalive POST: the key, which no remote page has, keeps it out.
      {"a remote page's POST without an Origin or a key", "POST", std::nullopt, kFetch, true, 0,
       400, Key::None},
      {"the packaged origin without the key", "POST", kLocalOrigin, kFetch, false, 0, 400,
       Key::None},
      {"the packaged origin with a key one digit off", "POST", kLocalOrigin, kFetch, false, 0, 400,
       Key::OneDigitOff},
      {"the packaged origin with a key cut short", "POST", kLocalOrigin, kFetch, false, 0, 400,
       Key::CutShort},
      {"a remote origin with the right key", "POST", kRemoteOrigin, kFetch, true, 0, 400},
      {"packaged page", "POST", kLocalOrigin, kFetch, false, 1, 200},
      {"remote page", "POST", kRemoteOrigin, kFetch, true, 0, 400},
      {"no origin", "POST", std::nullopt, RequestContext::Unknown, false, 0, 400},
      {"packaged origin but GET", "GET", kLocalOrigin, kFetch, false, 0, 400},
      {"a script's POST whose Origin the checking engine adds later", "POST", std::nullopt, kFetch,
       true, 1, 200},
      {"a form's POST, which has no Origin", "POST", std::nullopt, RequestContext::Document, true,
       0, 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh counter for each row, so c.reads is that row's own count and not a running total.
    const auto reads = std::make_shared<testing::BodyReads>();
    auto request = bridge_post(c.origin, bridge_url("echo"),
                               testing::reader_of(testing::body_of(R"({"a":1})"), reads));
    request.method = c.method;
    request.context = c.context;
    request.engine_checks_script_origins = c.engine_checks;
    request.key = presented(c.key);
    // failures_ keeps growing over the rows, so each row is measured against its size beforehand.
    const auto logged = failures_.size();
    const auto answer = send(std::move(request));
    EXPECT_EQ(reads->count, c.reads);
    EXPECT_EQ(answer.status, c.status);
    if (c.reads == 0) {
      // The page gets the same refusal whichever check failed, and the log line is the same too.
      EXPECT_EQ(answer.body, "\"Command echo not allowed by ACL\"");
      ASSERT_EQ(failures_.size(), logged + 1);
      EXPECT_EQ(failures_.back(),
                "bridge ERR: refused a call that no packaged page vouched for: \"echo\"");
    } else {
      EXPECT_EQ(failures_.size(), logged);
    }
  }
  // Exactly the two rows that expect a read reached the handler: the packaged page, and the
  // script's POST without an Origin.
  EXPECT_EQ(calls_, (std::vector<std::string>{"echo", "echo"}));
}

TEST_F(EndpointTest, ABodyTheEngineLostIsAFailureInTheLogNotBadArguments) {
  const auto lost = std::make_shared<testing::BodyReads>();
  const auto answer = send(
      bridge_post(kLocalOrigin, bridge_url("echo"), testing::reader_of(ReadBody::missing(), lost)));
  // The reader was called and reported no body, so the call passed the gate and failed only
  // afterwards, before the handler.
  EXPECT_EQ(lost->count, 1);
  EXPECT_EQ(answer.status, 500);
  EXPECT_EQ(answer.body, "\"the engine handed over the call without its body\"");
  EXPECT_EQ(failures_,
            std::vector<std::string>{"echo ERR: the engine handed over the call without its body"});
  EXPECT_TRUE(calls_.empty());
  // Raw bytes the engine lost fail the same way: binary bodies are reported
  // to arrive as null. Only a call that declares it sent none goes ahead.
  const auto raw = send(bridge_post(kLocalOrigin, bridge_url("drop", /*raw_body=*/true),
                                    testing::reader_of(ReadBody::missing(), lost)));
  EXPECT_EQ(raw.status, 500);
  EXPECT_EQ(failures_.back(), "drop ERR: the engine handed over the call without its body");
  EXPECT_TRUE(calls_.empty());
  // The reader reports the same missing body, but body=empty declares that none was sent, so the
  // handler runs. "drop" then leaves the call unanswered, which gives the text below.
  const auto none = send(bridge_post(kLocalOrigin, std::string(bridge_base()) + "drop?body=empty",
                                     testing::reader_of(ReadBody::missing(), lost)));
  EXPECT_EQ(calls_, std::vector<std::string>{"drop"});
  EXPECT_EQ(none.body, "\"the call went unanswered\"");
  // Still the two lost bodies from above; the call that declared an empty body adds no line.
  EXPECT_EQ(failures_.size(), 2U);
}

TEST_F(EndpointTest, BodiesOverTheCapAreRefusedBeforeTheCall) {
  // The 8 bytes left out are the JSON around the text, six before it and two after, so the whole
  // body is exactly kMaxBridgeBody bytes long.
  const std::string at_cap(kMaxBridgeBody - 8, 'x');
  const auto fits =
      send(bridge_post(kLocalOrigin, bridge_url("echo"), reader(R"({"a":")" + at_cap + R"("})")));
  EXPECT_EQ(reads_->limit, kMaxBridgeBody) << "the reader is told the cap";
  EXPECT_EQ(fits.status, 200) << "a body of exactly the cap goes ahead";
  struct Case {
    const char* name;
    ReadBody read;
  };
  // The second reader ignores its limit and hands over one byte too many, so the endpoint has to
  // check the size itself and not rely on the reader.
  const Case cases[] = {
      {"the reader stopped at the cap", ReadBody::too_large()},
      {"the reader went past the cap",
       ReadBody::read(std::vector<std::uint8_t>(kMaxBridgeBody + 1, ' '))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto answer =
        send(bridge_post(kLocalOrigin, bridge_url("echo"), testing::reader_of(c.read, reads_)));
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.body, "\"the request body is larger than 16 MiB\"");
  }
  const auto unreadable =
      send(bridge_post(kLocalOrigin, bridge_url("echo"),
                       testing::reader_of(ReadBody::failed("the stream broke"), reads_)));
  EXPECT_EQ(unreadable.body, "\"the request body could not be read: the stream broke\"");
  // The one entry is the body at the cap; the two oversized bodies and the unreadable one were
  // stopped before the handler.
  EXPECT_EQ(calls_, std::vector<std::string>{"echo"}) << "only the body that fits is a call";
}

TEST_F(EndpointTest, AnAnsweredCallGetsItsStatusJsonTypeOnceAndBody) {
  const auto answer =
      send(bridge_post(kLocalOrigin, bridge_url("echo"), reader(R"({"text":"瓦努"})")));
  EXPECT_EQ(answer.count, 1);
  EXPECT_EQ(answer.status, 200);
  // Equality with a one-element list means the type is sent once, not added again by a later step.
  EXPECT_EQ(answer.header("Content-Type"), std::vector<std::string>{"application/json"});
  EXPECT_EQ(answer.header("Access-Control-Allow-Origin"), std::vector<std::string>{kLocalOrigin});
  EXPECT_EQ(answer.body, R"({"text":"瓦努"})");
  const auto refused = send(bridge_post(kLocalOrigin, bridge_url("nav"), reader("{}")));
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(refused.header("Content-Type"), std::vector<std::string>{"application/json"});
  EXPECT_EQ(refused.body, "\"Command nav not found\"");
}

TEST_F(EndpointTest, ACallNobodyAnswersGets500AndAHeldOneWaitsForItsAnswer) {
  const auto dropped = send(bridge_post(kLocalOrigin, bridge_url("drop"), reader("{}")));
  EXPECT_EQ(dropped.count, 1);
  EXPECT_EQ(dropped.status, 500);
  EXPECT_EQ(dropped.header("Content-Type"), std::vector<std::string>{"application/json"});
  EXPECT_EQ(dropped.body, "\"the call went unanswered\"");

  RecordedAnswer held;
  // Calls the endpoint directly because send() would return before the answer comes, and its
  // recorder would be gone.
  endpoint_.answer(bridge_post(kLocalOrigin, bridge_url("keep"), reader("{}")),
                   testing::recording(held));
  EXPECT_EQ(held.count, 0) << "a call still held is not answered for it";
  // Answering through the kept responder reaches the recorder long after answer() returned.
  kept_->resolve(true);
  // Releases the responder before the count is checked, so a second answer sent on its destruction
  // would be seen.
  kept_.reset();
  EXPECT_EQ(held.count, 1);
  EXPECT_EQ(held.status, 200);
  EXPECT_EQ(held.body, "true");
}

TEST_F(EndpointTest, AnAnswerWaitsForABodyThatIsStillBeingRead) {
  std::function<void(ReadBody)> finish_reading;
  RecordedAnswer answer;
  endpoint_.answer(bridge_post(kLocalOrigin, bridge_url("echo"),
                               [&](std::size_t, std::function<void(ReadBody)> done) {
                                 // Stores the callback without calling it, like an engine that
                                 // delivers the body later. The endpoint must keep whatever the
                                 // call needs until then.
                                 finish_reading = std::move(done);
                               }),
                   testing::recording(answer));
  EXPECT_EQ(answer.count, 0);
  EXPECT_TRUE(calls_.empty());
  // Runs the rest of the call, handler and answer included, before returning. An array passes here
  // because the endpoint accepts any JSON; wanting an object is up to the command.
  finish_reading(testing::body_of("[1,2]"));
  EXPECT_EQ(answer.count, 1);
  EXPECT_EQ(answer.body, "[1,2]");
}

TEST_F(EndpointTest, MalformedAddressesAreRefusedAndNeverACall) {
  // The control: it shows that the key, origin and body used below are good, so only the address
  // can cause the refusals.
  EXPECT_EQ(send(bridge_post(kLocalOrigin, bridge_url("echo"), reader("{}"))).status, 200)
      << "the same request with a good address is a call";
  const std::string base(bridge_base());
  for (const std::string& url : {std::string("not a url"), base, base.substr(0, base.size() - 1),
                                 std::string("https://h5.example.test/echo")}) {
    SCOPED_TRACE(url);
    const auto answer = send(bridge_post(kLocalOrigin, url, reader("{}")));
    EXPECT_EQ(answer.count, 1);
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.body, "\"the bridge address names no command\"");
  }
  // The one read and the one call belong to the control, so malformed addresses are refused before
  // their bodies are read.
  EXPECT_EQ(reads_->count, 1);
  EXPECT_EQ(calls_, std::vector<std::string>{"echo"});
}

}  // namespace
}  // namespace shell
