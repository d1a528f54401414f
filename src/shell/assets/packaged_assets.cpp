/*
 * Serving has two halves that callers can also use apart: a URL path is resolved to a table key,
 * then the bytes under that key are decompressed and given a content type. The name's extension
 * decides the type first, and the decompressed content is examined only when the extension says
 * nothing. Nothing is kept between calls, so each call to decode_asset decompresses afresh.
 */
#include "shell/assets/packaged_assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <utility>

#include "shell/formats/image.h"
#include "shell/formats/percent_decode.h"
#include "shell/formats/utf8.h"

namespace shell {
namespace {

constexpr std::string_view kFallbackName = "index.html";

constexpr std::string_view kHtmlType = "text/html;charset=utf-8";
constexpr std::string_view kPngType = "image/png";
constexpr std::string_view kUnknownType = "application/octet-stream";

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return lower;
}

// Gives an empty view when the extension is missing or unknown, which tells decode_asset to look
// at the content instead.
std::string_view type_by_extension(std::string_view key) {
  const std::size_t dot = key.rfind('.');
  const std::size_t slash = key.rfind('/');
  // A dot before the last slash belongs to a directory: in "/v1.2/readme" the dot is at 3 and the
  // slash at 5, so there is no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  const std::string extension = ascii_lower(key.substr(dot + 1));
  if (extension == "html" || extension == "htm") return kHtmlType;
  if (extension == "png") return kPngType;
  return {};
}

// Only the text is lower-cased, so tag must be given in lower case. A delimiter has to follow the
// tag: "<html>" and "<HTML lang" match, while "<htmlx" and a text that ends right after the tag do
// not.
bool starts_with_html_tag(std::string_view text, std::string_view tag) {
  if (text.size() <= tag.size() || ascii_lower(text.substr(0, tag.size())) != tag) return false;
  const char after = text[tag.size()];
  return after == ' ' || after == '>' || after == '\t' || after == '\n' || after == '\r' ||
         after == '\f';
}

// For files whose name does not tell: the PNG signature, or an HTML document
// start after an optional byte order mark and white space.
std::string_view type_by_content(const std::vector<std::uint8_t>& bytes) {
  if (has_png_signature(bytes)) return kPngType;
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const std::size_t start = text.find_first_not_of(" \t\n\r\f");
  if (start == std::string_view::npos) return kUnknownType;
  text.remove_prefix(start);
  if (starts_with_html_tag(text, "<!doctype html") || starts_with_html_tag(text, "<html")) {
    return kHtmlType;
  }
  return kUnknownType;
}

// The table does not store the original sizes, so the output grows as needed.
std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> input) {
  const std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance);
  if (!decoder) return std::nullopt;
  // A first guess of four times the input, so 3000 bytes get 12000. The floor of 4096 also keeps
  // the size above zero, without which the doubling below would never grow it.
  std::vector<std::uint8_t> output(std::max<std::size_t>(4096, input.size() * 4));
  std::size_t available_in = input.size();
  const std::uint8_t* next_in = input.data();
  std::size_t written = 0;
  for (;;) {
    // Progress is kept as an offset and the pointer is worked out anew each round, because resize
    // may move the buffer.
    std::size_t available_out = output.size() - written;
    std::uint8_t* next_out = output.data() + written;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    written = output.size() - available_out;
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
      output.resize(output.size() * 2);
      continue;
    }
    // Truncated input, a corrupt stream and bytes after the stream's end all
    // mean the table holds something other than what the build compressed.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0) return std::nullopt;
    // Cuts off the unused tail, so the vector's size is the file's real size.
    output.resize(written);
    return output;
  }
}

}  // namespace

std::optional<std::string> resolve_asset_key(const AssetTable& table, std::string_view url_path) {
  // Only one slash is dropped. The path "/" becomes empty here and so takes the fallback name
  // below.
  if (url_path.ends_with('/')) url_path.remove_suffix(1);
  std::string name = replace_invalid_utf8(percent_decode(url_path));
  if (name.empty()) {
    name = kFallbackName;
  } else if (name.starts_with('/')) {
    name.erase(0, 1);
  }
  // The order is the priority. "/about/" tries "/about", "/about.html", "/about/index.html" and
  // then "/index.html", so an unknown path gets the fallback page rather than nothing.
  const std::string candidates[] = {
      "/" + name,
      "/" + name + ".html",
      "/" + name + "/index.html",
      "/" + std::string(kFallbackName),
  };
  for (const std::string& key : candidates) {
    if (table.files.contains(key)) return key;
  }
  return std::nullopt;
}

std::optional<ServedAsset> decode_asset(const AssetTable& table, std::string key) {
  // The result of find is used without a test for a miss, so pass only a key that
  // resolve_asset_key returned for this same table.
  std::optional<std::vector<std::uint8_t>> bytes = brotli_decompress(table.files.find(key)->second);
  if (!bytes) return std::nullopt;
  std::string_view type = type_by_extension(key);
  if (type.empty()) type = type_by_content(*bytes);
  // The type is a view of one of the constants above and never of the key, so it stays valid when
  // the key is moved.
  return ServedAsset{std::move(key), std::move(*bytes), std::string(type)};
}

std::optional<ServedAsset> serve_asset(const AssetTable& table, std::string_view url_path) {
  std::optional<std::string> key = resolve_asset_key(table, url_path);
  if (!key) return std::nullopt;
  return decode_asset(table, std::move(*key));
}

}  // namespace shell
