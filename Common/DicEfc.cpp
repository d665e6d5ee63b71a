// Dice: cuts the processed rectangle into a grid of pieces and turns or mirrors every piece at
// random, with one draw per piece from the generator seeded once per call (the seed, or the tick
// count for 0). Square pieces turn by 0, 90, 180 or 270 degrees; pieces that are not square, and
// the partial pieces of the right and bottom strips, are only mirrored. It shares the puzzle's
// working copy, grid, fitting and borders.
//
// A flags word with neither the piece-size nor the piece-count bit leaves the pieces without a
// size and is refused.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Common/PuzEfc.h"
#include "pxfx/effects.h"

namespace {

using namespace pxfx;
using namespace pxfx::pieces;

constexpr const char* kFile = "Common/DicEfc";

// A piece of the row set: w x h pixels at (x, y), `bytes` per pixel.
struct Piece {
  uint8_t* const* rows;
  uint32_t x, y, w, h;
  size_t bytes;
  uint8_t* at(uint32_t i, uint32_t j) const { return rows[y + j] + (x + i) * bytes; }
};

void SwapPixels(uint8_t* a, uint8_t* b, size_t bytes) {
  for (size_t k = 0; k < bytes; ++k) std::swap(a[k], b[k]);
}

// Pixel (i, j) with pixel (j, i), for square pieces.
void Transpose(const Piece& p) {
  for (uint32_t j = 0; j < p.h; ++j)
    for (uint32_t i = j + 1; i < p.w; ++i) SwapPixels(p.at(i, j), p.at(j, i), p.bytes);
}

void MirrorLeftRight(const Piece& p) {
  for (uint32_t j = 0; j < p.h; ++j)
    for (uint32_t i = 0; i < p.w / 2; ++i) SwapPixels(p.at(i, j), p.at(p.w - 1 - i, j), p.bytes);
}

void MirrorTopBottom(const Piece& p, uint8_t* temp) {
  const size_t n = p.w * p.bytes;
  for (uint32_t j = 0; j < p.h / 2; ++j) {
    std::memcpy(temp, p.at(0, j), n);
    std::memcpy(p.at(0, j), p.at(0, p.h - 1 - j), n);
    std::memcpy(p.at(0, p.h - 1 - j), temp, n);
  }
}

void TurnSquare(const Piece& p, uint32_t k, uint8_t* temp) {
  switch (k) {
    case 1:
      Transpose(p);
      MirrorLeftRight(p);
      break;
    case 2:
      MirrorLeftRight(p);
      MirrorTopBottom(p, temp);
      break;
    case 3:
      Transpose(p);
      MirrorTopBottom(p, temp);
      break;
    default:
      break;
  }
}

void Mirror(const Piece& p, uint32_t k, uint8_t* temp) {
  switch (k) {
    case 1:
      MirrorTopBottom(p, temp);
      break;
    case 2:
      MirrorLeftRight(p);
      MirrorTopBottom(p, temp);
      break;
    case 3:
      MirrorLeftRight(p);
      break;
    default:
      break;
  }
}

void TurnPieces(uint8_t* const* rows, const Grid& g, size_t bytes, uint32_t seed, uint8_t* temp) {
  Srand(seed ? seed : TickCount());
  const uint32_t W2 = g.width - g.width % g.pw, H2 = g.height - g.height % g.ph;
  const bool square = g.pw == g.ph;
  for (uint32_t y = 0; y < H2; y += g.ph)
    for (uint32_t x = 0; x < W2; x += g.pw) {
      const Piece p{rows, x, y, g.pw, g.ph, bytes};
      const auto k = static_cast<uint32_t>(Rand() % 4);
      if (square)
        TurnSquare(p, k, temp);
      else
        Mirror(p, k, temp);
    }
  if (g.width % g.pw) {
    // The strip's last piece takes all that is left once less than two pieces' height remains.
    for (uint32_t y = 0; y < g.height;) {
      const uint32_t left = g.height - y;
      const uint32_t h = left < 2 * g.ph && left != g.ph ? left : g.ph;
      Mirror(Piece{rows, W2, y, g.width - W2, h, bytes}, static_cast<uint32_t>(Rand() % 4), temp);
      y += h;
    }
  }
  if (g.height % g.ph)
    for (uint32_t x = 0; x < W2; x += g.pw)
      Mirror(Piece{rows, x, H2, g.pw, g.height - H2, bytes}, static_cast<uint32_t>(Rand() % 4),
             temp);
}

int32_t DiceEffect(BitmapRecord* bitmap, uint32_t hv, uint32_t vv, uint32_t seed, uint32_t flags,
                   COLORREF borderColor) {
  RECT rect{0, 0, bitmap->Width, bitmap->Height};
  GetRegionBounds(bitmap, nullptr, &rect);
  const auto W = static_cast<uint32_t>(rect.right - rect.left),
             H = static_cast<uint32_t>(rect.bottom - rect.top);
  ScratchBitmap copy(kFile);
  if (!copy.Alloc(__LINE__)) return STATUS_NO_MEMORY;
  int32_t status = InitBitmap(copy, PX_BITMAP_RECORD_SIZE, 0, 0, 0);
  if (status != STATUS_OK) return status;
  const bool fit = (flags & kFit) != 0;
  Grid g{};
  if (fit)
    g = FittedGrid(flags, hv, vv, W, H);
  else if (flags & kPieceCounts)
    g = Grid{W / hv, H / vv, hv, vv, W, H};
  else
    g = Grid{hv, vv, 0, 0, W, H};
  status = MakeWorkingCopy(bitmap, copy, rect, fit, g);
  if (status != STATUS_OK) return status;

  RowAccessGuard access;
  status = access.Open(copy, 2);
  if (status != STATUS_OK) return status;
  const int32_t channels = RowChannels(access), bits = RowBitsPerChannel(access);
  const size_t rowBytes = static_cast<size_t>(RowBytes(access));
  const size_t bytes = static_cast<size_t>(channels) * static_cast<size_t>(bits / 8);
  RECT steps{0, 0, static_cast<int32_t>(g.width), static_cast<int32_t>(g.height)};
  status = BeginRowRangePass(access, 0, 100, &steps);
  if (status != STATUS_OK) return status;
  TrackedRows rows(kFile);
  if (!rows.Alloc(g.height, rowBytes, __LINE__)) return STATUS_NO_MEMORY;
  for (uint32_t y = 0; y < g.height; ++y) {
    status = ReadRow(access, rows[y], static_cast<int32_t>(y), 0, 0);
    if (status != STATUS_OK) return status;
  }
  Tracked<uint8_t> temp(kFile);
  if (!temp.Alloc(static_cast<size_t>(g.pw) * bytes, __LINE__)) return STATUS_NO_MEMORY;
  TurnPieces(rows.get(), g, bytes, seed, temp);
  if (flags & kBorders) PaintBorders(rows.get(), g, channels, bits, copy->ColorOrder, borderColor);
  for (uint32_t y = 0; y < g.height; ++y) {
    status = WriteRow(access, rows[y], static_cast<int32_t>(y), 0, 0);
    if (status != STATUS_OK) return status;
  }
  access.Close();
  return MergeWorkingCopy(bitmap, copy, rect, g);
}

}  // namespace

extern "C" PXFX_API int32_t PXFX_CALL Px_DiceEffectBitmap(BitmapRecord* bitmap,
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
  if ((sizes && counts) || flags == 0 || flags > 0x121 || horizontalValue < 1 ||
      horizontalValue > W || verticalValue < 1 || verticalValue > H || seed > 500)
    return STATUS_BAD_PARAMETER;
  if (!sizes && !counts) return STATUS_BAD_PARAMETER;
  const int32_t status =
      DiceEffect(bitmap, horizontalValue, verticalValue, seed, flags, borderColor);
  if (status == STATUS_OK) NotifyBitmapChanged(bitmap);
  return status;
}
