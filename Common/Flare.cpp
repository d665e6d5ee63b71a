// Lens flare: a camera flare painted onto the picture: a bright glow around the flare point, a
// chain of coloured discs and rings along the line from the flare point through the centre of
// the processed rectangle, and a fan of thin random rays (Common/Rays). Three flare types choose
// three element tables and ray patterns; brightness (100 nominal) scales the element colours,
// the central glows' radii and weights and the rays.
//
// A rectangle of at most 520 pixels on both sides is painted directly. A larger one is painted on
// a black bitmap whose longer side is 520 (never less than one pixel on the shorter side),
// enlarged to the rectangle and screened over the picture, which lights it by the flare's light
// exactly where the flare is. Each element lightens a sample towards white by its weight times
// its colour; kind-3 rings never darken (their weight stops at 0 where the law would turn it
// negative), and a zero edge width counts as a hard edge.
#include "Common/Flare.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "framework/framework.h"
#include "pxfx/effects.h"

namespace pxfx {
namespace {

constexpr const char* kFile = "Common/Flare";

// One entry of the chosen table resolved for a concrete rectangle, flare point and brightness.
// Radius, edge and centre are in pixels of the bitmap being painted. Colours are 0 to 255 when
// built, and FlarePass widens them for 16-bit rows.
struct FlareElement {
  uint32_t kind;
  double radius, edge, centerX, centerY;
  RECT exclusion;
  uint32_t red, green, blue;
};
// The size comes from 4 bytes of kind, 4 of padding, four doubles, a 16-byte RECT, 12 bytes of
// colour and 4 of tail padding.
static_assert(sizeof(FlareElement) == 72, "the element table holds 72-byte elements");

// kind, radius factor, edge factor, axis factor (kAtFlare for the flare point), R, G, B
// multipliers (kColorArg for the caller's colour), exclusion.
constexpr double kAtFlare = 1e300;
// No real multiplier is negative, so -1 cannot collide with a colour value in the tables.
constexpr int kColorArg = -1;
// Radius is a fraction of the rectangle's width and edge a fraction of the element's own radius,
// so the tables do not depend on size. Axis places the centre on the line through the flare point
// and the rectangle's centre: -1 is the flare point, 0 the centre, and positive values lie on the
// far side.
struct ElementEntry {
  uint32_t kind;
  double radius, edge, axis;
  int r, g, b;
  bool exclusion;
};

// The order of entries matters, because BlendRow lays each element over the result of the ones
// before it. The 24 entries must agree with the count chosen in both BuildElements and FlarePass.
constexpr ElementEntry kType0[] = {
    {1, 0.02, 0, 0.8, 0, 58, 113, false},
    {1, 0.015, 0, 0.4, 1, 100, 180, false},
    {1, 0.008, 0, -0.0112, 56, 140, 106, false},
    {2, 0.034, 0.185, 0.6549, 9, 49, 19, false},
    {2, 0.018, 0.18, 0.4996, 24, 14, 50, false},
    {2, 0.037, 0.15, 0.4087, 24, 14, 0, false},
    {2, 0.025, 0.15, -0.2003, 42, 30, 0, false},
    {2, 0.025, 0.15, -0.4103, 15, 45, 17, false},
    {2, 0.058, 0.15, -0.4503, 20, 14, 10, false},
    {2, 0.017, 0.15, -0.5112, 15, 52, 12, false},
    {2, 0.2, 0.15, -1.496, 9, 40, 20, false},
    {2, 0.5, 0.15, -1.496, 29, 14, 10, false},
    {3, 0.075, 0.12, 0.4487, 34, 19, 10, false},
    {3, 0.1, 0.12, 1.0, 14, 26, 10, false},
    {3, 0.039, 0.12, -1.301, 10, 25, 13, false},
    {4, 0.19, 0.04, 1.309, 19, 10, 27, true},
    {4, 0.195, 0.04, 1.309, 29, 16, 15, true},
    {4, 0.2, 0.04, 1.309, 17, 4, 0, true},
    {4, 0.038, 0.04, -1.301, 27, 14, 20, true},
    {5, 0.03, 0, kAtFlare, 239, 239, 239, false},
    {6, 0.078125, 0, kAtFlare, 245, 245, 245, false},
    {7, 0.1796875, 0, kAtFlare, 255, 70, 90, false},
    {8, 0.3359375, 0, kAtFlare, kColorArg, kColorArg, kColorArg, false},
    {9, 0.084375, 0.07, kAtFlare, 80, 15, 4, true},
};

// This table has 20 entries where the other two have 24, which is why the element count depends on
// the flare type.
constexpr ElementEntry kType1[] = {
    {1, 0.12, 0, 0.92, 25, 9, 10, false},
    {1, 0.11, 0, 1.0, 45, 28, 20, false},
    {1, 0.028, 0, 0.75, 90, 20, 30, false},
    {1, 0.029, 0, 0.59, 85, 12, 70, false},
    {2, 0.045, 0.32, -2.0, 4, 40, 44, false},
    {2, 0.042, 0.31, -2.14, 41, 80, 64, false},
    {2, 0.041, 0.3, -2.07, 41, 50, 24, false},
    {2, 0.021, 0.3, -1.8, 40, 21, 24, false},
    {2, 0.021, 0.34, -1.75, 4, 20, 24, false},
    {2, 0.02, 0.315, -1.8, 4, 28, 24, false},
    {2, 0.03, 0.2, -0.25, 28, 8, 40, false},
    {2, 0.06, 0.1, -0.25, 20, 18, 40, false},
    {3, 0.2, 0.3, 0.9, 12, 35, 24, false},
    {4, 0.145, 0.04, 0.9, 19, 36, 15, false},
    {4, 0.15, 0.04, 0.9, 57, 40, 0, true},
    {5, 0.04, 0, kAtFlare, 200, 200, 200, false},
    {6, 0.078125, 0, kAtFlare, 208, 208, 208, false},
    {7, 0.1796875, 0, kAtFlare, 255, 70, 90, false},
    {8, 0.3359375, 0, kAtFlare, kColorArg, kColorArg, kColorArg, false},
    {9, 0.084375, 0.07, kAtFlare, 80, 15, 4, true},
};

// Kinds need not be grouped: discs follow rings here, and Weight looks at the kind of each entry
// separately.
constexpr ElementEntry kType2[] = {
    {1, 0.02, 0, -0.08, 76, 90, 95, false},
    {1, 0.012, 0, -0.38, 50, 55, 55, false},
    {1, 0.012, 0, 0.5, 56, 140, 106, false},
    {2, 0.06, 0.06, 1.85, 29, 22, 22, false},
    {2, 0.01, 0.05, 1.125, 65, 55, 45, false},
    {2, 0.05, 0.2, 1.2, 22, 11, 18, false},
    {2, 0.018, 0.018, 0.5, 19, 26, 15, false},
    {2, 0.015, 0.3, 1.4, 18, 30, 50, false},
    {2, 0.01, 0.3, 1.3, 18, 30, 50, false},
    {2, 0.01, 0.3, 1.325, 8, 30, 50, false},
    {2, 0.042, 0.05, -0.225, 29, 23, 22, false},
    {2, 0.38, 0.02, -1.78, 19, 23, 22, false},
    {3, 0.09, 0.2, 1.85, 23, 28, 19, false},
    {3, 0.045, 0.1, 2.0, 23, 28, 19, false},
    {3, 0.1, 0.1, 0.5, 22, 18, 10, false},
    {3, 0.2, 0.2, 0.5, 22, 18, 10, false},
    {2, 0.08, 0.08, -1.5, 9, 16, 5, false},
    {2, 0.025, 0.025, -0.75, 19, 26, 25, false},
    {2, 0.018, 0.018, 0.5, 9, 16, 5, false},
    {5, 0.175, 0, kAtFlare, 239, 239, 239, false},
    {6, 0.078125, 0, kAtFlare, 245, 245, 245, false},
    {7, 0.1796875, 0, kAtFlare, 30, 55, 95, false},
    {8, 0.3359375, 0, kAtFlare, kColorArg, kColorArg, kColorArg, false},
    {9, 0.1, 0.03, kAtFlare, 50, 50, 65, true},
};

// The element table of a flare type for the rectangle, the flare point and the brightness.
int32_t BuildElements(FlareElement* out, uint32_t flareType, const RECT& rect, double fx, double fy,
                      uint32_t brightness, COLORREF color) {
  // Every type other than 0 and 1 lands on the third table, so the range check has to happen in
  // the caller.
  const ElementEntry* elements = flareType == 0 ? kType0 : flareType == 1 ? kType1 : kType2;
  // The caller must provide room for this many elements. FlarePass repeats the same expression to
  // size its array and masks, so the two have to change together.
  const int32_t n = flareType == 1 ? 20 : 24;
  const double W = static_cast<double>(rect.right) - rect.left;
  // Halving in integers puts the centre of an odd side on a whole pixel: a width of 5 from 0 gives
  // 2.
  const int64_t cx = rect.left + (static_cast<int64_t>(rect.right) - rect.left) / 2;
  const int64_t cy = rect.top + (static_cast<int64_t>(rect.bottom) - rect.top) / 2;
  const double b = brightness / 100.0;
  // Scales one colour component by brightness, caps it at 255 and drops the fraction: 180 at
  // brightness 150 would be 270 and becomes 255, while 113 at 50 becomes 56. The cap also keeps
  // the value a valid column of the 8-bit product table.
  const auto component = [&](int multiplier, uint32_t fromColor) {
    const double m = multiplier == kColorArg ? static_cast<double>(fromColor) : multiplier;
    return static_cast<uint32_t>(std::min(255.0, m * brightness / 100.0));
  };
  for (int32_t i = 0; i < n; ++i) {
    const ElementEntry& s = elements[i];
    FlareElement& e = out[i];
    e.kind = s.kind;
    e.radius = s.radius * W;
    // Only the glows of kinds 5 to 8 grow with brightness. A kind-8 radius of 134.375 at width 400
    // doubles to 268.75 at brightness 200, and brightness 0 gives radius 0, for which Weight draws
    // nothing.
    if (s.kind >= 5 && s.kind <= 8) e.radius *= b;
    e.edge = s.edge * e.radius;
    // An exact comparison is enough, since the marker is copied from the table and never computed.
    if (s.axis == kAtFlare) {
      e.centerX = fx;
      e.centerY = fy;
    } else {
      // With the centre at 200 and the flare point at 100, axis 0.8 gives 280, on the opposite
      // side, and axis -1.301 gives 69.9, just beyond the flare point.
      e.centerX = cx + s.axis * (cx - fx);
      e.centerY = cy + s.axis * (cy - fy);
    }
    e.red = component(s.r, color & 0xFF);
    e.green = component(s.g, (color >> 8) & 0xFF);
    e.blue = component(s.b, (color >> 16) & 0xFF);
    e.exclusion = RECT{0, 0, 0, 0};
    if (s.exclusion) {
      // q is half the side of the square inscribed in the ring's inner circle, whose radius is
      // radius minus edge. The ring's weight has already run out there, so Weight can reject those
      // pixels by a rectangle test; truncation may shift the square's sides by a fraction of a
      // pixel.
      const double q = (e.radius - e.edge) / std::sqrt(2.0);
      e.exclusion = RECT{TruncToInt(e.centerX - q), TruncToInt(e.centerY - q),
                         TruncToInt(q + e.centerX), TruncToInt(q + e.centerY)};
    }
  }
  return n;
}

// The weight of element e at pixel (x, y), or false where it is not drawn. A zero edge width
// makes t infinite inside the radius (a hard edge) and leaves the circle itself undrawn.
bool Weight(const FlareElement& e, int32_t x, int32_t y, double fx, double fy, uint32_t brightness,
            double* w) {
  const bool atFlare = e.kind >= 5;
  // Distance from the pixel to the element's centre; each case below turns it into a falloff. The
  // tests are written as negated comparisons so that a NaN, as from 0 / 0 at the centre of a zero
  // radius, also counts as not drawn.
  const double d = std::hypot(x - (atFlare ? fx : e.centerX), y - (atFlare ? fy : e.centerY));
  const double R = e.radius, E = e.edge;
  double t;
  switch (e.kind) {
    case 1:
      // Quadratic falloff from 1 at the centre to 0 at the radius; halfway out the weight is 0.25.
      t = (R - d) / R;
      if (!(t > 0.0)) return false;
      *w = t * t;
      return true;
    case 2:
      // A flat disc with a ramp E pixels wide inside its rim. With R = 24 and E = 2.4, a distance
      // of 22.8 gives 0.5, and anything nearer than 21.6 gives the full 1.
      t = (R - d) / E;
      if (!(t > 0.0)) return false;
      *w = std::min(t, 1.0);
      return true;
    case 3:
      // The weight climbs to 1 at E pixels inside the rim and then sinks slowly towards the
      // centre. An edge factor of 0.2 makes t = 5 at the centre, which leaves a weight of 0.4.
      t = (R - d) / E;
      if (!(t > 0.0)) return false;
      // The law's 1 - 0.12 t falls below 0 for t above 8.33; a ring never darkens.
      *w = t <= 1.0 ? t : std::max(0.0, 1.0 - 0.12 * t);
      return true;
    case 4:
    case 9: {
      if (PtInRect(&e.exclusion, POINT{x, y})) return false;
      // A band peaking on the circle and fading to both sides. With R = 20 and E = 4, distances 18
      // and 22 both give 0.5, and 16 and 24 are no longer drawn.
      t = std::fabs(R - d) / E;
      if (!(t < 1.0)) return false;
      *w = 1.0 - t;
      return true;
    }
    case 5:
    case 6:
    case 7:
      // Brightness enters twice, through R and again as a factor, so the weight may pass 1: t =
      // 0.75 at brightness 200 gives 1.125. BlendRow's clamp is what keeps the sample in range.
      t = (R - d) / R;
      if (!(t > 0.0)) return false;
      *w = t * t * brightness / 100.0;
      return true;
    case 8:
      // Linear instead of quadratic, so this glow fades more evenly out to its radius.
      t = (R - d) / R;
      if (!(t > 0.0)) return false;
      *w = t * brightness / 100.0;
      return true;
    default:
      return false;
  }
}

// Blends all elements into one row in place. Masks and pixels are indexed by absolute bitmap
// coordinates, not relative to the rectangle.
template <class T>
void BlendRow(T* row, int32_t channels, int32_t y, const RECT& rect, const FlareElement* elements,
              int32_t n, uint32_t* const* columns, const uint32_t* rowMask, double fx, double fy,
              uint32_t brightness, uint32_t* const* products) {
  constexpr bool wide = sizeof(T) == 2;
  for (int32_t x = rect.left; x < rect.right; ++x) {
    const uint32_t* colMask = columns[x];
    T* px = row + static_cast<int64_t>(x) * channels;
    for (int32_t i = 0; i < n; ++i) {
      // Both masks must be set, meaning the pixel lies in the element's bounding box. This spares
      // the distance computation for elements that are far away.
      if (!colMask[i] || !rowMask[i]) continue;
      const FlareElement& e = elements[i];
      double w;
      if (!Weight(e, x, y, fx, fy, brightness, &w)) continue;
      // Sample 0 of a pixel receives blue and sample 2 red, the reverse of the order in COLORREF.
      const uint32_t K3[3] = {e.blue, e.green, e.red};
      // The weights 2, 5 and 1 add up to 8, and the 4 rounds: red 200, green 100, blue 40 give 944
      // >> 3 = 118.
      const uint32_t gray = (2 * e.red + 5 * e.green + e.blue + 4) >> 3;
      for (int32_t c = 0; c < channels; ++c) {
        const uint32_t K = channels == 1 ? gray : K3[c];
        // The sample is read again for each element, so later ones lighten what earlier ones left,
        // and the gain shrinks as it nears white.
        const int64_t v = px[c];
        if constexpr (wide) {
          // K is on the 16-bit scale here. A sample of 25535 with w = 0.25 and K = 65535 gains a
          // quarter of the remaining 40000 and becomes 35535.
          const double r = v + (65535.0 - v) * w * K / 65535.0;
          px[c] = static_cast<T>(std::clamp(r, 0.0, 65535.0));
        } else {
          // The weight is cut to thousandths, so anything below 0.001 adds nothing. For v = 100, K
          // = 200 and w = 0.5 the gain is 31000 * 500 / 255000 = 60, giving 160.
          const int64_t w1000 = TruncToInt(w * 1000.0);
          const int64_t r = v + static_cast<int64_t>(products[255 - v][K]) * w1000 / (255 * 1000);
          px[c] = static_cast<T>(std::clamp<int64_t>(r, 0, 255));
        }
      }
    }
  }
}

}  // namespace

// Paints the elements, without the rays, onto b within its region bounds. The flare point is in
// b's own coordinates and may be fractional, which the reduced bitmap needs. Rows written before a
// failing read or write are not restored here.
int32_t FlarePass(BitmapRecord* b, double fx, double fy, uint32_t brightness, uint32_t flareType,
                  COLORREF color) {
  RowAccessGuard access;
  int32_t status = access.Open(b, 2);
  if (status != STATUS_OK) return status;
  const int32_t channels = RowChannels(access), bits = RowBitsPerChannel(access);
  const int32_t n = flareType == 1 ? 20 : 24;
  // A negative size becomes 0 before the cast, which would otherwise turn it into a huge
  // allocation.
  const size_t width = static_cast<size_t>(std::max(b->Width, 0));
  const size_t height = static_cast<size_t>(std::max(b->Height, 0));
  Tracked<uint8_t> row(kFile);
  Tracked<FlareElement> elements(kFile);
  TrackedRows columns(kFile), rows(kFile), products(kFile);
  if (!row.Adopt(AllocRowBuffer(access), __LINE__)) return STATUS_NO_MEMORY;
  if (!elements.Alloc(static_cast<size_t>(n), __LINE__)) return STATUS_NO_MEMORY;
  if (!columns.Alloc(width, static_cast<size_t>(n) * sizeof(uint32_t), __LINE__))
    return STATUS_NO_MEMORY;
  if (!rows.Alloc(height, static_cast<size_t>(n) * sizeof(uint32_t), __LINE__))
    return STATUS_NO_MEMORY;
  // Products of every pair of 8-bit values, filled on each call and read by the 8-bit branch of
  // BlendRow only.
  if (!products.Alloc(256, 256 * sizeof(uint32_t), __LINE__)) return STATUS_NO_MEMORY;
  for (uint32_t i = 0; i < 256; ++i)
    for (uint32_t j = 0; j < 256; ++j) reinterpret_cast<uint32_t*>(products[i])[j] = i * j;

  status = BitmapHasRegion(b) ? BeginRegionPassRange(access, 0, 80) : BeginPassRange(access, 0, 80);
  if (status != STATUS_OK) return status;
  RECT rect;
  GetRegionBounds(b, nullptr, &rect);
  BuildElements(elements, flareType, rect, fx, fy, brightness, color);
  for (int32_t i = 0; i < n; ++i) {
    const FlareElement& e = elements[static_cast<size_t>(i)];
    const double extent = (e.kind == 4 || e.kind == 9) ? e.radius + e.radius * e.edge : e.radius;
    const int64_t x0 = TruncToInt(e.centerX - extent), x1 = TruncToInt(e.centerX + extent);
    const int64_t y0 = TruncToInt(e.centerY - extent), y1 = TruncToInt(e.centerY + extent);
    // Bounds are tested once per element and column, and once per element and row below, instead
    // of at each pixel. The masks span the whole bitmap because BlendRow looks them up by absolute
    // position.
    for (size_t x = 0; x < width; ++x)
      reinterpret_cast<uint32_t*>(columns[x])[i] =
          static_cast<int64_t>(x) >= x0 && static_cast<int64_t>(x) <= x1;
    for (size_t y = 0; y < height; ++y)
      reinterpret_cast<uint32_t*>(rows[y])[i] =
          static_cast<int64_t>(y) >= y0 && static_cast<int64_t>(y) <= y1;
  }
  // Multiplying by 257 maps 255 exactly to 65535. It must follow BuildElements, whose cap works on
  // the 8-bit scale, and must not touch 8-bit colours, which index the product table.
  if (bits == 16)
    for (int32_t i = 0; i < n; ++i) {
      FlareElement& e = elements[static_cast<size_t>(i)];
      e.red *= 257;
      e.green *= 257;
      e.blue *= 257;
    }
  auto* const* columnMask = reinterpret_cast<uint32_t* const*>(columns.get());
  auto* const* productRows = reinterpret_cast<uint32_t* const*>(products.get());
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    if ((status = ReadRow(access, row, y, 0, 0)) != STATUS_OK) return status;
    const auto* rowMask = reinterpret_cast<const uint32_t*>(rows[static_cast<size_t>(y)]);
    if (bits == 16)
      BlendRow(reinterpret_cast<uint16_t*>(row.get()), channels, y, rect, elements, n, columnMask,
               rowMask, fx, fy, brightness, productRows);
    else
      BlendRow(row.get(), channels, y, rect, elements, n, columnMask, rowMask, fx, fy, brightness,
               productRows);
    if ((status = WriteRow(access, row, y, 0, 0)) != STATUS_OK) return status;
  }
  NotifyBitmapChanged(b);
  return STATUS_OK;
}

}  // namespace pxfx

using namespace pxfx;

extern "C" PXFX_API int32_t PXFX_CALL Px_LensFlareBitmap(BitmapRecord* bitmap, POINT center,
                                                         uint32_t brightness, uint32_t flareType,
                                                         COLORREF color) {
  if (!bitmap) return STATUS_NULL_BITMAP;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  if (HasRefusedStorage(bitmap)) return STATUS_UNSUPPORTED_STORAGE;
  PerspectiveGuard perspective(bitmap, 1, PX_BITMAP_RECORD_SIZE, true);
  // A direct 16-bit gray level: its high byte in all three components (scaled later).
  if ((bitmap->BitsPerPixel == 12 || bitmap->BitsPerPixel == 16) && IsGrayscaleBitmap(bitmap) &&
      (color & (1u << 26))) {
    // A level of 0x1234 gives G = 0x12 and the colour 0x121212. The colour reaches only the kind-8
    // glow, the one entry in each table that uses the caller's colour.
    const uint32_t G = (color >> 8) & 0xFF;
    color = G | G << 8 | G << 16;
  }
  RECT rect;
  GetRegionBounds(bitmap, nullptr, &rect);
  // The right and bottom edges do not count as inside, and an empty rectangle contains no point.
  // Past this check w and h are therefore at least 1, which the divisions below rely on.
  if (!PtInRect(&rect, center)) return STATUS_BAD_PARAMETER;
  if (flareType > 2) return STATUS_BAD_PARAMETER;
  ScratchBitmap reduced(kFile);
  if (!reduced.Alloc(__LINE__)) return STATUS_NO_MEMORY;
  const int64_t w = static_cast<int64_t>(rect.right) - rect.left;
  const int64_t h = static_cast<int64_t>(rect.bottom) - rect.top;
  if (w <= 520 && h <= 520) {
    reduced.Reset();
    const int32_t status = FlarePass(bitmap, center.x, center.y, brightness, flareType, color);
    if (status != STATUS_OK) return status;
    return RaysStage(bitmap, center, brightness, flareType);
  }

  CallbackGuard callback;
  // The longer side becomes 520; the shorter keeps its proportion, and at least one pixel.
  int32_t rw, rh;
  // A rectangle of 1040 x 300 becomes 520 x 150. One of 2000 x 1 would round to a height of 0,
  // hence the lower limit of 1.
  if (w > h) {
    rw = 520;
    rh = std::max(1, static_cast<int32_t>(h * 520.0 / w + 0.5));
  } else {
    rh = 520;
    rw = std::max(1, static_cast<int32_t>(w * 520.0 / h + 0.5));
  }
  // The offset is removed because the reduced bitmap starts at 0. With left = 100, w = 1040 and
  // center.x = 360 the result is 130; the fraction is kept so that the glow does not shift when
  // enlarged.
  const double fx = static_cast<double>(center.x - rect.left) * rw / w;
  const double fy = static_cast<double>(center.y - rect.top) * rh / h;
  RGBQUAD palette[256];
  GetBitmapPalette(bitmap, 0, 256, palette);
  const bool kind80 = (bitmap->Flags & 0x4u) && !(bitmap->Flags & 0x2u);
  int32_t status =
      CreateBitmap(reduced, PX_BITMAP_RECORD_SIZE, kind80 ? 0x80 : 1, rw, rh, bitmap->BitsPerPixel,
                   bitmap->ColorOrder, palette, bitmap->ViewPerspective, 0, 0);
  if (status != STATUS_OK) return status;
  // The fill has to come before FlarePass, which lightens the samples already there. Black is
  // neutral for the screen, so places without flare leave the picture as it is.
  if ((status = FillBitmap(reduced, 0)) != STATUS_OK) return status;
  callback.Restore();
  if ((status = FlarePass(reduced, fx, fy, brightness, flareType, color)) != STATUS_OK)
    return status;
  callback.Clear();
  // The target size is exactly that of the rectangle, so placing the result at its top left corner
  // lines the glow up with the flare point.
  if ((status = ResizeBitmap(reduced, static_cast<int32_t>(w), static_cast<int32_t>(h), 4)) !=
      STATUS_OK)
    return status;
  if ((status = CombineBitmaps(bitmap, rect.left, rect.top, bitmap->Width, bitmap->Height, reduced,
                               0, 0, kCombineScreen)) != STATUS_OK)
    return status;
  callback.Restore();
  // The rays are drawn on the full-size picture with the original centre, after the combine, so
  // they are not enlarged with the rest of the flare.
  return RaysStage(bitmap, center, brightness, flareType);
}
