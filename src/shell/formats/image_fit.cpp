/*
 * Scales an RGBA image into a box by area averaging. fit_image gets the scaled dimensions from
 * fitted_size, then has axis_coverage list, once for each axis, the source pixels behind each
 * target column and row. average_rgba combines one column entry with one row entry per target
 * pixel. The canvas starts transparent, so whatever is not written stays as margin.
 */
#include "shell/formats/image_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace shell {
namespace {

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
    // Shares are overlap lengths in source pixels. With 3 source and 2 target pixels the scale is
    // 1.5: target 0 takes shares 1 and 0.5 from pixel 0 on, target 1 takes 0.5 and 1 from pixel 1
    // on. The test against source keeps a rounded-up end from reaching past the last pixel.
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

// The area average of the covered pixels, colours weighted by their alpha.
std::array<std::uint8_t, 4> average_rgba(const Image& image, const Coverage& column,
                                         const Coverage& row) {
  double area = 0;
  double alpha = 0;
  std::array<double, 3> rgb{};
  for (std::size_t y = 0; y < row.shares.size(); ++y) {
    for (std::size_t x = 0; x < column.shares.size(); ++x) {
      const double share = row.shares[y] * column.shares[x];
      const std::size_t at = ((row.first + y) * std::size_t{image.width} + column.first + x) * 4;
      // Colour counts by share times alpha, while the alpha average below is divided by the plain
      // area. One opaque red and one transparent pixel in equal shares give full red at alpha
      // 127.5, rounded to 128.
      const double weight = share * image.rgba[at + 3];
      for (std::size_t c = 0; c < 3; ++c) rgb[c] += weight * image.rgba[at + c];
      area += share;
      alpha += weight;
    }
  }
  // Wholly transparent coverage has no colour to average, and dividing by alpha would be 0/0.
  if (alpha == 0) return {0, 0, 0, 0};
  return {to_channel(rgb[0] / alpha), to_channel(rgb[1] / alpha), to_channel(rgb[2] / alpha),
          to_channel(alpha / area)};
}

// The largest width and height that fit in `box` with the image's proportions.
std::array<std::uint32_t, 2> fitted_size(const Image& image, std::uint32_t box_width,
                                         std::uint32_t box_height) {
  // Cross-multiplying compares the two aspect ratios without division, in 64 bits so that the
  // products cannot overflow. For 200x100 in a 32x32 box, wide is 6400 and tall 3200: the width
  // fills the box and the height is (3200 + 100) / 200 = 16.
  const std::uint64_t wide = std::uint64_t{image.width} * box_height;
  const std::uint64_t tall = std::uint64_t{image.height} * box_width;
  if (wide >= tall) {
    const auto height = static_cast<std::uint32_t>((tall + image.width / 2) / image.width);
    // A very flat image would round to height 0, as 1000x1 does in a 32x32 box; one row is kept.
    return {box_width, std::max<std::uint32_t>(1, height)};
  }
  const auto width = static_cast<std::uint32_t>((wide + image.height / 2) / image.height);
  return {std::max<std::uint32_t>(1, width), box_height};
}

}  // namespace

Image fit_image(const Image& image, std::uint32_t width, std::uint32_t height) {
  const auto [fitted_width, fitted_height] = fitted_size(image, width, height);
  // In a non-zero box the fitted size never exceeds the box, so these unsigned differences do not
  // wrap. An odd spare pixel goes to the right or bottom margin.
  const std::uint32_t left = (width - fitted_width) / 2;
  const std::uint32_t top = (height - fitted_height) / 2;
  const auto columns = axis_coverage(image.width, fitted_width);
  const auto rows = axis_coverage(image.height, fitted_height);
  Image fitted{.rgba = std::vector<std::uint8_t>(std::size_t{width} * height * 4, 0),
               .width = width,
               .height = height};
  for (std::uint32_t y = 0; y < fitted_height; ++y) {
    for (std::uint32_t x = 0; x < fitted_width; ++x) {
      const auto pixel = average_rgba(image, columns[x], rows[y]);
      std::copy(pixel.begin(), pixel.end(),
                fitted.rgba.begin() + ((top + y) * std::size_t{width} + left + x) * 4);
    }
  }
  return fitted;
}

}  // namespace shell
