// Sites' permission requests, put to the user as questions: a request is
// answered at once when the answer is known (or it asks for nothing a site
// may have), otherwise it waits for its question, which names the site's host.
// The buttons' answers hold for the origin for the rest of the run and settle
// the other questions still open that they answer too; dismissing a question,
// or the page going away, denies that one request only. The backend reads the
// engine's request, shows the questions and carries out the steps returned.
// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/site_permissions/permission_choices.h"

namespace shell {

// One request, as the backend read it from the engine.
struct PermissionRequest {
  std::string origin{};  // scheme://host[:port]; empty for a page without one (data:, say)
  std::string host{};
  std::vector<Capability> wanted{};  // empty when it asks for nothing a site may have
};

using QuestionId = std::uint64_t;

struct PermissionQuestion {
  QuestionId id;
  std::string text;  // "a.example 请求使用摄像头和麦克风"
};

enum class PermissionReply { Allow, Deny, Dismiss };

// What the backend does after an event, in this order.
struct PermissionSteps {
  std::optional<bool> answer_now{};         // the request just made: allow or deny it at once
  std::optional<PermissionQuestion> ask{};  // or show this question, the request waiting on it
  // Answer these waiting requests (true: allow) and close their questions.
  std::vector<std::pair<QuestionId, bool>> settle{};
};

class PermissionQuestions {
 public:
  PermissionSteps requested(PermissionRequest request);
  PermissionSteps replied(QuestionId id, PermissionReply reply);
  // The page that asked has gone, or another document replaced it.
  PermissionSteps withdrawn(QuestionId id);

 private:
  PermissionChoices choices_;
  std::map<QuestionId, PermissionRequest> open_;  // oldest first
  QuestionId asked_ = 0;
};

// What the question asks for: "使用摄像头", "显示通知", ...
std::string permission_wording(const std::vector<Capability>& wanted);

}  // namespace shell
