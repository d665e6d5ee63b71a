// Image-utility layer: working rows over any stored format and orientation, write passes that
// keep to the region, and the progress arithmetic that reports them to the host.
//
// A context keeps no pixel pointer and no copy of the bitmap's layout: every row operation reads
// the record afresh, so two contexts on one bitmap see each other's writes and a bitmap that is
// freed and refilled under an open context is still read correctly.
#include "imageutil/imageutil.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "display/display.h"
#include "kernel/kernel.h"

struct RowAccess {
  BitmapRecord* bitmap;
  int32_t channels;  // working: 1 or 3
  int32_t bits;      // working: 8 or 16
  // The pass: P, F, Wr, Fr and D of the progress arithmetic, L the callback's last answer.
  bool active;
  bool masked;
  PxStatusCallback callback;
  void* userData;
  uint32_t P, F, Wr, Fr, D;
  int32_t L;
};

namespace {

constexpr const char* kFile = "platform/imageutil";

constexpr uint32_t kGray16 = 16;
constexpr uint32_t kGray256 = 256;

// How one stored pixel is laid out.
struct StoredFormat {
  int bytes;
  bool gray;
  int depth;  // 8, 12 or 16 bits per stored sample
  bool rgb;   // colour samples stored red first (else blue first)
};

bool Describe(const BitmapRecord* bitmap, StoredFormat* format) {
  const int32_t order = bitmap->ColorOrder;
  const bool colourOrder = order == PX_ORDER_RGB || order == PX_ORDER_BGR;
  switch (bitmap->BitsPerPixel) {
    case 8:
      *format = {1, true, 8, false};
      return true;
    case 12:
      *format = {2, true, 12, false};
      return order == PX_ORDER_GRAY;
    case 16:
      *format = {2, true, 16, false};
      return order == PX_ORDER_GRAY;
    case 24:
      *format = {3, false, 8, order == PX_ORDER_RGB};
      return colourOrder;
    case 32:
      *format = {4, false, 8, order == PX_ORDER_RGB};
      return colourOrder;
    case 48:
      *format = {6, false, 16, order == PX_ORDER_RGB};
      return colourOrder;
    case 64:
      *format = {8, false, 16, order == PX_ORDER_RGB};
      return colourOrder;
    default:
      return false;
  }
}

inline uint32_t Load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
inline void Store16(uint8_t* p, uint32_t v) {
  const auto s = static_cast<uint16_t>(v);
  std::memcpy(p, &s, 2);
}

inline uint32_t GrayOf(uint32_t b, uint32_t g, uint32_t r) { return (2 * r + 5 * g + b + 4) >> 3; }

inline uint32_t ToDepth(uint32_t v, int from, int to) {
  if (from == to) return v;
  return from == 8 ? v * 257 : v >> 8;
}

// A pixel as samples of 8 or 16 bits: s[0] alone for gray, else blue, green, red (the
// per-pixel path of a region mask that does not cover a whole view row).
struct Samples {
  uint32_t s[3];
  bool gray;
  int bits;
};

// Stores samples into a stored pixel; an alpha sample after the colour is never touched.
inline void StoreStored(const StoredFormat& f, uint8_t* p, const Samples& in) {
  if (f.gray) {
    const uint32_t level = in.gray ? in.s[0] : GrayOf(in.s[0], in.s[1], in.s[2]);
    if (f.depth == 8) {
      p[0] = static_cast<uint8_t>(ToDepth(level, in.bits, 8));
    } else {
      const uint32_t v = ToDepth(level, in.bits, 16);
      Store16(p, f.depth == 12 ? v >> 4 : v);
    }
    return;
  }
  uint32_t b, g, r;
  if (in.gray) {
    b = g = r = in.s[0];
  } else {
    b = in.s[0];
    g = in.s[1];
    r = in.s[2];
  }
  const uint32_t first = f.rgb ? r : b, last = f.rgb ? b : r;
  if (f.depth == 8) {
    p[0] = static_cast<uint8_t>(ToDepth(first, in.bits, 8));
    p[1] = static_cast<uint8_t>(ToDepth(g, in.bits, 8));
    p[2] = static_cast<uint8_t>(ToDepth(last, in.bits, 8));
  } else {
    Store16(p, ToDepth(first, in.bits, 16));
    Store16(p + 2, ToDepth(g, in.bits, 16));
    Store16(p + 4, ToDepth(last, in.bits, 16));
  }
}

inline Samples LoadWorking(const uint8_t* w, int32_t channels, int32_t bits) {
  Samples out{};
  out.gray = channels == 1;
  out.bits = bits;
  for (int c = 0; c < channels; ++c) out.s[c] = bits == 8 ? w[c] : Load16(w + 2 * c);
  return out;
}

// The working row is the stored row byte for byte: same depth, channels and sample order.
bool IsNativeCopy(const StoredFormat& f, const RowAccess* ctx) {
  if (f.gray) return ctx->channels == 1 && f.depth == ctx->bits;
  return ctx->channels == 3 && !f.rgb && f.bytes == 3 * ctx->bits / 8;
}

// ---- row conversions -------------------------------------------------------------------------
//
// One routine per stored format and working format, chosen once per row: the loop bodies hold no
// test of the format, so the compiler keeps them straight and, on packed rows, vectorises them.
// Stored samples come as blue, green, red whatever the stored order; a 12-bit level works as
// v x 16 (larger stored values are not levels of that depth).

template <int Depth>
struct StoredGray {
  static constexpr bool kGray = true;
  static constexpr int kBytes = Depth == 8 ? 1 : 2;
  static constexpr int kBits = Depth == 8 ? 8 : 16;
  static inline void Load(const uint8_t* p, uint32_t s[3]) {
    if constexpr (Depth == 8) {
      s[0] = p[0];
    } else if constexpr (Depth == 12) {
      const uint32_t v = Load16(p);
      s[0] = (v > 4095 ? 4095u : v) << 4;
    } else {
      s[0] = Load16(p);
    }
  }
  // `level` at kBits.
  static inline void Store(uint8_t* p, uint32_t level) {
    if constexpr (Depth == 8)
      p[0] = static_cast<uint8_t>(level);
    else if constexpr (Depth == 12)
      Store16(p, level >> 4);
    else
      Store16(p, level);
  }
};

template <int Bytes, int Depth, bool Rgb>
struct StoredColour {
  static constexpr bool kGray = false;
  static constexpr int kBytes = Bytes;
  static constexpr int kBits = Depth;
  static constexpr int kLo = Rgb ? 2 : 0, kHi = Rgb ? 0 : 2;
  static inline void Load(const uint8_t* p, uint32_t s[3]) {
    if constexpr (Depth == 8) {
      s[kLo] = p[0];
      s[1] = p[1];
      s[kHi] = p[2];
    } else {
      s[kLo] = Load16(p);
      s[1] = Load16(p + 2);
      s[kHi] = Load16(p + 4);
    }
  }
  // b, g, r at kBits; an alpha sample after them is never touched.
  static inline void Store(uint8_t* p, uint32_t b, uint32_t g, uint32_t r) {
    const uint32_t first = Rgb ? r : b, last = Rgb ? b : r;
    if constexpr (Depth == 8) {
      p[0] = static_cast<uint8_t>(first);
      p[1] = static_cast<uint8_t>(g);
      p[2] = static_cast<uint8_t>(last);
    } else {
      Store16(p, first);
      Store16(p + 2, g);
      Store16(p + 4, last);
    }
  }
};

template <int From, int To>
inline uint32_t Depth(uint32_t v) {
  if constexpr (From == To)
    return v;
  else if constexpr (From == 8)
    return v * 257;
  else
    return v >> 8;
}

template <int Bits>
inline uint32_t LoadSample(const uint8_t* w, int c) {
  if constexpr (Bits == 8)
    return w[c];
  else
    return Load16(w + 2 * c);
}
template <int Bits>
inline void StoreSample(uint8_t* w, int c, uint32_t v) {
  if constexpr (Bits == 8)
    w[c] = static_cast<uint8_t>(v);
  else
    Store16(w + 2 * c, v);
}

// Packed: the view steps through memory one stored pixel at a time (the step is a constant).
// Pixels are addressed from the row start each time: a view running backwards through memory
// must not step a pointer past the start of the block.
template <class S, int Channels, int Bits, bool Packed>
void ReadConverted(const uint8_t* p, ptrdiff_t step, uint8_t* w, int32_t width) {
  if constexpr (Packed) step = S::kBytes;
  constexpr int kPixel = Channels * Bits / 8;
  for (int32_t x = 0; x < width; ++x) {
    uint32_t s[3];
    S::Load(p + x * step, s);
    uint8_t* out = w + static_cast<ptrdiff_t>(x) * kPixel;
    if constexpr (Channels == 1) {
      uint32_t level;
      if constexpr (S::kGray)
        level = s[0];
      else
        level = GrayOf(s[0], s[1], s[2]);
      StoreSample<Bits>(out, 0, Depth<S::kBits, Bits>(level));
    } else {
      static_assert(!S::kGray, "gray storage always works in one channel");
      for (int c = 0; c < 3; ++c) StoreSample<Bits>(out, c, Depth<S::kBits, Bits>(s[c]));
    }
  }
}

template <class S, int Channels, int Bits>
inline void StoreOne(uint8_t* p, const uint8_t* in) {
  if constexpr (S::kGray) {
    uint32_t level;
    if constexpr (Channels == 1)
      level = LoadSample<Bits>(in, 0);
    else
      level = GrayOf(LoadSample<Bits>(in, 0), LoadSample<Bits>(in, 1), LoadSample<Bits>(in, 2));
    S::Store(p, Depth<Bits, S::kBits>(level));
  } else if constexpr (Channels == 1) {
    const uint32_t v = Depth<Bits, S::kBits>(LoadSample<Bits>(in, 0));
    S::Store(p, v, v, v);
  } else {
    S::Store(p, Depth<Bits, S::kBits>(LoadSample<Bits>(in, 0)),
             Depth<Bits, S::kBits>(LoadSample<Bits>(in, 1)),
             Depth<Bits, S::kBits>(LoadSample<Bits>(in, 2)));
  }
}

// mask: null for every pixel, else one byte per view pixel `maskStep` apart; pixels whose byte
// is zero are left as stored.
template <class S, int Channels, int Bits, bool Packed>
void WriteConverted(uint8_t* p, ptrdiff_t step, const uint8_t* w, int32_t width,
                    const uint8_t* mask, ptrdiff_t maskStep) {
  if constexpr (Packed) step = S::kBytes;
  constexpr int kPixel = Channels * Bits / 8;
  if (!mask) {
    for (int32_t x = 0; x < width; ++x)
      StoreOne<S, Channels, Bits>(p + x * step, w + static_cast<ptrdiff_t>(x) * kPixel);
    return;
  }
  for (int32_t x = 0; x < width; ++x)
    if (mask[x * maskStep])
      StoreOne<S, Channels, Bits>(p + x * step, w + static_cast<ptrdiff_t>(x) * kPixel);
}

using ReadFn = void (*)(const uint8_t*, ptrdiff_t, uint8_t*, int32_t);
using WriteFn = void (*)(uint8_t*, ptrdiff_t, const uint8_t*, int32_t, const uint8_t*, ptrdiff_t);

struct RowConverters {
  ReadFn read;
  WriteFn write;
};

template <class S, int Channels, int Bits>
RowConverters ConvertersFor(bool packed) {
  if (packed)
    return {ReadConverted<S, Channels, Bits, true>, WriteConverted<S, Channels, Bits, true>};
  return {ReadConverted<S, Channels, Bits, false>, WriteConverted<S, Channels, Bits, false>};
}

template <class S>
RowConverters ConvertersForWorking(int32_t channels, int32_t bits, bool packed) {
  if constexpr (!S::kGray) {
    if (channels == 3)
      return bits == 8 ? ConvertersFor<S, 3, 8>(packed) : ConvertersFor<S, 3, 16>(packed);
  }
  return bits == 8 ? ConvertersFor<S, 1, 8>(packed) : ConvertersFor<S, 1, 16>(packed);
}

template <int Bytes, int Depth>
RowConverters ColourConverters(bool rgb, int32_t channels, int32_t bits, bool packed) {
  return rgb ? ConvertersForWorking<StoredColour<Bytes, Depth, true>>(channels, bits, packed)
             : ConvertersForWorking<StoredColour<Bytes, Depth, false>>(channels, bits, packed);
}

RowConverters ChooseConverters(const StoredFormat& f, const RowAccess* ctx, bool packed) {
  const int32_t channels = ctx->channels, bits = ctx->bits;
  if (f.gray) {
    if (f.depth == 8) return ConvertersForWorking<StoredGray<8>>(channels, bits, packed);
    if (f.depth == 12) return ConvertersForWorking<StoredGray<12>>(channels, bits, packed);
    return ConvertersForWorking<StoredGray<16>>(channels, bits, packed);
  }
  switch (f.bytes) {
    case 3:
      return ColourConverters<3, 8>(f.rgb, channels, bits, packed);
    case 4:
      return ColourConverters<4, 8>(f.rgb, channels, bits, packed);
    case 6:
      return ColourConverters<6, 16>(f.rgb, channels, bits, packed);
    default:
      return ColourConverters<8, 16>(f.rgb, channels, bits, packed);
  }
}

bool ViewFitsStorage(const BitmapRecord* b) {
  const bool turned = (b->ViewPerspective >= 5 && b->ViewPerspective <= 8) !=
                      (b->StoredPerspective >= 5 && b->StoredPerspective <= 8);
  return b->Width == (turned ? b->StoredHeight : b->StoredWidth) &&
         b->Height == (turned ? b->StoredWidth : b->StoredHeight);
}

// Checks shared by ReadRow and WriteRow, in their order; fills in the stored format.
int32_t PrepareRow(const RowAccess* ctx, const void* buffer, int32_t y, StoredFormat* format) {
  if (!ctx || !buffer) return STATUS_BAD_PARAMETER;
  const BitmapRecord* bitmap = ctx->bitmap;
  if (!(bitmap->Flags & PX_BITMAP_ALLOCATED) || !bitmap->Pixels) return STATUS_BAD_BITMAP;
  if (!Describe(bitmap, format)) return STATUS_UNSUPPORTED_FORMAT;
  // A view larger than the stored rows (a record edited by hand) would address memory past them.
  if (!ViewFitsStorage(bitmap)) return STATUS_BAD_BITMAP;
  if (y < 0 || y >= bitmap->Height) return STATUS_OUT_OF_RANGE;
  return STATUS_OK;
}

void StartPass(RowAccess* ctx, int64_t steps, int32_t firstPercent, int32_t lastPercent,
               bool masked) {
  CurrentStatusCallback(&ctx->callback, &ctx->userData);
  const uint32_t r = steps <= 0 ? 0u
                     : steps > std::numeric_limits<uint32_t>::max()
                         ? std::numeric_limits<uint32_t>::max()
                         : static_cast<uint32_t>(steps);
  const uint32_t span = static_cast<uint32_t>(lastPercent) - static_cast<uint32_t>(firstPercent);
  ctx->P = static_cast<uint32_t>(firstPercent);
  ctx->F = 0;
  ctx->Wr = r ? span / r : 0;
  ctx->Fr = r ? span % r : 0;
  ctx->D = r;
  ctx->L = STATUS_OK;
  ctx->active = true;
  ctx->masked = masked;
}

int64_t RegionHeight(const BitmapRecord* bitmap) {
  RECT bounds{0, 0, bitmap->Width, bitmap->Height};
  GetRegionBounds(bitmap, nullptr, &bounds);
  return static_cast<int64_t>(bounds.bottom) - bounds.top;
}

}  // namespace

int32_t OpenRowAccess(BitmapRecord* bitmap, RowAccess** context, uint32_t flags) {
  if (!context) return STATUS_BAD_PARAMETER;
  *context = nullptr;
  if (!bitmap || !(bitmap->Flags & PX_BITMAP_ALLOCATED) || !bitmap->Pixels)
    return STATUS_BAD_BITMAP;
  StoredFormat format;
  if (!Describe(bitmap, &format)) return STATUS_UNSUPPORTED_FORMAT;
  void* block = AllocTracked(1, sizeof(RowAccess), __LINE__, kFile);
  if (!block) return STATUS_NO_MEMORY;
  auto* ctx = new (block) RowAccess{};
  ctx->bitmap = bitmap;
  if (flags & kGray256) {
    ctx->channels = 1;
    ctx->bits = 16;
  } else if (flags & kGray16) {
    ctx->channels = 1;
    ctx->bits = 8;
  } else {
    ctx->channels = format.gray ? 1 : 3;
    ctx->bits = format.depth == 8 ? 8 : 16;
  }
  ctx->L = STATUS_OK;
  *context = ctx;
  return STATUS_OK;
}

int32_t RowChannels(const RowAccess* context) { return context ? context->channels : 0; }

int32_t RowBitsPerChannel(const RowAccess* context) { return context ? context->bits : 0; }

int32_t RowBytes(const RowAccess* context) {
  if (!context) return 0;
  const int64_t width = context->bitmap->Width > 0 ? context->bitmap->Width : 0;
  const int64_t bytes = width * context->channels * (context->bits / 8);
  return bytes > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                     : static_cast<int32_t>(bytes);
}

size_t RowBufferBytes(const RowAccess* context) {
  if (!context) return 0;
  // Four pixels of slack: kernels that touch one column past the row end stay inside the block.
  return static_cast<size_t>(RowBytes(context)) +
         4u * static_cast<size_t>(context->channels) * static_cast<size_t>(context->bits / 8);
}

void* AllocRowBuffer(RowAccess* context) {
  if (!context) return nullptr;
  const size_t bytes = RowBufferBytes(context);
  void* buffer = AllocTracked(1, bytes, __LINE__, kFile);
  if (buffer) FillBytes(buffer, 0, bytes);
  return buffer;
}

int32_t ReadRow(RowAccess* context, void* buffer, int32_t y, int32_t /*reserved1*/,
                int32_t /*reserved2*/) {
  StoredFormat f;
  const int32_t status = PrepareRow(context, buffer, y, &f);
  if (status != STATUS_OK) return status;
  const BitmapRecord* bitmap = context->bitmap;
  const int32_t width = bitmap->Width;
  if (width <= 0) return STATUS_OK;
  const ViewMap map = MakeViewMap(bitmap);
  const uint8_t* p = ViewPixel(bitmap, map, 0, y);
  const ptrdiff_t step = ViewPixelStep(bitmap, map);
  auto* w = static_cast<uint8_t*>(buffer);
  const bool packed = step == f.bytes;
  if (packed && IsNativeCopy(f, context)) {
    std::memcpy(w, p, static_cast<size_t>(width) * static_cast<size_t>(f.bytes));
    return STATUS_OK;
  }
  ChooseConverters(f, context, packed).read(p, step, w, width);
  return STATUS_OK;
}

namespace {

// Stores the buffer as row y; with `region` only the region's pixels change.
int32_t StoreRegionRow(const RowAccess* context, const void* buffer, int32_t y,
                       const PxRegion* region) {
  StoredFormat f;
  const int32_t status = PrepareRow(context, buffer, y, &f);
  if (status != STATUS_OK) return status;
  const BitmapRecord* bitmap = context->bitmap;
  const int32_t width = bitmap->Width;
  if (width > 0) {
    const ViewMap map = MakeViewMap(bitmap);
    uint8_t* p = ViewPixel(bitmap, map, 0, y);
    const ptrdiff_t step = ViewPixelStep(bitmap, map);
    const auto* w = static_cast<const uint8_t*>(buffer);
    const bool packed = step == f.bytes;
    if (!region && packed && IsNativeCopy(f, context)) {
      std::memcpy(p, w, static_cast<size_t>(width) * static_cast<size_t>(f.bytes));
    } else if (!region) {
      ChooseConverters(f, context, packed).write(p, step, w, width, nullptr, 0);
    } else {
      // The mask has the stored layout, so along a view row its index moves by a fixed step;
      // when both ends of the row lie inside the mask, every pixel between them does.
      const int32_t sw = region->storedWidth, sh = region->storedHeight;
      const auto inMask = [&](int32_t c, int32_t r) {
        return c >= 0 && r >= 0 && c < sw && r < sh;
      };
      // A moved region's mask starts at its origin in stored coordinates.
      const int32_t oc = region->originColumn, orow = region->originRow;
      const int32_t c0 = map.StoredColumn(0, y) - oc, r0 = map.StoredRow(0, y) - orow;
      if (inMask(c0, r0) &&
          inMask(map.StoredColumn(width - 1, y) - oc, map.StoredRow(width - 1, y) - orow)) {
        const uint8_t* mask = region->mask + static_cast<ptrdiff_t>(r0) * sw + c0;
        const ptrdiff_t maskStep = static_cast<ptrdiff_t>(map.yx) * sw + map.xx;
        ChooseConverters(f, context, packed).write(p, step, w, width, mask, maskStep);
      } else {
        const int32_t channels = context->channels, bits = context->bits;
        const int pixelBytes = channels * bits / 8;
        for (int32_t x = 0; x < width; ++x, w += pixelBytes) {
          const int32_t c = map.StoredColumn(x, y) - oc, r = map.StoredRow(x, y) - orow;
          if (!inMask(c, r) || !region->mask[static_cast<size_t>(r) * static_cast<size_t>(sw) +
                                             static_cast<size_t>(c)])
            continue;
          StoreStored(f, p + x * step, LoadWorking(w, channels, bits));
        }
      }
    }
  }
  return STATUS_OK;
}

}  // namespace

int32_t WriteRow(RowAccess* context, const void* buffer, int32_t y, int32_t /*reserved1*/,
                 int32_t /*reserved2*/) {
  const int32_t status = StoreRow(context, buffer, y);
  if (status != STATUS_OK) return status;
  if (!context->active) return STATUS_OK;
  return AdvancePassProgress(context, 1);
}

int32_t StoreRow(const RowAccess* context, const void* buffer, int32_t y) {
  const PxRegion* region =
      context && context->active && context->masked ? context->bitmap->Region : nullptr;
  return StoreRegionRow(context, buffer, y, region);
}

int32_t BeginPass(RowAccess* context) { return BeginPassRange(context, 0, 100); }

int32_t BeginRegionPass(RowAccess* context) { return BeginRegionPassRange(context, 0, 100); }

int32_t BeginPassRange(RowAccess* context, int32_t firstPercent, int32_t lastPercent) {
  if (!context) return STATUS_BAD_PARAMETER;
  // Counts the bitmap's rows, but a region still guards the pixels: the exports that start a
  // whole pass on a bitmap with a region never change what lies outside it.
  StartPass(context, context->bitmap->Height, firstPercent, lastPercent,
            BitmapHasRegion(context->bitmap) != 0);
  return STATUS_OK;
}

int32_t BeginRegionPassRange(RowAccess* context, int32_t firstPercent, int32_t lastPercent) {
  if (!context) return STATUS_BAD_PARAMETER;
  const BitmapRecord* bitmap = context->bitmap;
  StartPass(context, RegionHeight(bitmap), firstPercent, lastPercent, BitmapHasRegion(bitmap) != 0);
  return STATUS_OK;
}

int32_t BeginRowRangePass(RowAccess* context, int32_t firstPercent, int32_t lastPercent,
                          const RECT* rect) {
  if (!context || !rect) return STATUS_BAD_PARAMETER;
  // The rectangle only counts steps; the region still guards the pixels.
  StartPass(context, static_cast<int64_t>(rect->bottom) - rect->top, firstPercent, lastPercent,
            BitmapHasRegion(context->bitmap) != 0);
  return STATUS_OK;
}

int32_t BeginRectPass(RowAccess* context, const RECT* rect) {
  return BeginRowRangePass(context, 0, 100, rect);
}

int32_t AdvancePassProgress(RowAccess* context, uint32_t k) {
  if (!context || !context->active) return STATUS_OK;
  if (!context->callback) return context->L;
  // A pass of no steps has no progress to report (and no denominator to divide by).
  if (context->D == 0) return context->L;
  context->P += k * context->Wr;
  context->F += k * context->Fr;
  if (context->F >= context->D) {
    context->P += context->F / context->D;
    context->F %= context->D;
    context->L = context->callback(static_cast<int32_t>(context->P), context->userData);
    return context->L;
  }
  if (context->Wr != 0)
    context->L = context->callback(static_cast<int32_t>(context->P), context->userData);
  return context->L;
}

int32_t CloseRowAccess(RowAccess* context) {
  FreeTracked(context, __LINE__, kFile);
  return STATUS_OK;
}

int32_t CompleteUnchanged() {
  PxStatusCallback callback = nullptr;
  void* userData = nullptr;
  CurrentStatusCallback(&callback, &userData);
  return callback ? callback(100, userData) : STATUS_OK;
}

int32_t BeginProgress(void* record) {
  if (!record) return STATUS_BAD_PARAMETER;
  FillBytes(record, 0, kProgressRecordBytes);
  return STATUS_OK;
}

// Every report reaches the callback installed at that moment: effects that clear the callback
// around their library calls put it back for each report, and those that skip repeated
// percentages decide that themselves (some start their comparison afresh at each stage).
int32_t ReportPercent(void* record, int32_t percent) {
  if (!record) return STATUS_BAD_PARAMETER;
  PxStatusCallback callback = nullptr;
  void* userData = nullptr;
  CurrentStatusCallback(&callback, &userData);
  return callback ? callback(percent, userData) : STATUS_OK;
}

// ---- the wave machinery ----------------------------------------------------------------------

void CenterRowPointers(uint8_t* const* source, uint8_t** destination, int32_t n, int32_t c) {
  if (n <= 0) return;
  const int64_t first = static_cast<int64_t>(c) - n / 2;
  for (int32_t i = 0; i < n; ++i) {
    int64_t k = (first + i) % n;
    if (k < 0) k += n;
    destination[i] = source[k];
  }
}

void FillBilinearWeights(BilinearWeights* const* table) {
  for (uint32_t tx = 0; tx < static_cast<uint32_t>(kBilinearSteps); ++tx)
    for (uint32_t ty = 0; ty < static_cast<uint32_t>(kBilinearSteps); ++ty)
      table[tx][ty] =
          BilinearWeights{{(100 - tx) * (100 - ty), tx * (100 - ty), (100 - tx) * ty, tx * ty}};
}

void UpsampleProfile(double* destination, const double* source, int64_t count,
                     int64_t /*windowRows*/) {
  for (int64_t i = 0; i < count; ++i) {
    const int64_t j = i / 10;
    const double f = i / 10.0 - j;
    // a + b is 9 or 10: tenths truncated, as the across profile weights them.
    const int32_t a = static_cast<int32_t>((1.0 - f) * 10.0);
    const int32_t b = static_cast<int32_t>(f * 10.0);
    destination[i] = (a * source[j] + b * source[j + 1]) / (a + b);
  }
}

void ColorToWorkingPixel(void* pixel, COLORREF color, int32_t bitsPerChannel, int32_t channels) {
  const uint32_t r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
  uint32_t s[3];
  if (channels < 3) {
    s[0] = s[1] = s[2] = (2 * r + 5 * g + b + 4) >> 3;
  } else {
    s[0] = b;
    s[1] = g;
    s[2] = r;
  }
  if (bitsPerChannel == 16) {
    auto* p = static_cast<uint16_t*>(pixel);
    for (int i = 0; i < 3; ++i) p[i] = static_cast<uint16_t>(s[i] * 257);
  } else {
    auto* p = static_cast<uint8_t*>(pixel);
    for (int i = 0; i < 3; ++i) p[i] = static_cast<uint8_t>(s[i]);
  }
}

// ---- neighbourhood and blur machinery --------------------------------------------------------

void ArrangeRowView(uint8_t* const* ring, uint8_t** view, int32_t n, int32_t c) {
  CenterRowPointers(ring, view, n, c);
}

int32_t FillWindowHistogram(uint8_t* const* view, int64_t first, uint64_t* table, int64_t h,
                            int64_t afterCount, int32_t n, uint64_t /*total*/, int32_t width,
                            int32_t channel, int32_t channels, const uint64_t* rowWeights) {
  std::memset(table, 0, 256 * sizeof(uint64_t));
  if (width <= 0 || channels <= 0) return STATUS_OK;
  const int64_t col = (first - channel) / channels;
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t* row = view[i];
    const uint64_t w = rowWeights ? rowWeights[i] : 1;
    ForEachHeldColumn(col - h, col + afterCount - 1, width, [&](int64_t c, uint64_t count) {
      table[row[c * channels + channel]] += count * w;
    });
  }
  return STATUS_OK;
}

uint32_t WindowHighest8(const uint64_t* table) { return NextHighest8(table, 255); }

uint32_t WindowLowest8(const uint64_t* table) {
  for (uint32_t v = 0; v < 256; ++v)
    if (table[v]) return v;
  return 0;
}

uint32_t NextHighest8(const uint64_t* table, uint32_t previousHighest) {
  for (uint32_t v = previousHighest + 1; v-- > 0;)
    if (table[v]) return v;
  return 0;
}

uint32_t NextLowest8(const uint64_t* table, uint32_t previousLowest, uint32_t smallestAdded,
                     bool removed) {
  if (smallestAdded < previousLowest) return smallestAdded;
  if (!removed) return previousLowest;
  // The old lowest may have left: a value at most the smallest one added is still counted.
  for (uint32_t v = previousLowest; v < 256; ++v)
    if (table[v]) return v;
  return 0;
}

int32_t FillWindowHistogram16(uint8_t* const* view, int64_t first, uint64_t* const* tables,
                              int64_t h, int64_t afterCount, int32_t n, int32_t width,
                              int32_t channel, int32_t channels, const uint64_t* rowWeights) {
  // Only the buckets in use are cleared: a square of few samples does not pay for 65536 counts.
  for (int32_t b = 0; b < 256; ++b)
    if (tables[b][256]) std::memset(tables[b], 0, kLevelTableEntries * sizeof(uint64_t));
  if (width <= 0 || channels <= 0) return STATUS_OK;
  const int64_t col = (first - channel) / channels;
  for (int32_t i = 0; i < n; ++i) {
    const auto* row = reinterpret_cast<const uint16_t*>(view[i]);
    const uint64_t w = rowWeights ? rowWeights[i] : 1;
    ForEachHeldColumn(col - h, col + afterCount - 1, width, [&](int64_t c, uint64_t count) {
      AddWindowSample16(tables, row[c * channels + channel], count * w);
    });
  }
  return STATUS_OK;
}

namespace {

// The largest counted value at most (bucket, low), or 0.
void HighestFrom(uint64_t* const* tables, uint32_t bucket, uint32_t low, uint32_t* outBucket,
                 uint32_t* outLow) {
  for (uint32_t b = bucket + 1; b-- > 0;) {
    if (tables[b][256]) {
      for (uint32_t v = (b == bucket ? low : 255) + 1; v-- > 0;) {
        if (tables[b][v]) {
          *outBucket = b;
          *outLow = v;
          return;
        }
      }
    }
  }
  *outBucket = *outLow = 0;
}

// The smallest counted value at least (bucket, low), or 0.
void LowestFrom(uint64_t* const* tables, uint32_t bucket, uint32_t low, uint32_t* outBucket,
                uint32_t* outLow) {
  for (uint32_t b = bucket; b < 256; ++b) {
    if (tables[b][256]) {
      for (uint32_t v = b == bucket ? low : 0; v < 256; ++v) {
        if (tables[b][v]) {
          *outBucket = b;
          *outLow = v;
          return;
        }
      }
    }
  }
  *outBucket = *outLow = 0;
}

}  // namespace

void WindowHighest16(uint64_t* const* tables, uint32_t* bucket, uint32_t* low) {
  HighestFrom(tables, 255, 255, bucket, low);
}

void WindowLowest16(uint64_t* const* tables, uint32_t* bucket, uint32_t* low) {
  LowestFrom(tables, 0, 0, bucket, low);
}

void NextHighest16(uint64_t* const* tables, uint32_t previousBucket, uint32_t previousLow,
                   bool removed, uint32_t* bucket, uint32_t* low) {
  if (!removed) {
    *bucket = previousBucket;
    *low = previousLow;
    return;
  }
  HighestFrom(tables, previousBucket, previousLow, bucket, low);
}

void NextLowest16(uint64_t* const* tables, uint32_t previousBucket, uint32_t previousLow,
                  uint32_t smallestAdded, bool removed, uint32_t* bucket, uint32_t* low) {
  const uint32_t previous = previousBucket << 8 | previousLow;
  if (smallestAdded < previous) {
    *bucket = smallestAdded >> 8;
    *low = smallestAdded & 255;
  } else if (!removed) {
    *bucket = previousBucket;
    *low = previousLow;
  } else {
    LowestFrom(tables, previousBucket, previousLow, bucket, low);
  }
}

int64_t BlurKernelRadius(double s) {
  if (!(s > 0.0) || !(s <= 1e6)) return -1;
  const int64_t r = static_cast<int64_t>(3.0 * s);
  return r > (int64_t{1} << 20) ? -1 : r;
}

uint32_t FillBlurKernel(uint16_t* weights, double s) {
  const int64_t r = BlurKernelRadius(s);
  if (r < 0 || !weights) return 0xFFFFFFFFu;
  // A Gaussian cut at three standard deviations: the soft, ring-free falloff a glow or a blur
  // is expected to have, with nothing visibly lost beyond the cut (its tails are about 1 %).
  double total = 0.0;
  for (int64_t i = -r; i <= r; ++i)
    total += std::exp(-(static_cast<double>(i) * i) / (2.0 * s * s));
  // Sums of 8-bit samples times the weights stay in 32 bits: sum x 255 <= 16843009 x 255.
  const double peak = std::min(65535.0, 16843009.0 / total);
  uint64_t sum = 0;
  for (int64_t i = -r; i <= r; ++i) {
    const double g = std::exp(-(static_cast<double>(i) * i) / (2.0 * s * s));
    const auto w = static_cast<uint16_t>(std::floor(g * peak + 0.5));
    weights[i + r] = w;
    sum += w;
  }
  if (sum == 0) {  // a kernel too wide for 16-bit weights: at least the centre counts
    weights[r] = 1;
    sum = 1;
  }
  return static_cast<uint32_t>(sum);
}

// ---- combining bitmaps -----------------------------------------------------------------------

namespace {

// One working sample of the source as the target's working format takes it.
struct SourceSamples {
  const uint8_t* row;
  int32_t channels, bits;
  uint32_t At(int32_t x, int32_t channel) const {
    const size_t i =
        static_cast<size_t>(x) * static_cast<size_t>(channels) + static_cast<size_t>(channel);
    return bits == 8 ? row[i] : Load16(row + 2 * i);
  }
  // Sample `channel` of pixel x for a target row of `toChannels` channels of `toBits` bits.
  uint32_t For(int32_t x, int32_t channel, int32_t toChannels, int32_t toBits) const {
    uint32_t v;
    if (toChannels == 1)
      v = channels == 1 ? At(x, 0) : GrayOf(At(x, 0), At(x, 1), At(x, 2));
    else
      v = channels == 1 ? At(x, 0) : At(x, channel);
    return ToDepth(v, bits, toBits);
  }
};

// Screen: the source's light is added to what the target holds without ever passing the top,
// t + (MAX - t) x s / MAX, rounded. A black source leaves the target as it was; a white one gives
// white. Light drawn on black and screened over a picture gives the picture lit the same way as
// drawing that light on the picture directly.
inline uint32_t Screen(uint32_t t, uint32_t s, uint32_t top) {
  return t + ((top - t) * s + top / 2) / top;
}

// One target sample t met by a source sample s, both 0 .. top.
inline uint32_t Merge(uint32_t operation, uint32_t t, uint32_t s, uint32_t top) {
  switch (operation) {
    case kCombineScreen: return Screen(t, s, top);
    // Two parts of a picture laid on black, put back together: the brighter sample wins.
    case kCombineLighten: return t > s ? t : s;
    // The source's light taken out of the target, t x (top - s) / top rounded: a map of edges
    // glowing on black draws them as dark lines, black changes nothing.
    case kCombineDarkenByLight: return (t * (top - s) + top / 2) / top;
    // Half and half, rounded up.
    case kCombineMix: return (t + s + 1) / 2;
    default: return s;
  }
}

}  // namespace

// ---- surface roughening -----------------------------------------------------------------------

namespace {

inline uint32_t PositionHash(uint32_t x, uint32_t y) {
  uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

template <class T>
void AddRowNoise(T* row, int32_t width, int32_t channels, uint32_t amount, int32_t y) {
  constexpr int64_t kTop = sizeof(T) == 1 ? 255 : 65535;
  constexpr int64_t kScale = sizeof(T) == 1 ? 1 : 257;
  for (int32_t x = 0; x < width; ++x) {
    // amount + 1 steps from -amount / 2 up, the same for every sample of the pixel.
    const int64_t step = static_cast<int64_t>(
        PositionHash(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) % (uint64_t{amount} + 1));
    const int64_t delta = (step - static_cast<int64_t>(amount / 2)) * kScale;
    for (int32_t c = 0; c < channels; ++c) {
      const int64_t v = row[x * channels + c] + delta;
      row[x * channels + c] = static_cast<T>(v < 0 ? 0 : v > kTop ? kTop : v);
    }
  }
}

// Sums the box along one row: out[x] = mean of in[x - r .. x + r], edges repeated.
template <class T>
void BoxRow(const T* in, T* out, int32_t width, int32_t channels, int64_t r) {
  const int64_t n = 2 * r + 1, last = width - 1;
  for (int32_t c = 0; c < channels; ++c) {
    uint64_t sum = 0;
    for (int64_t i = -r; i <= r; ++i) sum += in[std::clamp<int64_t>(i, 0, last) * channels + c];
    for (int64_t x = 0; x < width; ++x) {
      out[x * channels + c] = static_cast<T>(sum / n);
      sum += in[std::min<int64_t>(x + r + 1, last) * channels + c];
      sum -= in[std::max<int64_t>(x - r, 0) * channels + c];
    }
  }
}

template <class T>
int32_t SmoothRows(RowAccess* ctx, uint8_t** rows, int32_t width, int32_t height, int32_t channels,
                   int64_t r, uint8_t* scratch, uint64_t* sums) {
  const int64_t n = 2 * r + 1, last = height - 1;
  const int64_t samples = static_cast<int64_t>(width) * channels;
  for (int64_t i = 0; i < samples; ++i) {
    uint64_t sum = 0;
    for (int64_t k = -r; k <= r; ++k) sum += reinterpret_cast<const T*>(rows[std::clamp<int64_t>(k, 0, last)])[i];
    sums[i] = sum;
  }
  T* out = reinterpret_cast<T*>(scratch);
  for (int64_t y = 0; y < height; ++y) {
    for (int64_t i = 0; i < samples; ++i) out[i] = static_cast<T>(sums[i] / n);
    const int32_t status = WriteRow(ctx, out, static_cast<int32_t>(y), 0, 0);
    if (status != STATUS_OK) return status;
    const T* in = reinterpret_cast<const T*>(rows[std::min<int64_t>(y + r + 1, last)]);
    const T* gone = reinterpret_cast<const T*>(rows[std::max<int64_t>(y - r, 0)]);
    for (int64_t i = 0; i < samples; ++i) sums[i] += static_cast<uint64_t>(in[i]) - gone[i];
  }
  return STATUS_OK;
}

}  // namespace

int32_t AddBitmapNoise(BitmapRecord* bitmap, uint32_t amount, int32_t /*distribution*/) {
  RowAccess* ctx = nullptr;
  int32_t status = OpenRowAccess(bitmap, &ctx, 2);
  if (status != STATUS_OK) return status;
  void* row = AllocRowBuffer(ctx);
  if (!row) status = STATUS_NO_MEMORY;
  for (int32_t y = 0; status == STATUS_OK && y < bitmap->Height; ++y) {
    status = ReadRow(ctx, row, y, 0, 0);
    if (status != STATUS_OK) break;
    if (ctx->bits == 16)
      AddRowNoise(static_cast<uint16_t*>(row), bitmap->Width, ctx->channels, amount, y);
    else
      AddRowNoise(static_cast<uint8_t*>(row), bitmap->Width, ctx->channels, amount, y);
    status = WriteRow(ctx, row, y, 0, 0);
  }
  FreeTracked(row, __LINE__, kFile);
  CloseRowAccess(ctx);
  return status;
}

int32_t SmoothBitmap(BitmapRecord* bitmap, uint32_t radius) {
  if (radius == 0) return STATUS_OK;
  RowAccess* ctx = nullptr;
  int32_t status = OpenRowAccess(bitmap, &ctx, 2);
  if (status != STATUS_OK) return status;
  const int32_t width = bitmap->Width, height = bitmap->Height > 0 ? bitmap->Height : 0;
  const int64_t r = radius;
  const size_t samples = static_cast<size_t>(width > 0 ? width : 0) * static_cast<size_t>(ctx->channels);
  auto** rows = static_cast<uint8_t**>(AllocTracked(static_cast<size_t>(height), sizeof(uint8_t*), __LINE__, kFile));
  void* scratch = AllocRowBuffer(ctx);
  auto* sums = static_cast<uint64_t*>(AllocTracked(samples, sizeof(uint64_t), __LINE__, kFile));
  if (!rows || !scratch || !sums) status = STATUS_NO_MEMORY;
  if (rows) FillBytes(rows, 0, static_cast<size_t>(height) * sizeof(uint8_t*));
  // Every row softened along itself first, held for the pass down the columns.
  for (int32_t y = 0; status == STATUS_OK && y < height; ++y) {
    rows[y] = static_cast<uint8_t*>(AllocRowBuffer(ctx));
    if (!rows[y]) {
      status = STATUS_NO_MEMORY;
      break;
    }
    status = ReadRow(ctx, scratch, y, 0, 0);
    if (status != STATUS_OK) break;
    if (ctx->bits == 16)
      BoxRow(static_cast<const uint16_t*>(scratch), reinterpret_cast<uint16_t*>(rows[y]), width, ctx->channels, r);
    else
      BoxRow(static_cast<const uint8_t*>(scratch), rows[y], width, ctx->channels, r);
  }
  if (status == STATUS_OK && height > 0 && width > 0) {
    if (ctx->bits == 16)
      status = SmoothRows<uint16_t>(ctx, rows, width, height, ctx->channels, r, static_cast<uint8_t*>(scratch), sums);
    else
      status = SmoothRows<uint8_t>(ctx, rows, width, height, ctx->channels, r, static_cast<uint8_t*>(scratch), sums);
  }
  if (rows) {
    for (int32_t y = 0; y < height; ++y) FreeTracked(rows[y], __LINE__, kFile);
    FreeTracked(rows, __LINE__, kFile);
  }
  FreeTracked(sums, __LINE__, kFile);
  FreeTracked(scratch, __LINE__, kFile);
  CloseRowAccess(ctx);
  return status;
}

int32_t SkipRows(RowAccess* context, int32_t rows) {
  if (!context) return STATUS_BAD_PARAMETER;
  return rows > 0 ? AdvancePassProgress(context, static_cast<uint32_t>(rows)) : STATUS_OK;
}

int32_t CombineBitmaps(BitmapRecord* target, int32_t x, int32_t y, int32_t width, int32_t height,
                       BitmapRecord* source, int32_t sourceX, int32_t sourceY, uint32_t operation) {
  if (!target || !source) return STATUS_NULL_BITMAP;
  if (operation != kCombineScreen && operation != kCombineCopy && operation != kCombineRegionCopy &&
      operation != kCombineLighten && operation != kCombineDarkenByLight && operation != kCombineMix)
    return STATUS_BAD_PARAMETER;
  if (width <= 0 || height <= 0) return STATUS_OK;
  // Pixel (x + i, y + j) of the target takes pixel (sourceX + i, sourceY + j) of the source for
  // the i and j where both lie inside their bitmaps.
  const int64_t i0 =
      std::max<int64_t>({0, -static_cast<int64_t>(x), -static_cast<int64_t>(sourceX)});
  const int64_t j0 =
      std::max<int64_t>({0, -static_cast<int64_t>(y), -static_cast<int64_t>(sourceY)});
  const int64_t i1 = std::min<int64_t>({width, static_cast<int64_t>(target->Width) - x,
                                        static_cast<int64_t>(source->Width) - sourceX});
  const int64_t j1 = std::min<int64_t>({height, static_cast<int64_t>(target->Height) - y,
                                        static_cast<int64_t>(source->Height) - sourceY});
  if (i0 >= i1 || j0 >= j1) return STATUS_OK;

  RowAccess* to = nullptr;
  RowAccess* from = nullptr;
  void* targetRow = nullptr;
  void* sourceRow = nullptr;
  struct Release {
    RowAccess*& to;
    RowAccess*& from;
    void*& targetRow;
    void*& sourceRow;
    ~Release() {
      FreeTracked(targetRow, __LINE__, kFile);
      FreeTracked(sourceRow, __LINE__, kFile);
      if (from) CloseRowAccess(from);
      if (to) CloseRowAccess(to);
    }
  } release{to, from, targetRow, sourceRow};
  int32_t status = OpenRowAccess(target, &to, 2);
  if (status != STATUS_OK) return status;
  status = OpenRowAccess(source, &from, 2);
  if (status != STATUS_OK) return status;
  targetRow = AllocRowBuffer(to);
  sourceRow = AllocRowBuffer(from);
  if (!targetRow || !sourceRow) return STATUS_NO_MEMORY;

  const int32_t channels = to->channels, bits = to->bits;
  const uint32_t top = bits == 8 ? 255u : 65535u;
  const SourceSamples s{static_cast<const uint8_t*>(sourceRow), from->channels, from->bits};
  // A region on the target keeps the merge to its pixels, as an effect's own pass would.
  const PxRegion* region = target->Region;
  for (int64_t j = j0; j < j1; ++j) {
    const auto ty = static_cast<int32_t>(y + j), sy = static_cast<int32_t>(sourceY + j);
    if ((status = ReadRow(to, targetRow, ty, 0, 0)) != STATUS_OK) return status;
    if ((status = ReadRow(from, sourceRow, sy, 0, 0)) != STATUS_OK) return status;
    for (int64_t i = i0; i < i1; ++i) {
      const auto tx = static_cast<int32_t>(x + i), sx = static_cast<int32_t>(sourceX + i);
      if (operation == kCombineRegionCopy && !RegionContains(source, sx, sy)) continue;
      for (int32_t c = 0; c < channels; ++c) {
        const size_t k =
            static_cast<size_t>(tx) * static_cast<size_t>(channels) + static_cast<size_t>(c);
        const uint32_t v = s.For(sx, c, channels, bits);
        if (bits == 8) {
          auto* t = static_cast<uint8_t*>(targetRow) + k;
          *t = static_cast<uint8_t>(Merge(operation, *t, v, top));
        } else {
          uint8_t* t = static_cast<uint8_t*>(targetRow) + 2 * k;
          Store16(t, Merge(operation, Load16(t), v, top));
        }
      }
    }
    if ((status = StoreRegionRow(to, targetRow, ty, region)) != STATUS_OK) return status;
  }
  return STATUS_OK;
}
