#include "shell/webview2/native_icon.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace shell::webview2 {
namespace {

struct BitmapDeleter {
  void operator()(HBITMAP bitmap) const { DeleteObject(bitmap); }
};
using BitmapPtr = std::unique_ptr<std::remove_pointer_t<HBITMAP>, BitmapDeleter>;

// The source pixels one target pixel covers along one axis, from `first` on,
// and the share of each.
struct Coverage {
  std::uint32_t first = 0;
  std::vector<double> shares;
};

std::vector<Coverage> axis_coverage(std::uint32_t source, std::uint32_t target) {
  const double scale = static_cast<double>(source) / target;
  std::vector<Coverage> coverage(target);
  for (std::uint32_t t = 0; t < target; ++t) {
    const double begin = t * scale;
    const double end = (t + 1) * scale;
    coverage[t].first = static_cast<std::uint32_t>(begin);
    for (std::uint32_t s = coverage[t].first; s < source && s < end; ++s) {
      coverage[t].shares.push_back(std::min(end, s + 1.0) -
                                   std::max(begin, static_cast<double>(s)));
    }
  }
  return coverage;
}

std::uint8_t to_channel(double value) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

// The area average of the covered pixels as straight BGRA. Colours are
// weighted by their alpha, so the colour of transparent pixels never bleeds
// into the visible ones.
std::array<std::uint8_t, 4> average_bgra(const Image& image, const Coverage& column,
                                         const Coverage& row) {
  double area = 0;
  double alpha = 0;
  std::array<double, 3> rgb{};
  for (std::size_t y = 0; y < row.shares.size(); ++y) {
    for (std::size_t x = 0; x < column.shares.size(); ++x) {
      const double share = row.shares[y] * column.shares[x];
      const std::size_t at = ((row.first + y) * std::size_t{image.width} + column.first + x) * 4;
      const double weight = share * image.rgba[at + 3];
      for (std::size_t c = 0; c < 3; ++c) rgb[c] += weight * image.rgba[at + c];
      area += share;
      alpha += weight;
    }
  }
  if (alpha == 0) return {0, 0, 0, 0};
  return {to_channel(rgb[2] / alpha), to_channel(rgb[1] / alpha), to_channel(rgb[0] / alpha),
          to_channel(alpha / area)};
}

// The largest width and height that fit in `box` with the image's proportions.
std::array<std::uint32_t, 2> fitted_size(const Image& image, std::uint32_t box_width,
                                         std::uint32_t box_height) {
  const std::uint64_t wide = std::uint64_t{image.width} * box_height;
  const std::uint64_t tall = std::uint64_t{image.height} * box_width;
  if (wide >= tall) {
    const auto height = static_cast<std::uint32_t>((tall + image.width / 2) / image.width);
    return {box_width, std::max<std::uint32_t>(1, height)};
  }
  const auto width = static_cast<std::uint32_t>((wide + image.height / 2) / image.height);
  return {std::max<std::uint32_t>(1, width), box_height};
}

// Top-down straight BGRA, the image scaled into the middle of the box.
std::vector<std::uint8_t> icon_pixels(const Image& image, std::uint32_t width,
                                      std::uint32_t height) {
  const auto [fitted_width, fitted_height] = fitted_size(image, width, height);
  const std::uint32_t left = (width - fitted_width) / 2;
  const std::uint32_t top = (height - fitted_height) / 2;
  const auto columns = axis_coverage(image.width, fitted_width);
  const auto rows = axis_coverage(image.height, fitted_height);
  std::vector<std::uint8_t> bgra(std::size_t{width} * height * 4, 0);
  for (std::uint32_t y = 0; y < fitted_height; ++y) {
    for (std::uint32_t x = 0; x < fitted_width; ++x) {
      const auto pixel = average_bgra(image, columns[x], rows[y]);
      std::copy(pixel.begin(), pixel.end(),
                bgra.begin() + ((top + y) * std::size_t{width} + left + x) * 4);
    }
  }
  return bgra;
}

BitmapPtr colour_bitmap(const std::vector<std::uint8_t>& bgra, LONG width, LONG height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // negative: rows top to bottom, as in the image
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  BitmapPtr bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (bitmap) std::memcpy(bits, bgra.data(), bgra.size());
  return bitmap;
}

// The system draws from the alpha channel and ignores the mask, except when
// every alpha is zero; then the mask's set bits keep the icon transparent
// instead of black.
BitmapPtr mask_bitmap(const std::vector<std::uint8_t>& bgra, LONG width, LONG height) {
  const std::size_t stride = (static_cast<std::size_t>(width) + 15) / 16 * 2;  // whole WORDs
  std::vector<std::uint8_t> bits(stride * static_cast<std::size_t>(height), 0);
  for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
    for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x) {
      if (bgra[(y * static_cast<std::size_t>(width) + x) * 4 + 3] == 0) {
        bits[y * stride + x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
      }
    }
  }
  return BitmapPtr(CreateBitmap(width, height, 1, 1, bits.data()));
}

}  // namespace

SIZE window_icon_size(WindowIconKind kind, UINT dpi) {
  if (kind == WindowIconKind::Big) {
    return {GetSystemMetricsForDpi(SM_CXICON, dpi), GetSystemMetricsForDpi(SM_CYICON, dpi)};
  }
  return {GetSystemMetricsForDpi(SM_CXSMICON, dpi), GetSystemMetricsForDpi(SM_CYSMICON, dpi)};
}

IconPtr make_icon(const Image& image, SIZE size) {
  if (size.cx <= 0 || size.cy <= 0) return nullptr;
  const auto bgra =
      icon_pixels(image, static_cast<std::uint32_t>(size.cx), static_cast<std::uint32_t>(size.cy));
  const BitmapPtr colour = colour_bitmap(bgra, size.cx, size.cy);
  const BitmapPtr mask = mask_bitmap(bgra, size.cx, size.cy);
  if (!colour || !mask) return nullptr;
  // The icon keeps copies of both bitmaps.
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmMask = mask.get();
  info.hbmColor = colour.get();
  return IconPtr(CreateIconIndirect(&info));
}

}  // namespace shell::webview2
