// One download from the engine's question where to save it to its outcome:
// the notice's row, the partial file's making, move or removal, and the
// engine's download cancelled when no file can be made. Each case replays the
// engine's events and reads back every step the backend is told to take.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/downloads/download_tracker.h"

namespace {

using shell::DownloadButton;
using shell::DownloadSteps;
using shell::DownloadTracker;

// One shape for all six kinds of event, so that a case can list them in a single vector. A kind
// uses at most one of the members after it, and feed() reads just that one.
struct Event {
  enum class Kind { Asked, File, Received, Failed, Finished, Moved };
  Kind kind;
  std::string text;     // Asked: the suggested name; Moved: the final name ("" for none)
  double fraction = 0;  // Received
  bool flag = false;    // File: made; Failed: by the user; Finished: cut short
};

Event asked(std::string suggested) {
  return {Event::Kind::Asked, std::move(suggested)};
}
// The values are given by position, so the unused text and fraction must be filled in to reach the
// flag.
Event file(bool made) {
  return {Event::Kind::File, "", 0, made};
}
Event received(double fraction) {
  return {Event::Kind::Received, "", fraction};
}
Event failed(bool by_user) {
  return {Event::Kind::Failed, "", 0, by_user};
}
Event finished(bool cut_short) {
  return {Event::Kind::Finished, "", 0, cut_short};
}
Event moved(std::string final_name) {
  return {Event::Kind::Moved, std::move(final_name)};
}

std::string button_of(DownloadButton button) {
  switch (button) {
    case DownloadButton::Cancel:
      return "[cancel]";
    case DownloadButton::OpenFolder:
      return "[open folder]";
    case DownloadButton::None:
      break;
  }
  return "";
}

// Every step as a line, in the order the backend takes them.
void describe(const DownloadSteps& steps, std::vector<std::string>& lines) {
  // A tracker step without a row leaves the notice as it is, and then no row line is written.
  if (const auto& row = steps.row) {
    std::string line = "row " + row->text;
    // Only a row with progress has a fraction. std::to_string prints six decimals, hence
    // "0.250000" in the expected lines.
    if (row->fraction) line += " " + row->percent + " bar " + std::to_string(*row->fraction);
    // The blank is added even when the row has no button, which is why the expected rows for
    // failed and cancelled downloads end in one.
    line += " " + button_of(row->button) + row->button_label;
    lines.push_back(line);
  }
  if (steps.make_partial_file) lines.push_back("make partial file for " + *steps.make_partial_file);
  if (steps.cancel) lines.push_back("cancel");
  if (steps.discard_partial_file) lines.push_back("discard partial file");
  if (steps.move_into_place) lines.push_back("move into place");
}

DownloadSteps feed(DownloadTracker& tracker, const Event& event) {
  switch (event.kind) {
    case Event::Kind::Asked:
      return tracker.destination_asked(event.text);
    case Event::Kind::File:
      return tracker.partial_file(event.flag);
    case Event::Kind::Received:
      return tracker.received(event.fraction);
    case Event::Kind::Failed:
      return tracker.failed(event.flag);
    case Event::Kind::Finished:
      return tracker.finished(event.flag);
    case Event::Kind::Moved:
      // An empty text stands for a move that failed, which the tracker is told by passing no name.
      return tracker.moved(event.text.empty() ? std::nullopt : std::optional(event.text));
  }
  return {};
}

struct Case {
  const char* what;
  std::vector<Event> events;
  std::vector<std::string> steps;
};

// The row shown as soon as the destination is asked for. It contains the file name, so it fits
// only cases whose cleaned name is "a.pdf".
const std::string kRunning = "row 正在下载：a.pdf 0% bar 0.000000 [cancel]取消";
// This copies kRunning during start-up, so it must stay below it: objects in one file are
// initialized in the order of their definitions.
const std::string kStart[] = {kRunning, "make partial file for a.pdf"};

// Puts the two opening steps before the lines that a case expects afterwards, so each case spells
// out only what sets it apart.
std::vector<std::string> after_start(std::vector<std::string> rest) {
  rest.insert(rest.begin(), std::begin(kStart), std::end(kStart));
  return rest;
}

TEST(DownloadTracker, EachCourseOfADownloadGivesItsSteps) {
  // In the progress case 0.004 is still 0%, the figure already shown, so it gives no row. 0.257
  // gives 25%, 0.259 is 25% again and stays silent, and 1.5 is held at 100%. The bar follows the
  // whole percent, not the raw fraction. Once a download has failed, later events add nothing, so
  // the finish that follows a failure causes no second row or removal. Without a partial file
  // there is nothing to discard, and the failure row waits until the engine reports the end,
  // whatever its user flag says.
  const Case cases[] = {
      {"saved under its own name",
       {asked("a.pdf"), file(true), finished(false), moved("a.pdf")},
       after_start({"move into place", "row 已下载：a.pdf [open folder]打开文件夹"})},
      {"saved under a numbered name, which the row shows",
       {asked("a.pdf"), file(true), finished(false), moved("a (1).pdf")},
       after_start({"move into place", "row 已下载：a (1).pdf [open folder]打开文件夹"})},
      {"the suggested name is cleaned before anything is made",
       {asked("../../\xe2\x80\xae"
              "a.pdf")},
       {kRunning, "make partial file for a.pdf"}},
      {"progress shows in whole percents, once per figure",
       {asked("a.pdf"), file(true), received(0.004), received(0.257), received(0.259),
        received(1.5)},
       after_start({"row 正在下载：a.pdf 25% bar 0.250000 [cancel]取消",
                    "row 正在下载：a.pdf 100% bar 1.000000 [cancel]取消"})},
      {"cancelled by the user",
       {asked("a.pdf"), file(true), received(0.5), failed(true), finished(false)},
       after_start({"row 正在下载：a.pdf 50% bar 0.500000 [cancel]取消", "row 已取消下载：a.pdf ",
                    "discard partial file"})},
      {"failed in the network",
       {asked("a.pdf"), file(true), failed(false), finished(false)},
       after_start({"row 下载失败：a.pdf ", "discard partial file"})},
      {"the connection closed before the announced length",
       {asked("a.pdf"), file(true), finished(true)},
       after_start({"row 下载失败：a.pdf ", "discard partial file"})},
      {"no partial file: the download is cancelled, and that is no user's cancel",
       {asked("a.pdf"), file(false), failed(true), finished(false)},
       after_start({"cancel", "row 下载失败：a.pdf "})},
      {"no partial file, and the engine reports only the end",
       {asked("a.pdf"), file(false), finished(false)},
       after_start({"cancel", "row 下载失败：a.pdf "})},
      {"the move into place failed",
       {asked("a.pdf"), file(true), finished(false), moved("")},
       after_start({"move into place", "row 下载失败：a.pdf "})},
      {"failed before it had a name: nothing shows",
       {failed(false), asked("a.pdf"), finished(false)},
       {}},
      {"progress after the end changes nothing",
       {asked("a.pdf"), file(true), failed(false), received(0.7), finished(false)},
       after_start({"row 下载失败：a.pdf ", "discard partial file"})},
  };
  for (const Case& test : cases) {
    // A tracker follows a single download and remembers how far it got, so every case starts with
    // a new one.
    DownloadTracker tracker;
    std::vector<std::string> steps;
    for (const Event& event : test.events) describe(feed(tracker, event), steps);
    EXPECT_EQ(steps, test.steps) << test.what;
  }
}

// A download counts as cut short only when fewer bytes came than were announced, as with 400 of
// 1000. An announced length of 0 gives nothing to compare with. With a content coding, the
// announced and received sizes may measure different forms of the data, so 400 of 1000 proves
// nothing.
TEST(DownloadTracker, AShortenedDownloadIsToldOnlyWhenTheLengthsCompare) {
  const struct {
    std::uint64_t announced;
    bool content_coded;
    std::uint64_t received;
    bool cut_short;
  } cases[] = {
      {1000, false, 400, true}, {1000, false, 1000, false}, {1000, false, 1200, false},
      {0, false, 400, false},   {1000, true, 400, false},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(shell::cut_short(test.announced, test.content_coded, test.received), test.cut_short)
        << test.announced << " announced, " << test.received << " received";
  }
}

}  // namespace
