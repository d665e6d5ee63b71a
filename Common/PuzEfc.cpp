// Puzzle: cuts the processed rectangle into a grid of pieces, optionally shuffles them and
// optionally draws a border round every piece. The work is done on a copy of the rectangle: its
// rows are read twice, pieces move from the first set into shuffled places of the second, borders
// are painted, and the copy is merged back at the rectangle's corner. Full pieces, the partial
// pieces of the last column and those of the last row are shuffled each among themselves; the
// bottom-right corner piece stays. Every class of pieces draws its permutation after seeding the
// generator afresh (with the seed, or the tick count for 0). Progress counts the rows and the
// pieces.
//
// Fitting rounds the grid so that whole pieces cover the copy; without a region the bitmap itself
// takes the fitted size. A rectangle that already holds whole pieces keeps its size.
#include "Common/PuzEfc.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "pxfx/effects.h"

namespace pxfx::pieces {
namespace {

constexpr const char* kFile = "Common/PuzEfc";

// W rounded to a multiple of n: up when the remainder is at least n / 2, else down.
uint32_t RoundToMultiple(uint32_t W, uint32_t n) {
  const uint32_t m = W % n;
  if (m == 0) return W;
  return m >= n / 2 ? W + n - m : W - m;
}

// Pieces of size s fitting W: W / s, plus one when the remainder is at least s / 2.
uint32_t FittedCount(uint32_t W, uint32_t s) {
  const uint32_t m = W % s;
  return W / s + (m != 0 && m >= s / 2 ? 1 : 0);
}

}  // namespace

Grid FittedGrid(uint32_t flags, uint32_t hv, uint32_t vv, uint32_t W, uint32_t H) {
  Grid g{};
  if (flags & kPieceSizes) {
    g.pw = hv;
    g.ph = vv;
    g.nc = FittedCount(W, hv);
    g.nr = FittedCount(H, vv);
    g.width = g.nc * g.pw;
    g.height = g.nr * g.ph;
  } else {
    g.nc = hv;
    g.nr = vv;
    g.width = RoundToMultiple(W, hv);
    g.height = RoundToMultiple(H, vv);
    g.pw = g.width / g.nc;
    g.ph = g.height / g.nr;
  }
  return g;
}

int32_t MakeWorkingCopy(BitmapRecord* bitmap, BitmapRecord* copy, const RECT& rect, bool fit,
                        const Grid& grid) {
  CallbackGuard callback;
  const int32_t W = rect.right - rect.left, H = rect.bottom - rect.top;
  const auto w2 = static_cast<int32_t>(grid.width), h2 = static_cast<int32_t>(grid.height);
  if (!fit) return CopyBitmapRect(copy, bitmap, PX_BITMAP_RECORD_SIZE, rect.left, rect.top, W, H);
  int32_t status;
  if (BitmapHasRegion(bitmap)) {
    status = CopyBitmapRect(copy, bitmap, PX_BITMAP_RECORD_SIZE, rect.left, rect.top, W, H);
    if (status != STATUS_OK) return status;
    return ResizeBitmap(copy, w2, h2, 4);
  }
  status = ResizeBitmap(bitmap, w2, h2, 4);
  if (status != STATUS_OK) return status;
  return CopyBitmapRect(copy, bitmap, PX_BITMAP_RECORD_SIZE, rect.left, rect.top, w2, h2);
}

void PaintBorders(uint8_t* const* rows, const Grid& g, int32_t channels, int32_t bits,
                  int32_t colorOrder, COLORREF color) {
  if (g.pw < 5 || g.ph < 5) return;
  const uint32_t r = color & 0xFF, gr = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
  const uint32_t level = (2 * r + 5 * gr + b + 4) >> 3;
  uint32_t s[3];
  if (channels == 1) {
    // Gray rows take the colour's gray level; a 16-bit gray bitmap may be given its level
    // directly (bit 26 and the level in the low 16 bits).
    if (bits == 16)
      s[0] = colorOrder == PX_ORDER_GRAY && (color & (1u << 26)) ? color & 0xFFFF : 257 * level;
    else
      s[0] = level;
  } else {
    const uint32_t scale = bits == 16 ? 257 : 1;
    s[0] = scale * b;
    s[1] = scale * gr;
    s[2] = scale * r;
  }
  auto paint = [&](uint8_t* row, uint32_t x) {
    if (bits == 16) {
      auto* p = reinterpret_cast<uint16_t*>(row) + static_cast<size_t>(x) * channels;
      for (int32_t k = 0; k < channels; ++k) p[k] = static_cast<uint16_t>(s[k]);
    } else {
      uint8_t* p = row + static_cast<size_t>(x) * channels;
      for (int32_t k = 0; k < channels; ++k) p[k] = static_cast<uint8_t>(s[k]);
    }
  };
  for (uint32_t y = 0; y < g.height; ++y) {
    uint8_t* row = rows[y];
    const bool whole = y % g.ph == 0 || y % g.ph == g.ph - 1 || y == 1;
    for (uint32_t x = 0; x < g.width; ++x)
      if (whole || x % g.pw == 0 || x % g.pw == g.pw - 1 || x == 1) paint(row, x);
  }
}

int32_t MergeWorkingCopy(BitmapRecord* bitmap, BitmapRecord* copy, const RECT& rect,
                         const Grid& grid) {
  CallbackGuard callback;
  return CombineBitmaps(bitmap, rect.left, rect.top, static_cast<int32_t>(grid.width),
                        static_cast<int32_t>(grid.height), copy, 0, 0, kCombineCopy);
}

}  // namespace pxfx::pieces

namespace {

using namespace pxfx;
using namespace pxfx::pieces;

constexpr const char* kFile = "Common/PuzEfc";
constexpr uint32_t kShuffle = 0x02;

// Copies a w x h block of pixels from (sx, sy) of one row set to (tx, ty) of another.
void CopyBlock(uint8_t* const* from, uint8_t* const* to, uint32_t sx, uint32_t sy, uint32_t tx,
               uint32_t ty, uint32_t w, uint32_t h, size_t pixelBytes) {
  for (uint32_t j = 0; j < h; ++j)
    std::memcpy(to[ty + j] + tx * pixelBytes, from[sy + j] + sx * pixelBytes, w * pixelBytes);
}

// One class of pieces: n indices drawn into a permutation after seeding afresh, a progress step
// per swap. A class without pieces has no order and takes no steps.
int32_t DrawOrder(Tracked<uint32_t>& order, uint32_t n, uint32_t seed, RowAccess* access) {
  if (n == 0) return STATUS_OK;
  if (!order.Alloc(n, __LINE__)) return STATUS_NO_MEMORY;
  for (uint32_t i = 0; i < n; ++i) order[i] = i;
  Srand(seed ? seed : TickCount());
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t a = static_cast<uint32_t>(Rand()), b = static_cast<uint32_t>(Rand());
    std::swap(order[i], order[(a * b) % n]);
    const int32_t status = AdvancePassProgress(access, 1);
    if (status != STATUS_OK) return status;
  }
  return STATUS_OK;
}

int32_t PuzzleEffect(BitmapRecord* bitmap, const RECT& rect, uint32_t hv, uint32_t vv,
                     uint32_t seed, uint32_t flags, COLORREF borderColor) {
  const uint32_t W = static_cast<uint32_t>(rect.right - rect.left),
                 H = static_cast<uint32_t>(rect.bottom - rect.top);
  const bool fit = (flags & kFit) != 0;
  Grid g{};
  if (fit) {
    g = FittedGrid(flags, hv, vv, W, H);
  } else if (flags & kPieceSizes) {
    g = Grid{hv, vv, (W + hv - 1) / hv, (H + vv - 1) / vv, W, H};
  } else {
    g = Grid{W / hv, H / vv, hv + (W % hv != 0 ? 1 : 0), vv + (H % vv != 0 ? 1 : 0), W, H};
  }

  ScratchBitmap copy(kFile);
  if (!copy.Alloc(__LINE__)) return STATUS_NO_MEMORY;
  int32_t status = MakeWorkingCopy(bitmap, copy, rect, fit, g);
  if (status != STATUS_OK) return status;
  RowAccessGuard access;
  status = access.Open(copy, 2);
  if (status != STATUS_OK) return status;
  const int32_t channels = RowChannels(access), bits = RowBitsPerChannel(access);
  const size_t rowBytes = static_cast<size_t>(RowBytes(access));
  const size_t pixelBytes = static_cast<size_t>(channels) * static_cast<size_t>(bits / 8);

  const uint64_t n = static_cast<uint64_t>(g.nr) * g.nc;
  RECT steps;
  SetRect(&steps, 0, 0, 1,
          static_cast<int32_t>(
              std::min<uint64_t>(g.height + static_cast<uint64_t>(2.5 * n), INT32_MAX)));
  status = BeginRowRangePass(access, 0, 100, &steps);
  if (status != STATUS_OK) return status;
  status = AdvancePassProgress(access, static_cast<uint32_t>(0.5 * n));
  if (status != STATUS_OK) return status;

  const uint32_t rw = g.width % g.pw, rh = g.height % g.ph;
  const uint32_t fullCols = rw ? g.nc - 1 : g.nc, fullRows = rh ? g.nr - 1 : g.nr;
  const uint32_t nF = fullCols * fullRows, nC = rw ? fullRows : 0, nR = rh ? fullCols : 0;
  Tracked<uint32_t> fullOrder(kFile), columnOrder(kFile), rowOrder(kFile);
  status = DrawOrder(fullOrder, nF, seed, access);
  if (status != STATUS_OK) return status;
  status = DrawOrder(columnOrder, nC, seed, access);
  if (status != STATUS_OK) return status;
  status = DrawOrder(rowOrder, nR, seed, access);
  if (status != STATUS_OK) return status;

  TrackedRows source(kFile), target(kFile);
  if (!source.Alloc(g.height, rowBytes, __LINE__) || !target.Alloc(g.height, rowBytes, __LINE__))
    return STATUS_NO_MEMORY;
  for (uint32_t y = 0; y < g.height; ++y) {
    status = ReadRow(access, source[y], static_cast<int32_t>(y), 0, 0);
    if (status != STATUS_OK) return status;
    status = ReadRow(access, target[y], static_cast<int32_t>(y), 0, 0);
    if (status != STATUS_OK) return status;
  }

  if (flags & kShuffle) {
    for (uint32_t i = 0; i < nF; ++i) {
      const uint32_t o = fullOrder[i];
      CopyBlock(source.get(), target.get(), (o % fullCols) * g.pw, (o / fullCols) * g.ph,
                (i % fullCols) * g.pw, (i / fullCols) * g.ph, g.pw, g.ph, pixelBytes);
      if ((status = AdvancePassProgress(access, 1)) != STATUS_OK) return status;
    }
    for (uint32_t i = 0; i < nC; ++i) {
      const uint32_t x = (g.nc - 1) * g.pw;
      CopyBlock(source.get(), target.get(), x, columnOrder[i] * g.ph, x, i * g.ph, rw, g.ph,
                pixelBytes);
      if ((status = AdvancePassProgress(access, 1)) != STATUS_OK) return status;
    }
    for (uint32_t i = 0; i < nR; ++i) {
      const uint32_t y = (g.nr - 1) * g.ph;
      CopyBlock(source.get(), target.get(), rowOrder[i] * g.pw, y, i * g.pw, y, g.pw, rh,
                pixelBytes);
      if ((status = AdvancePassProgress(access, 1)) != STATUS_OK) return status;
    }
    if (rw && rh && (status = AdvancePassProgress(access, 2)) != STATUS_OK) return status;
  }
  if (flags & kBorders)
    PaintBorders(target.get(), g, channels, bits, copy->ColorOrder, borderColor);
  for (uint32_t y = 0; y < g.height; ++y) {
    status = WriteRow(access, target[y], static_cast<int32_t>(y), 0, 0);
    if (status != STATUS_OK) return status;
  }
  access.Close();
  return MergeWorkingCopy(bitmap, copy, rect, g);
}

}  // namespace

extern "C" PXFX_API int32_t PXFX_CALL Px_PuzzleEffectBitmap(BitmapRecord* bitmap,
                                                            uint32_t horizontalValue,
                                                            uint32_t verticalValue, uint32_t seed,
                                                            uint32_t flags, COLORREF borderColor) {
  if (!bitmap) return STATUS_NULL_BITMAP;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  if (HasRefusedStorage(bitmap)) return STATUS_UNSUPPORTED_STORAGE;

  PerspectiveGuard perspective(bitmap, 1);
  RECT rect{0, 0, bitmap->Width, bitmap->Height};
  GetRegionBounds(bitmap, nullptr, &rect);
  const auto W = static_cast<uint32_t>(rect.right - rect.left),
             H = static_cast<uint32_t>(rect.bottom - rect.top);
  const bool sizes = (flags & kPieceSizes) != 0, counts = (flags & kPieceCounts) != 0;
  if (horizontalValue < 1 || horizontalValue > W || verticalValue < 1 || verticalValue > H ||
      seed > 500 || sizes == counts || flags > 0x123)
    return STATUS_BAD_PARAMETER;
  {
    RowAccessGuard probe;
    const int32_t status = probe.Open(bitmap, 2);
    if (status != STATUS_OK) return status;
  }
  const int32_t status =
      PuzzleEffect(bitmap, rect, horizontalValue, verticalValue, seed, flags, borderColor);
  if (status == STATUS_OK) NotifyBitmapChanged(bitmap);
  return status;
}
