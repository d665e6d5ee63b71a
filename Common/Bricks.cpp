// Bricks texture: lays a wall of bricks over the processed rectangle. Bricks of brickWidth x
// brickHeight pixels stand in rows, every other row shifted sideways by rowShift; each has bevels
// edgeWidth pixels wide, lit or shaded from lightAngle (degrees) by one of three profiles, and
// mortarWidth pixels of mortar between them. The whole wall is then lit once more from a height
// map, so that the faces and the mortar show a rough surface: two copies of the picture (plates)
// painted with the base colour are roughened, one for the brick faces and one for the mortar,
// and the brick plate, with the mortar plate let into its joints and flat bevels, is the height
// map. Sizes and offsets are in pixels; the rows are taken in the bitmap's own orientation.
//
// Roughening: the first operation grains a plate (every pixel moved by a position hash of up to
// half the roughness, in levels of 255), the second softens the grain with a box of the
// smoothing's radius, so that low smoothing gives sand and high smoothing gives pitted stone.
// The relief keeps to the region as the brick pass does.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "framework/framework.h"
#include "pxfx/effects.h"

namespace {

using namespace pxfx;

constexpr const char* kFile = "Common/Bricks";

constexpr uint32_t kUseColor = 16;

struct Wall {
  int64_t bw, bh, e, mw;  // brick face, bevel and mortar sizes
  int64_t cw, ch;         // cell width and height
  int64_t offsetX, offsetY, rowShift;
  uint32_t lightAngle;
  uint32_t profile;
  bool useColor;
  COLORREF color;
  RECT rect;
};

// One of the profile's sequences P_c for t = 0 .. 2e - 1.
int32_t ProfileValue(uint32_t profile, int64_t c, int64_t e, int64_t t) {
  const int64_t E = e == 1 ? 1 : 0;
  const int64_t span = 128 - c;
  int64_t v;
  switch (profile) {
    case 0:
      v = t < e ? c - (span * E) / e : 256 - c;
      break;
    case 1:
      v = t < e ? c + (t * span) / e : c + ((t + E) * span) / e;
      break;
    default:
      v = t < e ? c + ((e - E - t) * span) / e : c + ((3 * e - t) * span) / e;
      break;
  }
  return static_cast<int32_t>(v);
}

// V for the vertical bevels and H for the horizontal ones, 2e entries each. A light from 360
// degrees is the light from 0 degrees.
void BuildProfiles(const Wall& w, int32_t* V, int32_t* H) {
  const int64_t angle = w.lightAngle == 360 ? 0 : w.lightAngle;
  const int64_t q = angle <= 90    ? angle
                    : angle <= 180 ? angle - 90
                    : angle <= 270 ? angle - 180
                                   : angle - 270;
  const int64_t a = ((q - 45) * 128) / 45, b = ((45 - q) * 128) / 45;
  const int64_t n = 2 * w.e;
  for (int64_t t = 0; t < n; ++t) {
    const int32_t pa = ProfileValue(w.profile, a, w.e, t), pb = ProfileValue(w.profile, b, w.e, t);
    switch (angle / 90) {
      case 0:
        V[t] = pa, H[n - 1 - t] = pb;
        break;
      case 1:
        V[n - 1 - t] = pb, H[n - 1 - t] = pa;
        break;
      case 2:
        V[n - 1 - t] = pa, H[t] = pb;
        break;
      default:
        V[t] = pb, H[t] = pa;
        break;
    }
  }
}

// Where a pixel of a face or bevel row falls.
enum class Part { kProfile, kFace, kMortar };

struct RowPlan {
  enum Kind { kFaceRow, kTopBevel, kBottomBevel, kMortarRow } kind;
  int64_t bevelRow;  // i of the top bevel or k of the bottom bevel
  int64_t r;         // mitre width of a bevel row
  int64_t shift;     // s_m
};

RowPlan PlanRow(const Wall& w, int32_t y) {
  const int64_t yy = static_cast<int64_t>(y) - w.rect.top + w.offsetY;
  const int64_t m = yy / w.ch, i = yy % w.ch;
  RowPlan plan{RowPlan::kFaceRow, 0, 0, (w.offsetX + (m % 2) * w.rowShift) % w.cw};
  if (i < w.e) {
    plan.kind = RowPlan::kTopBevel;
    plan.bevelRow = i;
    plan.r = i + 1;
  } else if (i < w.e + w.bh) {
    plan.kind = RowPlan::kFaceRow;
  } else if (i < 2 * w.e + w.bh) {
    plan.kind = RowPlan::kBottomBevel;
    plan.bevelRow = i - w.e - w.bh;
    plan.r = w.e - plan.bevelRow;
  } else {
    plan.kind = RowPlan::kMortarRow;
  }
  return plan;
}

// The part of column p (0 .. cw - 1) in a face or bevel row, and its profile value.
Part ColumnPart(const Wall& w, const RowPlan& plan, int64_t p, const int32_t* V, const int32_t* H,
                int32_t* value) {
  const int64_t faceEnd = w.e + w.bw, brickEnd = 2 * w.e + w.bw;
  if (p >= brickEnd) return Part::kMortar;
  if (plan.kind == RowPlan::kFaceRow) {
    if (p < w.e) {
      *value = V[w.e + p];
      return Part::kProfile;
    }
    if (p < faceEnd) return Part::kFace;
    *value = V[p - faceEnd];
    return Part::kProfile;
  }
  // Bevel rows meet the side bevels in 45-degree mitres.
  if (p < plan.r) {
    *value = V[w.e + p];
  } else if (p >= brickEnd - plan.r) {
    *value = V[p - faceEnd];
  } else {
    *value = plan.kind == RowPlan::kTopBevel ? H[w.e + plan.bevelRow] : H[plan.bevelRow];
  }
  return Part::kProfile;
}

template <class T>
void CopyPixel(T* to, const T* from, int32_t channels) {
  for (int32_t c = 0; c < channels; ++c) to[c] = from[c];
}

template <class T>
void BrickRow(const Wall& w, const RowPlan& plan, const int32_t* V, const int32_t* H,
              int32_t channels, const T* pattern, T* bitmapRow, T* plateRow, const T* mortarRow) {
  constexpr int64_t kTop = sizeof(T) == 1 ? 255 : 65535;
  for (int64_t x = w.rect.left; x < w.rect.right; ++x) {
    const int64_t p = (x - w.rect.left + plan.shift) % w.cw;
    int32_t value = 0;
    T* bp = bitmapRow + x * channels;
    T* pp = plateRow + x * channels;
    switch (ColumnPart(w, plan, p, V, H, &value)) {
      case Part::kFace:
        break;
      case Part::kMortar:
        CopyPixel(pp, mortarRow + x * channels, channels);
        if (w.useColor) CopyPixel(bp, pattern, channels);
        break;
      case Part::kProfile:
        // Each sample is scaled by (P + 128) / 255 as a whole, at either depth.
        for (int32_t c = 0; c < channels; ++c) {
          const int64_t v = ((static_cast<int64_t>(value) + 128) * bp[c]) / 255;
          bp[c] = static_cast<T>(std::clamp<int64_t>(v, 0, kTop));
        }
        CopyPixel(pp, pattern, channels);
        break;
    }
  }
}

template <class T>
void PaintColumns(const Wall& w, int32_t channels, const T* pattern, T* row) {
  for (int64_t x = w.rect.left; x < w.rect.right; ++x)
    CopyPixel(row + x * channels, pattern, channels);
}

// The relief light: from (lightAngle + 180) mod 360 degrees, 15 degrees above the wall.
struct Light {
  double x, y, z;
};

Light ReliefLight(uint32_t lightAngle) {
  const double az = ((lightAngle + 180) % 360) * 3.1415926535 / 180.0;
  const double el = 0.26179938779166667;
  return {255.0 * std::cos(az) * std::cos(el), 255.0 * std::sin(az) * std::cos(el),
          255.0 * std::sin(el) * 765.0};
}

template <class T>
void ReliefRow(const Wall& w, const Light& L, const uint8_t* above, const uint8_t* row,
               const uint8_t* below, int32_t channels, T* bitmapRow, const BitmapRecord* bitmap,
               int32_t y, bool region) {
  const int64_t first = w.rect.left, last = static_cast<int64_t>(w.rect.right) - 1;
  for (int64_t x = first; x <= last; ++x) {
    if (region && !RegionContains(bitmap, static_cast<int32_t>(x), y)) continue;
    const int64_t l = std::max(x - 1, first), r = std::min(x + 1, last);
    const int64_t gx =
        static_cast<int64_t>(above[l]) + row[l] + below[l] - above[r] - row[r] - below[r];
    const int64_t gy =
        static_cast<int64_t>(below[l]) + below[x] + below[r] - above[l] - above[x] - above[r];
    const double dd = gx * L.x + gy * L.y + L.z;
    const int64_t d = static_cast<int64_t>(dd);
    const int64_t n = static_cast<int64_t>(std::sqrt(static_cast<double>(gx * gx + gy * gy) + L.z));
    int64_t shade = d < 0 || n == 0 ? 0 : d / n;
    if (shade > 255) shade = 255;
    T* px = bitmapRow + x * channels;
    for (int32_t c = 0; c < channels; ++c) px[c] = static_cast<T>((px[c] * shade) / 255);
  }
}

// A painted and roughened copy of the bitmap, with a row context on it.
int32_t MakePlate(BitmapRecord* bitmap, COLORREF color, uint32_t roughness, uint32_t smoothing,
                  ScratchBitmap& plate, RowAccessGuard& access, int line) {
  if (!plate.Alloc(line)) return STATUS_NO_MEMORY;
  int32_t status =
      ChangeViewPerspective(plate, bitmap, bitmap->StructSize, bitmap->ViewPerspective, 7);
  if (status != STATUS_OK) return status;
  status = FillBitmap(plate, color);
  if (status != STATUS_OK) return status;
  if (roughness != 0) {
    status = AddBitmapNoise(plate, roughness, 0);
    if (status != STATUS_OK) return status;
    if (smoothing != 0) {
      status = SmoothBitmap(plate, smoothing);
      if (status != STATUS_OK) return status;
    }
  }
  return access.Open(plate, 2);
}

int32_t BricksWorker(BitmapRecord* bitmap, const Wall& w, uint32_t brickRoughness,
                     uint32_t brickSmoothing, uint32_t mortarRoughness, uint32_t mortarSmoothing) {
  RowAccessGuard ctx;
  int32_t status = ctx.Open(bitmap, 2);
  if (status != STATUS_OK) return status;
  ScratchBitmap brickPlate(kFile), mortarPlate(kFile);
  RowAccessGuard brickCtx, mortarCtx;
  {
    CallbackGuard quiet;
    status =
        MakePlate(bitmap, w.color, brickRoughness, brickSmoothing, brickPlate, brickCtx, __LINE__);
    if (status != STATUS_OK) return status;
    status = MakePlate(bitmap, w.color, mortarRoughness, mortarSmoothing, mortarPlate, mortarCtx,
                       __LINE__);
    if (status != STATUS_OK) return status;
  }

  status = BeginPassRange(ctx, 0, 100);
  if (status != STATUS_OK) return status;
  Tracked<uint8_t> row(kFile), plateRow(kFile), mortarRow(kFile);
  if (!row.Adopt(AllocRowBuffer(ctx), __LINE__)) return STATUS_NO_MEMORY;
  if (!plateRow.Adopt(AllocRowBuffer(brickCtx), __LINE__)) return STATUS_NO_MEMORY;
  if (!mortarRow.Adopt(AllocRowBuffer(mortarCtx), __LINE__)) return STATUS_NO_MEMORY;
  Tracked<int32_t> V(kFile), H(kFile);
  if (!V.Alloc(static_cast<size_t>(2 * w.e), __LINE__)) return STATUS_NO_MEMORY;
  if (!H.Alloc(static_cast<size_t>(2 * w.e), __LINE__)) return STATUS_NO_MEMORY;
  BuildProfiles(w, V, H);

  const int32_t bits = RowBitsPerChannel(ctx), channels = RowChannels(ctx);
  uint8_t pattern8[3];
  uint16_t pattern16[3];
  ColorToWorkingPixel(pattern8, w.color, 8, channels);
  ColorToWorkingPixel(pattern16, w.color, 16, channels);

  // The brick pass.
  for (int32_t y = w.rect.top; y < w.rect.bottom; ++y) {
    const RowPlan plan = PlanRow(w, y);
    status = ReadRow(mortarCtx, mortarRow, y, 0, 0);
    if (status != STATUS_OK) return status;
    if (plan.kind == RowPlan::kMortarRow) {
      if (w.useColor) {
        status = ReadRow(ctx, row, y, 0, 0);
        if (status != STATUS_OK) return status;
        if (bits == 16)
          PaintColumns(w, channels, pattern16, reinterpret_cast<uint16_t*>(row.get()));
        else
          PaintColumns(w, channels, pattern8, row.get());
        status = WriteRow(ctx, row, y, 0, 0);
      } else {
        status = SkipRows(ctx, 1);
      }
      if (status != STATUS_OK) return status;
      status = WriteRow(brickCtx, mortarRow, y, 0, 0);
      if (status != STATUS_OK) return status;
      continue;
    }
    status = ReadRow(ctx, row, y, 0, 0);
    if (status != STATUS_OK) return status;
    status = ReadRow(brickCtx, plateRow, y, 0, 0);
    if (status != STATUS_OK) return status;
    if (bits == 16)
      BrickRow(w, plan, V.get(), H.get(), channels, pattern16,
               reinterpret_cast<uint16_t*>(row.get()), reinterpret_cast<uint16_t*>(plateRow.get()),
               reinterpret_cast<const uint16_t*>(mortarRow.get()));
    else
      BrickRow(w, plan, V.get(), H.get(), channels, pattern8, row.get(), plateRow.get(),
               mortarRow.get());
    status = WriteRow(brickCtx, plateRow, y, 0, 0);
    if (status != STATUS_OK) return status;
    status = WriteRow(ctx, row, y, 0, 0);
    if (status != STATUS_OK) return status;
  }

  // The relief, over the brick plate's heights as 8-bit gray.
  RowAccessGuard heights, target;
  status = heights.Open(brickPlate, 18);
  if (status != STATUS_OK) return status;
  status = target.Open(bitmap, 2);
  if (status != STATUS_OK) return status;
  Tracked<uint8_t> above(kFile), middle(kFile), below(kFile), out(kFile);
  if (!above.Adopt(AllocRowBuffer(heights), __LINE__)) return STATUS_NO_MEMORY;
  if (!middle.Adopt(AllocRowBuffer(heights), __LINE__)) return STATUS_NO_MEMORY;
  if (!below.Adopt(AllocRowBuffer(heights), __LINE__)) return STATUS_NO_MEMORY;
  if (!out.Adopt(AllocRowBuffer(target), __LINE__)) return STATUS_NO_MEMORY;
  const Light light = ReliefLight(w.lightAngle);
  const bool region = BitmapHasRegion(bitmap) != 0;
  for (int32_t y = w.rect.top; y < w.rect.bottom; ++y) {
    status = ReadRow(heights, above, std::max(y - 1, static_cast<int32_t>(w.rect.top)), 0, 0);
    if (status == STATUS_OK) status = ReadRow(heights, middle, y, 0, 0);
    if (status == STATUS_OK)
      status =
          ReadRow(heights, below, std::min(y + 1, static_cast<int32_t>(w.rect.bottom) - 1), 0, 0);
    if (status == STATUS_OK) status = ReadRow(target, out, y, 0, 0);
    if (status != STATUS_OK) return status;
    if (bits == 16)
      ReliefRow(w, light, above, middle, below, channels, reinterpret_cast<uint16_t*>(out.get()),
                bitmap, y, region);
    else
      ReliefRow(w, light, above, middle, below, channels, out.get(), bitmap, y, region);
    status = WriteRow(target, out, y, 0, 0);
    if (status != STATUS_OK) return status;
  }
  return STATUS_OK;
}

}  // namespace

extern "C" PXFX_API int32_t PXFX_CALL Px_BricksTextureBitmap(
    BitmapRecord* bitmap, uint32_t brickWidth, uint32_t brickHeight, uint32_t offsetX,
    uint32_t offsetY, uint32_t edgeWidth, uint32_t mortarWidth, uint32_t lightAngle,
    uint32_t rowShift, uint32_t mortarRoughness, uint32_t mortarSmoothing, uint32_t brickRoughness,
    uint32_t brickSmoothing, COLORREF color, uint32_t flags) {
  if (!bitmap) return STATUS_NULL_BITMAP;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  const RECT rect = EffectRect(bitmap);
  if (brickWidth > static_cast<int64_t>(rect.right) - rect.left) return STATUS_BAD_PARAMETER;
  if (brickHeight > std::llabs(static_cast<int64_t>(rect.bottom) - rect.top))
    return STATUS_BAD_PARAMETER;
  if (lightAngle > 360) return STATUS_BAD_PARAMETER;
  if (brickRoughness > 300) return STATUS_BAD_PARAMETER;
  if (mortarRoughness > 300) return STATUS_BAD_PARAMETER;
  if (brickSmoothing > 10) return STATUS_BAD_PARAMETER;
  if (mortarSmoothing > 10) return STATUS_BAD_PARAMETER;
  if ((flags & 0xF0) > kUseColor || (flags & 0x0F) > 2) return STATUS_BAD_PARAMETER;

  Wall w{};
  w.bw = brickWidth;
  w.bh = brickHeight;
  w.e = edgeWidth;
  w.mw = mortarWidth;
  // Cell sizes in 64 bits: no sum of the 32-bit sizes wraps.
  w.cw = w.bw + 2 * w.e + w.mw;
  w.ch = w.bh + 2 * w.e + w.mw;
  // A cell without width or height has no brick and no mortar to lay.
  if (w.cw == 0 || w.ch == 0) return STATUS_BAD_PARAMETER;
  w.lightAngle = lightAngle;
  w.profile = flags & 0x0F;
  w.useColor = (flags & 0xF0) == kUseColor;
  w.color = w.useColor ? color : 0x808080;
  if (IsGrayscaleBitmap(bitmap)) {
    const uint32_t g = (2 * RedOf(w.color) + 5 * GreenOf(w.color) + BlueOf(w.color) + 4) >> 3;
    w.color = g | g << 8 | g << 16;
  }
  w.offsetX = offsetX % w.cw;
  // A cell one row high has a single place to start: there is no offset to take modulo 0.
  w.offsetY = w.ch > 1 ? offsetY % (w.ch - 1) : 0;
  w.rowShift = rowShift % w.cw;
  w.rect = rect;

  const int32_t status =
      BricksWorker(bitmap, w, brickRoughness, brickSmoothing, mortarRoughness, mortarSmoothing);
  if (status == STATUS_OK) NotifyBitmapChanged(bitmap);
  return status;
}
