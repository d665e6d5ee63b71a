/*
 * Paints a synthetic street scene straight from coordinates, with no stored image. The Scene
 * constructor turns width and height into sizes and positions, many in thousandths, and lays out
 * the buildings; At then works out one pixel by layering the parts from back to front. Hash
 * supplies the grain, windows, hills and letters, so the same size gives the same picture each
 * time. MakeDemoPicture loops over the pixels and writes finished rows into a 24-bit bitmap.
 */
#include "demo_picture.h"

#include <algorithm>
#include <vector>

namespace pxfx::cli {
namespace {

struct Rgb {
  int32_t r, g, b;
};

// A well-mixed 32-bit hash; the picture's only source of "randomness".
uint32_t Hash(uint32_t a, uint32_t b = 0, uint32_t c = 0) {
  // Unsigned multiplication wraps by definition, so overflow here is well defined and the result
  // repeatable.
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h;
}

int32_t Clamp255(int32_t v) { return std::clamp(v, 0, 255); }

// Blends a towards b by t / 1000.
Rgb Mix(Rgb a, Rgb b, int32_t t) {
  // The clamp lets callers pass a ratio that runs past either end: from 100 to 200, t = 250 gives
  // 125 and t = 1400 gives 200.
  t = std::clamp(t, 0, 1000);
  return {a.r + (b.r - a.r) * t / 1000, a.g + (b.g - a.g) * t / 1000, a.b + (b.b - a.b) * t / 1000};
}

Rgb Grain(Rgb c, int32_t amount) {
  return {Clamp255(c.r + amount), Clamp255(c.g + amount), Clamp255(c.b + amount)};
}

// Integer square root, rounded down, found one binary digit at a time from the largest power of
// four not above v. For 10: bit 4 leaves v = 6 and r = 4, then bit 1 takes 5 and leaves r = 3.
// Zero skips the second loop and returns 0.
uint32_t ISqrt(uint64_t v) {
  uint64_t r = 0, bit = uint64_t{1} << 62;
  while (bit > v) bit >>= 2;
  while (bit) {
    if (v >= r + bit) {
      v -= r + bit;
      r = (r >> 1) + bit;
    } else {
      r >>= 1;
    }
    bit >>= 2;
  }
  return static_cast<uint32_t>(r);
}

// 3 x 5 letter shapes, bit 14 the top-left cell; the sign's "text" picks among them.
constexpr uint16_t kGlyphs[] = {
    0x7B6F, 0x2C97, 0x73E7, 0x79A7, 0x5BC9, 0x79CF, 0x7BCF, 0x7249, 0x7BEF, 0x5B7D,
    0x3D6F, 0x6BAE, 0x7497, 0x5AED, 0x4924, 0x7BED, 0x56B5, 0x4BD2, 0x2AAA, 0x7AD6,
};

// left is inside and right just outside; every building reaches down to ground_, so no bottom is
// stored.
struct Building {
  int32_t left, right, top;
  Rgb color;
};

class Scene {
 public:
  Scene(int32_t width, int32_t height) : w_(width), h_(height) {
    sunX_ = w_ * 780 / 1000;
    sunY_ = h_ * 190 / 1000;
    sunR_ = std::min(w_, h_) * 75 / 1000 + 1;
    horizon_ = h_ * 560 / 1000;
    ground_ = h_ * 720 / 1000;
    const Rgb walls[] = {
        {120, 110, 104}, {92, 98, 120}, {150, 128, 96}, {70, 76, 84}, {138, 84, 70}};
    int32_t x = w_ * 40 / 1000;
    for (uint32_t i = 0; x < w_ * 620 / 1000; ++i) {
      Building b;
      b.left = x;
      // The + 1 makes x advance even when the share rounds down to 0, as on a picture 10 pixels
      // wide; without it the loop would not end.
      b.right = x + static_cast<int32_t>(w_ * (30 + Hash(i, 1) % 60) / 1000) + 1;
      b.top = static_cast<int32_t>(h_ * (250 + Hash(i, 2) % 230) / 1000);
      b.color = walls[Hash(i, 3) % 5];
      buildings_.push_back(b);
      x = b.right;
    }
    cellW_ = std::max(3, w_ / 80);
    cellH_ = std::max(3, h_ / 45);
    glyph_ = std::max(1, h_ / 213);
  }

  // Later layers overwrite earlier ones, so the order of the calls is the depth: sky or pavement,
  // hills, houses, then wires, trees, sign and patches. The last four change c only where they
  // cover the pixel.
  Rgb At(int32_t x, int32_t y) const {
    Rgb c = y < ground_ ? Sky(x, y) : Pavement(x, y);
    if (y < ground_ && y >= Ridge(x))
      c = Grain(
          Mix({58, 96, 74}, {92, 120, 84}, (y - Ridge(x)) * 1000 / std::max(1, ground_ - Ridge(x))),
          Noise(x, y, 10));
    for (size_t i = 0; i < buildings_.size(); ++i) {
      const Building& b = buildings_[i];
      if (x >= b.left && x < b.right && y >= b.top && y < ground_)
        c = Facade(b, static_cast<uint32_t>(i), x, y);
    }
    Wires(x, y, c);
    Trees(x, y, c);
    Sign(x, y, c);
    Swatches(x, y, c);
    return c;
  }

 private:
  int32_t Noise(int32_t x, int32_t y, int32_t amplitude) const {
    // Amplitude 10 takes the hash modulo 21, 0 to 20, and shifts it to -10 to 10. The cast comes
    // before the subtraction, which would wrap in unsigned arithmetic.
    return static_cast<int32_t>(Hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y), 7) %
                                (2 * amplitude + 1)) -
           amplitude;
  }

  Rgb Sky(int32_t x, int32_t y) const {
    Rgb c = Mix({22, 58, 150}, {246, 196, 160}, y * 1000 / std::max(1, horizon_));
    const int64_t dx = x - sunX_, dy = y - sunY_;
    const int32_t d = static_cast<int32_t>(ISqrt(static_cast<uint64_t>(dx * dx + dy * dy)));
    if (d < sunR_) return {255, 238, 160};
    // The glow falls from 700 thousandths at the sun's rim to 0 at four radii: for sunR_ = 10 and
    // d = 25 it is 15 * 700 / 30 = 350.
    if (d < sunR_ * 4) c = Mix(c, {255, 214, 140}, (sunR_ * 4 - d) * 700 / (sunR_ * 3));
    return c;
  }

  // The top of the hills behind the city: straight runs between hashed heights.
  int32_t Ridge(int32_t x) const {
    const int32_t step = std::max(1, w_ / 7);
    const int32_t i = x / step, f = x % step;
    const int32_t a =
        static_cast<int32_t>(h_ * (470 + Hash(static_cast<uint32_t>(i), 11) % 80) / 1000);
    // Hashes the start of the next run, so neighbouring runs meet without a step.
    const int32_t b =
        static_cast<int32_t>(h_ * (470 + Hash(static_cast<uint32_t>(i + 1), 11) % 80) / 1000);
    return a + (b - a) * f / step;
  }

  Rgb Facade(const Building& b, uint32_t index, int32_t x, int32_t y) const {
    const int32_t rx = x - b.left, ry = y - b.top;
    const int32_t col = rx / cellW_, row = ry / cellH_;
    const int32_t cx = rx % cellW_, cy = ry % cellH_;
    // In cells of 16 x 16 a window covers columns 4 to 12 and rows 5 to 13; the two half-cell
    // tests keep windows off the side edges of the wall.
    const bool window = rx >= cellW_ / 2 && b.right - x > cellW_ / 2 && cx >= cellW_ / 4 &&
                        cx < cellW_ * 3 / 4 + 1 && cy >= cellH_ / 3 && cy < cellH_ * 5 / 6 + 1;
    if (window) {
      // Hashed by window, not by pixel, so a whole pane is lit or dark.
      const bool lit =
          Hash(index, static_cast<uint32_t>(col), static_cast<uint32_t>(row) + 100) % 3 == 0;
      return lit ? Rgb{250, 222, 120} : Rgb{28, 36, 58};
    }
    return Grain(b.color, Noise(x, y, 14));
  }

  Rgb Pavement(int32_t x, int32_t y) const {
    const int32_t side = std::max(2, h_ / 16);
    const bool dark = ((x / side) + (y - ground_) / side) % 2 != 0;
    return Grain(dark ? Rgb{64, 62, 72} : Rgb{204, 200, 188}, Noise(x, y, 16));
  }

  // Round crowns on thin trunks in front of the houses: soft shapes with leafy texture.
  void Trees(int32_t x, int32_t y, Rgb& c) const {
    static const int32_t kAt[] = {120, 330, 560};
    for (int i = 0; i < 3; ++i) {
      const int32_t tx = w_ * kAt[i] / 1000, r = std::min(w_, h_) * (55 + 10 * i) / 1000 + 1;
      const int32_t ty = ground_ - r * 2;
      const int64_t dx = x - tx, dy = y - ty;
      // A crown hit ends the search, so an earlier tree's leaves cover later ones; a trunk does
      // not return and may be painted over by the next crown.
      if (dx * dx + dy * dy <= static_cast<int64_t>(r) * r) {
        // Lighter towards the sun, upper right.
        const int32_t light = static_cast<int32_t>((dx - dy) * 40 / r);
        c = Grain({Clamp255(50 + light), Clamp255(120 + light), Clamp255(40 + light / 2)},
                  Noise(x, y, 22));
        return;
      }
      if (y > ty && y < ground_ && x >= tx - std::max(1, r / 6) && x <= tx + std::max(1, r / 6))
        c = {84, 58, 36};
    }
  }

  // A cream board with dark lines of made-up letters.
  void Sign(int32_t x, int32_t y, Rgb& c) const {
    const int32_t left = w_ * 660 / 1000, right = w_ * 960 / 1000;
    const int32_t top = h_ * 380 / 1000, bottom = h_ * 540 / 1000;
    if (x < left || x >= right || y < top || y >= bottom) return;
    if (x == left || x == right - 1 || y == top || y == bottom - 1) {
      c = {40, 40, 40};
      return;
    }
    c = {240, 234, 218};
    const int32_t cellX = 4 * glyph_, cellY = 7 * glyph_;
    const int32_t gx = (x - left - 2 * glyph_), gy = (y - top - 2 * glyph_);
    // Division rounds towards zero, so without this test pixels in the left and top margins could
    // count as cell 0 and show strokes.
    if (gx < 0 || gy < 0) return;
    const int32_t column = gx / cellX, line = gy / cellY;
    const int32_t px = gx % cellX / glyph_, py = gy % cellY / glyph_;
    // Only whole letters: none is cut by the board's edge.
    const int32_t lastX = left + 2 * glyph_ + (column + 1) * cellX,
                  lastY = top + 2 * glyph_ + (line + 1) * cellY;
    if (px >= 3 || py >= 5 || lastX > right - glyph_ || lastY > bottom - glyph_) return;
    const uint32_t h = Hash(static_cast<uint32_t>(column), static_cast<uint32_t>(line), 5);
    if (h % 6 == 0) return;  // a space between words
    // h % 6 has already picked the spaces, so the letter is chosen from h / 6 to keep the two
    // choices apart.
    const uint16_t shape = kGlyphs[h / 6 % (sizeof kGlyphs / sizeof kGlyphs[0])];
    // Bits run row by row down from 14: px = 1, py = 2 reads bit 14 - 7 = 7.
    if (shape >> (14 - (py * 3 + px)) & 1) c = line == 0 ? Rgb{170, 20, 30} : Rgb{24, 24, 30};
  }

  // A row of saturated patches below the sign.
  void Swatches(int32_t x, int32_t y, Rgb& c) const {
    static const Rgb kColors[] = {{230, 20, 30}, {250, 140, 0}, {250, 230, 0},  {30, 190, 40},
                                  {0, 200, 220}, {20, 50, 230}, {200, 30, 200}, {255, 255, 255}};
    const int32_t left = w_ * 640 / 1000, right = w_ * 980 / 1000;
    const int32_t top = h_ * 580 / 1000, bottom = h_ * 690 / 1000;
    if (x < left || x >= right || y < top || y >= bottom) return;
    // On a picture 1000 wide the row spans 640 to 980, so x = 700 gives 60 * 8 / 340 = 1, the
    // second colour.
    const int32_t i = (x - left) * 8 / std::max(1, right - left);
    c = kColors[std::clamp(i, 0, 7)];
  }

  // Two thin cables across the sky; pixels within half a pixel of the line are dark.
  void Wires(int32_t x, int32_t y, Rgb& c) const {
    const int32_t y0[] = {h_ * 300 / 1000, h_ * 340 / 1000};
    const int32_t y1[] = {h_ * 410 / 1000, h_ * 400 / 1000};
    for (int k = 0; k < 2; ++k) {
      const int64_t dx = w_, dy = y1[k] - y0[k];
      const int64_t off = (static_cast<int64_t>(y) - y0[k]) * dx - static_cast<int64_t>(x) * dy;
      // off / dx is the vertical distance from the cable, so comparing twice off with dx tests for
      // half a pixel without dividing.
      if (2 * (off < 0 ? -off : off) <= dx) c = {20, 20, 24};
    }
  }

  int32_t w_, h_;
  int32_t sunX_, sunY_, sunR_, horizon_, ground_;
  int32_t cellW_, cellH_, glyph_;
  std::vector<Building> buildings_;
};

}  // namespace

Bitmap MakeDemoPicture(int32_t width, int32_t height) {
  if (width < 1 || height < 1)
    throw ToolError("the picture size must be at least 1 x 1", kExitUsage);
  Bitmap bitmap = Bitmap::Create(width, height, 24, PX_ORDER_RGB);
  const Scene scene(width, height);
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const Rgb c = scene.At(x, y);
      // The byte order must match the PX_ORDER_RGB passed to Create.
      row[x * 3 + 0] = static_cast<uint8_t>(c.r);
      row[x * 3 + 1] = static_cast<uint8_t>(c.g);
      row[x * 3 + 2] = static_cast<uint8_t>(c.b);
    }
    bitmap.SetRow(y, row.data());
  }
  return bitmap;
}

}  // namespace pxfx::cli
