// Dry: a dry-brush look. Every pixel of the processed rectangle takes either the per-channel
// maximum or the per-channel minimum of its N x N neighbourhood (columns x - (N - 1) / 2 ..
// x + N / 2, rows likewise), whichever has the luminance nearer to the pixel's own; a tie takes
// the minimum. Flat areas and clean edges stay as they are, gradients are pushed into steps.
// Squares reaching past the bitmap (the whole bitmap, not the rectangle) repeat its edge columns
// and rows. The rows are taken in the order they are stored in.
//
// The extremes are never searched from scratch per pixel: a table counts each sample value in
// the square and slides one column per pixel, the maximum and minimum following the values that
// come in and searching only when the one they stood on left. As in the glow filter, only the
// distinct bitmap rows a square can reach are held, each counted as often as the square repeats
// it, so a square far larger than the picture costs no more than the picture's rows.
#include <algorithm>
#include <cstdint>

#include "framework/framework.h"
#include "pxfx/effects.h"

namespace {

using namespace pxfx;

constexpr const char* kFile = "Common/Dry_sfx";

struct DryJob {
  uint64_t n;    // N
  int64_t h, k;  // (N - 1) / 2 and N / 2
  uint64_t total;
  int32_t width, height, channels;
  RECT rect;
};

// The distinct bitmap rows of one output row's square: rows[i] is bitmap row first + i, counted
// weights[i] times.
struct Window {
  uint8_t* const* rows;
  const uint64_t* weights;
  int32_t count;
  int64_t first;
};

// The 8-bit count table with the extremes as the 8-bit operations find them.
struct Extremes8 {
  uint64_t* table;
  uint32_t hi = 0, lo = 0;

  void Begin(const DryJob& g, const Window& w, int64_t x, int32_t ch) {
    FillWindowHistogram(w.rows, x * g.channels + ch, table, g.h, g.k + 1, w.count, g.total, g.width,
                        ch, g.channels, w.weights);
    hi = WindowHighest8(table);
    lo = WindowLowest8(table);
  }
  void Remove(uint32_t v, uint64_t times) { table[v] -= times; }
  void Add(uint32_t v, uint64_t times) { table[v] += times; }
  void Update(bool removedHi, uint32_t largestAdded, bool removedLo, uint32_t smallestAdded) {
    hi = removedHi && largestAdded <= hi ? NextHighest8(table, hi) : std::max(hi, largestAdded);
    lo = NextLowest8(table, lo, smallestAdded, removedLo);
  }
  void End(const DryJob&, const Window&, int64_t, int32_t) {}
};

// The same over the two-level 16-bit tables. They are left cleared between rows by taking the
// last square's samples out again.
struct Extremes16 {
  uint64_t* const* tables;
  uint32_t hi = 0, lo = 0;

  void Begin(const DryJob& g, const Window& w, int64_t x, int32_t ch) {
    FillWindowHistogram16(w.rows, x * g.channels + ch, tables, g.h, g.k + 1, w.count, g.width, ch,
                          g.channels, w.weights);
    uint32_t b, l;
    WindowHighest16(tables, &b, &l);
    hi = b << 8 | l;
    WindowLowest16(tables, &b, &l);
    lo = b << 8 | l;
  }
  void Remove(uint32_t v, uint64_t times) { RemoveWindowSample16(tables, v, times); }
  void Add(uint32_t v, uint64_t times) { AddWindowSample16(tables, v, times); }
  void Update(bool removedHi, uint32_t largestAdded, bool removedLo, uint32_t smallestAdded) {
    uint32_t b, l;
    if (removedHi && largestAdded <= hi) {
      NextHighest16(tables, hi >> 8, hi & 255, true, &b, &l);
      hi = b << 8 | l;
    } else {
      hi = std::max(hi, largestAdded);
    }
    NextLowest16(tables, lo >> 8, lo & 255, smallestAdded, removedLo, &b, &l);
    lo = b << 8 | l;
  }
  void End(const DryJob& g, const Window& w, int64_t x, int32_t ch) {
    for (int32_t i = 0; i < w.count; ++i) {
      const auto* row = reinterpret_cast<const uint16_t*>(w.rows[i]);
      const uint64_t weight = w.weights[i];
      ForEachHeldColumn(x - g.h, x + g.k, g.width, [&](int64_t c, uint64_t times) {
        RemoveWindowSample16(tables, row[c * g.channels + ch], times * weight);
      });
    }
  }
};

// The maxima and minima of one channel along the row, column left to right - 1.
template <class T, class E>
void ExtremesOfChannel(const DryJob& g, const Window& w, int32_t ch, E& e, T* maxima, T* minima) {
  const int32_t c = g.channels;
  const int64_t last = static_cast<int64_t>(g.width) - 1;
  int64_t x = g.rect.left;
  e.Begin(g, w, x, ch);
  maxima[x * c + ch] = static_cast<T>(e.hi);
  minima[x * c + ch] = static_cast<T>(e.lo);
  for (x = x + 1; x < g.rect.right; ++x) {
    const int64_t gone = std::clamp<int64_t>(x - g.h - 1, 0, last);
    const int64_t come = std::clamp<int64_t>(x + g.k, 0, last);
    if (gone != come) {
      bool changed = false, removedHi = false, removedLo = false;
      uint32_t largest = 0, smallest = 0xFFFFFFFFu;
      for (int32_t i = 0; i < w.count; ++i) {
        const T* row = reinterpret_cast<const T*>(w.rows[i]);
        const uint32_t a = row[gone * c + ch], b = row[come * c + ch];
        if (a == b) continue;
        changed = true;
        e.Remove(a, w.weights[i]);
        removedHi = removedHi || a == e.hi;
        removedLo = removedLo || a == e.lo;
        e.Add(b, w.weights[i]);
        largest = std::max(largest, b);
        smallest = std::min(smallest, b);
      }
      if (changed) e.Update(removedHi, largest, removedLo, smallest);
    }
    maxima[x * c + ch] = static_cast<T>(e.hi);
    minima[x * c + ch] = static_cast<T>(e.lo);
  }
  e.End(g, w, g.rect.right - 1, ch);
}

template <class T>
inline int32_t Luminance(const T* px, int32_t channels) {
  if (channels == 1) return px[0];
  return static_cast<int32_t>(
      (px[0] + 5 * static_cast<uint32_t>(px[1]) + 2 * static_cast<uint32_t>(px[2]) + 4) >> 3);
}

// Each pixel takes the extreme whose luminance is nearer to its own; a tie takes the minimum.
template <class T>
void ChooseRow(const DryJob& g, const T* centre, const T* maxima, const T* minima, T* out) {
  const int32_t c = g.channels;
  for (int64_t x = g.rect.left; x < g.rect.right; ++x) {
    const int32_t l = Luminance(centre + x * c, c);
    const int32_t dMax = std::abs(Luminance(maxima + x * c, c) - l);
    const int32_t dMin = std::abs(Luminance(minima + x * c, c) - l);
    const T* from = dMax < dMin ? maxima : minima;
    for (int32_t s = 0; s < c; ++s) out[x * c + s] = from[x * c + s];
  }
}

template <class T, class E>
void DryRow(const DryJob& g, const Window& w, int32_t y, E& e, uint8_t* maxima, uint8_t* minima,
            uint8_t* out) {
  T* mx = reinterpret_cast<T*>(maxima);
  T* mn = reinterpret_cast<T*>(minima);
  for (int32_t ch = 0; ch < g.channels; ++ch) ExtremesOfChannel<T>(g, w, ch, e, mx, mn);
  ChooseRow(g, reinterpret_cast<const T*>(w.rows[y - w.first]), mx, mn, reinterpret_cast<T*>(out));
}

int32_t DryWorker(int32_t dimension, BitmapRecord* bitmap) {
  DryJob g{};
  g.rect = RegionRect(bitmap);
  RowAccessGuard access;
  int32_t status = access.Open(bitmap, 2);
  if (status != STATUS_OK) return status;
  const int32_t bits = RowBitsPerChannel(access);
  g.channels = RowChannels(access);
  g.width = bitmap->Width;
  g.height = bitmap->Height;
  g.n = static_cast<uint64_t>(dimension);
  g.h = (static_cast<int64_t>(dimension) - 1) / 2;
  g.k = dimension / 2;
  g.total = g.n * g.n;

  // Rows the square can reach at once: N, but never more than the bitmap has.
  const int32_t held =
      static_cast<int32_t>(std::min<uint64_t>(g.n, static_cast<uint64_t>(std::max(g.height, 1))));
  const size_t rowBuffer = static_cast<size_t>(RowBytes(access)) +
                           4u * static_cast<size_t>(g.channels) * static_cast<size_t>(bits / 8);

  Tracked<uint64_t> table(kFile);
  TrackedRows buckets(kFile);
  if (bits == 16) {
    if (!buckets.Alloc(256, kLevelTableEntries * sizeof(uint64_t), __LINE__))
      return STATUS_NO_MEMORY;
  } else {
    if (!table.Alloc(256, __LINE__)) return STATUS_NO_MEMORY;
  }
  Tracked<uint8_t> out(kFile), maxima(kFile), minima(kFile);
  for (Tracked<uint8_t>* row : {&out, &maxima, &minima}) {
    if (!row->Alloc(rowBuffer, __LINE__)) return STATUS_NO_MEMORY;
    FillBytes(row->get(), 0, rowBuffer);
  }
  TrackedRows ring(kFile);
  if (!ring.Alloc(static_cast<size_t>(held), rowBuffer, __LINE__)) return STATUS_NO_MEMORY;
  Tracked<uint8_t*> view(kFile);
  if (!view.Alloc(static_cast<size_t>(held), __LINE__)) return STATUS_NO_MEMORY;
  Tracked<uint64_t> weights(kFile);
  if (!weights.Alloc(static_cast<size_t>(held), __LINE__)) return STATUS_NO_MEMORY;

  status = BitmapHasRegion(bitmap) ? BeginRegionPassRange(access, 0, 100)
                                   : BeginPassRange(access, 0, 100);
  if (status != STATUS_OK) return status;

  uint64_t* const* levels = reinterpret_cast<uint64_t* const*>(buckets.get());
  const int64_t lastRow = static_cast<int64_t>(g.height) - 1;
  int64_t lastRead = -1;
  for (int32_t y = g.rect.top; y < g.rect.bottom; ++y) {
    const int64_t a = std::clamp<int64_t>(y - g.h, 0, lastRow);
    const int64_t b = std::clamp<int64_t>(static_cast<int64_t>(y) + g.k, 0, lastRow);
    if (lastRead < a - 1) lastRead = a - 1;
    // Each bitmap row lives in slot row mod held; the rows a .. b never share a slot.
    while (lastRead < b) {
      ++lastRead;
      status = ReadRow(access, ring[static_cast<size_t>(lastRead % held)],
                       static_cast<int32_t>(lastRead), 0, 0);
      if (status != STATUS_OK) return status;
    }
    ArrangeRowView(ring.get(), view.get(), held, static_cast<int32_t>((a + held / 2) % held));
    Window w{view.get(), weights.get(), static_cast<int32_t>(b - a + 1), a};
    if (w.count == 1) {
      weights[0] = g.n;
    } else {
      for (int32_t i = 0; i < w.count; ++i) weights[static_cast<size_t>(i)] = 1;
      weights[0] = static_cast<uint64_t>(a - (y - g.h) + 1);
      weights[static_cast<size_t>(w.count - 1)] = static_cast<uint64_t>(y + g.k - b + 1);
    }
    if (g.rect.left >= g.rect.right) {
      // A rectangle without columns has nothing to compute.
    } else if (bits == 16) {
      Extremes16 e{levels};
      DryRow<uint16_t>(g, w, y, e, maxima, minima, out);
    } else {
      Extremes8 e{table};
      DryRow<uint8_t>(g, w, y, e, maxima, minima, out);
    }
    status = WriteRow(access, out, y, 0, 0);
    if (status != STATUS_OK) return status;
  }
  access.Close();
  NotifyBitmapChanged(bitmap);
  return STATUS_OK;
}

}  // namespace

extern "C" PXFX_API int32_t PXFX_CALL Px_DryBitmap(BitmapRecord* bitmap, int32_t dimension,
                                                   uint32_t flags) {
  if (!bitmap) return STATUS_BAD_BITMAP;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  if (flags != 0) return STATUS_BAD_PARAMETER;
  if (HasRefusedStorage(bitmap)) return STATUS_UNSUPPORTED_STORAGE;
  // A negative side is refused like 0 rather than used to size the window.
  if (dimension <= 0) return STATUS_BAD_PARAMETER;
  if (dimension == 1) return CompleteUnchanged();
  return DryWorker(dimension, bitmap);
}
