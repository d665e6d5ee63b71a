// Impressionist: breaks the picture into short random strokes. Every pixel of the processed
// rectangle is replaced by a pixel a random distance away, first along its row (applied to each
// row as it enters a window of rows), then along its column (a window row picked at a random
// offset from the centre). The offsets come from the unseeded generator, one draw per pixel of
// every row read and every row written; an even draw leans right or down, an odd one left or up.
// Source columns stay inside the bitmap, source rows outside it are the nearest edge row, and the
// pixels of a row outside the rectangle's columns keep their values.
#include <cstdint>
#include <cstring>

#include "framework/framework.h"
#include "pxfx/effects.h"

namespace {

using namespace pxfx;

constexpr const char* kFile = "Common/Impress";

// The offset for an extent s from one draw r (never negative): an even draw gives 0 .. s/2 + 1,
// an odd one -((s - 1)/2) .. 0. The two remainders are taken by multiplying with a rounded-up
// reciprocal, exact for every draw (below 2^15) and divisor up to 2^17; larger divisors exceed
// every draw.
class Offsets {
 public:
  explicit Offsets(uint32_t s) : even_(s / 2 + 2), odd_((s - 1) / 2 + 1) {}
  int32_t Of(uint32_t r) const {
    if ((r & 1u) == 0) return static_cast<int32_t>(even_.Mod(r));
    return -static_cast<int32_t>(odd_.Mod(r));
  }

 private:
  struct Divisor {
    explicit Divisor(uint32_t d)
        : d(d), m(d <= (1u << 17) ? ((uint64_t{1} << 32) + d - 1) / d : 0) {}
    uint32_t Mod(uint32_t r) const {
      if (m == 0) return r;
      return r - static_cast<uint32_t>((static_cast<uint64_t>(r) * m) >> 32) * d;
    }
    uint32_t d;
    uint64_t m;
  };
  Divisor even_, odd_;
};

inline int32_t Clamp(int64_t v, int32_t lo, int32_t hi) {
  return v < lo ? lo : v > hi ? hi : static_cast<int32_t>(v);
}

// Horizontal scatter of a row just read, through `temp`, for pixels of P bytes.
template <int P>
void ScatterRow(uint8_t* row, uint8_t* temp, int32_t left, int32_t right, int32_t width,
                const Offsets& hs) {
  RandomRun random;
  for (int32_t x = left; x < right; ++x) {
    const int32_t src =
        Clamp(static_cast<int64_t>(x) + hs.Of(static_cast<uint32_t>(random.Next())), 0, width - 1);
    std::memcpy(temp + static_cast<size_t>(x) * P, row + static_cast<size_t>(src) * P, P);
  }
  if (right > left)
    CopyBytes(row + static_cast<size_t>(left) * P, temp + static_cast<size_t>(left) * P,
              static_cast<size_t>(right - left) * P);
}

// The output row: pixel x of the view row half + d.
template <int P>
void PickRows(uint8_t* const* view, int32_t half, uint8_t* out, int32_t left, int32_t right,
              const Offsets& vs) {
  RandomRun random;
  for (int32_t x = left; x < right; ++x) {
    const int32_t d = vs.Of(static_cast<uint32_t>(random.Next()));
    std::memcpy(out + static_cast<size_t>(x) * P, view[half + d] + static_cast<size_t>(x) * P, P);
  }
}

using ScatterFn = void (*)(uint8_t*, uint8_t*, int32_t, int32_t, int32_t, const Offsets&);
using PickFn = void (*)(uint8_t* const*, int32_t, uint8_t*, int32_t, int32_t, const Offsets&);

int32_t ImpressionistWorker(BitmapRecord* bitmap, uint32_t hs, uint32_t vs) {
  RowAccessGuard access;
  int32_t status = access.Open(bitmap, 2);
  if (status != STATUS_OK) return status;
  const int32_t channels = RowChannels(access);
  const int32_t bits = RowBitsPerChannel(access);
  const int32_t pixelBytes = channels * bits / 8;
  const size_t rowSize = static_cast<size_t>(RowBytes(access)) + 4u * static_cast<size_t>(channels);

  // N = 2 (vs / 2) + 3 rows: vs is at most 2^32 - 1, so N is formed in 64 bits; a window that
  // cannot be held is a failed allocation.
  const uint64_t n64 = 2u * (static_cast<uint64_t>(vs) / 2u) + 3u;
  if (n64 > static_cast<uint64_t>(INT32_MAX)) return STATUS_NO_MEMORY;
  const int32_t N = static_cast<int32_t>(n64);
  const int32_t half = N / 2;

  TrackedRows ring(kFile);
  if (!ring.Alloc(static_cast<size_t>(N), rowSize, __LINE__)) return STATUS_NO_MEMORY;
  Tracked<uint8_t*> view(kFile);
  if (!view.Alloc(static_cast<size_t>(N), __LINE__)) return STATUS_NO_MEMORY;
  Tracked<uint8_t> out(kFile);
  if (!out.Adopt(AllocRowBuffer(access), __LINE__)) return STATUS_NO_MEMORY;
  // The horizontal scatter's temporary row.
  Tracked<uint8_t> temp(kFile);
  if (!temp.Alloc(rowSize, __LINE__)) return STATUS_NO_MEMORY;

  status = BitmapHasRegion(bitmap) ? BeginRegionPass(access) : BeginPass(access);
  if (status != STATUS_OK) return status;

  ScatterFn scatter;
  PickFn pick;
  switch (pixelBytes) {
    case 1:
      scatter = ScatterRow<1>;
      pick = PickRows<1>;
      break;
    case 2:
      scatter = ScatterRow<2>;
      pick = PickRows<2>;
      break;
    case 3:
      scatter = ScatterRow<3>;
      pick = PickRows<3>;
      break;
    default:
      scatter = ScatterRow<6>;
      pick = PickRows<6>;
      break;
  }

  const RECT rect = RegionRect(bitmap);
  const int32_t width = bitmap->Width, height = bitmap->Height;
  const Offsets hOffsets(hs), vOffsets(vs);
  int64_t ry = static_cast<int64_t>(rect.top) - half;
  int32_t slot = 0, centre = half;
  for (int32_t y = rect.top; y < rect.bottom;) {
    status = ReadRow(access, ring[static_cast<size_t>(slot)], Clamp(ry, 0, height - 1), 0, 0);
    if (status != STATUS_OK) return status;
    scatter(ring[static_cast<size_t>(slot)], temp, rect.left, rect.right, width, hOffsets);
    if (ry >= static_cast<int64_t>(rect.top) + half) {
      CenterRowPointers(ring.get(), view.get(), N, centre);
      pick(view.get(), half, out, rect.left, rect.right, vOffsets);
      status = WriteRow(access, out, y, 0, 0);
      if (status != STATUS_OK) return status;
      ++y;
      centre = (centre + 1) % N;
    }
    ++ry;
    slot = (slot + 1) % N;
  }
  NotifyBitmapChanged(bitmap);
  return STATUS_OK;
}

}  // namespace

extern "C" PXFX_API int32_t PXFX_CALL Px_ImpressionistBitmap(BitmapRecord* bitmap,
                                                             uint32_t horizontalSize,
                                                             uint32_t verticalSize,
                                                             uint32_t flags) {
  if (flags != 0) return STATUS_BAD_PARAMETER;
  if (!bitmap) return STATUS_BAD_BITMAP;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  if (HasRefusedStorage(bitmap)) return STATUS_UNSUPPORTED_STORAGE;
  if (horizontalSize == 0 && verticalSize == 0) return STATUS_BAD_PARAMETER;
  if (horizontalSize == 1 && verticalSize == 1) return CompleteUnchanged();

  const uint32_t hs = horizontalSize == 0 ? 1u : horizontalSize;
  const uint32_t vs = verticalSize == 0 ? 1u : verticalSize;
  PerspectiveGuard perspective(bitmap, 1, PX_BITMAP_RECORD_SIZE, true);
  return ImpressionistWorker(bitmap, hs, vs);
}
