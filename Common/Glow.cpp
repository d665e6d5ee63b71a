// Glow filter: a map of local contrast glowing on black. Every sample of the processed rectangle
// becomes the mean absolute difference between it and the samples of the N x N square around it
// (columns x - (N - 1) / 2 .. x + N / 2, rows likewise: one pixel further right and down for an
// even N), times an integer gain, limited to the largest sample and set to 0 where it does not
// pass the threshold (8-bit rows: above it; 16-bit rows: at least it). Each channel is treated by
// itself; flat areas turn black, edges and texture light up. Squares reaching past the bitmap
// (the whole bitmap, not the rectangle) repeat its edge columns and rows. The rows are taken in
// the order they are stored in: the caller's orientation is left as it is.
//
// The sum of absolute differences is never recomputed per pixel: a table counts each sample
// value in the square, it slides one column per pixel, and the split between the values below
// and above the centre moves only across the values between two neighbouring centres (16-bit
// tables are two-level, so the move crosses whole buckets and at most two partial ones). Only
// the distinct bitmap rows a square can reach are held, each counted as often as the square
// repeats it: a square far larger than the picture costs no more memory or time than the picture
// has rows, and the counts and sums are wide enough for any dimension.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "framework/framework.h"
#include "pxfx/effects.h"

namespace {

using namespace pxfx;

constexpr const char* kFile = "Common/Glow";

using Wide = unsigned __int128;

struct GlowJob {
  uint64_t n;      // N
  int64_t h, k;    // (N - 1) / 2 and N / 2
  uint64_t total;  // N x N samples in a square
  uint64_t d;      // N x N - 1
  double inverse;  // 1 / d, for quotients estimated by a multiplication and then made exact
  uint32_t gain;
  uint32_t threshold;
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

inline uint64_t DivideWide(Wide a, uint64_t b) {
  if ((a >> 64) == 0) return static_cast<uint64_t>(a) / b;
  const Wide q = a / b;
  return (q >> 64) ? ~uint64_t{0} : static_cast<uint64_t>(q);
}

// a / d truncated, exactly: below 2^52 the product with 1 / d is within one of the quotient and
// one step either way makes it exact, which costs far less than a 64-bit division per sample.
inline uint64_t Quotient(Wide a, const GlowJob& g) {
  if ((a >> 52) != 0) return DivideWide(a, g.d);
  const uint64_t x = static_cast<uint64_t>(a);
  uint64_t q = static_cast<uint64_t>(static_cast<double>(x) * g.inverse);
  while (q * g.d > x) --q;
  while ((q + 1) * g.d <= x) ++q;
  return q;
}

// Counts of each 8-bit value in the square, with the running count and sum of the values below
// the current centre. Acc holds sums: 64 bits while N x N x 65535 fits, else 128.
template <class Acc>
struct Levels8 {
  uint64_t* count;  // 256 entries
  Acc sum = 0;      // of every sample in the square
  uint64_t below = 0;
  Acc belowSum = 0;
  uint32_t z = 0;

  void Begin(const GlowJob& g, const Window& w, int64_t x, int32_t ch) {
    FillWindowHistogram(w.rows, x * g.channels + ch, count, g.h, g.k + 1, w.count, g.total, g.width,
                        ch, g.channels, w.weights);
    sum = 0;
    for (uint32_t v = 1; v < 256; ++v) sum += static_cast<Acc>(count[v]) * v;
    below = 0;
    belowSum = 0;
    z = 0;
  }
  // The side of the split is a mask rather than a branch: neighbouring samples fall on either
  // side at random.
  void Add(uint32_t v, uint64_t w) {
    count[v] += w;
    const Acc s = static_cast<Acc>(w) * v;
    sum += s;
    const uint64_t side = uint64_t{0} - static_cast<uint64_t>(v < z);
    below += w & side;
    belowSum += s & static_cast<Acc>(side);
  }
  void Remove(uint32_t v, uint64_t w) {
    count[v] -= w;
    const Acc s = static_cast<Acc>(w) * v;
    sum -= s;
    const uint64_t side = uint64_t{0} - static_cast<uint64_t>(v < z);
    below -= w & side;
    belowSum -= s & static_cast<Acc>(side);
  }
  void MoveSplit(uint32_t to) {
    for (uint32_t v = z; v < to; ++v) {
      below += count[v];
      belowSum += static_cast<Acc>(count[v]) * v;
    }
    for (uint32_t v = to; v < z; ++v) {
      below -= count[v];
      belowSum -= static_cast<Acc>(count[v]) * v;
    }
    z = to;
  }
  void End(const GlowJob&, const Window&, int64_t, int32_t) {}
  uint64_t At(uint32_t v) const { return count[v]; }
};

// The same over 16-bit values: counts by value (256 buckets of 256 low bytes), and per bucket
// (high byte) the number of samples and their sum. Left all zero between rows.
template <class Acc>
struct Levels16 {
  uint64_t* count;        // 65536 entries
  uint64_t* bucketCount;  // 256
  Acc* bucketSum;         // 256
  Acc sum = 0;
  uint64_t below = 0;
  Acc belowSum = 0;
  uint32_t z = 0;

  void Apply(const GlowJob& g, const Window& w, int64_t x, int32_t ch, bool add) {
    for (int32_t i = 0; i < w.count; ++i) {
      const auto* row = reinterpret_cast<const uint16_t*>(w.rows[i]);
      const uint64_t weight = w.weights[i];
      ForEachHeldColumn(x - g.h, x + g.k, g.width, [&](int64_t c, uint64_t times) {
        const uint32_t v = row[c * g.channels + ch];
        if (add)
          Add(v, times * weight);
        else
          Remove(v, times * weight);
      });
    }
  }
  void Begin(const GlowJob& g, const Window& w, int64_t x, int32_t ch) {
    sum = 0;
    below = 0;
    belowSum = 0;
    z = 0;
    Apply(g, w, x, ch, true);
  }
  // Takes the last square's samples out again, which leaves every table zero for the next row
  // at the cost of one square rather than a clear of all 65536 counts.
  void End(const GlowJob& g, const Window& w, int64_t x, int32_t ch) { Apply(g, w, x, ch, false); }
  void Add(uint32_t v, uint64_t w) {
    count[v] += w;
    bucketCount[v >> 8] += w;
    const Acc s = static_cast<Acc>(w) * v;
    bucketSum[v >> 8] += s;
    sum += s;
    const uint64_t side = uint64_t{0} - static_cast<uint64_t>(v < z);
    below += w & side;
    belowSum += s & static_cast<Acc>(side);
  }
  void Remove(uint32_t v, uint64_t w) {
    count[v] -= w;
    bucketCount[v >> 8] -= w;
    const Acc s = static_cast<Acc>(w) * v;
    bucketSum[v >> 8] -= s;
    sum -= s;
    const uint64_t side = uint64_t{0} - static_cast<uint64_t>(v < z);
    below -= w & side;
    belowSum -= s & static_cast<Acc>(side);
  }
  // Count and sum of the values lo .. hi - 1 (lo <= hi).
  void Span(uint32_t lo, uint32_t hi, uint64_t* n, Acc* s) const {
    *n = 0;
    *s = 0;
    if (lo >= hi) return;
    uint64_t cn = 0;
    Acc cs = 0;
    auto add = [&](uint32_t a, uint32_t b) {
      for (uint32_t v = a; v < b; ++v) {
        cn += count[v];
        cs += static_cast<Acc>(count[v]) * v;
      }
    };
    auto take = [&](uint32_t a, uint32_t b) {
      for (uint32_t v = a; v < b; ++v) {
        cn -= count[v];
        cs -= static_cast<Acc>(count[v]) * v;
      }
    };
    // The part of a bucket from a to b, walked from whichever end of the bucket is nearer: the
    // bucket's totals less the rest when that is shorter.
    auto part = [&](uint32_t a, uint32_t b) {
      const uint32_t bucket = a >> 8, first = bucket << 8, end = first + 256;
      if (b - a <= 128) return add(a, b);
      cn += bucketCount[bucket];
      cs += bucketSum[bucket];
      take(first, a);
      take(b, end);
    };
    const uint32_t hl = lo >> 8, hh = (hi - 1) >> 8;
    if (hl == hh) {
      part(lo, hi);
    } else {
      part(lo, (hl + 1) << 8);
      for (uint32_t b = hl + 1; b < hh; ++b) {
        cn += bucketCount[b];
        cs += bucketSum[b];
      }
      part(hh << 8, hi);
    }
    *n = cn;
    *s = cs;
  }
  void MoveSplit(uint32_t to) {
    uint64_t n;
    Acc s;
    if (to > z) {
      Span(z, to, &n, &s);
      below += n;
      belowSum += s;
    } else if (to < z) {
      Span(to, z, &n, &s);
      below -= n;
      belowSum -= s;
    }
    z = to;
  }
  uint64_t At(uint32_t v) const { return count[v]; }
};

// Sum of |s - z| over the square from the split at z.
template <class Acc, class L>
inline Acc AbsoluteDifferences(const L& lv, const GlowJob& g) {
  const uint32_t z = lv.z;
  const uint64_t atZ = lv.At(z);
  const uint64_t above = g.total - lv.below - atZ;
  const Acc aboveSum = lv.sum - lv.belowSum - static_cast<Acc>(atZ) * z;
  return (static_cast<Acc>(lv.below) * z - lv.belowSum) + (aboveSum - static_cast<Acc>(above) * z);
}

template <class T, class Acc>
inline T GlowValue(Acc S, const GlowJob& g) {
  if constexpr (sizeof(T) == 1) {
    // The gain multiplies the mean; the result must pass the threshold strictly.
    const uint64_t m = Quotient(static_cast<Wide>(S), g);
    const uint64_t v = std::min<uint64_t>(m * g.gain, 255);
    return static_cast<T>(v > g.threshold ? v : 0);
  } else {
    // The gain multiplies the sum before the division; reaching the threshold is enough.
    const uint64_t v = std::min<uint64_t>(Quotient(static_cast<Wide>(S) * g.gain, g), 65535);
    return static_cast<T>(v >= g.threshold ? v : 0);
  }
}

template <class T, class Acc, class L>
void GlowChannel(const GlowJob& g, const Window& w, int32_t y, int32_t ch, const L& tables,
                 T* out) {
  // A copy of its own whose address never leaves the function: the compiler may then keep the
  // running totals in registers while the count tables are written.
  L lv = tables;
  const int32_t c = g.channels;
  const int64_t last = static_cast<int64_t>(g.width) - 1;
  const T* centre = reinterpret_cast<const T*>(w.rows[y - w.first]);
  int64_t x = g.rect.left;
  lv.Begin(g, w, x, ch);
  lv.MoveSplit(centre[x * c + ch]);
  out[x * c + ch] = GlowValue<T>(AbsoluteDifferences<Acc>(lv, g), g);
  for (x = x + 1; x < g.rect.right; ++x) {
    const int64_t gone = std::clamp<int64_t>(x - g.h - 1, 0, last);
    const int64_t come = std::clamp<int64_t>(x + g.k, 0, last);
    if (gone != come) {
      for (int32_t i = 0; i < w.count; ++i) {
        const T* row = reinterpret_cast<const T*>(w.rows[i]);
        const uint32_t a = row[gone * c + ch], b = row[come * c + ch];
        if (a == b) continue;
        lv.Remove(a, w.weights[i]);
        lv.Add(b, w.weights[i]);
      }
    }
    lv.MoveSplit(centre[x * c + ch]);
    out[x * c + ch] = GlowValue<T>(AbsoluteDifferences<Acc>(lv, g), g);
  }
  lv.End(g, w, g.rect.right - 1, ch);
}

template <class Acc>
void GlowRow8(const GlowJob& g, const Window& w, int32_t y, uint64_t* count, uint8_t* out) {
  Levels8<Acc> lv{count};
  for (int32_t ch = 0; ch < g.channels; ++ch) GlowChannel<uint8_t, Acc>(g, w, y, ch, lv, out);
}

template <class Acc>
void GlowRow16(const GlowJob& g, const Window& w, int32_t y, uint64_t* count, uint64_t* buckets,
               Acc* bucketSums, uint16_t* out) {
  Levels16<Acc> lv{count, buckets, bucketSums};
  for (int32_t ch = 0; ch < g.channels; ++ch) GlowChannel<uint16_t, Acc>(g, w, y, ch, lv, out);
}

int32_t GlowWorker(uint32_t dimension, BitmapRecord* bitmap, uint32_t gain, uint32_t threshold) {
  GlowJob g{};
  g.rect = RegionRect(bitmap);
  RowAccessGuard access;
  int32_t status = access.Open(bitmap, 2);
  if (status != STATUS_OK) return status;
  const int32_t bits = RowBitsPerChannel(access);
  g.channels = RowChannels(access);
  g.width = bitmap->Width;
  g.height = bitmap->Height;
  g.n = dimension;
  g.h = (static_cast<int64_t>(dimension) - 1) / 2;
  g.k = dimension / 2;
  g.total = g.n * g.n;  // below 2^64 for any 32-bit dimension
  g.d = g.total > 1 ? g.total - 1 : 1;
  g.inverse = 1.0 / static_cast<double>(g.d);
  g.gain = gain;
  g.threshold = threshold;
  // Sums of N x N samples of up to 65535 fit 64 bits below N = 2^24.
  const bool wideSums = g.n >= (uint64_t{1} << 24);

  // Rows the square can reach at once: N, but never more than the bitmap has.
  const int32_t held =
      static_cast<int32_t>(std::min<uint64_t>(g.n, static_cast<uint64_t>(g.height)));
  const size_t rowBuffer = static_cast<size_t>(RowBytes(access)) +
                           4u * static_cast<size_t>(g.channels) * static_cast<size_t>(bits / 8);

  Tracked<uint64_t> count(kFile), buckets(kFile);
  Tracked<Wide> bucketSums(kFile);
  if (bits == 16) {
    if (!count.Alloc(65536, __LINE__)) return STATUS_NO_MEMORY;
    if (!buckets.Alloc(256, __LINE__)) return STATUS_NO_MEMORY;
    if (!bucketSums.Alloc(256, __LINE__)) return STATUS_NO_MEMORY;
    FillBytes(count.get(), 0, 65536 * sizeof(uint64_t));
    FillBytes(buckets.get(), 0, 256 * sizeof(uint64_t));
    FillBytes(bucketSums.get(), 0, 256 * sizeof(Wide));
  } else {
    if (!count.Alloc(256, __LINE__)) return STATUS_NO_MEMORY;
  }
  Tracked<uint8_t> out(kFile);
  if (!out.Alloc(rowBuffer, __LINE__)) return STATUS_NO_MEMORY;
  FillBytes(out.get(), 0, rowBuffer);
  TrackedRows ring(kFile);
  if (!ring.Alloc(static_cast<size_t>(held), rowBuffer, __LINE__)) return STATUS_NO_MEMORY;
  Tracked<uint8_t*> view(kFile);
  if (!view.Alloc(static_cast<size_t>(held), __LINE__)) return STATUS_NO_MEMORY;
  Tracked<uint64_t> weights(kFile);
  if (!weights.Alloc(static_cast<size_t>(held), __LINE__)) return STATUS_NO_MEMORY;

  status = BitmapHasRegion(bitmap) ? BeginRegionPass(access) : BeginPass(access);
  if (status != STATUS_OK) return status;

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
      auto* o = reinterpret_cast<uint16_t*>(out.get());
      if (wideSums)
        GlowRow16<Wide>(g, w, y, count, buckets, bucketSums, o);
      else
        GlowRow16<uint64_t>(g, w, y, count, buckets, reinterpret_cast<uint64_t*>(bucketSums.get()),
                            o);
    } else {
      if (wideSums)
        GlowRow8<Wide>(g, w, y, count, out);
      else
        GlowRow8<uint64_t>(g, w, y, count, out);
    }
    status = WriteRow(access, out, y, 0, 0);
    if (status != STATUS_OK) return status;
  }
  access.Close();
  NotifyBitmapChanged(bitmap);
  return STATUS_OK;
}

}  // namespace

extern "C" PXFX_API int32_t PXFX_CALL Px_GlowFilterBitmap(BitmapRecord* bitmap, uint32_t dimension,
                                                          uint32_t gain, uint32_t threshold,
                                                          int32_t flags) {
  if (!bitmap) return STATUS_NULL_BITMAP;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (flags != 0) return STATUS_BAD_PARAMETER;
  if (IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  if (HasRefusedStorage(bitmap)) return STATUS_UNSUPPORTED_STORAGE;
  if (dimension == 0) return STATUS_BAD_PARAMETER;
  if (dimension == 1) return CompleteUnchanged();

  const int32_t bpp = bitmap->BitsPerPixel;
  const bool gray = IsGrayscaleBitmap(bitmap) != 0;
  uint32_t working = threshold;
  if (bpp == 12 && gray) {
    if (threshold > 4095) return STATUS_BAD_PARAMETER;
    // 12-bit levels work as 16-bit samples (v x 16): the threshold moves up with its low bits set.
    working = threshold * 16 + 15;
  } else if ((bpp == 16 && gray) || bpp == 48 || bpp == 64) {
    if (threshold > 65535) return STATUS_BAD_PARAMETER;
  } else {
    if (threshold > 255) return STATUS_BAD_PARAMETER;
  }
  return GlowWorker(dimension, bitmap, gain, working);
}
