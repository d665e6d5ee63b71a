// Display layer: regions. A region is kept in the stored layout of its bitmap (one mask byte per
// stored pixel), so it follows every change of view without being re-laid; its bounds in the
// current view are the stored bounds carried through the view map.
#include "display/display.h"

#include <algorithm>
#include <cstring>

#include "kernel/kernel.h"

namespace {

constexpr const char* kFile = "platform/display";

// Header and mask share one tracked block, so a region is one allocation to fail or to free.
PxRegion* NewRegion(int32_t storedWidth, int32_t storedHeight) {
  const size_t maskBytes = static_cast<size_t>(storedWidth) * static_cast<size_t>(storedHeight);
  auto* region = static_cast<PxRegion*>(AllocTracked(1, sizeof(PxRegion) + maskBytes, __LINE__, kFile));
  if (!region) return nullptr;
  region->storedWidth = storedWidth;
  region->storedHeight = storedHeight;
  region->storedBounds = RECT{0, 0, 0, 0};
  region->mask = reinterpret_cast<uint8_t*>(region + 1);
  region->originColumn = 0;
  region->originRow = 0;
  FillBytes(region->mask, 0, maskBytes);
  return region;
}

// View position of a stored pixel: the view map is a signed permutation, so its transpose
// undoes it.
POINT StoredToView(const ViewMap& map, int32_t column, int32_t row) {
  const int32_t dc = column - map.cx, dr = row - map.cy;
  return POINT{map.xx * dc + map.yx * dr, map.xy * dc + map.yy * dr};
}

RECT ViewBounds(const BitmapRecord* bitmap) {
  const RECT& s = bitmap->Region->storedBounds;
  if (s.left >= s.right || s.top >= s.bottom) return RECT{0, 0, 0, 0};
  const ViewMap map = MakeViewMap(bitmap);
  const POINT a = StoredToView(map, s.left, s.top);
  const POINT b = StoredToView(map, s.right - 1, s.bottom - 1);
  return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1};
}

// Builds a region of the view pixels of `clip` (already inside the bitmap) for which `inside`
// holds, and puts it in place of the bitmap's old one.
template <class Inside>
int32_t BuildRegion(BitmapRecord* bitmap, const RECT& clip, Inside inside) {
  if (bitmap->StoredWidth < 0 || bitmap->StoredHeight < 0) return STATUS_BAD_BITMAP;
  PxRegion* region = NewRegion(bitmap->StoredWidth, bitmap->StoredHeight);
  if (!region) return STATUS_NO_MEMORY;
  const ViewMap map = MakeViewMap(bitmap);
  const int32_t sw = region->storedWidth;
  RECT bounds{sw, region->storedHeight, 0, 0};
  for (int32_t y = clip.top; y < clip.bottom; ++y) {
    for (int32_t x = clip.left; x < clip.right; ++x) {
      if (!inside(x, y)) continue;
      const int32_t c = map.StoredColumn(x, y), r = map.StoredRow(x, y);
      if (c < 0 || r < 0 || c >= sw || r >= region->storedHeight) continue;
      region->mask[static_cast<size_t>(r) * static_cast<size_t>(sw) + static_cast<size_t>(c)] = 1;
      bounds.left = std::min(bounds.left, c);
      bounds.top = std::min(bounds.top, r);
      bounds.right = std::max(bounds.right, c + 1);
      bounds.bottom = std::max(bounds.bottom, r + 1);
    }
  }
  region->storedBounds = bounds.left < bounds.right ? bounds : RECT{0, 0, 0, 0};
  ReleaseRegion(bitmap->Region);
  bitmap->Region = region;
  return STATUS_OK;
}

RECT ClipToView(const BitmapRecord* bitmap, const RECT& rect) {
  RECT r{std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, bitmap->Width),
         std::min(rect.bottom, bitmap->Height)};
  if (r.left >= r.right || r.top >= r.bottom) r = RECT{0, 0, 0, 0};
  return r;
}

}  // namespace

int32_t BitmapHasRegion(const BitmapRecord* bitmap) { return bitmap && bitmap->Region ? 1 : 0; }

int32_t GetRegionBounds(const BitmapRecord* bitmap, void* /*reserved*/, RECT* bounds) {
  if (!bitmap) return STATUS_NULL_BITMAP;
  if (!bounds) return STATUS_BAD_PARAMETER;
  *bounds = bitmap->Region ? ViewBounds(bitmap) : RECT{0, 0, bitmap->Width, bitmap->Height};
  return STATUS_OK;
}

int32_t GetEffectBounds(const BitmapRecord* bitmap, void* reserved, RECT* bounds) {
  return GetRegionBounds(bitmap, reserved, bounds);
}

int32_t SetRegionFromRect(BitmapRecord* bitmap, void* /*reserved*/, const RECT* rect, int32_t /*mode*/) {
  if (!bitmap) return STATUS_NULL_BITMAP;
  if (!rect) return STATUS_BAD_PARAMETER;
  return BuildRegion(bitmap, ClipToView(bitmap, *rect), [](int32_t, int32_t) { return true; });
}

int32_t SetRegionFromEllipse(BitmapRecord* bitmap, const RECT* bounds) {
  if (!bitmap) return STATUS_NULL_BITMAP;
  if (!bounds) return STATUS_BAD_PARAMETER;
  const RECT e = *bounds;
  // Centre and semi-axes of the inscribed ellipse; a pixel belongs when its centre does.
  const double cx = (static_cast<double>(e.left) + e.right) / 2.0;
  const double cy = (static_cast<double>(e.top) + e.bottom) / 2.0;
  const double ax = (static_cast<double>(e.right) - e.left) / 2.0;
  const double ay = (static_cast<double>(e.bottom) - e.top) / 2.0;
  const bool degenerate = !(ax > 0.0 && ay > 0.0);
  return BuildRegion(bitmap, ClipToView(bitmap, e), [=](int32_t x, int32_t y) {
    if (degenerate) return false;
    const double dx = (x + 0.5 - cx) / ax, dy = (y + 0.5 - cy) / ay;
    return dx * dx + dy * dy <= 1.0;
  });
}

int32_t SetRegionFromMask(BitmapRecord* bitmap, const uint8_t* mask, int32_t stride) {
  if (!bitmap) return STATUS_NULL_BITMAP;
  const int32_t w = std::max(bitmap->Width, 0), h = std::max(bitmap->Height, 0);
  if (w > 0 && h > 0 && (!mask || stride < w)) return STATUS_BAD_PARAMETER;
  return BuildRegion(bitmap, RECT{0, 0, w, h}, [=](int32_t x, int32_t y) {
    return mask[static_cast<size_t>(y) * static_cast<size_t>(stride) + static_cast<size_t>(x)] != 0;
  });
}

int32_t CopyRegionPart(BitmapRecord* destination, const BitmapRecord* source, int32_t left,
                       int32_t top) {
  if (!destination || !source) return STATUS_NULL_BITMAP;
  if (!source->Region) return STATUS_OK;
  const RECT all{0, 0, std::max(destination->Width, 0), std::max(destination->Height, 0)};
  return BuildRegion(destination, all, [=](int32_t x, int32_t y) {
    return RegionContains(source, static_cast<int32_t>(static_cast<int64_t>(left) + x),
                          static_cast<int32_t>(static_cast<int64_t>(top) + y));
  });
}

int32_t RemoveRegion(BitmapRecord* bitmap) {
  if (!bitmap) return STATUS_NULL_BITMAP;
  ReleaseRegion(bitmap->Region);
  bitmap->Region = nullptr;
  return STATUS_OK;
}

bool RegionContains(const BitmapRecord* bitmap, int32_t x, int32_t y) {
  if (!bitmap || !bitmap->Region) return true;
  const PxRegion* region = bitmap->Region;
  const ViewMap map = MakeViewMap(bitmap);
  const int32_t c = map.StoredColumn(x, y) - region->originColumn;
  const int32_t r = map.StoredRow(x, y) - region->originRow;
  // The mask may describe another stored size than the pixels (a resized bitmap): nothing
  // outside the mask is inside.
  if (c < 0 || r < 0 || c >= region->storedWidth || r >= region->storedHeight) return false;
  if (x < 0 || y < 0 || x >= bitmap->Width || y >= bitmap->Height) return false;
  return region->mask[static_cast<size_t>(r) * static_cast<size_t>(region->storedWidth) + static_cast<size_t>(c)] != 0;
}

PxRegion* DuplicateRegion(const PxRegion* region) {
  if (!region) return nullptr;
  PxRegion* copy = NewRegion(region->storedWidth, region->storedHeight);
  if (!copy) return nullptr;
  copy->storedBounds = region->storedBounds;
  copy->originColumn = region->originColumn;
  copy->originRow = region->originRow;
  CopyBytes(copy->mask, region->mask,
            static_cast<size_t>(region->storedWidth) * static_cast<size_t>(region->storedHeight));
  return copy;
}

void ReleaseRegion(PxRegion* region) { FreeTracked(region, __LINE__, kFile); }

// ---- region copies ---------------------------------------------------------------------------

// A copy in view coordinates over its bounds, so it can be applied to any bitmap, and the
// region itself as its bitmap held it, so that giving it back to that bitmap needs no memory.
struct PxRegionHandle {
  int32_t kind;  // kRegionHandleKind while live
  bool released;
  RECT bounds;  // view coordinates; all zero when no pixel is inside
  int32_t width, height;
  uint8_t* mask;  // width x height bytes over bounds
  const BitmapRecord* from;
  int32_t storedWidth, storedHeight;
  PxRegion* saved;  // null once given back, or when the bitmap had no region
};

namespace {

constexpr const char* kHandleFile = "platform/display/handles";

// Whether stored position (c, r) lies inside the region, wherever the position is.
bool StoredInside(const PxRegion* region, int64_t c, int64_t r) {
  c -= region->originColumn;
  r -= region->originRow;
  if (c < 0 || r < 0 || c >= region->storedWidth || r >= region->storedHeight) return false;
  return region->mask[static_cast<size_t>(r) * static_cast<size_t>(region->storedWidth) +
                      static_cast<size_t>(c)] != 0;
}

bool HandleInside(const PxRegionHandle* h, int32_t x, int32_t y) {
  if (x < h->bounds.left || y < h->bounds.top || x >= h->bounds.right || y >= h->bounds.bottom)
    return false;
  return h->mask[static_cast<size_t>(y - h->bounds.top) * static_cast<size_t>(h->width) +
                 static_cast<size_t>(x - h->bounds.left)] != 0;
}

}  // namespace

int32_t GetRegionCopy(const BitmapRecord* bitmap, void* /*reserved*/, PxRegionHandle** handle) {
  if (!handle) return STATUS_BAD_PARAMETER;
  *handle = nullptr;
  if (!bitmap) return STATUS_NULL_BITMAP;
  // A moved region may lie partly or wholly beyond the view: its bounds are where it lies.
  RECT bounds = bitmap->Region ? ViewBounds(bitmap)
                               : RECT{0, 0, std::max(bitmap->Width, 0), std::max(bitmap->Height, 0)};
  if (bounds.left >= bounds.right || bounds.top >= bounds.bottom) bounds = RECT{0, 0, 0, 0};
  const int32_t w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
  const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h);
  auto* copy = static_cast<PxRegionHandle*>(
      AllocTracked(1, sizeof(PxRegionHandle) + bytes, __LINE__, kHandleFile));
  if (!copy) return STATUS_NO_MEMORY;
  PxRegion* saved = nullptr;
  if (bitmap->Region && !(saved = DuplicateRegion(bitmap->Region))) {
    FreeTracked(copy, __LINE__, kHandleFile);
    return STATUS_NO_MEMORY;
  }
  *copy = PxRegionHandle{kRegionHandleKind, false, bounds, w, h, reinterpret_cast<uint8_t*>(copy + 1),
                         bitmap, bitmap->StoredWidth, bitmap->StoredHeight, saved};
  const ViewMap map = MakeViewMap(bitmap);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const int64_t vx = static_cast<int64_t>(bounds.left) + x, vy = static_cast<int64_t>(bounds.top) + y;
      const int64_t c = map.cx + vx * map.xx + vy * map.xy, r = map.cy + vx * map.yx + vy * map.yy;
      copy->mask[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
          !bitmap->Region || StoredInside(bitmap->Region, c, r) ? 1 : 0;
    }
  *handle = copy;
  return STATUS_OK;
}

// Puts `handle`'s view of the region back into `region`, a block of the same stored size.
void RestoreInto(PxRegion* region, const PxRegion* saved) {
  region->storedBounds = saved->storedBounds;
  region->originColumn = saved->originColumn;
  region->originRow = saved->originRow;
  CopyBytes(region->mask, saved->mask,
            static_cast<size_t>(saved->storedWidth) * static_cast<size_t>(saved->storedHeight));
}

int32_t SetRegionFromHandle(BitmapRecord* bitmap, void* /*reserved*/, PxRegionHandle* handle,
                            int32_t mode) {
  if (!bitmap) return STATUS_NULL_BITMAP;
  if (!handle || handle->kind != kRegionHandleKind || (mode != 0 && mode != 1))
    return STATUS_BAD_PARAMETER;
  PxRegion* region = bitmap->Region;
  if (mode == 1 && handle->from == bitmap && handle->saved &&
      handle->storedWidth == bitmap->StoredWidth && handle->storedHeight == bitmap->StoredHeight) {
    // The bitmap's own region comes back as it was, into the block it has when the sizes agree,
    // so the restore needs no memory and the region keeps its identity.
    if (region && region->storedWidth == handle->saved->storedWidth &&
        region->storedHeight == handle->saved->storedHeight) {
      RestoreInto(region, handle->saved);
    } else {
      ReleaseRegion(region);
      bitmap->Region = handle->saved;
      handle->saved = nullptr;
    }
    return STATUS_OK;
  }
  if (mode == 0 && region) {
    // Applied to a region the bitmap has: its block keeps only the pixels the handle holds too.
    const ViewMap map = MakeViewMap(bitmap);
    RECT bounds{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int32_t r = 0; r < region->storedHeight; ++r) {
      for (int32_t c = 0; c < region->storedWidth; ++c) {
        uint8_t& m = region->mask[static_cast<size_t>(r) * static_cast<size_t>(region->storedWidth) +
                                  static_cast<size_t>(c)];
        if (!m) continue;
        const int32_t sc = c + region->originColumn, sr = r + region->originRow;
        const POINT v = StoredToView(map, sc, sr);
        if (v.x < 0 || v.y < 0 || v.x >= bitmap->Width || v.y >= bitmap->Height ||
            !HandleInside(handle, v.x, v.y)) {
          m = 0;
          continue;
        }
        bounds.left = std::min(bounds.left, sc);
        bounds.top = std::min(bounds.top, sr);
        bounds.right = std::max(bounds.right, sc + 1);
        bounds.bottom = std::max(bounds.bottom, sr + 1);
      }
    }
    region->storedBounds = bounds.left < bounds.right ? bounds : RECT{0, 0, 0, 0};
    return STATUS_OK;
  }
  const RECT view{0, 0, std::max(bitmap->Width, 0), std::max(bitmap->Height, 0)};
  return BuildRegion(bitmap, view, [&](int32_t x, int32_t y) { return HandleInside(handle, x, y); });
}

int32_t OffsetBitmapRegion(BitmapRecord* bitmap, int32_t down, int32_t across) {
  if (!bitmap) return STATUS_NULL_BITMAP;
  PxRegion* region = bitmap->Region;
  if (!region) return STATUS_OK;
  // A move in the view is the view map's linear part applied to it, in stored terms.
  const ViewMap map = MakeViewMap(bitmap);
  const int64_t dc = static_cast<int64_t>(across) * map.xx + static_cast<int64_t>(down) * map.xy;
  const int64_t dr = static_cast<int64_t>(across) * map.yx + static_cast<int64_t>(down) * map.yy;
  // Far enough to leave any bitmap, near enough that every coordinate stays in 32 bits.
  constexpr int64_t kReach = int64_t{1} << 30;
  const int64_t oc = region->originColumn + dc, orow = region->originRow + dr;
  if (oc < -kReach || oc > kReach || orow < -kReach || orow > kReach) return STATUS_BAD_PARAMETER;
  region->originColumn = static_cast<int32_t>(oc);
  region->originRow = static_cast<int32_t>(orow);
  RECT& b = region->storedBounds;
  if (b.left < b.right && b.top < b.bottom) {
    b.left += static_cast<int32_t>(dc);
    b.right += static_cast<int32_t>(dc);
    b.top += static_cast<int32_t>(dr);
    b.bottom += static_cast<int32_t>(dr);
  }
  return STATUS_OK;
}

int32_t ReleaseTrackedHandle(int32_t kind, PxRegionHandle* handle, int32_t /*line*/,
                             const char* /*file*/) {
  if (!handle || kind != kRegionHandleKind || handle->kind != kRegionHandleKind ||
      handle->released)
    return 0;
  handle->released = true;
  ReleaseRegion(handle->saved);
  handle->saved = nullptr;
  return 1;
}

int32_t DeleteTrackedObject(PxRegionHandle* handle, int32_t line, const char* file) {
  if (!handle) return 0;
  // A handle deleted without its release still gives back what it holds.
  ReleaseRegion(handle->saved);
  handle->kind = 0;
  FreeTracked(handle, line, file);
  return 1;
}
