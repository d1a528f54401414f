/*
 * Checks the path from a name suggested by a server to a name that a download may be saved under.
 * safe_file_name reduces the suggestion to one plain file name, without_windows_reserved replaces
 * characters that Windows refuses, and numbered_file_name forms the alternatives. claim_free_name
 * offers those alternatives in turn to a callback, until one is claimed, one is refused or the
 * numbers run out. The folder is played by a set of names in memory, so the file system is not
 * touched.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "shell/downloads/download_names.h"

namespace shell {
namespace {

struct NameCase {
  const char* suggested;
  const char* saved;
};

// Only what follows the last slash or backslash counts, so "dir/" leaves nothing and falls back to
// the default name, as names made only of dots do. Leading blanks and dots go, trailing ones too,
// and control and direction characters vanish without a substitute. Bytes that are not UTF-8
// become the replacement character instead.
TEST(DownloadNames, SuggestedNamesBecomeOnePlainFileName) {
  const NameCase cases[] = {
      {"report.pdf", "report.pdf"},
      {"视频 01.mp4", "视频 01.mp4"},
      {"../../x", "x"},
      {"/etc/passwd", "passwd"},
      {"..\\..\\windows\\evil.exe", "evil.exe"},
      {"dir/", "下载"},
      {"..", "下载"},
      {"...", "下载"},
      {"", "下载"},
      {"  .bashrc", "bashrc"},
      {".hidden.txt", "hidden.txt"},
      {"name.txt. . ", "name.txt"},
      {"a\nb\tc\x7f"
       "d.txt",
       "abcd.txt"},
      {"\xc2\x85next.txt", "next.txt"},                  // a C1 control
      {"invoice\xe2\x80\xaetxt.exe", "invoicetxt.exe"},  // right-to-left override
      {"\xe2\x81\xa6x\xe2\x81\xa9.sh", "x.sh"},          // directional isolates
      {"invoice\xd8\x9ctxt.exe", "invoicetxt.exe"},      // Arabic letter mark
      // Names from a server need not be UTF-8; what is saved always is.
      {"a\xff.txt", "a\xef\xbf\xbd.txt"},
      {"b\xe7\x93.txt", "b\xef\xbf\xbd.txt"},
  };
  for (const NameCase& name : cases) {
    EXPECT_EQ(safe_file_name(name.suggested), name.saved) << name.suggested;
  }
}

TEST(DownloadNames, LongNamesAreShortenedAtACharacterKeepingTheExtension) {
  std::string chinese;
  // Each character takes three bytes. Of the 200 allowed, four go to ".mp4", and the remaining 196
  // hold at most 65 whole characters, which is 195 bytes.
  for (int i = 0; i < 100; ++i) chinese += "瓦";  // 300 bytes
  const std::string saved = safe_file_name(chinese + ".mp4");
  EXPECT_LE(saved.size(), 200u);
  EXPECT_EQ(saved.substr(saved.size() - 4), ".mp4");
  EXPECT_EQ((saved.size() - 4) % 3, 0u) << "cut inside a character";
  EXPECT_EQ(safe_file_name(std::string(300, 'a')), std::string(200, 'a'));
  // A cut just after a blank or a dot leaves none at the end.
  EXPECT_EQ(safe_file_name(std::string(199, 'a') + " " + std::string(50, 'b')),
            std::string(199, 'a'));
  // The extension is too long to keep, so the cut falls at 200 bytes, just after the dot and the
  // blank. Both are then stripped, which leaves the 198 letters.
  EXPECT_EQ(safe_file_name(std::string(198, 'a') + ". " + std::string(50, 'b') +
                           ".an-extension-too-long-to-keep"),
            std::string(198, 'a'));
}

TEST(DownloadNames, NamesForWindowsLoseTheCharactersItRefuses) {
  // Each refused character becomes one underscore, so the length stays the same and neighbouring
  // parts do not run together.
  EXPECT_EQ(without_windows_reserved("a<b>c:d\"e|f?g*h.txt"), "a_b_c_d_e_f_g_h.txt");
  EXPECT_EQ(without_windows_reserved("视频 01.mp4"), "视频 01.mp4");
}

// Number 0 is the name itself. The number goes before the last dot, hence "a.tar (1).gz", but a
// dot at the very start begins no extension, so ".bashrc" is numbered at its end.
TEST(DownloadNames, AlternativesAreNumberedBeforeTheExtension) {
  const struct {
    const char* name;
    int n;
    const char* numbered;
  } cases[] = {
      {"report.pdf", 0, "report.pdf"},       {"report.pdf", 1, "report (1).pdf"},
      {"report.pdf", 12, "report (12).pdf"}, {"README", 2, "README (2)"},
      {"a.tar.gz", 1, "a.tar (1).gz"},       {"下载", 3, "下载 (3)"},
      {".bashrc", 1, ".bashrc (1)"},         {"a.", 1, "a (1)."},
      {"clip.mp4", 9999, "clip (9999).mp4"},
  };
  for (const auto& name : cases) {
    EXPECT_EQ(numbered_file_name(name.name, name.n), name.numbered) << name.name;
  }
}

// Claims as the download folder answers them: the names in `taken` are taken,
// `refused` is refused by the system, any other is claimed.
struct Folder {
  std::set<std::string> taken;
  std::string refused;
  // Every name asked for is kept in order, so a test can tell how many alternatives were tried and
  // which came last.
  std::vector<std::string> offered;

  NameClaim claim(const std::string& name) {
    offered.push_back(name);
    if (name == refused) return NameClaim::Refused;
    return taken.contains(name) ? NameClaim::Taken : NameClaim::Claimed;
  }
};

// The search takes the first gap: with "report.pdf" and "report (2).pdf" taken, the second offer,
// "report (1).pdf", wins. A refusal ends the search at once with no name, since trying further
// numbers would not help where the system says no.
TEST(DownloadNames, AFreeNameIsTheFirstAlternativeThatTheFolderLetsBeClaimed) {
  const struct {
    const char* what;
    const char* name;
    std::set<std::string> taken;
    std::string refused;
    std::optional<std::string> claimed;
    std::size_t offers;
  } cases[] = {
      {"free", "report.pdf", {}, "", "report.pdf", 1},
      {"taken", "report.pdf", {"report.pdf"}, "", "report (1).pdf", 2},
      {"taken twice", "report.pdf", {"report.pdf", "report (1).pdf"}, "", "report (2).pdf", 3},
      {"a gap is used", "report.pdf", {"report.pdf", "report (2).pdf"}, "", "report (1).pdf", 2},
      {"no extension", "README", {"README"}, "", "README (1)", 2},
      {"a dotfile keeps its name whole", ".profile", {".profile"}, "", ".profile (1)", 2},
      {"refused by the system", "report.pdf", {"report.pdf"}, "report (1).pdf", std::nullopt, 2},
  };
  for (const auto& test : cases) {
    Folder folder{test.taken, test.refused, {}};
    const auto claimed =
        claim_free_name(test.name, [&](const std::string& name) { return folder.claim(name); });
    EXPECT_EQ(claimed, test.claimed) << test.what;
    EXPECT_EQ(folder.offered.size(), test.offers) << test.what;
  }
}

TEST(DownloadNames, AFolderWithEveryAlternativeTakenGivesNoName) {
  Folder folder;
  // This takes all 10000 alternatives, the plain name and the numbers 1 to 9999, so the search
  // must stop by itself.
  for (int n = 0; n <= 9999; ++n) folder.taken.insert(numbered_file_name("clip.mp4", n));
  const auto claim = [&](const std::string& name) { return folder.claim(name); };
  EXPECT_EQ(claim_free_name("clip.mp4", claim), std::nullopt);
  EXPECT_EQ(folder.offered.back(), "clip (9999).mp4");
  // One more free alternative would have been found.
  folder.taken.erase("clip (9999).mp4");
  EXPECT_EQ(claim_free_name("clip.mp4", claim), "clip (9999).mp4");
}

}  // namespace
}  // namespace shell
