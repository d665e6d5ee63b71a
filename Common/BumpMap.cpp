// Bump map: a second bitmap's gray levels are read as heights, their local slopes are lit by a
// directional light (azimuth and elevation in degrees), and the shade that results scales the
// target's samples, 255 leaving them as they are. The bump bitmap is placed once at an offset,
// its region (when it has one) limiting the effect, or repeated over the target. The target may
// be its own bump bitmap: the relief is then read from a copy made before any pixel changes.
//
// Slopes come from 3 x 3 sums of the bump samples, with the columns beyond the bump bitmap's sides
// repeating its edge columns and the rows read through a three-row window whose bottom row stands
// for the last one. Samples pass through an input shift before shading and an output shift after
// it, each a per-mille share of the sample range.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "framework/framework.h"
#include "pxfx/effects.h"

namespace pxfx {
namespace {

constexpr const char* kFile = "Common/BumpMap";

struct Gradient {
  int32_t dx, dy;
};

struct BumpJob {
  const BumpParams* params;
  double az, el;
};

// The light vector, the two shift tables and the working maximum, built once per call.
struct Shading {
  double L0, L1, L2;
  uint32_t top;
  const uint32_t* in;
  const uint32_t* out;
};

inline int32_t ShadeOf(const Gradient& g, const Shading& s) {
  const int32_t dot = TruncToInt(g.dx * s.L0 + g.dy * s.L1 + s.L2);
  if (dot < 0) return 0;
  const int32_t squares = g.dx * g.dx + g.dy * g.dy;
  const int32_t norm = TruncToInt(std::sqrt(squares + s.L2));
  if (norm == 0) return 0;
  return std::clamp(dot / norm, 0, 255);
}

template <class T>
inline void ShadeSample(T* v, uint32_t shade, const Shading& s) {
  *v = static_cast<T>(s.out[std::min(s.top, s.in[*v] * shade / 255u)]);
}

// Shades `count` target pixels from `x`, pixel x + i with gradient g[i].
template <class T>
void ShadePixels(uint8_t* row, int32_t channels, int32_t x, int32_t count, const Gradient* g,
                 const Shading& s) {
  T* px = reinterpret_cast<T*>(row) + static_cast<int64_t>(x) * (channels == 3 ? 3 : channels);
  for (int32_t i = 0; i < count; ++i) {
    const auto shade = static_cast<uint32_t>(ShadeOf(g[i], s));
    if (channels == 3) {
      ShadeSample(px, shade, s);
      ShadeSample(px + 1, shade, s);
      ShadeSample(px + 2, shade, s);
      px += 3;
    } else {
      ShadeSample(px, shade, s);
      px += channels;
    }
  }
}

void ShadeRow(uint8_t* row, int32_t bits, int32_t channels, int32_t x, int32_t count,
              const Gradient* g, const Shading& s) {
  if (count <= 0) return;
  if (bits == 16)
    ShadePixels<uint16_t>(row, channels, x, count, g, s);
  else
    ShadePixels<uint8_t>(row, channels, x, count, g, s);
}

// The bump bitmap's rows through a window of three: reads run in order from one row above the
// first row used, each clamped to 0 .. max(height - 2, 0).
class BumpRows {
 public:
  BumpRows(RowAccess* access, const BumpParams* params, int32_t width, int32_t height)
      : access_(access), table_(params->bumpTable), width_(width), height_(height) {}

  bool Alloc(size_t rowBytes) {
    if (!window_.Alloc(3, rowBytes, __LINE__)) return false;
    return view_.Alloc(3, __LINE__) != nullptr;
  }

  // Fills the window so that its middle row is bump row `first` (with its neighbours).
  int32_t Start(int32_t first) {
    next_ = static_cast<int64_t>(first) - 1;
    slot_ = 0;
    for (int i = 0; i < 3; ++i)
      if (const int32_t status = ReadNext(); status != STATUS_OK) return status;
    return STATUS_OK;
  }
  int32_t Advance() { return ReadNext(); }

  // Gradients of every bump column of the row in the middle of the window.
  void Gradients(Gradient* g) const {
    // The slot read last holds the row below; CenterRowPointers puts the one before it in the
    // middle.
    CenterRowPointers(window_.get(), view_.get(), 3, (slot_ + 1) % 3);
    const uint8_t* above = view_[0];
    const uint8_t* current = view_[1];
    const uint8_t* below = view_[2];
    for (int32_t x = 0; x < width_; ++x) {
      const int32_t xm = std::max(x - 1, 0), xp = std::min(x + 1, width_ - 1);
      g[x].dx = (above[xm] + current[xm] + below[xm]) - (above[xp] + current[xp] + below[xp]);
      g[x].dy = (below[xm] + below[x] + below[xp]) - (above[xm] + above[x] + above[xp]);
    }
  }

 private:
  int32_t ReadNext() {
    const auto row = static_cast<int32_t>(std::clamp<int64_t>(next_, 0, std::max(height_ - 2, 0)));
    uint8_t* slot = window_[static_cast<size_t>(slot_)];
    const int32_t status = ReadRow(access_, slot, row, 0, 0);
    if (status != STATUS_OK) return status;
    if (table_)
      for (int32_t x = 0; x < width_; ++x) slot[x] = static_cast<uint8_t>(table_[slot[x]] & 0xFF);
    ++next_;
    slot_ = (slot_ + 1) % 3;
    return STATUS_OK;
  }

  RowAccess* access_;
  const uint32_t* table_;
  int32_t width_, height_;
  TrackedRows window_{kFile};
  Tracked<uint8_t*> view_{kFile};
  int64_t next_ = 0;
  int32_t slot_ = 0;  // the slot the next read fills
};

// Levels of the target's samples: what the shift tables span. They never fall short of what a
// working sample can hold, so every sample indexes inside them.
size_t TargetLevels(const BitmapRecord* b, int32_t bits, int64_t* levels) {
  const int32_t bpp = b->BitsPerPixel;
  if (bpp >= 48)
    *levels = 65536;
  else if (b->ColorOrder == PX_ORDER_GRAY)
    *levels = bpp == 12 ? 65536 : (bpp >= 1 && bpp <= 16 ? int64_t{1} << bpp : 256);
  else
    *levels = 256;
  return static_cast<size_t>(std::max<int64_t>(*levels, bits == 16 ? 65536 : 256));
}

void FillShift(uint32_t* table, size_t size, int64_t levels, int32_t value) {
  const int64_t shift = (levels * value + 500) / 1000;
  for (size_t i = 0; i < size; ++i)
    table[i] =
        static_cast<uint32_t>(std::clamp<int64_t>(static_cast<int64_t>(i) + shift, 0, levels - 1));
}

// Everything the two workers share once both accesses are open: the tables, the light and the
// bump rows.
struct Prepared {
  Tracked<uint32_t> in{kFile}, out{kFile};
  Shading shading{};
};

bool Prepare(Prepared& p, const BitmapRecord* target, int32_t bits, const BumpJob& job) {
  int64_t levels;
  const size_t size = TargetLevels(target, bits, &levels);
  if (!p.out.Alloc(size, __LINE__) || !p.in.Alloc(size, __LINE__)) return false;
  FillShift(p.out, size, levels, job.params->outputShift);
  FillShift(p.in, size, levels, job.params->inputShift);
  const double ce = std::cos(job.el);
  p.shading.L0 = 255.0 * ce * std::cos(job.az);
  p.shading.L1 = 255.0 * ce * std::sin(job.az);
  const int32_t ratio =
      job.params->depth > 1530 ? 0 : static_cast<int32_t>(1530 / job.params->depth);
  p.shading.L2 = 255.0 * std::sin(job.el) * ratio;
  p.shading.top = bits == 16 ? 65535u : 255u;
  p.shading.in = p.in;
  p.shading.out = p.out;
  return true;
}

int32_t TiledWorker(BitmapRecord* target, BitmapRecord* bump, const BumpJob& job) {
  const BumpParams& q = *job.params;
  RowAccessGuard bumpAccess, targetAccess;
  int32_t status = bumpAccess.Open(bump, 2 + 16);
  if (status != STATUS_OK) return status;
  if ((status = targetAccess.Open(target, 2)) != STATUS_OK) return status;
  const int32_t channels = RowChannels(targetAccess), bits = RowBitsPerChannel(targetAccess);

  RECT source, bounds, rect;
  GetRegionBounds(bump, nullptr, &source);
  GetRegionBounds(target, nullptr, &bounds);
  SetRect(&rect, 0, 0, target->Width, target->Height);
  OffsetRect(&rect, q.targetX, q.targetY);
  IntersectRect(&rect, &rect, &bounds);
  const int32_t sw = source.right - source.left, sh = source.bottom - source.top;
  const int32_t phaseLeft = q.targetX < 0 ? -q.targetX : 0;

  BumpRows rows(bumpAccess, job.params, bump->Width, bump->Height);
  Tracked<uint8_t> targetRow(kFile);
  Tracked<Gradient> wide(kFile), gradients(kFile);
  if (!rows.Alloc(static_cast<size_t>(RowBytes(bumpAccess)) + 4)) return STATUS_NO_MEMORY;
  if (!targetRow.Adopt(AllocRowBuffer(targetAccess), __LINE__)) return STATUS_NO_MEMORY;
  if (!wide.Alloc(static_cast<size_t>(std::max(target->Width, 0)), __LINE__))
    return STATUS_NO_MEMORY;
  if (!gradients.Alloc(static_cast<size_t>(std::max(bump->Width, 0)), __LINE__))
    return STATUS_NO_MEMORY;
  Prepared prepared;
  if (!Prepare(prepared, target, bits, job)) return STATUS_NO_MEMORY;
  if ((status = BeginRectPass(targetAccess, &rect)) != STATUS_OK) return status;

  // A bump region without pixels has no relief to repeat (and no extent to repeat it by).
  if (sw > 0 && sh > 0 && !IsRectEmpty(rect)) {
    const int32_t bx = ((q.bumpX % sw) + sw) % sw, by = ((q.bumpY % sh) + sh) % sh;
    if ((status = rows.Start(source.top)) != STATUS_OK) return status;
    for (int32_t r = 0; r < sh; ++r) {
      if (r > 0 && (status = rows.Advance()) != STATUS_OK) return status;
      rows.Gradients(gradients);
      // Gradient j belongs to bump column source.left + j.
      const Gradient* g = gradients.get() + source.left;
      for (int32_t i = 0; i < target->Width; ++i) wide[static_cast<size_t>(i)] = g[(bx + i) % sw];
      for (int64_t y = static_cast<int64_t>(r) + q.targetY - by; y < rect.bottom; y += sh) {
        if (y < rect.top) continue;
        const auto row = static_cast<int32_t>(y);
        if ((status = ReadRow(targetAccess, targetRow, row, 0, 0)) != STATUS_OK) return status;
        ShadeRow(targetRow, bits, channels, rect.left, rect.right - rect.left,
                 wide.get() + phaseLeft, prepared.shading);
        if ((status = WriteRow(targetAccess, targetRow, row, 0, 0)) != STATUS_OK) return status;
      }
    }
  }
  NotifyBitmapChanged(target);
  NotifyBitmapChanged(bump);
  return STATUS_OK;
}

// Owns a region copy: released and deleted when the guard ends.
class RegionCopy {
 public:
  RegionCopy() = default;
  ~RegionCopy() { Reset(); }
  RegionCopy(const RegionCopy&) = delete;
  RegionCopy& operator=(const RegionCopy&) = delete;
  int32_t Take(const BitmapRecord* bitmap) {
    Reset();
    return GetRegionCopy(bitmap, nullptr, &handle_);
  }
  void Reset() {
    if (!handle_) return;
    ReleaseTrackedHandle(kRegionHandleKind, handle_, __LINE__, kFile);
    DeleteTrackedObject(handle_, __LINE__, kFile);
    handle_ = nullptr;
  }
  PxRegionHandle* get() const { return handle_; }

 private:
  PxRegionHandle* handle_ = nullptr;
};

// Gives the target back the region it came with when the guard ends, once the worker has given
// it another: its own copy, or none.
class TargetRegionRestore {
 public:
  TargetRegionRestore(BitmapRecord* target, RegionCopy& own, bool hadRegion)
      : target_(target), own_(own), hadRegion_(hadRegion) {}
  ~TargetRegionRestore() { Restore(); }
  TargetRegionRestore(const TargetRegionRestore&) = delete;
  TargetRegionRestore& operator=(const TargetRegionRestore&) = delete;
  void Arm() { armed_ = true; }
  void Restore() {
    if (!armed_) return;
    armed_ = false;
    if (hadRegion_)
      SetRegionFromHandle(target_, nullptr, own_.get(), 1);
    else
      RemoveRegion(target_);
  }

 private:
  BitmapRecord* target_;
  RegionCopy& own_;
  bool hadRegion_;
  bool armed_ = false;
};

int32_t PlacedWorker(BitmapRecord* target, BitmapRecord* bump, const BumpJob& job) {
  const BumpParams& q = *job.params;
  const bool targetHadRegion = BitmapHasRegion(target) != 0;
  RegionCopy own;
  int32_t status;
  if (targetHadRegion && (status = own.Take(target)) != STATUS_OK) return status;
  TargetRegionRestore restore(target, own, targetHadRegion);

  const int64_t W = target->Width, H = target->Height;
  RECT T, S;
  GetRegionBounds(target, nullptr, &T);
  GetRegionBounds(bump, nullptr, &S);
  int64_t al = std::min<int64_t>(T.right, q.targetX),
          ar = std::min<int64_t>(T.right, q.targetX + W);
  int64_t at = std::min<int64_t>(T.bottom, q.targetY),
          ab = std::min<int64_t>(T.bottom, q.targetY + H);
  int64_t bl = std::min<int64_t>(S.right, q.bumpX), br = std::min<int64_t>(S.right, q.bumpX + W);
  int64_t bt = std::min<int64_t>(S.bottom, q.bumpY), bb = std::min<int64_t>(S.bottom, q.bumpY + H);
  if (q.targetX < 0 || q.bumpX < 0) {
    if (q.targetX < q.bumpX) {
      bl = std::abs(al) + bl;
      al = 0;
    } else {
      al = std::abs(bl) + al;
      bl = 0;
    }
  }
  if (q.targetY < 0 || q.bumpY < 0) {
    if (q.targetY < q.bumpY) {
      bt = std::abs(at) + bt;
      at = 0;
    } else {
      at = std::abs(bt) + at;
      bt = 0;
    }
  }

  // The bump bitmap's region, moved to where the bump bitmap lies over the target, becomes the
  // target's for the pass; the bump bitmap gets its own back at once.
  if (BitmapHasRegion(bump)) {
    RegionCopy bumpOwn, moved;
    if ((status = bumpOwn.Take(bump)) != STATUS_OK) return status;
    OffsetBitmapRegion(bump, static_cast<int32_t>(at - bt), static_cast<int32_t>(al - bl));
    status = moved.Take(bump);
    // Given back in place: the bump bitmap keeps its region (and the block that holds it)
    // whatever happened to the copy.
    SetRegionFromHandle(bump, nullptr, bumpOwn.get(), 1);
    if (status != STATUS_OK) return status;
    if ((status = SetRegionFromHandle(target, nullptr, moved.get(), 0)) != STATUS_OK) return status;
    restore.Arm();
    RECT placed;
    GetRegionBounds(target, nullptr, &placed);
    if (IsRectEmpty(placed)) {
      restore.Restore();
      CompleteUnchanged();
      return STATUS_OK;
    }
  }

  // Widths and heights below zero (an offset pushed past the other side) leave nothing.
  const int64_t pw = std::max<int64_t>(0, std::min(ar - al, br - bl));
  const int64_t ph = std::max<int64_t>(0, std::min(ab - at, bb - bt));
  const RECT P{static_cast<int32_t>(al), static_cast<int32_t>(at), static_cast<int32_t>(al + pw),
               static_cast<int32_t>(at + ph)};
  if (IsRectEmpty(P)) {
    restore.Restore();
    CompleteUnchanged();
    return STATUS_OK;
  }

  RowAccessGuard bumpAccess, targetAccess;
  if ((status = bumpAccess.Open(bump, 2 + 16)) != STATUS_OK) return status;
  if ((status = targetAccess.Open(target, 2)) != STATUS_OK) return status;
  const int32_t channels = RowChannels(targetAccess), bits = RowBitsPerChannel(targetAccess);
  BumpRows rows(bumpAccess, job.params, bump->Width, bump->Height);
  Tracked<uint8_t> targetRow(kFile);
  Tracked<Gradient> gradients(kFile);
  if (!rows.Alloc(static_cast<size_t>(RowBytes(bumpAccess)) + 4)) return STATUS_NO_MEMORY;
  if (!targetRow.Adopt(AllocRowBuffer(targetAccess), __LINE__)) return STATUS_NO_MEMORY;
  if (!gradients.Alloc(static_cast<size_t>(std::max(bump->Width, 0)), __LINE__))
    return STATUS_NO_MEMORY;
  Prepared prepared;
  if (!Prepare(prepared, target, bits, job)) return STATUS_NO_MEMORY;
  if ((status = BeginRectPass(targetAccess, &P)) != STATUS_OK) return status;

  if ((status = rows.Start(static_cast<int32_t>(bt))) != STATUS_OK) return status;
  for (int32_t r = 0; r < P.bottom - P.top; ++r) {
    if (r > 0 && (status = rows.Advance()) != STATUS_OK) return status;
    rows.Gradients(gradients);
    const int32_t y = P.top + r;
    if ((status = ReadRow(targetAccess, targetRow, y, 0, 0)) != STATUS_OK) return status;
    ShadeRow(targetRow, bits, channels, P.left, P.right - P.left, gradients.get() + bl,
             prepared.shading);
    if ((status = WriteRow(targetAccess, targetRow, y, 0, 0)) != STATUS_OK) return status;
  }
  NotifyBitmapChanged(target);
  NotifyBitmapChanged(bump);
  return STATUS_OK;
}

}  // namespace
}  // namespace pxfx

using namespace pxfx;

extern "C" PXFX_API int32_t PXFX_CALL Px_BumpMapBitmap(BitmapRecord* bitmap,
                                                       BitmapRecord* bumpBitmap,
                                                       const BumpParams* params, uint32_t flags) {
  if (flags != 0) return STATUS_BAD_PARAMETER;
  for (const BitmapRecord* b :
       {static_cast<const BitmapRecord*>(bitmap), static_cast<const BitmapRecord*>(bumpBitmap)}) {
    if (!b) return STATUS_NULL_BITMAP;
    if (HasBadStructSize(b)) return STATUS_BAD_STRUCT_SIZE;
    if (IsGray32(b)) return STATUS_UNSUPPORTED_FORMAT;
    if (HasRefusedStorage(b)) return STATUS_UNSUPPORTED_STORAGE;
  }
  if (!params) return STATUS_NULL_BITMAP;
  if (params->structSize != PX_BUMP_PARAMS_SIZE) return STATUS_BAD_STRUCT_SIZE;
  if (params->outputShift < -1000 || params->outputShift > 1000 || params->inputShift < -1000 ||
      params->inputShift > 1000)
    return STATUS_BAD_PARAMETER;
  const auto outside = [](int32_t v, int32_t extent) {
    return std::abs(static_cast<int64_t>(v)) > static_cast<int64_t>(extent);
  };
  if (outside(params->targetX, bitmap->Width) || outside(params->targetY, bitmap->Height) ||
      outside(params->bumpX, bumpBitmap->Width) || outside(params->bumpY, bumpBitmap->Height) ||
      std::abs(static_cast<int64_t>(params->azimuth)) > 360 || params->elevation > 180 ||
      params->depth == 0)
    return STATUS_OK;
  BumpJob job{params, 0.0, 0.0};
  job.az = (params->azimuth < 0 ? params->azimuth + 360 : params->azimuth) * 3.1415926535 / 180;
  job.el = params->elevation * 3.1415926535 / 180;

  PerspectiveGuard perspective(bitmap, 1, PX_BITMAP_RECORD_SIZE, true);
  ScratchBitmap copy(kFile);
  BitmapRecord* bump = bumpBitmap;
  if (bumpBitmap == bitmap) {
    if (!copy.Alloc(__LINE__)) return STATUS_NO_MEMORY;
    if (ChangeViewPerspective(copy, bitmap, bitmap->StructSize, bitmap->ViewPerspective, 7) !=
        STATUS_OK)
      return STATUS_NO_MEMORY;
    bump = copy;
  }
  return params->tile ? TiledWorker(bitmap, bump, job) : PlacedWorker(bitmap, bump, job);
}
