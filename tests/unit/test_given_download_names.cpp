// The paths given to downloads that the engine writes itself: in the folder
// it chose, cleaned, and never one already given in this run or taken by a
// file, whatever the case of its letters.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "shell/downloads/given_download_names.h"

namespace shell {
namespace {

constexpr char kFolder[] = "C:\\Users\\vanu\\Downloads\\";

TEST(GivenDownloadNames, EachDownloadGetsAPathOfItsOwn) {
  const struct {
    const char* what;
    std::vector<std::string> engine_names;  // one download each, in this run
    std::set<std::string> files;            // already in the folder
    std::vector<std::optional<std::string>> given;
  } cases[] = {
      {"a free name", {"report.pdf"}, {}, {"report.pdf"}},
      {"a file there", {"report.pdf"}, {"report.pdf"}, {"report (1).pdf"}},
      {"the same name twice in a run, before either file is written",
       {"report.pdf", "report.pdf"},
       {},
       {"report.pdf", "report (1).pdf"}},
      {"names that differ only in case are one on Windows",
       {"Report.PDF", "report.pdf"},
       {},
       {"Report.PDF", "report (1).pdf"}},
      {"a direction mark and reserved characters",
       {"年度报告\xe2\x80\xae"
        "fdp.exe",
        "a:b?.txt"},
       {"年度报告fdp.exe"},
       {"年度报告fdp (1).exe", "a_b_.txt"}},
  };
  for (const auto& test : cases) {
    GivenDownloadNames names;
    std::vector<std::optional<std::string>> given;
    const auto exists = [&](const std::string& path) {
      return path.starts_with(kFolder) && test.files.contains(path.substr(sizeof(kFolder) - 1));
    };
    for (const std::string& name : test.engine_names) {
      const auto path = names.path_for(kFolder + name, exists);
      if (path) {
        ASSERT_TRUE(path->starts_with(kFolder)) << *path;
      }
      given.push_back(path ? std::optional(path->substr(sizeof(kFolder) - 1)) : std::nullopt);
    }
    EXPECT_EQ(given, test.given) << test.what;
  }
}

TEST(GivenDownloadNames, NoPathWhenEveryAlternativeIsTaken) {
  GivenDownloadNames names;
  EXPECT_EQ(names.path_for(std::string(kFolder) + "a.txt", [](const std::string&) { return true; }),
            std::nullopt);
  // The same folder with room gives a path again.
  EXPECT_EQ(
      names.path_for(std::string(kFolder) + "a.txt", [](const std::string&) { return false; }),
      std::string(kFolder) + "a.txt");
}

}  // namespace
}  // namespace shell
