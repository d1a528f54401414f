// One download from the moment the engine asks where to save it to its
// outcome, and what the shell does on the way: the row of the window's
// download notice, the hidden partial file the bytes go to, and that file's
// move to its final name or its removal. A download that does not complete
// leaves nothing under a name the user would open. The backend feeds it the
// engine's events and carries out the steps it returns; the widgets and the
// files stay there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

// What the button of a download's row does.
enum class DownloadButton { Cancel, OpenFolder, None };

// A download's row in the notice, as it is to look now.
struct DownloadRowState {
  std::string text{};
  // While the download runs: the share of its bytes in, from 0 to 1, at whole
  // percents, and the same as text.
  std::optional<double> fraction{};
  std::string percent{};
  DownloadButton button = DownloadButton::None;
  std::string button_label{};  // empty with no button
};

// What the backend does after an event, in this order.
struct DownloadSteps {
  std::optional<DownloadRowState> row{};  // show the row so; the first one adds it
  // Make the hidden partial file for a download to be named so, and say how
  // it went with `partial_file()`.
  std::optional<std::string> make_partial_file{};
  bool cancel = false;                // cancel the engine's download
  bool discard_partial_file = false;  // remove the partial file
  // Move the partial file to the download's name, or the first free
  // alternative, and say how it went with `moved()`.
  bool move_into_place = false;
};

// Whether a download the engine reports as finished broke off: fewer bytes
// than the server announced. With a content coding the announced length is
// not that of the bytes saved, and nothing can be told.
bool cut_short(std::uint64_t announced, bool content_coded, std::uint64_t received);

class DownloadTracker {
 public:
  // The engine asks where to save the download it offers as `suggested`.
  DownloadSteps destination_asked(std::string_view suggested);
  // The partial file was made, or could not be.
  DownloadSteps partial_file(bool made);
  // `fraction` of the bytes are in, as the engine estimates.
  DownloadSteps received(double fraction);
  // The engine ended the download unfinished; `by_user` when it was cancelled.
  DownloadSteps failed(bool by_user);
  // The engine has all the bytes it will get; `cut_short` when they are fewer
  // than the server announced.
  DownloadSteps finished(bool cut_short);
  // The partial file now has `final_name`; nothing when it could not be moved
  // (the file is then gone).
  DownloadSteps moved(const std::optional<std::string>& final_name);

  // The clean name the download is saved under, or its numbered alternative.
  const std::string& name() const { return name_; }

 private:
  enum class Stage { Asked, Making, Receiving, Refused, Moving, Over };

  DownloadRowState running_row() const;
  DownloadSteps settle(const std::string& text, DownloadButton button);

  Stage stage_ = Stage::Asked;
  std::string name_;
  int percent_ = 0;
};

}  // namespace shell
