// Lens flare rays: groups of thin rays fan out from the flare point, one group every G degrees
// of N rays a degree apart (5 and 3, 7 and 3, 10 and 4 for the three flare types), each of a
// random length below 0.35 of the rectangle's width, fading along its length. A ray step lights
// the four pixels around it by their bilinear shares. Only the rows a ray can reach are held.
// Rays light only pixels of the processed rectangle: a step on its right edge leaves the column
// beyond it alone.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Common/Flare.h"
#include "framework/framework.h"

namespace pxfx {
namespace {

constexpr const char* kFile = "Common/Rays";

// Moves each channel towards white by the fraction q * brightness / 1000000 of the distance left,
// so bright pixels gain less. With 8-bit samples, v = 55, q = 2000 and brightness = 100 give 55 +
// 200 * 200000 / 1000000 = 95.
template <class T>
void Light(T* px, int32_t channels, uint64_t q, uint32_t brightness) {
  constexpr uint64_t top = sizeof(T) == 1 ? 255 : 65535;
  for (int32_t c = 0; c < channels; ++c) {
    const uint64_t v = px[c];
    // The product is formed in 64 bits; a fraction above 1 would pass white, so the next line
    // clamps it before the narrowing cast.
    const uint64_t r = v + (top - v) * q * brightness / 1000000u;
    px[c] = static_cast<T>(r > top ? top : r);
  }
}

// What every ray of one call shares. The rows are borrowed from RaysStage and changed in place, so
// rays that cross brighten the same pixel again.
struct RayFrame {
  uint8_t** rows;
  int32_t rowCount, channels, bits;
  RECT rect;
  uint32_t brightness;
  BilinearWeights* const* weights;
};

// Here x is a bitmap column but y is an index into the held rows, where 0 stands for bitmap row
// firstRow.
void Touch(const RayFrame& f, int32_t x, int32_t y, uint64_t q) {
  if (x < f.rect.left || x >= f.rect.right || y < 0 || y >= f.rowCount) return;
  uint8_t* row = f.rows[y];
  if (f.bits == 16)
    Light(reinterpret_cast<uint16_t*>(row) + static_cast<int64_t>(x) * f.channels, f.channels, q,
          f.brightness);
  else
    Light(row + static_cast<int64_t>(x) * f.channels, f.channels, q, f.brightness);
}

void DrawRay(const RayFrame& f, POINT center, int32_t firstRow, int32_t L, int32_t degrees) {
  // L is 0 for very narrow rectangles, and the test keeps the modulo from dividing by it. When r
  // is 0 the loop does not run, so the divisions by r below are never reached.
  const int32_t r = L > 0 ? Rand() % L : 0;
  const double angle = degrees * 3.14 / 180.0;
  const double c = std::cos(angle), s = std::sin(angle);
  for (int32_t j = 0; j < r; ++j) {
    const double sx = center.x + j * c;
    const double sy = (center.y - firstRow) + j * s;
    // The limit rowCount - 2 keeps y0 + 1 a held row. A step outside is skipped, not the end of
    // the ray.
    if (!(sx >= f.rect.left && sx <= f.rect.right && sy >= 0 && sy <= f.rowCount - 2)) continue;
    // A lights the left column with this step's strength, B the right column with the next step's.
    // For r = 8 and j = 4, A is 1000 and B is 750; at the last step B is 0.
    const auto A = static_cast<int64_t>((1.0 - static_cast<double>(j) / r) * 10000 * 0.2);
    const auto B = static_cast<int64_t>((1.0 - static_cast<double>(j + 1) / r) * 10000 * 0.2);
    // The fractions become table indices 0 to 99 in hundredths of a pixel: 12.25 gives 25.
    const auto fx = static_cast<int32_t>((std::fabs(sx) - std::trunc(std::fabs(sx))) * 100);
    const auto fy = static_cast<int32_t>((std::fabs(sy) - std::trunc(std::fabs(sy))) * 100);
    const BilinearWeights& w = f.weights[fx][fy];
    const auto x0 = static_cast<int32_t>(sx), y0 = static_cast<int32_t>(sy);
    Touch(f, x0 + 1, y0, static_cast<uint64_t>(B * w.w[1] / 10000));
    Touch(f, x0, y0, static_cast<uint64_t>(A * w.w[0] / 10000));
    Touch(f, x0 + 1, y0 + 1, static_cast<uint64_t>(B * w.w[3] / 10000));
    Touch(f, x0, y0 + 1, static_cast<uint64_t>(A * w.w[2] / 10000));
  }
}

}  // namespace

int32_t RaysStage(BitmapRecord* bitmap, POINT center, uint32_t brightness, uint32_t flareType) {
  const int32_t G = flareType == 0 ? 5 : flareType == 1 ? 7 : 10;
  const int32_t N = flareType == 2 ? 4 : 3;
  RECT rect;
  GetRegionBounds(bitmap, nullptr, &rect);
  const auto L = static_cast<int32_t>((static_cast<int64_t>(rect.right) - rect.left) * 0.35);
  const int32_t firstRow =
      static_cast<int32_t>(std::max<int64_t>(rect.top, static_cast<int64_t>(center.y) - L));
  // Exclusive end. A ray's last step lies at most L - 2 rows from the centre, so its lower
  // neighbour still falls inside.
  const int32_t lastRow =
      static_cast<int32_t>(std::min<int64_t>(rect.bottom, static_cast<int64_t>(center.y) + L));
  const int32_t rowCount = std::max(lastRow - firstRow, 0);
  GetRegionBounds(bitmap, nullptr, &rect);
  // PtInRect leaves out the right and bottom edges, so a centre on either is refused.
  if (!PtInRect(&rect, center)) return STATUS_BAD_PARAMETER;

  RowAccessGuard access;
  int32_t status = access.Open(bitmap, 2);
  if (status != STATUS_OK) return status;
  const int32_t channels = RowChannels(access), bits = RowBitsPerChannel(access);
  const size_t rowBytes =
      static_cast<size_t>(RowBytes(access)) + 4u * static_cast<size_t>(channels);
  TrackedRows weights(kFile), rows(kFile);
  if (!weights.Alloc(kBilinearSteps, kBilinearSteps * sizeof(BilinearWeights), __LINE__))
    return STATUS_NO_MEMORY;
  int32_t groups = 0;
  // Rounds 360 / G up: G = 7 gives 52 groups, the last starting at 357 degrees before the shift by
  // -45.
  for (int32_t m = 0; m * G < 360; ++m) ++groups;
  const RECT progress{0, firstRow, 0, lastRow + N * 360 / G};
  if ((status = BeginRowRangePass(access, 81, 100, &progress)) != STATUS_OK) return status;
  FillBilinearWeights(reinterpret_cast<BilinearWeights* const*>(weights.get()));
  if (!rows.Alloc(static_cast<size_t>(rowCount), rowBytes, __LINE__)) return STATUS_NO_MEMORY;
  // All rows are read before drawing because a ray may cross any of them; they are written back
  // only after the last ray.
  for (int32_t i = 0; i < rowCount; ++i)
    if ((status = ReadRow(access, rows[static_cast<size_t>(i)], firstRow + i, 0, 0)) != STATUS_OK)
      return status;

  const RayFrame frame{rows.get(),
                       rowCount,
                       channels,
                       bits,
                       rect,
                       brightness,
                       reinterpret_cast<BilinearWeights* const*>(weights.get())};
  for (int32_t m = 0; m < groups; ++m)
    for (int32_t k = 0; k < N; ++k) {
      // For flare type 1, group m = 2 draws rays at -31, -30 and -29 degrees.
      DrawRay(frame, center, firstRow, L, m * G - 45 + k);
      if ((status = AdvancePassProgress(access, 1)) != STATUS_OK) return status;
    }
  for (int32_t i = 0; i < rowCount; ++i)
    if ((status = WriteRow(access, rows[static_cast<size_t>(i)], firstRow + i, 0, 0)) != STATUS_OK)
      return status;
  NotifyBitmapChanged(bitmap);
  return STATUS_OK;
}

}  // namespace pxfx
