#include "shell/gtk/icon_pixbuf.h"

#include <algorithm>
#include <array>
#include <vector>

#include "shell/formats/image_fit.h"
#include "shell/gtk/glib_ptr.h"

namespace shell::gtk {
namespace {

// GTK writes all of a window's icons in one X request of at most about 65000
// values, and drops every icon when they do not fit: already a 256x256 icon is
// too large. Larger icons are brought down to this side.
constexpr std::uint32_t kLargestSide = 128;
// Title bars, task bars and window switchers ask for these.
constexpr std::array<std::uint32_t, 4> kSmallerSides = {64, 48, 32, 16};

GObjectPtr<GdkPixbuf> pixbuf_of(const Image& image) {
  const GBytesPtr pixels(g_bytes_new(image.rgba.data(), image.rgba.size()));
  const auto width = static_cast<int>(image.width);
  const auto height = static_cast<int>(image.height);
  return GObjectPtr<GdkPixbuf>(gdk_pixbuf_new_from_bytes(pixels.get(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                         width, height, width * 4));
}

// The icon in squares of the sizes to offer, largest first.
std::vector<GObjectPtr<GdkPixbuf>> icon_sizes(const Image& icon) {
  const std::uint32_t largest = std::min(std::max(icon.width, icon.height), kLargestSide);
  std::vector<GObjectPtr<GdkPixbuf>> sizes;
  sizes.push_back(pixbuf_of(fit_image(icon, largest, largest)));
  for (const std::uint32_t side : kSmallerSides) {
    if (side < largest) sizes.push_back(pixbuf_of(fit_image(icon, side, side)));
  }
  return sizes;
}

struct GListFree {
  void operator()(GList* list) const { g_list_free(list); }
};

// A list that borrows the pixbufs; GTK takes references of its own.
std::unique_ptr<GList, GListFree> borrowed_list(const std::vector<GObjectPtr<GdkPixbuf>>& sizes) {
  GList* list = nullptr;
  for (auto it = sizes.rbegin(); it != sizes.rend(); ++it) {
    list = g_list_prepend(list, it->get());
  }
  return std::unique_ptr<GList, GListFree>(list);
}

}  // namespace

void set_window_icon(GtkWindow* window, const Image& icon) {
  const auto sizes = icon_sizes(icon);
  gtk_window_set_icon_list(window, borrowed_list(sizes).get());
}

void set_default_window_icon(const Image& icon) {
  const auto sizes = icon_sizes(icon);
  gtk_window_set_default_icon_list(borrowed_list(sizes).get());
}

}  // namespace shell::gtk
