#include "shell/downloads/download_tracker.h"

#include <algorithm>
#include <cmath>

#include "shell/downloads/download_names.h"

namespace shell {

bool cut_short(std::uint64_t announced, bool content_coded, std::uint64_t received) {
  return announced != 0 && !content_coded && received < announced;
}

DownloadSteps DownloadTracker::destination_asked(std::string_view suggested) {
  if (stage_ != Stage::Asked) return {};
  // The core's cleaning also turns a name that is not UTF-8 into valid text.
  name_ = safe_file_name(suggested);
  stage_ = Stage::Making;
  return {.row = running_row(), .make_partial_file = name_};
}

DownloadSteps DownloadTracker::partial_file(bool made) {
  if (stage_ != Stage::Making) return {};
  if (made) {
    stage_ = Stage::Receiving;
    return {};
  }
  // The engine's end of it comes as a failure, which is not the user's.
  stage_ = Stage::Refused;
  return {.cancel = true};
}

DownloadSteps DownloadTracker::received(double fraction) {
  if (stage_ != Stage::Receiving) return {};
  const int percent = static_cast<int>(std::floor(std::clamp(fraction, 0.0, 1.0) * 100));
  // The row changes only when the figure it shows does.
  if (percent == percent_) return {};
  percent_ = percent;
  return {.row = running_row()};
}

DownloadSteps DownloadTracker::failed(bool by_user) {
  switch (stage_) {
    case Stage::Making:
    case Stage::Receiving: {
      auto steps = settle((by_user ? "已取消下载：" : "下载失败：") + name_, DownloadButton::None);
      steps.discard_partial_file = true;
      return steps;
    }
    case Stage::Refused:
      return settle("下载失败：" + name_, DownloadButton::None);
    case Stage::Asked:
      // Nothing was shown of a download that ends before it has a name.
      stage_ = Stage::Over;
      return {};
    case Stage::Moving:
    case Stage::Over:
      break;
  }
  return {};
}

// Also after a failure, which came first and settled the download.
DownloadSteps DownloadTracker::finished(bool cut_short) {
  if (stage_ == Stage::Refused) return failed(false);
  if (stage_ != Stage::Receiving) return {};
  if (cut_short) return failed(false);
  stage_ = Stage::Moving;
  return {.move_into_place = true};
}

DownloadSteps DownloadTracker::moved(const std::optional<std::string>& final_name) {
  if (stage_ != Stage::Moving) return {};
  if (!final_name) return settle("下载失败：" + name_, DownloadButton::None);
  name_ = *final_name;
  return settle("已下载：" + name_, DownloadButton::OpenFolder);
}

DownloadRowState DownloadTracker::running_row() const {
  return {.text = "正在下载：" + name_,
          .fraction = percent_ / 100.0,
          .percent = std::to_string(percent_) + "%",
          .button = DownloadButton::Cancel,
          .button_label = "取消"};
}

DownloadSteps DownloadTracker::settle(const std::string& text, DownloadButton button) {
  stage_ = Stage::Over;
  return {.row = DownloadRowState{
              .text = text,
              .button = button,
              .button_label = button == DownloadButton::OpenFolder ? "打开文件夹" : ""}};
}

}  // namespace shell
