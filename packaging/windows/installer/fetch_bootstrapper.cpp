// Downloads the engine runtime's bootstrapper for the installer and keeps it
// only when it is a Windows program fetched from an accepted address. The
// installer runs what this writes; it reads the outcome from the exit code
// and shows its own text for it, with the detail printed here.
//
//   vanu-fetch-bootstrapper [--allow-loopback-http] URL OUTPUT
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "http_download.h"
#include "windows_executable.h"

namespace {

// The installer script maps these codes to its messages.
enum class Exit : int {
  fetched = 0,
  usage = 2,
  address_refused = 3,
  connection_failed = 4,
  http_error = 5,
  not_executable = 6,
  write_failed = 7,
};

int report(Exit code, const char* detail) {
  std::fputs(detail, stdout);
  return static_cast<int>(code);
}

int report_failed_download(const installer::Download& outcome) {
  using installer::DownloadResult;
  switch (outcome.result) {
    case DownloadResult::address_refused:
      return report(Exit::address_refused, "address not accepted");
    case DownloadResult::http_error:
      std::printf("HTTP %lu", outcome.status);
      return static_cast<int>(Exit::http_error);
    case DownloadResult::too_large:
      return report(Exit::not_executable, "too large for the bootstrapper");
    default:
      return report(Exit::connection_failed, "connection failed");
  }
}

bool write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.close();
  return !file.fail();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  auto rule = installer::AddressRule::https_only;
  int first = 1;
  if (argc > 1 && std::wstring_view(argv[1]) == L"--allow-loopback-http") {
    rule = installer::AddressRule::https_or_loopback_http;
    first = 2;
  }
  if (argc - first != 2) {
    return report(Exit::usage, "usage: vanu-fetch-bootstrapper [--allow-loopback-http] URL OUTPUT");
  }
  const installer::Download outcome = installer::download(argv[first], rule);
  if (outcome.result != installer::DownloadResult::fetched) return report_failed_download(outcome);
  if (!installer::is_windows_executable(outcome.body)) {
    return report(Exit::not_executable, "not a Windows executable");
  }
  if (!write_file(argv[first + 1], outcome.body)) return report(Exit::write_failed, "cannot write");
  return report(Exit::fetched, "fetched");
}
