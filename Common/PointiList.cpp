// Pointillist: repaints the processed rectangle as a field of round anti-aliased dots of radius
// dotRadius. Each dot takes the colour of the image pixel at its centre and is laid with its
// coverage as opacity on a canvas that is the image itself (flags 0x1) or a plain colour (0x2).
// Centres come from the unseeded generator, x drawn before y; about (larger side / radius)^2
// dots are laid, at least two. Flat dots (0x10) simply cover what lies below; balls (0x20) have
// a half-ball height and cover only where they lie at least as high as what is there. A dot's
// centre is never painted over, and a dot centred on an earlier centre is not laid at all.
// Dots are clipped to the rectangle; the rows are written without a pass, so a region limits the
// effect by its bounding rectangle only. A rectangle without pixels is left as it is.
#include "Common/PointiList.h"

#include <cmath>
#include <cstdint>

#include "pxfx/effects.h"

namespace pxfx::dots {

DiscShape ShapeFor(uint64_t s, int32_t w, int32_t h) {
  const uint64_t mw = w > 0 ? static_cast<uint64_t>(w) - 1 : 0;
  const uint64_t mh = h > 0 ? static_cast<uint64_t>(h) - 1 : 0;
  return DiscShape{s, static_cast<int32_t>(s < mw ? s : mw), static_cast<int32_t>(s < mh ? s : mh)};
}

namespace {

// spread(i, t): the two entries either side of the exact edge at distance t share 255 by their
// distance to it, in all eight octants.
void Spread(const DiscShape& d, uint16_t* A, int64_t i, double t) {
  const int64_t j = static_cast<int64_t>(t);
  const int64_t s = static_cast<int64_t>(d.s);
  const int64_t k = j + 1 < s ? j + 1 : s;
  const double a = (static_cast<double>(k) - t) * 255.0;
  const double b = (t - static_cast<double>(j)) * 255.0;
  auto add = [&](int64_t dx, int64_t dy, double v) {
    if (!d.Holds(dx, dy)) return;
    uint16_t& e = A[d.Index(dx, dy)];
    const double sum = e + v;
    e = static_cast<uint16_t>(sum > 255.0 ? 255.0 : sum);
  };
  for (int sx = -1; sx <= 1; sx += 2)
    for (int sy = -1; sy <= 1; sy += 2) {
      add(sx * i, sy * j, a);
      add(sx * j, sy * i, a);
      add(sx * i, sy * k, b);
      add(sx * k, sy * i, b);
    }
}

}  // namespace

void BuildDisc(const DiscShape& d, uint16_t* A) {
  const uint64_t s2 = d.s * d.s;  // s < 2^32, so s^2 fits 64 bits
  for (int64_t dy = -d.cy; dy <= d.cy; ++dy)
    for (int64_t dx = -d.cx; dx <= d.cx; ++dx)
      if (static_cast<uint64_t>(dx * dx) + static_cast<uint64_t>(dy * dy) <= s2)
        A[d.Index(dx, dy)] = 255;
  // Past the larger cut every spread lands outside the table, so the walk stops there.
  const int64_t reach = d.cx > d.cy ? d.cx : d.cy;
  int64_t i = 1;
  double t = std::sqrt(static_cast<double>(s2 - 1));
  while (i < t) {
    if (i > reach) return;
    Spread(d, A, i, t);
    ++i;
    t = std::sqrt(static_cast<double>(s2 - static_cast<uint64_t>(i * i)));
  }
  if (i > reach) return;
  if (static_cast<double>(i) == t) {
    for (int sx = -1; sx <= 1; sx += 2)
      for (int sy = -1; sy <= 1; sy += 2)
        if (d.Holds(sx * i, sy * i)) A[d.Index(sx * i, sy * i)] = 255;
  } else {
    Spread(d, A, i, t);
  }
}

void BuildHeights(const DiscShape& d, const uint16_t* A, uint16_t* H) {
  const int64_t s2 = static_cast<int64_t>(d.s * d.s);
  for (int64_t dy = -d.cy; dy <= d.cy; ++dy)
    for (int64_t dx = -d.cx; dx <= d.cx; ++dx) {
      const size_t k = d.Index(dx, dy);
      const int64_t q = s2 - dx * dx - dy * dy;
      H[k] = A[k] != 0 && q > 0 ? static_cast<uint16_t>(254.0 * std::sqrt(static_cast<double>(q)) /
                                                        static_cast<double>(d.s))
                                : 0;
    }
}

void FillProductTable(uint8_t* T) {
  for (uint32_t i = 0; i < 256; ++i)
    for (uint32_t j = 0; j < 256; ++j) T[(i << 8) | j] = static_cast<uint8_t>(i * j / 255);
}

Rgb CanvasColor(const BitmapRecord* bitmap, COLORREF color) {
  Rgb c{RedOf(color), GreenOf(color), BlueOf(color)};
  if (IsGrayscaleBitmap(bitmap)) c = Rgb{0, 0, (2 * c.r + 5 * c.g + c.b + 4) / 8};
  // Widened for 16-bit samples only: an 8-bit gray record a host marked ColorOrder 2 keeps 8-bit
  // samples, which a widened colour would overflow.
  if (IsDeepBitmap(bitmap) && (bitmap->ColorOrder == PX_ORDER_GRAY || bitmap->BitsPerPixel == 48 ||
                               bitmap->BitsPerPixel == 64)) {
    c.r *= 257;
    c.g *= 257;
    c.b *= 257;
  }
  return c;
}

}  // namespace pxfx::dots

namespace {

using namespace pxfx;
using namespace pxfx::dots;

constexpr const char* kFile = "Common/PointiList";

// Reports a stage's percentage when it differs from the last one reported.
struct Reporter {
  void* record;
  int64_t last = 0;
  int32_t Report(int64_t percent) {
    if (percent == last) return STATUS_OK;
    last = percent;
    return ReportPercent(record, static_cast<int32_t>(percent));
  }
};

struct Dot {
  const DiscShape* shape;
  const uint16_t* A;
  const uint16_t* H;
  const uint8_t* T;
  bool ball;
  int32_t channels;
  int32_t left;
  int32_t w, h;
};

template <class S>
void DrawDot(const Dot& d, uint8_t* const* source, uint8_t* const* canvas, uint8_t* const* cover,
             int32_t x, int32_t y) {
  const int32_t c = d.channels;
  const S* v = reinterpret_cast<const S*>(source[y]) + static_cast<ptrdiff_t>(d.left + x) * c;
  const DiscShape& shape = *d.shape;
  const int64_t y0 = y - shape.cy < 0 ? -static_cast<int64_t>(y) : -shape.cy;
  const int64_t y1 = y + shape.cy >= d.h ? d.h - 1 - y : shape.cy;
  const int64_t x0 = x - shape.cx < 0 ? -static_cast<int64_t>(x) : -shape.cx;
  const int64_t x1 = x + shape.cx >= d.w ? d.w - 1 - x : shape.cx;
  for (int64_t dy = y0; dy <= y1; ++dy) {
    const int64_t ty = y + dy;
    S* row = reinterpret_cast<S*>(canvas[ty]) + static_cast<ptrdiff_t>(d.left) * c;
    uint8_t* cov = cover[ty];
    for (int64_t dx = x0; dx <= x1; ++dx) {
      const size_t k = shape.Index(dx, dy);
      const uint32_t a = d.A[k];
      if (a == 0) continue;
      const int64_t tx = x + dx;
      if (d.ball && d.H[k] < cov[tx]) continue;
      cov[tx] = dx == 0 && dy == 0 ? 255 : static_cast<uint8_t>(d.H[k]);
      S* p = row + tx * c;
      for (int32_t ch = 0; ch < c; ++ch) {
        if constexpr (sizeof(S) == 1) {
          p[ch] = static_cast<S>(Mix8(d.T, p[ch], v[ch], a));
        } else {
          const uint32_t m = (p[ch] * (255 - a) + v[ch] * a) / 255;
          p[ch] = static_cast<S>(m > 65535 ? 65535 : m);
        }
      }
    }
  }
}

template <class S>
void PaintCanvas(uint8_t* row, int32_t left, int32_t right, int32_t channels, const Rgb& color) {
  S* p = reinterpret_cast<S*>(row);
  for (int32_t x = left; x < right; ++x)
    PaintWorkingPixel<S>(p + static_cast<ptrdiff_t>(x) * channels, channels, color.b, color);
}

int32_t PointillistWorker(BitmapRecord* bitmap, uint32_t s, const Rgb& color, uint32_t canvasValue,
                          bool ball) {
  Tracked<uint8_t> record(kFile);
  if (!record.Adopt(AllocTrackedBlock(kProgressRecordBytes, 1, __LINE__, kFile), __LINE__))
    return STATUS_NO_MEMORY;
  int32_t status = BeginProgress(record);
  if (status != STATUS_OK) return status;
  RowAccessGuard access;
  status = access.Open(bitmap, 2);
  if (status != STATUS_OK) return status;
  const int32_t bits = RowBitsPerChannel(access);
  const int32_t channels = RowChannels(access);

  // The rectangle is known before the disc so that the disc is cut to it.
  RECT rect{0, 0, bitmap->Width, bitmap->Height};
  GetRegionBounds(bitmap, nullptr, &rect);
  const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
  const bool empty = w <= 0 || h <= 0;

  const DiscShape shape = ShapeFor(s, empty ? 1 : w, empty ? 1 : h);
  Tracked<uint16_t> A(kFile), H(kFile);
  if (!A.Alloc(shape.Entries(), __LINE__) || !H.Alloc(shape.Entries(), __LINE__))
    return STATUS_NO_MEMORY;
  FillBytes(A, 0, shape.Entries() * sizeof(uint16_t));
  FillBytes(H, 0, shape.Entries() * sizeof(uint16_t));
  BuildDisc(shape, A);
  BuildHeights(shape, A, H);
  Reporter progress{record.get()};
  if ((status = progress.Report(2)) != STATUS_OK) return status;

  const size_t rowSize = static_cast<size_t>(RowBytes(access)) + 4u * static_cast<size_t>(channels);
  Tracked<uint8_t> T(kFile);
  if (bits == 8) {
    if (!T.Alloc(256 * 256, __LINE__)) return STATUS_NO_MEMORY;
    FillProductTable(T);
  }
  DotPlanes planes(kFile);
  if (!planes.Alloc(empty ? 0 : h, rowSize, w, __LINE__)) return STATUS_NO_MEMORY;
  if (empty) return STATUS_OK;

  for (int32_t i = 0; i < h; ++i) {
    status = ReadRow(access, planes.source[i], rect.top + i, 0, 0);
    if (status != STATUS_OK) return status;
    if (i != 0 &&
        (status = progress.Report(2 + (10 * static_cast<int64_t>(i)) / (h - 1))) != STATUS_OK)
      return status;
  }
  for (int32_t i = 0; i < h; ++i) {
    CopyBytes(planes.canvas[i], planes.source[i], rowSize);
    if (canvasValue == 2) {
      if (bits == 16)
        PaintCanvas<uint16_t>(planes.canvas[i], rect.left, rect.right, channels, color);
      else
        PaintCanvas<uint8_t>(planes.canvas[i], rect.left, rect.right, channels, color);
    }
  }

  // n = m^2 / s^2 in 64 bits: neither square can wrap to a small number or to zero.
  const uint64_t m = static_cast<uint64_t>(w > h ? w : h);
  const uint64_t s2 = static_cast<uint64_t>(s) * s;
  uint64_t n = m * m / s2;
  if (n < 2) n = 2;
  const Dot dot{&shape, A, H, T, ball, channels, rect.left, w, h};
  progress.last = 0;
  for (uint64_t k = 0; k < n; ++k) {
    const int32_t x = Rand() % w;
    const int32_t y = Rand() % h;
    if (planes.cover[y][x] == 255) continue;
    if (bits == 16)
      DrawDot<uint16_t>(dot, planes.source.get(), planes.canvas.get(), planes.cover.get(), x, y);
    else
      DrawDot<uint8_t>(dot, planes.source.get(), planes.canvas.get(), planes.cover.get(), x, y);
    if (k != 0 &&
        (status = progress.Report(12 + static_cast<int64_t>((80 * k) / (n - 1)))) != STATUS_OK)
      return status;
  }

  progress.last = 0;
  for (int32_t i = 0; i < h; ++i) {
    status = WriteRow(access, planes.canvas[i], rect.top + i, 0, 0);
    if (status != STATUS_OK) return status;
    if (i != 0 &&
        (status = progress.Report(92 + (8 * static_cast<int64_t>(i)) / (h - 1))) != STATUS_OK)
      return status;
  }
  return STATUS_OK;
}

}  // namespace

extern "C" PXFX_API int32_t PXFX_CALL Px_PointillistBitmap(BitmapRecord* bitmap, uint32_t dotRadius,
                                                           COLORREF color, uint32_t flags) {
  if (!bitmap) return STATUS_NULL_BITMAP;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  if (HasRefusedStorage(bitmap)) return STATUS_UNSUPPORTED_STORAGE;
  if (dotRadius == 0) return STATUS_BAD_PARAMETER;
  const uint32_t canvasValue = flags & 0xF;
  const uint32_t kind = flags & 0xF0;
  if ((canvasValue != 1 && canvasValue != 2) || (kind != 0x10 && kind != 0x20))
    return STATUS_BAD_PARAMETER;
  const Rgb canvas = canvasValue == 2 ? CanvasColor(bitmap, color) : Rgb{0, 0, 0};
  return PointillistWorker(bitmap, dotRadius, canvas, canvasValue, kind == 0x20);
}
