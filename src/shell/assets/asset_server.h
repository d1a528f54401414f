// The packaged assets as the schemes serve them: each file is decompressed on
// its first request and kept, so that asking again (a reload, a frame, the
// error page's retries) costs a lookup instead of a decompression, which for
// the splash picture is several times a plain read of the file.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/assets/packaged_assets.h"

namespace shell {

class AssetServer {
 public:
  // `table` must outlive the server. `page_head` goes at the start of the
  // <head> of every HTML page served, so what only the shell's own pages may
  // know reaches them and nothing else.
  explicit AssetServer(const AssetTable& table, std::string page_head = {});
  AssetServer(const AssetServer&) = delete;
  AssetServer& operator=(const AssetServer&) = delete;

  // As serve_asset; null when nothing matches or the bytes are corrupt (which
  // is not kept, so each request reports it). Main thread.
  std::shared_ptr<const ServedAsset> serve(std::string_view url_path);
  const AssetTable& table() const { return table_; }

 private:
  const AssetTable& table_;
  const std::string page_head_;
  std::map<std::string, std::shared_ptr<const ServedAsset>, std::less<>> served_;  // by key
};

// `html` with `markup` just inside its <head>, or before everything when it
// has none.
std::vector<std::uint8_t> with_head_markup(const std::vector<std::uint8_t>& html,
                                           std::string_view markup);

}  // namespace shell
