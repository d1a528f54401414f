// One request to the page bridge, described as a backend describes it and
// answered by the bridge's endpoint with the program's own grant, command
// table and shell operations. Every request is answered exactly once, with
// JSON; a malformed one (not a POST from the packaged pages' origin, an
// address that names no command, a shell operation from a window without the
// grant, or arguments a command cannot read) is answered with a refusal and
// never reaches a command: its body is not read, no log line is written, no
// dialog goes up.
//
// Input, line by line: method, Origin header ("(none)" when absent), window
// label, address; the rest is the body.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/commands.h"
#include "app/configuration.h"
#include "property.h"
#include "shell/base/dispatcher.h"
#include "shell/base/origins.h"
#include "shell/bridge/bridge_endpoint.h"
#include "shell/bridge/bridge_key.h"
#include "shell/bridge/shell_operations.h"
#include "shell/runtime/backend.h"
#include "shell/runtime/message_dialog_service.h"

namespace {

constexpr std::string_view kMainWindow = "vanu";
constexpr std::string_view kPackagedOrigin = "vanu://localhost";

struct Request {
  std::string method;
  std::optional<std::string> origin;
  std::string window_label;
  std::string address;
  std::string body;
};

// Cuts the first line off `text` and leaves the rest there for the next call. From "POST\nx" the
// first call returns "POST" and leaves "x"; the second finds no newline, returns "x" and leaves
// nothing. Further calls return empty lines, so short input still fills every field.
std::string_view next_line(std::string_view& text) {
  const std::size_t end = text.find('\n');
  const std::string_view line = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  return line;
}

Request read_request(std::string_view text) {
  Request request;
  request.method = next_line(text);
  const std::string_view origin = next_line(text);
  // An empty line gives an Origin that is present but empty, which is a different case from no
  // Origin at all.
  if (origin != "(none)") request.origin = std::string(origin);
  request.window_label = next_line(text);
  request.address = next_line(text);
  request.body = text;
  return request;
}

// What reached native code beyond the decision.
struct Reached {
  // The counters go up before the wrapped handler runs, so a command that then fails still counts
  // as reached.
  int program_commands = 0;
  int shell_operations = 0;
  int dialogs = 0;
};

// A backend with no windows whose message boxes are answered OK at once.
class AnsweringBackend : public shell::Backend {
 public:
  explicit AnsweringBackend(Reached& reached) : reached_(reached) {}
  shell::Result<std::unique_ptr<shell::NativeWindow>> create_window(
      const shell::WindowSpec&, const std::string&, shell::WindowObserver&) override {
    return shell::Error{"no windows here"};
  }
  // Drops its task: the dispatcher posts its wake-ups to Loop, not here.
  void post(std::function<void()>) override {}
  // The answer is given inside the call, so no box is ever left waiting between inputs.
  void show_dialog(const shell::MessageDialog&, shell::DialogAnswer answer) override {
    ++reached_.dialogs;
    answer.give(true);
  }
  void run() override {}
  void quit() override {}

 private:
  Reached& reached_;
};

// The main loop: wake-ups the dispatcher posts, run when the call returns.
class Loop {
 public:
  shell::Dispatcher::Post post() {
    return [this](std::function<void()> wakeup) { pending_.push_back(std::move(wakeup)); };
  }
  void drain() {
    // Each wake-up is moved out and erased before it runs, because running it may post another and
    // so change the vector. The loop goes on until those later ones have run too.
    while (!pending_.empty()) {
      auto wakeup = std::move(pending_.front());
      pending_.erase(pending_.begin());
      wakeup();
    }
  }

 private:
  std::vector<std::function<void()>> pending_;
};

struct Answer {
  int count = 0;
  int status = 0;
  std::string json;
  int body_reads = 0;
};

class Bridge {
 public:
  Bridge()
      : backend_(reached_),
        dispatcher_(std::make_shared<shell::Dispatcher>(loop_.post())),
        dialogs_(backend_, dispatcher_, std::this_thread::get_id()),
        operations_(shell::make_shell_operations(
            vanu::AppConfiguration().identity,
            [](const std::string& label) -> std::optional<std::string> {
              // Only the main window's label has a value here; for other labels the lookup returns
              // nothing.
              if (label == kMainWindow) return "瓦努";
              return std::nullopt;
            },
            [this](const shell::MessageDialog& dialog, std::function<void(bool ok)> answered) {
              dialogs_.show(dialog, std::move(answered));
            })),
        endpoint_(
            vanu::PageAccessGrant(),
            [this](shell::Call& call) {
              ++reached_.program_commands;
              return vanu::handle_command(call);
            },
            [this](const shell::Call& call) {
              ++reached_.shell_operations;
              return operations_(call);
            }) {}

  Answer call(shell::BridgeRequest request, const std::string& body, Reached& reached) {
    // The bridge outlives a single input, so the counts start from zero for each request.
    reached_ = {};
    Answer answer;
    // The body is copied into the reader, while `answer` is held by reference: both callbacks
    // write to this function's local.
    request.read_body = [&answer, body](std::size_t limit,
                                        std::function<void(shell::ReadBody)> done) {
      ++answer.body_reads;
      // A body of exactly `limit` bytes is still read; one byte more is reported as too large.
      if (body.size() > limit) return done(shell::ReadBody::too_large());
      done(shell::ReadBody::read({body.begin(), body.end()}));
    };
    endpoint_.answer(std::move(request),
                     [&answer](int status, const shell::HttpHeaders&, std::string_view json) {
                       ++answer.count;
                       answer.status = status;
                       answer.json = std::string(json);
                     });
    // Answers that come by way of the dispatcher arrive only here, so the loop must run dry before
    // the counts are copied and `answer` is returned.
    loop_.drain();
    reached = reached_;
    return answer;
  }

 private:
  // The order of the members matters: each is built from those above it. The backend keeps a
  // reference to the counts, the dispatcher posts to the loop, and the dialogs use both backend
  // and dispatcher. Destruction runs the other way round.
  Reached reached_;
  AnsweringBackend backend_;
  Loop loop_;
  std::shared_ptr<shell::Dispatcher> dispatcher_;
  shell::MessageDialogService dialogs_;
  shell::ShellOperations operations_;
  shell::BridgeEndpoint endpoint_;
};

std::filesystem::path log_path() {
  return std::filesystem::path(getenv("HOME")) / "vanu_debug.log";
}

// Reads the log and removes it, so what one input wrote is not taken for the next one's. Nothing
// means that no log file was there, which differs from an empty one.
std::optional<std::string> take_log() {
  std::ifstream file(log_path(), std::ios::binary);
  if (!file) return std::nullopt;
  std::string text{std::istreambuf_iterator<char>(file), {}};
  file.close();
  std::filesystem::remove(log_path());
  return text;
}

// The `msg` string of a JSON object body, as log_msg reads it.
std::optional<std::string> message_argument(const shell::BridgeAddress& target,
                                            const std::string& text) {
  if (target.raw_body) return std::nullopt;
  // With exceptions turned off, malformed JSON yields a discarded value, which fails the object
  // test below. So {"msg":"a"} gives "a", {"msg":""} gives an empty string, and {"msg":1} or
  // broken text gives nothing.
  const auto body = nlohmann::json::parse(text, nullptr, false);
  if (!body.is_object()) return std::nullopt;
  const auto msg = body.find("msg");
  if (msg == body.end() || !msg->is_string()) return std::nullopt;
  return msg->get<std::string>();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The debug log goes to a folder of the run's own.
  static std::string home = (std::filesystem::temp_directory_path() / "vanu-fuzz-XXXXXX").string();
  // mkdtemp replaces the X's in the string itself, so `home` holds the real folder name
  // afterwards. It is static so that the exit handler can still use it. HOME has to be set before
  // the first input, since log_path reads it.
  if (mkdtemp(home.data()) == nullptr || setenv("HOME", home.c_str(), 1) != 0) std::abort();
  std::atexit([] { std::filesystem::remove_all(home); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Bridge bridge;
  const Request input = read_request({reinterpret_cast<const char*>(data), size});

  // What should happen is worked out from the input alone, before the call, and then compared with
  // what the bridge did.
  const auto target = shell::parse_bridge_address(input.address);
  const std::string command = target ? target->command : std::string();
  const bool shell_operation = command.starts_with("shell.");
  // An absent Origin compares unequal to the packaged one, so such a request counts as not local.
  const bool local = input.method == "POST" && input.origin == kPackagedOrigin;
  const auto message = target ? message_argument(*target, input.body) : std::nullopt;

  Reached reached;
  // The request carries the bridge's own key, so a wrong key is not among the cases tried here.
  const Answer answer = bridge.call(shell::BridgeRequest{.method = input.method,
                                                         .origin = input.origin,
                                                         .key = shell::bridge_key(),
                                                         .url = input.address,
                                                         .window_label = input.window_label,
                                                         .read_body = {}},
                                    input.body, reached);
  // Taken before the early return for OPTIONS, so that no input leaves a log behind.
  const auto log = take_log();
  const bool reached_a_command = reached.program_commands + reached.shell_operations > 0;

  // A preflight is judged apart and returns early, because its 204 would fail the status rule for
  // ordinary requests.
  if (input.method == "OPTIONS") {
    fuzz::require(answer.count == 1 && !reached_a_command && answer.body_reads == 0,
                  "a preflight is answered once and reaches nothing");
    fuzz::require((answer.status == 204) == (input.origin == kPackagedOrigin),
                  "a preflight may go ahead for the packaged pages' origin only");
    return 0;
  }
  fuzz::require(answer.count == 1, "every request is answered exactly once");
  fuzz::require(answer.status == 200 || answer.status == 400, "an answer is 200 or 400");
  // Checked before the parse below, which would throw on text that is not JSON.
  fuzz::require(nlohmann::json::accept(answer.json), "every answer is JSON");
  if (answer.status == 400) {
    fuzz::require(nlohmann::json::parse(answer.json).is_string(), "a refusal is a JSON string");
  }
  if (!local) {
    fuzz::require(answer.status == 400 && !reached_a_command && answer.body_reads == 0,
                  "a request from anywhere but a packaged page is refused unread");
    if (target) {
      // A GET for log_msg must get "Command log_msg not allowed by ACL" as a JSON string. The
      // command may hold bytes that are not UTF-8, on which a strict dump throws; the replace
      // handler puts the replacement character there instead.
      const std::string refusal = "Command " + command + " not allowed by ACL";
      fuzz::require(answer.json == nlohmann::json(refusal).dump(
                                       -1, ' ', false, nlohmann::json::error_handler_t::replace),
                    "the refusal names the command and the access rule");
    }
  }
  if (!target) {
    fuzz::require(answer.status == 400 && !reached_a_command && answer.body_reads == 0,
                  "an address that names no command is refused before any command");
  }
  if (shell_operation && input.window_label != kMainWindow) {
    fuzz::require(answer.status == 400 && !reached_a_command,
                  "a shell operation from a window without the grant is refused");
  }
  // The window label plays no part: log_msg needs no grant, unlike the shell operations. The
  // comparison below works both ways, so a missing log line fails as surely as an unexpected one.
  const bool logged = command == "log_msg" && local && message.has_value();
  fuzz::require(log.has_value() == logged, "exactly log_msg with a string msg writes the log");
  if (logged) {
    fuzz::require(answer.status == 200 && answer.json == "null", "log_msg answers null");
    // For the message "hello" the whole file must be "[native] hello" and a newline, which also
    // shows that it was written only once.
    fuzz::require(*log == "[native] " + *message + "\n", "log_msg writes its message as sent");
  }
  // This holds in one direction only: a granted message call may still be refused for its
  // arguments and show no dialog.
  if (reached.dialogs > 0) {
    fuzz::require(command == "shell.dialog.message" && local && input.window_label == kMainWindow &&
                      answer.status == 200,
                  "only a granted message call puts a dialog up");
  }
  // Again one direction: a local call that names a command may still end in 400.
  if (answer.status == 200) {
    fuzz::require(local && !command.empty(), "only a packaged page's call with a command succeeds");
  }
  return 0;
}
