// A C++ host that swirls its own pixel buffer in place, watching progress.
#include <cstdio>
#include <pxfx/pxfx.hpp>
#include <vector>

// Wraps a caller-owned buffer in a view and swirls it, while a lambda redraws the percentage on
// stderr. A pxfx::Error gives exit code 1.
int main() {
  const int width = 320, height = 200;
  std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
  // i / 3 is the pixel index, so a pixel's three bytes match; column 256 wraps to 0.
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<unsigned char>((i / 3) % width);

  pxfx::View picture(rgb.data(), width, height, width * 3, 24);
  try {
    pxfx::apply(picture, "swirl", {{"angle", 3000}, {"center", pxfx::Point{160, 100}}},
                [](int percent) {
                  std::fprintf(stderr, "\r%3d%%", percent);
                  return true;
                });
  } catch (const pxfx::Error& e) {
    std::fprintf(stderr, "\n%s\n", e.what());
    return 1;
  }
  std::fprintf(stderr, "\n");
  return 0;
}
