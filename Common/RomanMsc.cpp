// Roman mosaic: rebuilds the processed rectangle as small four-cornered stones set in grout. Each
// stone is a filled polygon whose corners are pulled a random few pixels inwards (rectangular
// stones) or sideways and inwards (stones on rings), in the picture's colour under one of its
// corners. Three layouts: a grid of rectangular stones, concentric rings round the rectangle's
// centre, and a medallion (rings inside a central square on a ground of rectangular stones).
// Stones are drawn into a 24-bit mask painted with the grout colour, which then replaces the
// rectangle; a relief shadow can follow. Jitter and ring start angles come from the generator,
// which this effect does not seed. Progress counts the stones.
//
// Stone sizes that leave no room once the grout is taken off (stoneWidth or stoneHeight minus
// groutWidth not positive) are refused with the other parameter checks. A medallion with no ring
// inside its disc is a ground of rectangular stones only.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "framework/framework.h"
#include "pxfx/effects.h"

namespace {

using namespace pxfx;

constexpr const char* kFile = "Common/RomanMsc";

constexpr double kRadiansPerDegree = 3.14159265 / 180;
constexpr double kTwoPi = 6.2831853;

struct Params {
  uint32_t stoneWidth, stoneHeight, groutWidth, shadowDirection, shadowThreshold, flags;
  COLORREF groutColor;
};

bool WantsShadow(uint32_t flags) { return (flags & 0x30) != 0; }

// Tile sizes of the rectangular stones: the stone plus the grout, or minus it for stones within
// 15 pixels of half the rectangle (an unsigned comparison, so always plus below 15).
int64_t TileSize(uint32_t stone, uint32_t grout, int32_t half) {
  const bool small = stone < static_cast<uint32_t>(half - 15);
  return small ? static_cast<int64_t>(stone) + grout : static_cast<int64_t>(stone) - grout;
}

// The mask of a pass: w x h at 24 bits, painted with the grout colour (its gray level on a
// one-channel picture), the callback silent while it is made.
int32_t MakeMask(ScratchBitmap& mask, int32_t w, int32_t h, int32_t channels, COLORREF grout) {
  if (!mask.Alloc(__LINE__)) return STATUS_NO_MEMORY;
  int32_t status = InitBitmap(mask, PX_BITMAP_RECORD_SIZE, w, h, 24);
  if (status != STATUS_OK) return status;
  CallbackGuard silent;
  status = AllocBitmapData(mask, 1);
  if (status != STATUS_OK) return status;
  COLORREF color = grout;
  if (channels <= 1) {
    const uint32_t g =
        (2 * (grout & 0xFF) + 5 * ((grout >> 8) & 0xFF) + ((grout >> 16) & 0xFF) + 4) / 8;
    color = g | (g << 8) | (g << 16);
  }
  return FillBitmap(mask, color);
}

// One stone: a pen of width 1 and a brush of its colour, the polygon, then a progress step.
int32_t DrawStone(DrawContext* dc, RowAccess* access, const POINT (&p)[4], COLORREF color) {
  {
    SelectedObject pen(dc, CreateTrackedPen(0, 1, color, __LINE__, kFile), __LINE__, kFile);
    if (!pen.ok()) return STATUS_NO_MEMORY;
    SelectedObject brush(dc, CreateTrackedBrush(color, __LINE__, kFile), __LINE__, kFile);
    if (!brush.ok()) return STATUS_NO_MEMORY;
    Polygon(dc, p, 4);
  }
  return AdvancePassProgress(access, 1);
}

// The end of both passes: the mask replaces the rectangle, the shadow follows, both silent.
int32_t Finish(BitmapRecord* bitmap, BitmapRecord* mask, const RECT& rc, const Params& p) {
  CallbackGuard silent;
  int32_t status = CombineBitmaps(bitmap, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                                  mask, 0, 0, kCombineCopy);
  if (status != STATUS_OK) return status;
  if (WantsShadow(p.flags))
    status = Px_AddShadowBitmap(bitmap, p.shadowDirection, p.shadowThreshold, (p.flags >> 4) - 1);
  return status;
}

// Tells the kernel about the mask and the bitmap when a pass ends, whichever way.
class PassNotices {
 public:
  PassNotices(BitmapRecord* mask, BitmapRecord* bitmap) : mask_(mask), bitmap_(bitmap) {}
  ~PassNotices() {
    if (mask_) NotifyBitmapChanged(mask_);
    NotifyBitmapChanged(bitmap_);
  }
  PassNotices(const PassNotices&) = delete;
  PassNotices& operator=(const PassNotices&) = delete;
  void SetMask(BitmapRecord* mask) { mask_ = mask; }

 private:
  BitmapRecord* mask_;
  BitmapRecord* bitmap_;
};

int32_t StonePass(BitmapRecord* bitmap, RowAccess* access, int32_t firstPercent, const Params& p) {
  const RECT rc = EffectRect(bitmap);
  const int32_t w = rc.right - rc.left, h = rc.bottom - rc.top;
  ScratchBitmap mask(kFile);
  PassNotices notices(nullptr, bitmap);
  int32_t status = MakeMask(mask, w, h, RowChannels(access), p.groutColor);
  notices.SetMask(mask);
  if (status != STATUS_OK) return status;

  int64_t tw = TileSize(p.stoneWidth, p.groutWidth, w / 2),
          th = TileSize(p.stoneHeight, p.groutWidth, h / 2);
  if (tw <= 0 || th <= 0) return STATUS_BAD_PARAMETER;
  const int64_t nx = w / tw, ny = h / th;
  int64_t remx = w - nx * tw, remy = h - ny * th;
  if (remy > ny && ny != 0) {
    th += remy / ny;
    remy %= ny;
  }
  if (remx > nx && nx != 0) {
    tw += remx / nx;
    remx %= nx;
  }
  const int64_t offx = remx / 2, offy = remy / 2;
  const int32_t J = std::max<int32_t>(static_cast<int32_t>(p.groutWidth / 2), 1);

  RECT steps;
  SetRect(&steps, 0, 0, 1, static_cast<int32_t>(std::min<int64_t>(nx * ny, INT32_MAX)));
  status = BeginRowRangePass(access, firstPercent, 100, &steps);
  if (status != STATUS_OK) return status;
  {
    DeviceContextGuard dc;
    if (!dc.Open(mask)) return STATUS_NO_MEMORY;
    for (int64_t ty = 0; ty < ny; ++ty)
      for (int64_t tx = 0; tx < nx; ++tx) {
        const int64_t xs = tx * tw, ys = offy + ty * th, ye = offy + (ty + 1) * th;
        int64_t d[8];
        for (int64_t& v : d) v = Rand() % J + 1;
        auto pt = [](int64_t x, int64_t y) {
          return POINT{static_cast<int32_t>(x), static_cast<int32_t>(y)};
        };
        const POINT corners[4] = {
            pt(xs + offx + d[0], ys + d[1]), pt(xs + tw + offx - d[2], ys + d[3]),
            pt(xs + tw + offx - d[4], ye - d[5]), pt(xs + offx + d[6], ye - d[7])};
        const COLORREF color = GetPixelColor(bitmap, rc.top + corners[0].y, rc.left + corners[0].x);
        status = DrawStone(dc, access, corners, color);
        if (status != STATUS_OK) return status;
      }
  }
  return Finish(bitmap, mask, rc, p);
}

// The rings of stones round the rectangle's centre; `out`, when asked for, receives the square
// round the last ring (false when no ring fits).
int32_t RingPass(BitmapRecord* bitmap, RowAccess* access, int32_t lastPercent, bool medallion,
                 const Params& p, RECT* out, bool* hasOut) {
  const RECT rc = EffectRect(bitmap);
  const int32_t w = rc.right - rc.left, h = rc.bottom - rc.top;
  ScratchBitmap mask(kFile);
  PassNotices notices(nullptr, bitmap);
  int32_t status = MakeMask(mask, w, h, RowChannels(access), p.groutColor);
  notices.SetMask(mask);
  if (status != STATUS_OK) return status;

  const int64_t D = medallion ? std::min(w, h)
                              : static_cast<int64_t>(std::sqrt(static_cast<double>(w) * w +
                                                               static_cast<double>(h) * h));
  const int64_t R = D / 2;
  const double cx = w / 2, cy = h / 2;
  const int64_t g = std::max<int64_t>(p.groutWidth, 2), sw = p.stoneWidth;
  const int64_t s = 2 * g + sw;
  const int64_t nRings = R / s;
  auto inner = [&](int64_t k) { return sw * (k + 1) + g * (2 * k + 1); };
  int64_t total = 0;
  for (int64_t k = 0; k < nRings; ++k) total += static_cast<int64_t>(kTwoPi * inner(k)) / s;

  RECT steps;
  SetRect(&steps, 0, 0, 1, static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX)));
  status = BeginRowRangePass(access, 0, lastPercent, &steps);
  if (status != STATUS_OK) return status;
  {
    DeviceContextGuard dc;
    if (!dc.Open(mask)) return STATUS_NO_MEMORY;
    for (int64_t k = 0; k < nRings; ++k) {
      const int64_t ri = inner(k), ro = ri + sw + g;
      const int64_t around = static_cast<int64_t>(kTwoPi * ri);
      const int64_t nk = around / s, ek = around % s;
      const double thetaS = (sw + static_cast<double>(ek) / nk) / ri,
                   thetaG = static_cast<double>(g) / ri;
      const double phi0 = (Rand() % 360) * kRadiansPerDegree;
      auto point = [&](double radius, double angle) {
        return POINT{TruncToInt(std::floor(cx + radius * std::cos(angle))),
                     TruncToInt(std::floor(cy + radius * std::sin(angle)))};
      };
      // One corner's jitter: an angular shift and a radial inset of 2 to g.
      auto jitter = [&](double* alpha, int64_t* rho) {
        *alpha = static_cast<double>(Rand() % (g / 2)) / ri;
        *rho = std::clamp<int64_t>(Rand() % g + 2, 2, g);
      };
      for (int64_t i = 0; i < nk; ++i) {
        const double a1 = phi0 + i * thetaS + (2 * i + 1) * thetaG, a2 = a1 + thetaS;
        double alpha;
        int64_t rho;
        POINT corners[4];
        jitter(&alpha, &rho);
        double a = a1 - alpha;
        corners[0] = point(static_cast<double>(ri - rho), a);
        jitter(&alpha, &rho);
        a -= alpha;
        corners[1] = point(static_cast<double>(ro - rho), a);
        jitter(&alpha, &rho);
        double b = a2 + alpha;
        corners[2] = point(static_cast<double>(ro - rho), b);
        jitter(&alpha, &rho);
        b += alpha;
        corners[3] = point(static_cast<double>(ri - rho), b);
        const COLORREF color = GetPixelColor(bitmap, rc.top + corners[3].y, rc.left + corners[3].x);
        status = DrawStone(dc, access, corners, color);
        if (status != STATUS_OK) return status;
      }
    }
  }
  status = Finish(bitmap, mask, rc, p);
  if (status != STATUS_OK) return status;
  if (out) {
    *hasOut = nRings > 0;
    if (nRings > 0) {
      const int64_t ro = inner(nRings - 1) + sw + g;
      const auto icx = static_cast<int64_t>(cx), icy = static_cast<int64_t>(cy);
      auto clamp32 = [](int64_t v) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
      };
      SetRect(out, clamp32(icx - ro - g), clamp32(icy - ro - g), clamp32(icx + ro + g),
              clamp32(icy + ro + g));
    }
  }
  return STATUS_OK;
}

// Removes the copy's region when the medallion ends, once it was given one.
class RegionRemoval {
 public:
  ~RegionRemoval() {
    if (copy_) RemoveRegion(copy_);
  }
  void Arm(BitmapRecord* copy) { copy_ = copy; }

 private:
  BitmapRecord* copy_ = nullptr;
};

int32_t Medallion(BitmapRecord* bitmap, RowAccess* access, const Params& p) {
  ScratchBitmap copy(kFile);
  if (!copy.Alloc(__LINE__)) return STATUS_NO_MEMORY;
  PassNotices notices(copy, bitmap);
  int32_t status;
  {
    CallbackGuard silent;
    status =
        CopyBitmapRect(copy, bitmap, PX_BITMAP_RECORD_SIZE, 0, 0, bitmap->Width, bitmap->Height);
  }
  if (status != STATUS_OK) return status;
  RECT out{};
  bool hasOut = false;
  status = RingPass(copy, access, 49, true, p, &out, &hasOut);
  if (status != STATUS_OK) return status;
  status = StonePass(bitmap, access, 50, p);
  if (status != STATUS_OK) return status;
  if (!hasOut) return STATUS_OK;
  const RECT rc = EffectRect(bitmap);
  OffsetRect(&out, rc.left, rc.top);
  RegionRemoval removal;
  CallbackGuard silent;
  removal.Arm(copy);
  status = SetRegionFromRect(copy, nullptr, &out, 1);
  if (status != STATUS_OK) return status;
  return CombineBitmaps(bitmap, out.left, out.top, out.right - out.left, out.bottom - out.top, copy,
                        out.left, out.top, kCombineRegionCopy);
}

int32_t RomanWorker(BitmapRecord* bitmap, const Params& p) {
  RowAccessGuard access;
  int32_t status = access.Open(bitmap, 2);
  if (status != STATUS_OK) return status;
  switch (p.flags & 0xF) {
    case 0:
      return StonePass(bitmap, access, 0, p);
    case 1:
      return RingPass(bitmap, access, 100, false, p, nullptr, nullptr);
    case 2:
      return Medallion(bitmap, access, p);
    default:
      return STATUS_OK;
  }
}

}  // namespace

extern "C" PXFX_API int32_t PXFX_CALL Px_RomanMosaicBitmap(
    BitmapRecord* bitmap, uint32_t stoneWidth, uint32_t stoneHeight, uint32_t groutWidth,
    uint32_t shadowDirection, uint32_t shadowThreshold, COLORREF groutColor, uint32_t flags) {
  if (!bitmap) return STATUS_NULL_BITMAP;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  const RECT rc = EffectRect(bitmap);
  const int32_t w = rc.right - rc.left, h = rc.bottom - rc.top;
  const int32_t hw = w / 2, hh = h / 2;
  const uint32_t sum = static_cast<uint32_t>(hw) * static_cast<uint32_t>(hw) +
                       static_cast<uint32_t>(hh) * static_cast<uint32_t>(hh);
  const uint32_t r = static_cast<uint32_t>(std::sqrt(static_cast<double>(sum)) + 1.0) / 2;
  const auto uhw = static_cast<uint32_t>(hw), uhh = static_cast<uint32_t>(hh);
  const uint32_t layout = flags & 0xF;
  if (flags > 0x22) return STATUS_BAD_PARAMETER;
  if (layout == 0 && (stoneWidth < 2 || stoneWidth > uhw || stoneHeight < 2 || stoneHeight > uhh))
    return STATUS_BAD_PARAMETER;
  if (layout == 1 && (stoneWidth < 2 || stoneWidth > r)) return STATUS_BAD_PARAMETER;
  if (layout == 2 && (stoneWidth < 2 || stoneWidth > r || stoneHeight < 2 || stoneHeight > uhh))
    return STATUS_BAD_PARAMETER;
  if (groutWidth < 1 || groutWidth > 15) return STATUS_BAD_PARAMETER;
  if (WantsShadow(flags) && (shadowDirection > 7 || shadowThreshold > 255))
    return STATUS_BAD_PARAMETER;
  // Rectangular stones need room once the grout is taken off.
  if ((layout == 0 || layout == 2) &&
      (TileSize(stoneWidth, groutWidth, hw) <= 0 || TileSize(stoneHeight, groutWidth, hh) <= 0))
    return STATUS_BAD_PARAMETER;

  PerspectiveGuard perspective(bitmap, 1, 0, true);
  const Params p{stoneWidth,      stoneHeight, groutWidth, shadowDirection,
                 shadowThreshold, flags,       groutColor};
  return RomanWorker(bitmap, p);
}
