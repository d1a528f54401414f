#include "shell/webview2/native_icon.h"

#include <cstdint>
#include <vector>

#include "shell/formats/image_fit.h"

namespace shell::webview2 {
namespace {

struct BitmapDeleter {
  void operator()(HBITMAP bitmap) const { DeleteObject(bitmap); }
};
using BitmapPtr = std::unique_ptr<std::remove_pointer_t<HBITMAP>, BitmapDeleter>;

// The system's 32-bit colour bitmaps hold BGRA.
BitmapPtr colour_bitmap(const Image& icon) {
  const auto width = static_cast<LONG>(icon.width);
  const auto height = static_cast<LONG>(icon.height);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // negative: rows top to bottom, as in the image
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  BitmapPtr bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap) return bitmap;
  auto* bgra = static_cast<std::uint8_t*>(bits);
  for (std::size_t at = 0; at < icon.rgba.size(); at += 4) {
    bgra[at] = icon.rgba[at + 2];
    bgra[at + 1] = icon.rgba[at + 1];
    bgra[at + 2] = icon.rgba[at];
    bgra[at + 3] = icon.rgba[at + 3];
  }
  return bitmap;
}

// The system draws from the alpha channel and ignores the mask, except when
// every alpha is zero; then the mask's set bits keep the icon transparent
// instead of black.
BitmapPtr mask_bitmap(const Image& icon) {
  const std::size_t stride = (std::size_t{icon.width} + 15) / 16 * 2;  // whole WORDs
  std::vector<std::uint8_t> bits(stride * icon.height, 0);
  for (std::size_t y = 0; y < icon.height; ++y) {
    for (std::size_t x = 0; x < icon.width; ++x) {
      if (icon.rgba[(y * icon.width + x) * 4 + 3] == 0) {
        bits[y * stride + x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
      }
    }
  }
  return BitmapPtr(
      CreateBitmap(static_cast<int>(icon.width), static_cast<int>(icon.height), 1, 1, bits.data()));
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
  const Image icon =
      fit_image(image, static_cast<std::uint32_t>(size.cx), static_cast<std::uint32_t>(size.cy));
  const BitmapPtr colour = colour_bitmap(icon);
  const BitmapPtr mask = mask_bitmap(icon);
  if (!colour || !mask) return nullptr;
  // The icon keeps copies of both bitmaps.
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmMask = mask.get();
  info.hbmColor = colour.get();
  return IconPtr(CreateIconIndirect(&info));
}

}  // namespace shell::webview2
