// Mosaic tiles: the picture seen as laid in tiles. Grout lines are drawn into a mask the size of
// the processed rectangle, filled beforehand with the background colour: a grid of slightly wavy
// lines (rectangular pattern) or wavy rings and rays round a centre (circular pattern), drawn as
// Bezier curves through points jittered by the generator, which this effect does not seed. The
// mask is then mixed into the picture sample by sample (mixPercent / 100 of each), and a drop
// shadow can follow. Progress runs over the rectangle's rows plus 25 steps for each of the two
// drawing stages; pattern values 2 to 15 draw nothing and so end 50 steps short.
//
// The rectangular pattern divides by the tile width and height, so a zero one is refused with
// the other record checks; the circular pattern writes 73 points per ring, so the point array
// holds at least 73 points however small the rectangle; a gray picture's mask that cannot be
// made gray ends the call with the conversion's status.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "framework/framework.h"
#include "pxfx/effects.h"

namespace {

using namespace pxfx;

constexpr const char* kFile = "Common/MosicTiles";

constexpr double kRadiansPerDegree = 3.14159265 / 180;
constexpr int32_t kRingPoints = 73;

// Bezier point counts are 3k + 1.
int32_t RaiseToBezierCount(int32_t n) {
  while (n % 3 != 1) ++n;
  return n;
}

// The jittered control points of one straight line of length L at nominal coordinate q: every
// point lies 1 to 5 pixels after q across the line, 3 pixels apart along it, and the line ends
// in three equal points one pixel past its length.
void JitteredLine(POINT* points, int32_t L, int32_t q, bool horizontal) {
  const int32_t m = L % 3 != 0 ? L / 3 : L / 3 - 1;
  auto put = [&](int32_t i, int32_t along, int32_t across) {
    points[i] = horizontal ? POINT{along, across} : POINT{across, along};
  };
  int32_t i = 0;
  for (; i < m; ++i) put(i, 3 * i, q + Rand() % 5 + 1);
  const int32_t end = q + Rand() % 5 + 1;
  for (int32_t k = 0; k < 3; ++k) put(i + k, L + 1, end);
}

struct Pattern {
  RowAccess* image;
  BitmapRecord* mask;
  POINT* points;
  int32_t w, h, d;  // d: the rectangle's diagonal, truncated
  const MosaicTilesRecord* params;
};

int32_t RectangularPattern(const Pattern& p) {
  const MosaicTilesRecord& r = *p.params;
  const int32_t cW = RaiseToBezierCount((p.w + 2) / 3), cH = RaiseToBezierCount((p.h + 2) / 3);
  int32_t status;
  {
    DeviceContextGuard dc;
    if (!dc.Open(p.mask)) return STATUS_NO_MEMORY;
    SelectedObject pen(
        dc, CreateTrackedPen(0, static_cast<int32_t>(r.lineWidth), r.lineColor, __LINE__, kFile),
        __LINE__, kFile);
    if (!pen.ok()) return STATUS_NO_MEMORY;
    for (uint32_t k = 0; k <= static_cast<uint32_t>(p.h) / r.tileHeight; ++k) {
      JitteredLine(p.points, p.w, static_cast<int32_t>(r.tileHeight * k), true);
      PolyBezier(dc, p.points, cW);
    }
    status = AdvancePassProgress(p.image, 25);
    if (status != STATUS_OK) return status;
    for (uint32_t k = 0; k <= static_cast<uint32_t>(p.w) / r.tileWidth; ++k) {
      JitteredLine(p.points, p.h, static_cast<int32_t>(r.tileWidth * k), false);
      PolyBezier(dc, p.points, cH);
    }
  }
  return AdvancePassProgress(p.image, 25);
}

int32_t CircularPattern(const Pattern& p) {
  const MosaicTilesRecord& r = *p.params;
  const double cx = r.centerX, cy = r.centerY;
  int32_t status;
  {
    DeviceContextGuard dc;
    if (!dc.Open(p.mask)) return STATUS_NO_MEMORY;
    SelectedObject pen(
        dc, CreateTrackedPen(0, static_cast<int32_t>(r.lineWidth), r.lineColor, __LINE__, kFile),
        __LINE__, kFile);
    if (!pen.ok()) return STATUS_NO_MEMORY;
    for (uint32_t j = 1; j <= static_cast<uint32_t>(p.d) / r.tileHeight; ++j) {
      const uint32_t R = r.tileHeight * j;
      for (int32_t i = 0; i < kRingPoints - 1; ++i) {
        const double a = 5 * i * kRadiansPerDegree;
        const double rr = static_cast<double>(R) + (Rand() % 5 + 1);
        p.points[i] = POINT{TruncToInt(cx + rr * std::cos(a)), TruncToInt(cy + rr * std::sin(a))};
      }
      p.points[kRingPoints - 1] = p.points[0];
      PolyBezier(dc, p.points, kRingPoints);
    }
    status = AdvancePassProgress(p.image, 25);
    if (status != STATUS_OK) return status;
    const int32_t np = RaiseToBezierCount(p.d / 3);
    for (uint32_t j = 1; j <= 360 / r.tileWidth; ++j) {
      const uint32_t A = r.tileWidth * j;
      for (int32_t i = 0; i < np; ++i) {
        const double a = (A + Rand() % 3 + 1) * kRadiansPerDegree;
        p.points[i] =
            POINT{TruncToInt(cx + 3 * i * std::cos(a)), TruncToInt(cy + 3 * i * std::sin(a))};
      }
      PolyBezier(dc, p.points, np);
    }
  }
  return AdvancePassProgress(p.image, 25);
}

// v = S x m + S x o for every sample of the rectangle's columns, m from the mask (8-bit, widened
// by 257 on 16-bit rows). Both products are taken from tables of the same doubles.
template <class T>
int32_t Blend(RowAccess* image, RowAccess* mask, const RECT& rc, double S) {
  const int32_t c = RowChannels(image);
  Tracked<uint8_t> row(kFile), maskRow(kFile);
  if (!row.Adopt(AllocRowBuffer(image), __LINE__)) return STATUS_NO_MEMORY;
  if (!maskRow.Adopt(AllocRowBuffer(mask), __LINE__)) return STATUS_NO_MEMORY;
  constexpr uint32_t kMax = sizeof(T) == 2 ? 65535 : 255;
  Tracked<double> own(kFile);
  if (!own.Alloc(kMax + 1, __LINE__)) return STATUS_NO_MEMORY;
  double fromMask[256];
  for (uint32_t v = 0; v <= kMax; ++v) own[v] = S * v;
  for (uint32_t m = 0; m < 256; ++m) fromMask[m] = S * (sizeof(T) == 2 ? 257 * m : m);
  int32_t my = 0;
  for (int32_t y = rc.top; y < rc.bottom;) {
    int32_t status = ReadRow(image, row, y, 0, 0);
    if (status != STATUS_OK) return status;
    status = ReadRow(mask, maskRow, my, 0, 0);
    if (status != STATUS_OK) return status;
    T* o = reinterpret_cast<T*>(row.get()) + static_cast<ptrdiff_t>(rc.left) * c;
    const uint8_t* m = maskRow.get();
    const int32_t n = (rc.right - rc.left) * c;
    for (int32_t i = 0; i < n; ++i) {
      const double v = fromMask[m[i]] + own[o[i]];
      o[i] = static_cast<T>(v > kMax ? kMax : v);
    }
    status = WriteRow(image, row, y, 0, 0);
    if (status != 1) return status;
    y += status;
    my += status;
  }
  return STATUS_OK;
}

// Tells the kernel the target changed when the worker ends, whichever way.
class ChangedOnExit {
 public:
  explicit ChangedOnExit(BitmapRecord* bitmap) : bitmap_(bitmap) {}
  ~ChangedOnExit() { NotifyBitmapChanged(bitmap_); }
  ChangedOnExit(const ChangedOnExit&) = delete;
  ChangedOnExit& operator=(const ChangedOnExit&) = delete;

 private:
  BitmapRecord* bitmap_;
};

int32_t MosaicWorker(BitmapRecord* bitmap, const MosaicTilesRecord& r) {
  // Released last to first: the callback, the points, the image's and then the mask's access,
  // the notice, the mask.
  ScratchBitmap mask(kFile);
  if (!mask.Alloc(__LINE__)) return STATUS_NO_MEMORY;
  const RECT rc = EffectRect(bitmap);
  const int32_t w = rc.right - rc.left, h = rc.bottom - rc.top;
  const double diagonal = std::sqrt(static_cast<double>(w) * w + static_cast<double>(h) * h);
  const int32_t n = TruncToInt(diagonal + 2.0);
  ChangedOnExit changed(bitmap);
  RowAccessGuard maskAccess;
  RowAccessGuard access;
  Tracked<POINT> points(kFile);
  if (!points.Alloc(static_cast<size_t>(std::max(n, kRingPoints)), __LINE__))
    return STATUS_NO_MEMORY;
  int32_t status = access.Open(bitmap, 2);
  if (status != STATUS_OK) return status;
  const int32_t bits = RowBitsPerChannel(access), channels = RowChannels(access);
  CallbackGuard callback;
  status = InitBitmap(mask, PX_BITMAP_RECORD_SIZE, w, h, 24);
  if (status != STATUS_OK) return status;
  status = AllocBitmapData(mask, 1);
  if (status != STATUS_OK) return status;
  status = FillBitmap(mask, r.backgroundColor);
  if (status != STATUS_OK) return status;
  // A mask left in colour would not match the picture's one-channel rows: a failed conversion
  // ends the call.
  if (channels == 1 && (status = ConvertToGray(mask, 8)) != STATUS_OK) return status;
  status = maskAccess.Open(mask, 2);
  if (status != STATUS_OK) return status;
  callback.Restore();

  RECT steps;
  SetRect(&steps, 0, 0, 1, h + 50);
  status = BeginRowRangePass(access, 0, 100, &steps);
  if (status != STATUS_OK) return status;
  const Pattern pattern{access.get(), mask.get(), points.get(), w, h, n - 2, &r};
  switch (r.patternFlags & 0xF) {
    case 0:
      status = RectangularPattern(pattern);
      break;
    case 1:
      status = CircularPattern(pattern);
      break;
    default:
      break;
  }
  if (status != STATUS_OK) return status;
  ChangeViewPerspective(nullptr, mask, PX_BITMAP_RECORD_SIZE, 1, 0);
  const double S = r.mixPercent / 100.0;
  status = bits == 16 ? Blend<uint16_t>(access, maskAccess, rc, S)
                      : Blend<uint8_t>(access, maskAccess, rc, S);
  if (status != STATUS_OK) return status;
  if (r.patternFlags >> 4) {
    callback.Clear();
    status = Px_AddShadowBitmap(bitmap, r.shadowParamA, r.shadowParamB, (r.patternFlags >> 4) - 1);
    callback.Restore();
    if (status != STATUS_OK) return status;
  }
  return STATUS_OK;
}

}  // namespace

extern "C" PXFX_API int32_t PXFX_CALL Px_MosaicTilesBitmap(BitmapRecord* bitmap,
                                                           const MosaicTilesRecord* params,
                                                           uint32_t flags) {
  if (!bitmap) return STATUS_NULL_BITMAP;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (flags != 0) return STATUS_BAD_PARAMETER;
  if (IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  if (!params) return STATUS_BAD_PARAMETER;
  if (params->structSize != sizeof(MosaicTilesRecord)) return STATUS_BAD_STRUCT_SIZE;
  const MosaicTilesRecord& r = *params;
  const RECT rc = EffectRect(bitmap);
  const int32_t w = rc.right - rc.left, h = rc.bottom - rc.top;
  if (r.patternFlags > 0x21 || r.mixPercent > 100 || r.lineWidth < 1 || r.lineWidth > 15)
    return STATUS_BAD_PARAMETER;
  if (r.patternFlags & 1) {
    const uint32_t sum = static_cast<uint32_t>(w) * static_cast<uint32_t>(w) +
                         static_cast<uint32_t>(h) * static_cast<uint32_t>(h) + 1u;
    const uint32_t longest = static_cast<uint32_t>(std::sqrt(static_cast<double>(sum)));
    if (r.centerX < 0 || r.centerX > w || r.centerY < 0 || r.centerY > h || r.tileHeight < 1 ||
        r.tileHeight > longest || r.tileWidth < 1 || r.tileWidth > 360)
      return STATUS_BAD_PARAMETER;
  }
  // The grid's spacings divide the rectangle.
  if ((r.patternFlags & 0xF) == 0 && (r.tileWidth == 0 || r.tileHeight == 0))
    return STATUS_BAD_PARAMETER;
  if ((r.patternFlags & 0x30) && (r.shadowParamA > 7 || r.shadowParamB > 255))
    return STATUS_BAD_PARAMETER;

  PerspectiveGuard perspective(bitmap, 1, 0, true);
  return MosaicWorker(bitmap, r);
}
