#include <gtest/gtest.h>

#include <string>

#include "shell/downloads/download_names.h"

namespace shell {
namespace {

struct NameCase {
  const char* suggested;
  const char* saved;
};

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
  for (int i = 0; i < 100; ++i) chinese += "瓦";  // 300 bytes
  const std::string saved = safe_file_name(chinese + ".mp4");
  EXPECT_LE(saved.size(), 200u);
  EXPECT_EQ(saved.substr(saved.size() - 4), ".mp4");
  EXPECT_EQ((saved.size() - 4) % 3, 0u) << "cut inside a character";
  EXPECT_EQ(safe_file_name(std::string(300, 'a')), std::string(200, 'a'));
  // A cut just after a blank or a dot leaves none at the end.
  EXPECT_EQ(safe_file_name(std::string(199, 'a') + " " + std::string(50, 'b')),
            std::string(199, 'a'));
  EXPECT_EQ(safe_file_name(std::string(198, 'a') + ". " + std::string(50, 'b') +
                           ".an-extension-too-long-to-keep"),
            std::string(198, 'a'));
}

TEST(DownloadNames, AlternativesAreNumberedBeforeTheExtension) {
  const struct {
    const char* name;
    int n;
    const char* numbered;
  } cases[] = {
      {"report.pdf", 0, "report.pdf"},       {"report.pdf", 1, "report (1).pdf"},
      {"report.pdf", 12, "report (12).pdf"}, {"README", 2, "README (2)"},
      {"a.tar.gz", 1, "a.tar (1).gz"},       {"下载", 3, "下载 (3)"},
  };
  for (const auto& name : cases) {
    EXPECT_EQ(numbered_file_name(name.name, name.n), name.numbered) << name.name;
  }
}

}  // namespace
}  // namespace shell
