// The packaged assets as the schemes serve them: each file is decompressed on
// its first request and kept, so that asking again (a reload, a frame, the
// error page's retries) costs a lookup instead of a decompression, which for
// the splash picture is several times a plain read of the file.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "shell/assets/packaged_assets.h"

namespace shell {

class AssetServer {
 public:
  // `table` must outlive the server.
  explicit AssetServer(const AssetTable& table);
  AssetServer(const AssetServer&) = delete;
  AssetServer& operator=(const AssetServer&) = delete;

  // As serve_asset; null when nothing matches or the bytes are corrupt (which
  // is not kept, so each request reports it). Main thread.
  std::shared_ptr<const ServedAsset> serve(std::string_view url_path);
  const AssetTable& table() const { return table_; }

 private:
  const AssetTable& table_;
  std::map<std::string, std::shared_ptr<const ServedAsset>, std::less<>> served_;  // by key
};

}  // namespace shell
