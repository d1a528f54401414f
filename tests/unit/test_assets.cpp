/*
 * Checks the way from a request path to served bytes: resolve_asset_key picks a table key,
 * serve_asset decompresses that entry and names its content type, and AssetServer keeps the result
 * for later requests. Most of these tests build their own table through TestTable, which
 * compresses content with Brotli as it is added. The later ones take the table and icons embedded
 * in this build and compare them with the source tree under VANU_SOURCE_DIR. PNG and icon files
 * are taken apart by small readers defined here, which report malformed input as test failures.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/embedded.h"
#include "shell/assets/asset_server.h"
#include "shell/assets/packaged_assets.h"

namespace shell {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ByteSpan = std::span<const std::uint8_t>;

constexpr std::string_view kHtml = "text/html;charset=utf-8";
constexpr std::string_view kPng = "image/png";
constexpr std::string_view kUnknown = "application/octet-stream";

// Must match the text in the frontend pages letter for letter: as_built replaces it, and another
// test demands that it is present.
constexpr std::string_view kStartUrlPlaceholder = "@VANU_START_URL@";

// Copies the view's full length, so embedded NUL bytes survive, and a char such as \x89 becomes
// the byte 0x89.
Bytes bytes_of(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

Bytes read_file(const std::filesystem::path& path) {
  // Binary mode keeps Windows from translating line ends, which would break the byte comparisons.
  std::ifstream in(path, std::ios::binary);
  // An ASSERT cannot be used in a function that returns a value, so an unreadable file is reported
  // and then yields no bytes.
  EXPECT_TRUE(in) << "cannot read " << path;
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes brotli_compress(const Bytes& input) {
  Bytes output(BrotliEncoderMaxCompressedSize(input.size()));
  // Goes in as the room available and comes back as the bytes written, hence the resize
  // afterwards.
  std::size_t size = output.size();
  EXPECT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW,
                                    BROTLI_MODE_GENERIC, input.size(), input.data(), &size,
                                    output.data()));
  output.resize(size);
  return output;
}

// An asset table that owns the compressed bytes its spans point at.
class TestTable {
 public:
  TestTable() = default;
  // Moving a list hands over its nodes, so the spans still point at live bytes. A copy would hold
  // spans into the source's storage, which is why copying is deleted.
  TestTable(TestTable&&) = default;
  TestTable(const TestTable&) = delete;
  TestTable& operator=(const TestTable&) = delete;

  TestTable& add(std::string key, const Bytes& content) {
    return add_compressed(std::move(key), brotli_compress(content));
  }
  // Takes the bytes as they are, which lets a test store damaged data. Returns the table so that
  // calls can be chained.
  TestTable& add_compressed(std::string key, Bytes compressed) {
    const Bytes& stored = storage_.emplace_back(std::move(compressed));
    // The span must refer to the stored element, not to the parameter, which ends with the call. A
    // repeated key takes the new span, and the old bytes stay in storage unused.
    table_.files.insert_or_assign(std::move(key), ByteSpan(stored));
    return *this;
  }
  const AssetTable& table() const { return table_; }

 private:
  std::list<Bytes> storage_;  // nodes never move, so the spans stay valid
  AssetTable table_;
};

// ---------------------------------------------------------------------------
// Lookup

const AssetTable& lookup_table() {
  // Built once and kept until the process ends, so the reference returned below stays valid for
  // all the parameterised cases.
  static const TestTable files = [] {
    TestTable table;
    // Some names compete on purpose: /about exists with and without .html, and /guide both as a
    // page and as a folder. Others are missing on purpose, such as /startup.html.
    for (const char* key : {
             "/index.html",
             "/splash.html",
             "/startup.png",
             "/about",
             "/about.html",
             "/guide.html",
             "/guide/index.html",
             "/docs/index.html",
             "/瓦.html",
             "/\uFFFD.html",
             "/\uFFFD\uFFFD.html",
             "/\uFFFD\uFFFD\uFFFD.html",
             "/%zz.html",
             "/100%.html",
             "/a%4.html",
         }) {
      table.add(key, bytes_of(key));
    }
    return table;
  }();
  return files.table();
}

struct LookupCase {
  std::string_view path;
  std::string_view key;
};

// GoogleTest uses this to print the parameter when a case fails.
std::ostream& operator<<(std::ostream& out, const LookupCase& c) {
  return out << '"' << c.path << "\" -> \"" << c.key << '"';
}

class ResolveAssetKey : public testing::TestWithParam<LookupCase> {};

TEST_P(ResolveAssetKey, FindsTheExpectedFile) {
  const std::optional<std::string> key = resolve_asset_key(lookup_table(), GetParam().path);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(*key, GetParam().key);
}

// Traced examples: /guide is no key, but /guide.html is, so /guide/index.html is not reached.
// /splash.html// loses one slash, and /splash.html/ is no key, so the fallback answers.
// /spl%2561sh decodes once to /spl%61sh, which matches nothing. In /%e7%93%ff the first two bytes
// begin a character that FF cannot finish, so they give one replacement character and FF gives
// another.
INSTANTIATE_TEST_SUITE_P(
    Paths, ResolveAssetKey,
    testing::Values(
        // The origin's root and everything unknown get the frame shell page.
        LookupCase{"/", "/index.html"}, LookupCase{"", "/index.html"},
        LookupCase{"/favicon.ico", "/index.html"}, LookupCase{"/x/", "/index.html"},
        LookupCase{"/x/y/z.html", "/index.html"}, LookupCase{"/Splash", "/index.html"},
        LookupCase{"/startup", "/index.html"},
        // The name itself, then with ".html", then as a folder.
        LookupCase{"/splash.html", "/splash.html"}, LookupCase{"/splash", "/splash.html"},
        LookupCase{"/startup.png", "/startup.png"}, LookupCase{"/about", "/about"},
        LookupCase{"/guide", "/guide.html"}, LookupCase{"/docs", "/docs/index.html"},
        LookupCase{"/docs/index", "/docs/index.html"},
        // Exactly one trailing "/" is dropped.
        LookupCase{"/splash.html/", "/splash.html"}, LookupCase{"/splash/", "/splash.html"},
        LookupCase{"/docs/", "/docs/index.html"}, LookupCase{"/splash.html//", "/index.html"},
        // Percent-decoding, once, before the lookup.
        LookupCase{"/spl%61sh.html", "/splash.html"}, LookupCase{"/spl%61sh", "/splash.html"},
        LookupCase{"/docs%2Findex.html", "/docs/index.html"},
        LookupCase{"/spl%2561sh", "/index.html"}, LookupCase{"/%E7%93%A6", "/瓦.html"},
        LookupCase{"/%e7%93%a6.html", "/瓦.html"}, LookupCase{"/瓦", "/瓦.html"},
        // Bytes that are not UTF-8 become replacement characters, one for
        // each maximal ill-formed sequence; an overlong "/" stays no "/".
        LookupCase{"/%ff", "/\uFFFD.html"}, LookupCase{"/%FF/", "/\uFFFD.html"},
        LookupCase{"/\xff", "/\uFFFD.html"}, LookupCase{"/%e7%93", "/\uFFFD.html"},
        LookupCase{"/%f0%9f%98", "/\uFFFD.html"}, LookupCase{"/%ff%fe", "/\uFFFD\uFFFD.html"},
        LookupCase{"/%e7%93%ff", "/\uFFFD\uFFFD.html"}, LookupCase{"/%c0%af", "/\uFFFD\uFFFD.html"},
        LookupCase{"/%ed%a0%80", "/\uFFFD\uFFFD\uFFFD.html"},
        // A malformed escape stays as it is.
        LookupCase{"/%zz", "/%zz.html"}, LookupCase{"/100%", "/100%.html"},
        LookupCase{"/a%4", "/a%4.html"}, LookupCase{"/%25zz", "/%zz.html"}));

TEST(ResolveAssetKeyWithoutFallback, FindsNothingForAnUnknownPath) {
  TestTable files;
  // Without /index.html in the table there is nothing to fall back on, so an unknown path must
  // give no result.
  files.add("/splash.html", bytes_of("splash"));
  EXPECT_EQ(resolve_asset_key(files.table(), "/splash"), "/splash.html");
  EXPECT_EQ(resolve_asset_key(files.table(), "/"), std::nullopt);
  EXPECT_EQ(resolve_asset_key(files.table(), "/missing"), std::nullopt);
  EXPECT_EQ(serve_asset(files.table(), "/missing"), std::nullopt);
}

// ---------------------------------------------------------------------------
// Serving

TEST(ServeAsset, AnswersAnUnknownPathWithTheFrameShellPage) {
  const Bytes page = bytes_of("<!doctype html><title>frame shell</title>");
  TestTable files;
  // The second page shows that the fallback picks /index.html by name and not just any HTML file.
  files.add("/index.html", page).add("/splash.html", bytes_of("<!doctype html>splash"));
  const std::optional<ServedAsset> served = serve_asset(files.table(), "/favicon.ico");
  ASSERT_TRUE(served.has_value());
  EXPECT_EQ(served->key, "/index.html");
  EXPECT_EQ(served->bytes, page);
  EXPECT_EQ(served->content_type, kHtml);
}

struct TypeCase {
  std::string_view key;
  std::string_view content;
  std::string_view type;
};

std::ostream& operator<<(std::ostream& out, const TypeCase& c) {
  return out << c.key << " -> " << c.type;
}

class ServedContentType : public testing::TestWithParam<TypeCase> {};

TEST_P(ServedContentType, FollowsTheExtensionThenTheContent) {
  TestTable files;
  files.add(std::string(GetParam().key), bytes_of(GetParam().content));
  // The key serves as the path too; the table holds this one file, so no fallback can hide a
  // failed lookup.
  const std::optional<ServedAsset> served = serve_asset(files.table(), GetParam().key);
  ASSERT_TRUE(served.has_value());
  EXPECT_EQ(served->content_type, GetParam().type);
}

// The length is given because a view made from the bare literal would end at the first NUL, after
// 8 bytes. The 16 are the signature, the first chunk's length and its type.
constexpr std::string_view kPngStart{"\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16};

// The content cases mark the edges of the guess: a byte order mark and blanks before the tag are
// skipped and case is ignored, but <htmlx> is not taken for <html>. Four signature bytes alone
// make no PNG. In /img.png/page the .png belongs to a folder and does not count as the extension.
INSTANTIATE_TEST_SUITE_P(
    Files, ServedContentType,
    testing::Values(
        // A known extension decides, whatever the bytes.
        TypeCase{"/page.html", "plain words", kHtml}, TypeCase{"/page.HTM", "", kHtml},
        TypeCase{"/image.png", "not an image", kPng}, TypeCase{"/IMAGE.PNG", "", kPng},
        TypeCase{"/image.png", "<!doctype html>", kPng},
        // Otherwise the content does.
        TypeCase{"/picture", kPngStart, kPng}, TypeCase{"/data.bin", kPngStart, kPng},
        TypeCase{"/page", "<!DOCTYPE html><p>", kHtml},
        TypeCase{"/page", "\xEF\xBB\xBF \r\n\t<html lang=zh>", kHtml},
        TypeCase{"/img.png/page", "<HTML>", kHtml}, TypeCase{"/page", "<htmlx>", kUnknown},
        TypeCase{"/page", "<!doctype htm>", kUnknown}, TypeCase{"/page", "<p>text</p>", kUnknown},
        TypeCase{"/notes.txt", "words", kUnknown}, TypeCase{"/empty", "", kUnknown},
        TypeCase{"/short", "\x89PNG", kUnknown}));

// Large files need the output to grow well past its first guess.
TEST(ServeAsset, DecompressesLargeFilesCompletely) {
  // Three mebibytes of zeros shrink to very little, so the compressed size says almost nothing
  // about the size needed. The last byte differs, so a lost or zero-filled tail is noticed.
  Bytes zeros(3 << 20, 0);
  zeros.back() = 1;
  Bytes noise(256 << 10);
  // A fixed seed makes the noise the same on each run. Unsigned arithmetic wraps by definition,
  // and the top byte is taken because the low bits of such a generator repeat quickly.
  std::uint32_t state = 12345;
  for (std::uint8_t& byte : noise) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  TestTable files;
  files.add("/zeros.bin", zeros).add("/noise.bin", noise);
  // The pairs hold pointers, so the large buffers are not copied.
  for (const auto& [path, content] :
       {std::pair{"/zeros.bin", &zeros}, std::pair{"/noise.bin", &noise}}) {
    const std::optional<ServedAsset> served = serve_asset(files.table(), path);
    ASSERT_TRUE(served.has_value()) << path;
    // Compared as a bool so that a failure prints the path and not the contents.
    EXPECT_TRUE(served->bytes == *content) << path;
  }
}

TEST(ServeAsset, CorruptCompressedBytesServeNothing) {
  const Bytes valid = brotli_compress(bytes_of(std::string(4000, 'a') + "the end"));
  // Half of a valid stream: it starts well and then ends before the decoder is finished.
  Bytes truncated(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(valid.size() / 2));
  Bytes trailing = valid;
  // The stream itself stays complete here; a single byte after its end must be enough to reject
  // it.
  trailing.push_back(0);
  const std::pair<const char*, Bytes> cases[] = {
      {"no bytes", {}},
      {"not Brotli", bytes_of("not brotli at all")},
      {"cut short", truncated},
      {"bytes after the end", trailing},
  };
  for (const auto& [name, compressed] : cases) {
    TestTable files;
    files.add_compressed("/index.html", compressed);
    EXPECT_EQ(serve_asset(files.table(), "/"), std::nullopt) << name;
  }
  // The undamaged stream under the same key is served, so the refusals above come from the damage
  // and not from the set-up.
  TestTable intact;
  intact.add_compressed("/index.html", valid);
  EXPECT_NE(serve_asset(intact.table(), "/"), std::nullopt);
}

// ---------------------------------------------------------------------------
// Serving again

TEST(AssetServer, KeepsEachFileAfterItsFirstRequest) {
  const Bytes page = bytes_of("<!doctype html>index");
  const Bytes escaped = bytes_of("<!doctype html>a file named with an escape");
  TestTable files;
  // The second key contains a literal %41, which a further decoding would turn into /aA.html, a
  // name not in the table.
  files.add("/index.html", page).add("/a%41.html", escaped);
  AssetServer assets(files.table());
  const std::shared_ptr<const ServedAsset> first = assets.serve("/");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->key, "/index.html");
  EXPECT_EQ(first->bytes, page);
  EXPECT_EQ(first->content_type, kHtml);
  // Four spellings lead to one key. Comparing shared pointers compares addresses, so this demands
  // the very same object and not just equal bytes.
  for (const char* path : {"/", "/index.html", "/index", "/favicon.ico"}) {
    EXPECT_EQ(assets.serve(path), first) << path;
  }
  // The kept file is found by its key, which is not decoded again.
  const std::shared_ptr<const ServedAsset> other = assets.serve("/a%2541");
  // The path decodes once to /a%41, and .html is then added to reach the key.
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->bytes, escaped);
  EXPECT_EQ(assets.serve("/a%2541.html"), other);
}

TEST(AssetServer, PutsItsPageHeadIntoHtmlPagesOnly) {
  struct Case {
    const char* path;
    const char* file;
    const char* served;
  };
  // The marker <M> goes right after the opening head tag, attributes included, or to the very
  // front when there is none. An empty page therefore becomes the marker alone, while the JSON
  // file keeps its bytes although they contain a head tag.
  const Case cases[] = {
      {"/index.html", "<!doctype html><html><head><title>t</title>",
       "<!doctype html><html><head><M><title>t</title>"},
      {"/attrs.html", "<head lang=\"zh\">x", "<head lang=\"zh\"><M>x"},
      // A <header> is no <head>: without one the markup goes first.
      {"/header.html", "<body><header>x</header>", "<M><body><header>x</header>"},
      {"/bare.html", "", "<M>"},
      {"/data.json", "<head>", "<head>"},
  };
  TestTable files;
  for (const auto& c : cases) files.add(c.path, bytes_of(c.file));
  AssetServer assets(files.table(), "<M>");
  for (const auto& c : cases) {
    const auto served = assets.serve(c.path);
    ASSERT_NE(served, nullptr) << c.path;
    EXPECT_EQ(served->bytes, bytes_of(c.served)) << c.path;
    // The same object comes back, so the head is not inserted a second time on a repeated request.
    EXPECT_EQ(assets.serve(c.path), served) << "kept as served: " << c.path;
  }
}

// ---------------------------------------------------------------------------
// The packaged files of this build

const std::filesystem::path kSourceDir = VANU_SOURCE_DIR;

// The build fills the pages' start page placeholder with this build's address.
Bytes as_built(const std::filesystem::path& source) {
  Bytes bytes = read_file(source);
  // Other files, such as the image, are compared byte for byte with their source.
  if (source.extension() != ".html") return bytes;
  std::string text(bytes.begin(), bytes.end());
  const std::string_view url = vanu::embedded::StartUrl();
  // The search goes on behind the inserted address, so inserted text is not scanned again and the
  // loop ends whatever the address contains.
  for (std::size_t at = text.find(kStartUrlPlaceholder); at != std::string::npos;
       at = text.find(kStartUrlPlaceholder, at + url.size())) {
    text.replace(at, kStartUrlPlaceholder.size(), url);
  }
  return bytes_of(text);
}

struct PackagedFile {
  std::string_view name;
  std::string_view type;
};

std::ostream& operator<<(std::ostream& out, const PackagedFile& f) {
  return out << f.name;
}

class PackagedAsset : public testing::TestWithParam<PackagedFile> {};

TEST_P(PackagedAsset, IsServedAsBuiltFromTheFrontendFolder) {
  const std::string key = "/" + std::string(GetParam().name);
  const AssetTable table = vanu::embedded::packaged_assets();
  // Checked first because an unknown key could be answered with the fallback page, and because the
  // at call below throws for a missing key.
  ASSERT_TRUE(table.files.contains(key));
  const std::optional<ServedAsset> served = serve_asset(table, key);
  ASSERT_TRUE(served.has_value());
  EXPECT_EQ(served->key, key);
  EXPECT_EQ(served->content_type, GetParam().type);
  EXPECT_TRUE(served->bytes == as_built(kSourceDir / "frontend" / GetParam().name))
      << "served " << served->bytes.size() << " bytes";
  // Equal or larger stored bytes would mean that the file was packaged without being compressed.
  EXPECT_LT(table.files.at(key).size(), served->bytes.size()) << "stored uncompressed";
}

INSTANTIATE_TEST_SUITE_P(Files, PackagedAsset,
                         testing::Values(PackagedFile{"splash.html", kHtml},
                                         PackagedFile{"index.html", kHtml},
                                         PackagedFile{"toolbar.html", kHtml},
                                         PackagedFile{"error.html", kHtml},
                                         PackagedFile{"startup.png", kPng}));

// Goes the other way round from the list above: a file newly put into the folder is noticed even
// if nobody adds it there. Subfolders are skipped and not searched.
TEST(PackagedAssets, HoldEveryFileOfTheFrontendFolder) {
  const AssetTable table = vanu::embedded::packaged_assets();
  for (const auto& entry : std::filesystem::directory_iterator(kSourceDir / "frontend")) {
    if (!entry.is_regular_file()) continue;
    EXPECT_TRUE(table.files.contains("/" + entry.path().filename().string()))
        << entry.path() << " is not packaged";
  }
}

// as_built replaces nothing when the placeholder is absent, so a page with a fixed address would
// still pass the comparison above. This test catches that.
TEST(PackagedAssets, PagesThatOpenTheStartPageTakeItFromTheBuild) {
  for (const char* page : {"splash.html", "index.html"}) {
    const Bytes source = read_file(kSourceDir / "frontend" / page);
    EXPECT_NE(std::string(source.begin(), source.end()).find(kStartUrlPlaceholder),
              std::string::npos)
        << page;
  }
}

// ---------------------------------------------------------------------------
// Artwork

std::uint32_t big_endian_32(ByteSpan bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
         std::uint32_t{bytes[at + 2]} << 8 | std::uint32_t{bytes[at + 3]};
}

// Reads from the last byte to the first, for a count of up to 4: the bytes 20 00 give 0x0020,
// which is 32. The range must have been checked by the caller.
std::uint32_t little_endian(ByteSpan bytes, std::size_t at, std::size_t count) {
  std::uint32_t value = 0;
  for (std::size_t i = count; i-- > 0;) value = value << 8 | bytes[at + i];
  return value;
}

std::uint32_t crc32(ByteSpan bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const std::uint8_t byte : bytes) {
    crc ^= byte;
    // Subtracting the low bit from zero gives all ones or all zeros, so the polynomial is applied
    // only when the bit shifted out was 1.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// The data is a view into the file passed to png_chunks, so those bytes must outlive the chunk.
struct PngChunk {
  std::string type;
  ByteSpan data;
};

// Splits a PNG file into its chunks, checking the signature, lengths and CRCs.
std::vector<PngChunk> png_chunks(ByteSpan file) {
  static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<PngChunk> chunks;
  // The size comes first, because the comparison reads 8 bytes without a check of its own.
  if (file.size() < 8 || !std::equal(std::begin(kSignature), std::end(kSignature), file.begin())) {
    ADD_FAILURE() << "no PNG signature";
    return chunks;
  }
  for (std::size_t at = 8; at < file.size();) {
    // A chunk takes 12 bytes besides its data: length, type and CRC, 4 each. The length is read
    // only if that many remain.
    const std::uint32_t length = file.size() - at >= 12 ? big_endian_32(file, at) : 0;
    // Written as subtractions because adding a length near the 32-bit limit could wrap where
    // size_t is 32 bits wide.
    if (file.size() - at < 12 || file.size() - at - 12 < length) {
      ADD_FAILURE() << "truncated chunk at byte " << at;
      break;
    }
    // The CRC covers the type and the data but not the length. For a header chunk at byte 8 with
    // 13 data bytes, this span starts at 12, the CRC lies at 29 and the next chunk at 33.
    const ByteSpan type_and_data = file.subspan(at + 4, 4 + length);
    EXPECT_EQ(big_endian_32(file, at + 8 + length), crc32(type_and_data)) << "CRC at " << at;
    chunks.push_back({std::string(type_and_data.begin(), type_and_data.begin() + 4),
                      file.subspan(at + 8, length)});
    at += 12 + length;
  }
  return chunks;
}

struct PngHeader {
  std::uint32_t width;
  std::uint32_t height;
  unsigned depth;
  unsigned colour_type;
  unsigned compression;
  unsigned filter;
  unsigned interlace;

  bool operator==(const PngHeader&) const = default;
};

std::ostream& operator<<(std::ostream& out, const PngHeader& h) {
  return out << h.width << "x" << h.height << " depth " << h.depth << " colour type "
             << h.colour_type << " compression " << h.compression << " filter " << h.filter
             << " interlace " << h.interlace;
}

// Gives nothing unless the first chunk is an IHDR of exactly 13 bytes, two 4-byte sizes and five
// single bytes. Damage in later chunks still fails the test through png_chunks, though a header is
// returned.
std::optional<PngHeader> png_header(ByteSpan file) {
  const std::vector<PngChunk> chunks = png_chunks(file);
  if (chunks.empty() || chunks.front().type != "IHDR" || chunks.front().data.size() != 13) {
    return std::nullopt;
  }
  const ByteSpan d = chunks.front().data;
  return PngHeader{big_endian_32(d, 0), big_endian_32(d, 4), d[8], d[9], d[10], d[11], d[12]};
}

// Colour type numbers of the PNG format.
constexpr unsigned kRgb = 2;
constexpr unsigned kRgba = 6;

TEST(Artwork, StartupImageIsAnEightBitRgbPortrait) {
  const std::optional<ServedAsset> served =
      serve_asset(vanu::embedded::packaged_assets(), "/startup.png");
  ASSERT_TRUE(served.has_value());
  // The parentheses around the expected header keep the macro from splitting it at its commas.
  EXPECT_EQ(png_header(served->bytes), (PngHeader{1080, 1324, 8, kRgb, 0, 0, 0}));
}

TEST(Artwork, WindowIconIsOneRgbaImageChunk) {
  const ByteSpan png = vanu::embedded::WindowIconImage();
  const std::vector<PngChunk> chunks = png_chunks(png);
  std::vector<std::string> types;
  for (const PngChunk& chunk : chunks) types.push_back(chunk.type);
  // The exact list rules out metadata chunks as well as image data split over several IDAT chunks.
  EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  ASSERT_FALSE(chunks.empty());
  EXPECT_TRUE(chunks.back().data.empty());
  EXPECT_EQ(png_header(png), (PngHeader{512, 512, 8, kRgba, 0, 0, 0}));
}

TEST(Artwork, PackagingIconsAreRgbaOfTheirSizes) {
  const std::pair<const char*, std::uint32_t> icons[] = {
      {"32x32.png", 32}, {"128x128.png", 128}, {"128x128@2x.png", 256}, {"512x512.png", 512}};
  for (const auto& [name, size] : icons) {
    EXPECT_EQ(png_header(read_file(kSourceDir / "icons" / name)),
              (PngHeader{size, size, 8, kRgba, 0, 0, 0}))
        << name;
  }
}

// The image is a view into the icon file's bytes, which must stay alive as long as the entry is
// used.
struct IconEntry {
  unsigned size;
  unsigned planes;
  unsigned bit_count;
  ByteSpan image;
};

std::vector<IconEntry> icon_entries(ByteSpan file) {
  std::vector<IconEntry> entries;
  // An icon file starts with three 16-bit fields: a zero, the type, which is 1 for icons, and the
  // number of images.
  if (file.size() < 6 || little_endian(file, 0, 2) != 0 || little_endian(file, 2, 2) != 1) {
    ADD_FAILURE() << "not an icon file";
    return entries;
  }
  const std::uint32_t count = little_endian(file, 4, 2);
  // Directory entries of 16 bytes follow the 6-byte header. The loop stops at the announced count,
  // or earlier if the file runs out.
  for (std::size_t at = 6; entries.size() < count; at += 16) {
    if (file.size() < at + 16) {
      ADD_FAILURE() << "truncated icon directory";
      break;
    }
    // The size field is one byte, so 256 does not fit and is stored as 0.
    const std::uint32_t width = file[at] == 0 ? 256 : file[at];
    const std::uint32_t height = file[at + 1] == 0 ? 256 : file[at + 1];
    EXPECT_EQ(width, height);
    const std::uint32_t length = little_endian(file, at + 8, 4);
    const std::uint32_t offset = little_endian(file, at + 12, 4);
    // Testing the offset first keeps the subtraction from wrapping below zero.
    if (offset > file.size() || file.size() - offset < length) {
      ADD_FAILURE() << "image outside the file";
      break;
    }
    entries.push_back({width, little_endian(file, at + 4, 2), little_endian(file, at + 6, 2),
                       file.subspan(offset, length)});
  }
  return entries;
}

constexpr std::size_t kDibHeaderSize = 40;

// Four bytes are enough to tell the two forms apart, since a bitmap image begins with its header
// size, 40, and not with 0x89.
bool is_png(ByteSpan image) {
  return image.size() >= 4 && image[0] == 0x89 && image[1] == 'P' && image[2] == 'N' &&
         image[3] == 'G';
}

TEST(Artwork, IconFileHoldsThirtyTwoBitImagesInOrder) {
  const Bytes file = read_file(kSourceDir / "icons" / "icon.ico");
  const std::vector<IconEntry> entries = icon_entries(file);
  std::vector<unsigned> sizes;
  for (const IconEntry& entry : entries) {
    sizes.push_back(entry.size);
    EXPECT_EQ(entry.planes, 1u);
    EXPECT_EQ(entry.bit_count, 32u);
    if (is_png(entry.image)) {
      EXPECT_EQ(png_header(entry.image), (PngHeader{entry.size, entry.size, 8, kRgba, 0, 0, 0}));
    } else {
      // Must stop the test when it fails, because the reads below do not check their range.
      ASSERT_GE(entry.image.size(), kDibHeaderSize);
      EXPECT_EQ(little_endian(entry.image, 0, 4), kDibHeaderSize);
      EXPECT_EQ(little_endian(entry.image, 4, 4), entry.size);
      // The stored height counts the colour rows and the mask rows together: a 32-pixel image says
      // 64.
      EXPECT_EQ(little_endian(entry.image, 8, 4), 2 * entry.size);  // pixels and mask
      EXPECT_EQ(little_endian(entry.image, 14, 2), 32u);
      EXPECT_EQ(little_endian(entry.image, 16, 4), 0u);  // uncompressed
      // For 32 pixels this is 40 + 4096 = 4136 bytes. The mask comes on top, so the image may be
      // larger.
      EXPECT_GE(entry.image.size(), kDibHeaderSize + entry.size * entry.size * 4);
    }
  }
  // The order matters as well as the set: the default window icon is taken from the first entry,
  // here 32 pixels.
  EXPECT_EQ(sizes, (std::vector<unsigned>{32, 16, 24, 48, 64, 256}));
}

TEST(Artwork, DefaultWindowIconIsTheIconFilesFirstImage) {
  const Bytes file = read_file(kSourceDir / "icons" / "icon.ico");
  const std::vector<IconEntry> entries = icon_entries(file);
  ASSERT_FALSE(entries.empty());
  const IconEntry& first = entries.front();
  ASSERT_FALSE(is_png(first.image)) << "expected the classic 32-bit bitmap form";
  ASSERT_GE(first.image.size(), kDibHeaderSize + first.size * first.size * 4);
  // Bitmap rows run bottom to top, each pixel blue, green, red, alpha.
  Bytes rgba;
  // Starts at the last stored row, which is the top of the picture: with 32 pixels, row 31 begins
  // at 40 + 31 * 32 * 4 = 4008. Testing before the decrement lets the unsigned counter end after
  // row 0.
  for (std::size_t row = first.size; row-- > 0;) {
    for (std::size_t column = 0; column < first.size; ++column) {
      const std::size_t at = kDibHeaderSize + (row * first.size + column) * 4;
      // Swaps blue and red to get RGBA order; green and alpha keep their places.
      rgba.insert(rgba.end(),
                  {first.image[at + 2], first.image[at + 1], first.image[at], first.image[at + 3]});
    }
  }
  const vanu::embedded::RgbaPixels icon = vanu::embedded::default_icon_rgba();
  EXPECT_EQ(icon.width, first.size);
  EXPECT_EQ(icon.height, first.size);
  // The form with both ends given also fails on different lengths, so missing or surplus pixels
  // are noticed.
  EXPECT_TRUE(std::equal(rgba.begin(), rgba.end(), icon.rgba.begin(), icon.rgba.end()));
}

}  // namespace
}  // namespace shell
