// The two start-up workers: each writes exactly one log line for its outcome.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "app/embedded.h"
#include "app/startup_navigation.h"
#include "app/window_icon.h"
#include "fake_shell.h"
#include "log_file.h"

namespace vanu {
namespace {

using std::chrono::nanoseconds;
using testing::FakeApp;
using testing::TemporaryProfile;

constexpr char kStartUrl[] = "https://h5.example.test/exeIndex.php";

TEST(StartupNavigation, NavigatesTheMainWindowAndLogsOk) {
  TemporaryProfile profile;
  auto app = std::make_shared<FakeApp>();
  auto window = app->add_window("vanu");
  // Runs with no delay and on this thread: the results are read right after the call, with no
  // waiting.
  navigate_after(app, nanoseconds(0), kStartUrl);
  EXPECT_EQ(window->navigations(), std::vector<std::string>{kStartUrl});
  EXPECT_EQ(profile.log_lines(), std::vector<std::string>{"[native] navigate OK -> exeIndex.php"});
}

// The fake window records the navigations it accepts. In the first row the only window is labelled
// "other", so the empty record also shows that the worker does not fall back to another window.
TEST(StartupNavigation, EachFailureLogsItsOneLineAndNavigatesNowhere) {
  struct Case {
    const char* name;
    const char* window_label;
    const char* url;
    bool refuse;
    const char* line_prefix;
  };
  const Case cases[] = {
      {"no main window", "other", kStartUrl, false, "[native] navigate: window not found"},
      {"url without scheme", "vanu", "exeIndex.php", false, "[native] url parse ERR: "},
      {"url that is not one", "vanu", "https://exa mple.test:99999/", false,
       "[native] url parse ERR: "},
      {"shell refuses", "vanu", kStartUrl, true,
       "[native] navigate ERR: event loop is not running"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryProfile profile;
    auto app = std::make_shared<FakeApp>();
    auto window = app->add_window(c.window_label);
    if (c.refuse) window->refuse_navigate("event loop is not running");
    navigate_after(app, nanoseconds(0), c.url);
    const auto lines = profile.log_lines();
    ASSERT_EQ(lines.size(), 1u);
    // Only the beginning is compared, because the words after "ERR: " come from the parser or the
    // shell.
    EXPECT_TRUE(lines[0].starts_with(c.line_prefix)) << lines[0];
    // Lines ending in "ERR: " must be followed by a reason; "window not found" is already complete
    // and is left out of this check.
    if (std::string(c.line_prefix).ends_with("ERR: ")) {
      EXPECT_GT(lines[0].size(), std::string(c.line_prefix).size()) << "the error says why";
    }
    EXPECT_TRUE(window->navigations().empty());
  }
}

// The start URL is compiled in, so a bad one would otherwise show up only as a parse error in the
// log at run time.
TEST(StartupNavigation, TheBuiltInStartUrlParses) {
  EXPECT_TRUE(shell::Url::parse(embedded::StartUrl()));
}

TEST(WindowIcon, DecodesTheEmbeddedIconAndSetsIt) {
  TemporaryProfile profile;
  auto app = std::make_shared<FakeApp>();
  auto window = app->add_window("vanu");
  set_icon_after(app, nanoseconds(0), embedded::WindowIconImage());
  EXPECT_EQ(profile.log_lines(), std::vector<std::string>{"[native] set_icon OK 512x512"});
  ASSERT_EQ(window->icons().size(), 1u);
  EXPECT_EQ(window->icons()[0].width, 512u);
  EXPECT_EQ(window->icons()[0].height, 512u);
  // Four bytes a pixel with no row padding: 512 * 512 * 4 = 1048576 bytes.
  EXPECT_EQ(window->icons()[0].rgba.size(), 512u * 512u * 4u);
}

TEST(WindowIcon, EachFailureLogsItsOneLineAndLeavesTheIcon) {
  const auto png = embedded::WindowIconImage();
  const std::vector<std::uint8_t> real(png.begin(), png.end());
  // Half the file keeps a valid signature and header, so the failure has to come from the missing
  // image data.
  const std::vector<std::uint8_t> truncated(real.begin(), real.begin() + real.size() / 2);
  // These bytes begin like a GIF, and the worker is expected to report them as a decode error too.
  const std::vector<std::uint8_t> no_signature = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0};
  std::vector<std::uint8_t> corrupt_header = real;
  // Byte 16 is the first byte of the width: 8 bytes of signature, 4 of chunk length and 4 of chunk
  // type come before it.
  corrupt_header[16] ^= 0xFF;  // width inside IHDR: its checksum no longer matches

  struct Case {
    const char* name;
    const char* window_label;
    // Points at the vectors above, which must outlive the table.
    const std::vector<std::uint8_t>* image;
    bool refuse;
    const char* line_prefix;
  };
  const Case cases[] = {
      {"no main window", "other", &real, false, "[native] set_icon: window not found"},
      {"no known signature", "vanu", &no_signature, false, "[native] icon decode ERR: "},
      {"truncated PNG", "vanu", &truncated, false, "[native] icon decode ERR: "},
      {"corrupt header", "vanu", &corrupt_header, false, "[native] icon decode ERR: "},
      {"shell refuses", "vanu", &real, true, "[native] set_icon ERR: window not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryProfile profile;
    auto app = std::make_shared<FakeApp>();
    auto window = app->add_window(c.window_label);
    // The refusal uses the same words as a failed lookup on purpose of the table: only the "ERR: "
    // in the expected line separates a shell that refused from a window that was not there.
    if (c.refuse) window->refuse_set_icon("window not found");
    set_icon_after(app, nanoseconds(0), *c.image);
    const auto lines = profile.log_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with(c.line_prefix)) << lines[0];
    EXPECT_TRUE(window->icons().empty());
  }
}

// Calls the decoder directly with the worker's size limit, so a replaced icon that no longer fits
// shows the decoder's own message here.
TEST(WindowIcon, TheEmbeddedIconIsA512SquareRgbaPng) {
  const auto decoded = shell::decode_image(embedded::WindowIconImage(), kIconDecodeLimit);
  ASSERT_TRUE(decoded) << decoded.error().message;
  EXPECT_EQ(decoded.value().width, 512u);
  EXPECT_EQ(decoded.value().height, 512u);
}

}  // namespace
}  // namespace vanu
