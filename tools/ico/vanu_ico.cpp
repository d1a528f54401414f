// Build-time generator: assembles the Windows icon file from the committed PNG
// artwork, so the executable's icon group always shows the current artwork.
//
//   vanu-ico OUT.ico IMAGE.png...
//
// The images keep the given order. Each is square; one of 256 pixels is stored
// as its PNG file unchanged, smaller ones as 32-bit bitmaps with a transparency
// mask, the form every Windows version reads.

#include <spng.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kLargest = 256;
constexpr std::size_t kDirectorySize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::uint32_t kBitmapHeaderSize = 40;

Bytes read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void put16(Bytes& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(Bytes& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

struct Image {
  std::uint32_t size;  // width and height
  Bytes entry;         // what the icon file stores for it
};

// Rows bottom to top in blue, green, red, alpha order, then the mask that marks
// fully transparent pixels for readers that ignore alpha. The header's height
// counts both parts.
Bytes bitmap_entry(const Bytes& rgba, std::uint32_t size) {
  const std::uint32_t mask_row = (size + 31) / 32 * 4;
  Bytes pixels;
  Bytes mask;
  for (std::uint32_t y = size; y-- > 0;) {
    Bytes bits(mask_row);
    for (std::uint32_t x = 0; x < size; ++x) {
      const std::uint8_t* p = &rgba[(std::size_t{y} * size + x) * 4];
      pixels.insert(pixels.end(), {p[2], p[1], p[0], p[3]});
      if (p[3] == 0) bits[x / 8] |= static_cast<std::uint8_t>(0x80U >> (x % 8));
    }
    mask.insert(mask.end(), bits.begin(), bits.end());
  }
  Bytes entry;
  put32(entry, kBitmapHeaderSize);
  put32(entry, size);
  put32(entry, size * 2);
  put16(entry, 1);   // planes
  put16(entry, 32);  // bits per pixel
  put32(entry, 0);   // uncompressed
  put32(entry, static_cast<std::uint32_t>(pixels.size() + mask.size()));
  put32(entry, 0);  // horizontal resolution: unspecified
  put32(entry, 0);  // vertical resolution: unspecified
  put32(entry, 0);  // no palette
  put32(entry, 0);  // no palette
  entry.insert(entry.end(), pixels.begin(), pixels.end());
  entry.insert(entry.end(), mask.begin(), mask.end());
  return entry;
}

Image load_image(const std::filesystem::path& path) {
  Bytes png = read_file(path);
  std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(0), spng_ctx_free);
  if (!ctx) throw std::runtime_error("spng_ctx_new failed");
  spng_ihdr ihdr{};
  std::size_t decoded_size = 0;
  if (spng_set_png_buffer(ctx.get(), png.data(), png.size()) != 0 ||
      spng_get_ihdr(ctx.get(), &ihdr) != 0 ||
      spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &decoded_size) != 0) {
    throw std::runtime_error(path.string() + ": not a decodable PNG");
  }
  if (ihdr.width != ihdr.height || ihdr.width == 0 || ihdr.width > kLargest) {
    throw std::runtime_error(path.string() + ": an icon image is square, 1 to 256 pixels");
  }
  if (ihdr.width == kLargest) {
    // Stored as it is, so the directory's 32 bits per pixel must be true of it.
    if (ihdr.color_type != SPNG_COLOR_TYPE_TRUECOLOR_ALPHA || ihdr.bit_depth != 8) {
      throw std::runtime_error(path.string() + ": a 256-pixel image is 8-bit RGBA");
    }
    return {kLargest, std::move(png)};
  }
  Bytes rgba(decoded_size);
  if (spng_decode_image(ctx.get(), rgba.data(), rgba.size(), SPNG_FMT_RGBA8, 0) != 0) {
    throw std::runtime_error(path.string() + ": PNG decoding failed");
  }
  return {ihdr.width, bitmap_entry(rgba, ihdr.width)};
}

Bytes icon_file(const std::vector<Image>& images) {
  Bytes out;
  put16(out, 0);  // reserved
  put16(out, 1);  // an icon, not a cursor
  put16(out, static_cast<std::uint32_t>(images.size()));
  auto offset = static_cast<std::uint32_t>(kDirectorySize + kEntrySize * images.size());
  for (const Image& image : images) {
    // Width and height (0 stands for 256), no palette, reserved, one plane,
    // 32 bits per pixel.
    const auto side = static_cast<std::uint8_t>(image.size % kLargest);
    out.insert(out.end(), {side, side, 0, 0});
    put16(out, 1);
    put16(out, 32);
    put32(out, static_cast<std::uint32_t>(image.entry.size()));
    put32(out, offset);
    offset += static_cast<std::uint32_t>(image.entry.size());
  }
  for (const Image& image : images) out.insert(out.end(), image.entry.begin(), image.entry.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 2) throw std::runtime_error("usage: vanu-ico OUT.ico IMAGE.png...");
    std::vector<Image> images;
    for (auto it = args.begin() + 1; it != args.end(); ++it) images.push_back(load_image(*it));
    const Bytes out = icon_file(images);
    std::ofstream file(args[0], std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!file.flush()) throw std::runtime_error("cannot write " + args[0]);
  } catch (const std::exception& error) {
    std::cerr << "vanu-ico: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
