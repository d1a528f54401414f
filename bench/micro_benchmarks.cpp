// Costs of the program's hot paths next to the plain operation each replaces:
// serving a packaged asset (and its first, decompressing request) against
// reading the uncompressed file, and one
// debug-log line against one buffered write of the same line.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/debug_log.h"
#include "app/embedded.h"
#include "shell/assets/asset_server.h"
#include "shell/assets/packaged_assets.h"

namespace {

const std::filesystem::path kFrontend = VANU_PAGES_DIR;

// As the view's scheme handler serves it: the first request decompresses, the
// rest find it kept.
void ServeAsset(benchmark::State& state, const char* key) {
  const auto table = vanu::embedded::packaged_assets();
  shell::AssetServer assets(table);
  for (auto _ : state) {
    auto served = assets.serve(key);
    benchmark::DoNotOptimize(served);
  }
}

void DecompressAsset(benchmark::State& state, const char* key) {
  const auto table = vanu::embedded::packaged_assets();
  for (auto _ : state) {
    auto served = shell::serve_asset(table, key);
    benchmark::DoNotOptimize(served);
  }
}

void ReadUncompressedFile(benchmark::State& state, const char* name) {
  const auto path = kFrontend / name;
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
    benchmark::DoNotOptimize(bytes);
  }
}

class TemporaryHome {
 public:
  TemporaryHome() {
    char pattern[] = "/tmp/vanu-bench-XXXXXX";
    directory_ = mkdtemp(pattern);
    setenv("HOME", directory_.c_str(), 1);
  }
  ~TemporaryHome() { std::filesystem::remove_all(directory_); }
  std::filesystem::path file(const char* name) const { return directory_ / name; }

 private:
  std::filesystem::path directory_;
};

const std::string kLine = "[nav] http://127.0.0.1:47801/exeIndex.php";

void DebugLogLine(benchmark::State& state) {
  TemporaryHome home;
  for (auto _ : state) vanu::DebugLog(kLine);
}

void BufferedWrite(benchmark::State& state) {
  TemporaryHome home;
  FILE* file = std::fopen(home.file("buffered.log").c_str(), "a");
  const std::string line = "[native] " + kLine + "\n";
  for (auto _ : state) std::fwrite(line.data(), 1, line.size(), file);
  std::fclose(file);
}

BENCHMARK_CAPTURE(ServeAsset, startup_png, "/startup.png")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(DecompressAsset, startup_png, "/startup.png")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ReadUncompressedFile, startup_png, "startup.png")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ServeAsset, index_html, "/index.html")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ReadUncompressedFile, index_html, "index.html")->Unit(benchmark::kMicrosecond);
BENCHMARK(DebugLogLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BufferedWrite)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
