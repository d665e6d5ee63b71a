// Canvas: makes the picture look painted on a textured canvas. The texture bitmap's processed
// rectangle is copied and either stretched to the target's processed rectangle (flags 0x00, with
// resize mode 0, 2 or 4 in bits 0-3) or tiled over it (0x10) from (offsetX, offsetY), each
// vertical repeat shifted by `stagger` pixels against the one above. Every target sample v is
// rebuilt from the texture sample t under it: table[t] + (v - t) x g / 256, the table raising
// the texture's contrast by imageAmount x textureContrast / 10000 about its middle and g being
// imageAmount x 255 / 100. At imageAmount 0 the texture alone remains; at 100 the picture keeps
// its detail and the weave shows through as relief. Only the target is changed.
#include <cstdint>

#include "framework/framework.h"
#include "pxfx/effects.h"

namespace {

using namespace pxfx;

constexpr const char* kFile = "Common/Canvas";

// The texture copy lives in a record on the stack; its pixels go on every path.
class LocalCopy {
 public:
  LocalCopy() { FillBytes(&record_, 0, sizeof(record_)); }
  ~LocalCopy() {
    if (IsAllocated(&record_)) FreeBitmap(&record_);
  }
  LocalCopy(const LocalCopy&) = delete;
  LocalCopy& operator=(const LocalCopy&) = delete;
  BitmapRecord* get() { return &record_; }

 private:
  BitmapRecord record_;
};

// a mod m in 0 .. m - 1 for any sign of a (m > 0).
inline int64_t Mod(int64_t a, int64_t m) {
  const int64_t r = a % m;
  return r < 0 ? r + m : r;
}

struct Routine {
  const int32_t* table;
  int32_t g;
  int32_t channels;  // target
  int32_t textureChannels;
  int32_t textureBits;
  int32_t left, width;
  int64_t off, wt;
};

// One texture sample at the target's depth (T) from the texture's working row.
template <class T>
inline uint32_t TextureSample(const uint8_t* row, const Routine& r, int64_t column,
                              int32_t channel) {
  const int32_t c = r.textureChannels == 1 ? 0 : channel;
  const size_t i =
      static_cast<size_t>(column) * static_cast<size_t>(r.textureChannels) + static_cast<size_t>(c);
  const uint32_t s = r.textureBits == 16 ? reinterpret_cast<const uint16_t*>(row)[i] : row[i];
  if (sizeof(T) == 1) return r.textureBits == 16 ? s >> 8 : s;  // the high byte
  return r.textureBits == 16 ? s : s * 256;
}

template <class T, int32_t M>
void CanvasRow(T* target, const uint8_t* texture, const Routine& r) {
  const int32_t c = r.channels;
  // (j - off) mod wt, stepped along the row.
  int64_t column = Mod(-r.off, r.wt);
  for (int32_t j = 0; j < r.width; ++j, column = column + 1 == r.wt ? 0 : column + 1) {
    T* p = target + static_cast<ptrdiff_t>(r.left + j) * c;
    for (int32_t k = 0; k < c; ++k) {
      const uint32_t t = TextureSample<T>(texture, r, column, k);
      const int32_t v = p[k];
      const int32_t out = r.table[t] + ((v - static_cast<int32_t>(t)) * r.g >> 8);
      p[k] = static_cast<T>(out < 0 ? 0 : out > M ? M : out);
    }
  }
}

int32_t CanvasEffect(BitmapRecord* bitmap, BitmapRecord* texture, uint32_t imageAmount,
                     uint32_t textureContrast, int32_t offsetX, int32_t offsetY, int32_t stagger,
                     uint32_t flags) {
  RowAccessGuard target;
  int32_t status = target.Open(bitmap, 2);
  if (status != STATUS_OK) return status;
  const int32_t cT = RowChannels(target);
  const int32_t bT = RowBitsPerChannel(target);

  // The texture is only read; a texture that is missing or holds no pixels cannot be copied.
  if (!texture || HasBadStructSize(texture) || !IsAllocated(texture)) return STATUS_BAD_BITMAP;
  const RECT tr = EffectRect(texture);
  const int32_t trh = tr.bottom >= tr.top ? tr.bottom - tr.top : tr.top - tr.bottom;
  // An empty texture rectangle has nothing to repeat (and no size to take remainders by).
  if (tr.right - tr.left <= 0 || trh <= 0) return STATUS_EMPTY_RECT;
  LocalCopy copy;
  status = CopyBitmapRect(copy.get(), texture, PX_BITMAP_RECORD_SIZE, tr.left,
                          tr.top < tr.bottom ? tr.top : tr.bottom, tr.right - tr.left, trh);
  if (status != STATUS_OK) return status;
  // The copy is the texture rectangle whole: the part of a region that came along with it would
  // only narrow what is repeated.
  RemoveRegion(copy.get());

  const RECT rect = EffectRect(bitmap);
  const int32_t W = rect.right - rect.left;
  const int32_t H = rect.bottom >= rect.top ? rect.bottom - rect.top : rect.top - rect.bottom;
  const bool tiled = (flags & 0xF0) == 0x10;
  if (!tiled) {
    CallbackGuard quiet;
    status = ResizeBitmap(copy.get(), W, H, static_cast<int32_t>(flags & 0xF));
    if (status != STATUS_OK) return status;
  }

  uint32_t textureFlags = 2;
  if (bitmap->ColorOrder == PX_ORDER_GRAY || (bT == 16 && IsGrayscaleBitmap(texture)))
    textureFlags = 0x100;
  else if (IsGrayscaleBitmap(bitmap) || (bT == 8 && texture->ColorOrder == PX_ORDER_GRAY))
    textureFlags = 0x10;
  RowAccessGuard tex;
  if ((status = tex.Open(copy.get(), textureFlags)) != STATUS_OK) return status;
  const int32_t cX = RowChannels(tex);
  const int32_t bX = RowBitsPerChannel(tex);
  Tracked<uint8_t> targetRow(kFile), textureRow(kFile);
  if (!targetRow.Adopt(AllocRowBuffer(target), __LINE__)) return STATUS_NO_MEMORY;
  if (!textureRow.Adopt(AllocRowBuffer(tex), __LINE__)) return STATUS_NO_MEMORY;

  const int32_t levels = 1 << bT;
  Tracked<int32_t> table(kFile);
  if (!table.Alloc(static_cast<size_t>(levels), __LINE__)) return STATUS_NO_MEMORY;
  const int32_t h2 = levels / 2;
  const int32_t k = static_cast<int32_t>(imageAmount * textureContrast);
  for (int32_t i = 0; i < levels; ++i) table[static_cast<size_t>(i)] = i + (i - h2) * k / 10000;
  const int32_t g = static_cast<int32_t>(imageAmount * 255 / 100);

  const RECT cr = EffectRect(copy.get());
  const int64_t wt = cr.right - cr.left;
  const int64_t ht = cr.bottom >= cr.top ? cr.bottom - cr.top : cr.top - cr.bottom;
  if (wt <= 0 || ht <= 0) return STATUS_EMPTY_RECT;
  if (offsetX > wt || offsetY > ht) return STATUS_BAD_PARAMETER;
  int64_t oy = offsetY, ox = offsetX;
  if (oy <= 0) oy += ht;
  if (ox <= 0) ox += wt;

  int64_t st = tiled ? stagger : 0;
  int64_t n = 0;
  if (tiled) {
    n = H / ht;
    if ((oy + n) * ht < H) ++n;
  }
  int64_t A = ox + n * st;
  auto offsetOf = [&](int64_t a) {
    const int64_t r = static_cast<int64_t>(static_cast<uint32_t>(a) % static_cast<uint64_t>(wt));
    return r == 0 ? wt : r;
  };
  Routine r{table, g, cT, cX, bX, rect.left, W, offsetOf(A), wt};

  if ((status = BeginPassRange(target, 0, 100)) != STATUS_OK) return status;
  for (int32_t i = 0; i < H; ++i) {
    const int64_t row = Mod(i - oy, ht);
    if (i > 0 && row == 0) {
      A -= st;
      r.off = offsetOf(A);
    }
    const int32_t y = rect.top + i;
    if ((status = ReadRow(target, targetRow, y, 0, 0)) != STATUS_OK) return status;
    if ((status = ReadRow(tex, textureRow, static_cast<int32_t>(row), 0, 0)) != STATUS_OK)
      return status;
    if (bT == 16)
      CanvasRow<uint16_t, 65535>(reinterpret_cast<uint16_t*>(targetRow.get()), textureRow, r);
    else
      CanvasRow<uint8_t, 255>(targetRow, textureRow, r);
    if ((status = WriteRow(target, targetRow, y, 0, 0)) != STATUS_OK) return status;
  }
  NotifyBitmapChanged(bitmap);
  return STATUS_OK;
}

}  // namespace

extern "C" PXFX_API int32_t PXFX_CALL Px_CanvasBitmap(BitmapRecord* bitmap, BitmapRecord* texture,
                                                      uint32_t imageAmount,
                                                      uint32_t textureContrast, int32_t offsetX,
                                                      int32_t offsetY, int32_t stagger,
                                                      uint32_t flags) {
  if (bitmap && IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  // A record of another size is not one we can read.
  if (bitmap && HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  const uint32_t mode = flags & 0xF;
  if (imageAmount > 100 || textureContrast > 200 || (flags & 0xF0) > 0x10 || mode > 4 ||
      mode == 1 || mode == 3)
    return STATUS_BAD_PARAMETER;
  return CanvasEffect(bitmap, texture, imageAmount, textureContrast, offsetX, offsetY, stagger,
                      flags);
}
