/*
 * Tracks each request from arrival to its answer. A request leaves `open_` in the same call that
 * returns its settlement, so it is settled once, and late replies or withdrawals for its id yield
 * no steps.
 */
#include "shell/site_permissions/permission_questions.h"

#include <algorithm>

namespace shell {
namespace {

bool wants(const std::vector<Capability>& wanted, Capability capability) {
  return std::find(wanted.begin(), wanted.end(), capability) != wanted.end();
}

}  // namespace

std::string permission_wording(const std::vector<Capability>& wanted) {
  const bool camera = wants(wanted, Capability::Camera);
  const bool microphone = wants(wanted, Capability::Microphone);
  if (camera && microphone) return "使用摄像头和麦克风";
  if (camera) return "使用摄像头";
  if (microphone) return "使用麦克风";
  if (wants(wanted, Capability::Notifications)) return "显示通知";
  if (wants(wanted, Capability::Geolocation)) return "获取您的位置";
  // Reached for ClipboardRead, but also for an empty list, which requested() turns away
  // beforehand. Outside the camera and microphone pair, only the first match is named.
  return "读取剪贴板";
}

PermissionSteps PermissionQuestions::requested(PermissionRequest request) {
  if (request.wanted.empty() || request.origin.empty() || request.host.empty()) {
    return {.answer_now = false};
  }
  if (const std::optional<bool> known = choices_.answer(request.origin, request.wanted)) {
    return {.answer_now = *known};
  }
  const QuestionId id = ++asked_;
  // The text is built before `request` is moved into the map below.
  PermissionQuestion question{.id = id,
                              .text = request.host + " 请求" + permission_wording(request.wanted)};
  open_.emplace(id, std::move(request));
  return {.ask = std::move(question)};
}

PermissionSteps PermissionQuestions::replied(QuestionId id, PermissionReply reply) {
  const auto found = open_.find(id);
  if (found == open_.end()) return {};
  // Dismissal bypasses remember(), so the site's next request can raise a question again.
  if (reply == PermissionReply::Dismiss) return withdrawn(id);
  const bool allowed = reply == PermissionReply::Allow;
  choices_.remember(found->second.origin, found->second.wanted, allowed);
  // Erased before the loop, which would otherwise find its answer known and settle it twice.
  open_.erase(found);
  PermissionSteps steps{.settle = {{id, allowed}}};
  for (auto other = open_.begin(); other != open_.end();) {
    // If camera is denied, an open camera and microphone question from that origin is denied too;
    // if camera is allowed, it stays open until microphone is answered.
    if (const std::optional<bool> known =
            choices_.answer(other->second.origin, other->second.wanted)) {
      steps.settle.emplace_back(other->first, *known);
      other = open_.erase(other);
    } else {
      ++other;
    }
  }
  return steps;
}

PermissionSteps PermissionQuestions::withdrawn(QuestionId id) {
  if (open_.erase(id) == 0) return {};
  return {.settle = {{id, false}}};
}

}  // namespace shell
