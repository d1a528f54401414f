// A download's partial file: hidden while it fills, put under a name only
// where no file has it, and gone unless it was put in place.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "shell/os/partial_file.h"

namespace shell {
namespace {

namespace fs = std::filesystem;

class PartialFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        fs::temp_directory_path() / ("vanu-partial-file-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string path(const std::string& name) const { return (folder_ / name).string(); }
  static void write(const std::string& path, const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before a later line reads or moves it.
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string read(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
  }
  std::size_t files() const {
    // The iterator skips "." and ".." but not dot-files, so a partial file that is still hidden
    // counts too.
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder_), {}));
  }

  fs::path folder_;
};

TEST_F(PartialFileTest, ItFillsHiddenAndTakesOnlyAFreeName) {
  auto file = PartialFile::create(folder_.string(), "report.pdf");
  ASSERT_TRUE(file);
  const std::string partial = file->path();
  EXPECT_EQ(fs::path(partial).parent_path(), folder_);
  EXPECT_EQ(fs::path(partial).filename().string().front(), '.') << partial;
  write(partial, "the download's bytes");
  write(path("report.pdf"), "the user's own file");

  EXPECT_EQ(file->move_to_new(path("report.pdf")), NameClaim::Taken);
  EXPECT_EQ(read(path("report.pdf")), "the user's own file");
  // A target folder that does not exist gives Refused rather than Taken. Neither failure uses up
  // the partial file: the next move, on the same object, still delivers its bytes.
  EXPECT_EQ(file->move_to_new(path("missing/report.pdf")), NameClaim::Refused);
  EXPECT_EQ(file->move_to_new(path("report (1).pdf")), NameClaim::Claimed);
  EXPECT_EQ(read(path("report (1).pdf")), "the download's bytes");
  EXPECT_FALSE(fs::exists(partial));
  file.reset();
  // The two are report.pdf and report (1).pdf. Once a name is claimed, destroying the object must
  // leave the file under that name alone.
  EXPECT_EQ(files(), 2u) << "the file put in place went with its partial file";
}

TEST_F(PartialFileTest, AFileNeverPutInPlaceIsGone) {
  {
    auto file = PartialFile::create(folder_.string(), "broken.bin");
    ASSERT_TRUE(file);
    write(file->path(), "some of the bytes");
    // Shows that the file did exist on disk, so the zero after the scope closes is the
    // destructor's work and not a file that was never written.
    EXPECT_EQ(files(), 1u);
  }
  EXPECT_EQ(files(), 0u);
  EXPECT_FALSE(PartialFile::create(path("missing"), "a.bin")) << "a folder that is not there";
}

}  // namespace
}  // namespace shell
