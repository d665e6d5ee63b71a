// Whole-bitmap filters of the image-utility layer: the two transforms the colored pencil measures
// its strokes with.
//
// The pencil compares each sample o with a reference a and a second value b: a sample darker than
// its reference turns towards the paper white when the difference d = max(|a - o|, |b - o|) is
// small and is drawn darker the larger d grows; a sample brighter than its reference is left as it
// is. So the reference is the brightest sample around (a local maximum, one level up): every sample
// is below its reference, flat paper comes out white and the dark side of every edge becomes a
// stroke. The second value is the picture smeared along the 45-degree diagonal: where the picture
// changes along that line |b - o| grows, which lays short parallel hatching beside edges and over
// textures, the way a pencil shades.
//
// Both work on every channel of the working rows on its own, read the whole bitmap first, and
// write every row back with no pass started (so the host hears nothing and no region masks them:
// they are meant for scratch copies). Source positions beyond the picture repeat its edge.
#include <cmath>
#include <cstdint>

#include "display/display.h"
#include "imageutil/imageutil.h"
#include "kernel/kernel.h"

namespace {

constexpr const char* kFile = "platform/imageutil/filters";

// The working rows of a bitmap, all held at once, released on every path.
class Plane {
 public:
  ~Plane() {
    if (data_) FreeTracked(data_, line_, kFile);
    if (ctx_) CloseRowAccess(ctx_);
  }
  int32_t Load(BitmapRecord* bitmap, int line) {
    line_ = line;
    int32_t status = OpenRowAccess(bitmap, &ctx_, 2);
    if (status != STATUS_OK) return status;
    width = bitmap->Width > 0 ? bitmap->Width : 0;
    height = bitmap->Height > 0 ? bitmap->Height : 0;
    channels = RowChannels(ctx_);
    bits = RowBitsPerChannel(ctx_);
    rowBytes = static_cast<size_t>(RowBytes(ctx_));
    // Two planes: the picture and the filtered result.
    data_ = static_cast<uint8_t*>(
        AllocTracked(2 * static_cast<size_t>(height) + 1, rowBytes, line, kFile));
    if (!data_) return STATUS_NO_MEMORY;
    for (int32_t y = 0; y < height; ++y) {
      status = ReadRow(ctx_, Row(0, y), y, 0, 0);
      if (status != STATUS_OK) return status;
    }
    return STATUS_OK;
  }
  uint8_t* Row(int plane, int32_t y) const {
    return data_ +
           (static_cast<size_t>(plane) * static_cast<size_t>(height) + static_cast<size_t>(y)) *
               rowBytes;
  }
  int32_t Store(int plane) {
    for (int32_t y = 0; y < height; ++y) {
      const int32_t status = WriteRow(ctx_, Row(plane, y), y, 0, 0);
      if (status != STATUS_OK) return status;
    }
    return STATUS_OK;
  }
  int32_t width = 0, height = 0, channels = 1, bits = 8;
  size_t rowBytes = 0;

 private:
  RowAccess* ctx_ = nullptr;
  uint8_t* data_ = nullptr;
  int line_ = 0;
};

inline int32_t Clamp(int32_t v, int32_t hi) { return v < 0 ? 0 : v > hi ? hi : v; }

// Local maximum over the (2r + 1)^2 square, raised by one 8-bit level (below white): rows into
// plane 1, then columns back into plane 0. The step keeps every sample below white strictly
// under its reference, so flat paper has a difference to whiten it by instead of keeping the
// picture's own colour sample by sample.
template <class S>
void LocalMaximum(Plane& p, int32_t r) {
  constexpr uint32_t top = sizeof(S) == 1 ? 255 : 65535;
  constexpr uint32_t step = sizeof(S) == 1 ? 1 : 257;
  const int32_t w = p.width, h = p.height, c = p.channels;
  for (int32_t y = 0; y < h; ++y) {
    const S* in = reinterpret_cast<const S*>(p.Row(0, y));
    S* out = reinterpret_cast<S*>(p.Row(1, y));
    for (int32_t x = 0; x < w; ++x)
      for (int32_t k = 0; k < c; ++k) {
        S m = 0;
        for (int32_t i = -r; i <= r; ++i) {
          const S v = in[static_cast<ptrdiff_t>(Clamp(x + i, w - 1)) * c + k];
          m = v > m ? v : m;
        }
        out[static_cast<ptrdiff_t>(x) * c + k] = m;
      }
  }
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(c);
  for (int32_t y = 0; y < h; ++y) {
    S* out = reinterpret_cast<S*>(p.Row(0, y));
    for (size_t j = 0; j < n; ++j) out[j] = 0;
    for (int32_t i = -r; i <= r; ++i) {
      const S* in = reinterpret_cast<const S*>(p.Row(1, Clamp(y + i, h - 1)));
      for (size_t j = 0; j < n; ++j) out[j] = in[j] > out[j] ? in[j] : out[j];
    }
    for (size_t j = 0; j < n; ++j)
      out[j] = static_cast<S>(out[j] + step > top ? top : out[j] + step);
  }
}

// Mean of the 2L + 1 samples on the diagonal through each pixel (down and to the right), rounded.
template <class S>
void DiagonalMean(Plane& p, int32_t L) {
  const int32_t w = p.width, h = p.height, c = p.channels;
  const uint32_t n = 2 * static_cast<uint32_t>(L) + 1;
  for (int32_t y = 0; y < h; ++y) {
    S* out = reinterpret_cast<S*>(p.Row(1, y));
    for (int32_t x = 0; x < w; ++x)
      for (int32_t k = 0; k < c; ++k) {
        uint64_t sum = 0;
        for (int32_t i = -L; i <= L; ++i)
          sum += reinterpret_cast<const S*>(
              p.Row(0, Clamp(y + i, h - 1)))[static_cast<ptrdiff_t>(Clamp(x + i, w - 1)) * c + k];
        out[static_cast<ptrdiff_t>(x) * c + k] = static_cast<S>((sum + n / 2) / n);
      }
  }
}

thread_local PencilFilter overrideA = nullptr;
thread_local PencilFilter overrideB = nullptr;

}  // namespace

void OverridePencilFilters(PencilFilter a, PencilFilter b) {
  overrideA = a;
  overrideB = b;
}

int32_t ApplyPencilFilterA(BitmapRecord* bitmap, int32_t level) {
  if (overrideA) return overrideA(bitmap, level);
  if (!bitmap) return STATUS_BAD_BITMAP;
  if (level < 0 || level > 100) return STATUS_BAD_PARAMETER;
  Plane p;
  int32_t status = p.Load(bitmap, __LINE__);
  if (status != STATUS_OK) return status;
  // 1 pixel at level 0 (fine lines) to 3 at level 100 (broad ones).
  const int32_t r = 1 + level / 50;
  if (p.bits == 16)
    LocalMaximum<uint16_t>(p, r);
  else
    LocalMaximum<uint8_t>(p, r);
  return p.Store(0);
}

int32_t ApplyPencilFilterB(BitmapRecord* bitmap, int32_t level) {
  if (overrideB) return overrideB(bitmap, level);
  if (!bitmap) return STATUS_BAD_BITMAP;
  if (level < 0 || level > 100) return STATUS_BAD_PARAMETER;
  Plane p;
  int32_t status = p.Load(bitmap, __LINE__);
  if (status != STATUS_OK) return status;
  // Hatching 5 samples long at level 0, 29 at level 100.
  const int32_t L = 2 + level / 8;
  if (p.bits == 16)
    DiagonalMean<uint16_t>(p, L);
  else
    DiagonalMean<uint8_t>(p, L);
  return p.Store(1);
}

// ---- the extended pencil's filters ------------------------------------------------------------
//
// These two are ordinary picture filters: on a bitmap with a region they change only the
// region's pixels, as a filter applied to a selection does.

namespace {

// Puts back, in the filtered plane, every pixel that lies outside the bitmap's region.
void KeepOutsideRegion(const BitmapRecord* bitmap, Plane& p, int plane) {
  if (!BitmapHasRegion(bitmap)) return;
  const size_t pixel = static_cast<size_t>(p.channels) * static_cast<size_t>(p.bits / 8);
  for (int32_t y = 0; y < p.height; ++y)
    for (int32_t x = 0; x < p.width; ++x)
      if (!RegionContains(bitmap, x, y))
        CopyBytes(p.Row(plane, y) + static_cast<size_t>(x) * pixel,
                  p.Row(0, y) + static_cast<size_t>(x) * pixel, pixel);
}

// o + amount x (o - mean of the 3 x 3 square) / 250: amount 0 changes nothing, 1000 sharpens by
// four times the local contrast. The squares reaching past the picture repeat its edge. Sums
// and products stay below 2^31 at 16 bits (9 x 65535 x 1000).
template <class S>
void Sharpen(Plane& p, uint32_t amount) {
  constexpr int32_t top = sizeof(S) == 1 ? 255 : 65535;
  const int32_t w = p.width, h = p.height, c = p.channels;
  const int32_t a = static_cast<int32_t>(amount);
  for (int32_t y = 0; y < h; ++y) {
    S* out = reinterpret_cast<S*>(p.Row(1, y));
    const S* r0 = reinterpret_cast<const S*>(p.Row(0, Clamp(y - 1, h - 1)));
    const S* r1 = reinterpret_cast<const S*>(p.Row(0, y));
    const S* r2 = reinterpret_cast<const S*>(p.Row(0, Clamp(y + 1, h - 1)));
    // 9 o - sum is nine times o minus the mean; amount / 250 of it, rounded toward zero.
    auto one = [&](size_t j, size_t left, size_t right) {
      const int32_t sum = r0[left] + r0[j] + r0[right] + r1[left] + r1[j] + r1[right] + r2[left] +
                          r2[j] + r2[right];
      const int32_t o = r1[j];
      const int32_t v = o + (9 * o - sum) * a / (9 * 250);
      out[j] = static_cast<S>(v < 0 ? 0 : v > top ? top : v);
    };
    const size_t cs = static_cast<size_t>(c);
    const size_t n = static_cast<size_t>(w) * cs;
    // The first and last columns repeat themselves as their outer neighbours.
    for (size_t k = 0; k < cs && k < n; ++k) one(k, k, w > 1 ? k + cs : k);
    for (size_t j = cs; j + cs < n; ++j) one(j, j - cs, j + cs);
    if (w > 1)
      for (size_t k = n - cs; k < n; ++k) one(k, k - cs, k);
  }
}

// A tracked block of n T, released with the scope.
template <class T>
struct Scratch {
  explicit Scratch(size_t n) : p(static_cast<T*>(AllocTracked(n, sizeof(T), __LINE__, kFile))) {}
  ~Scratch() { FreeTracked(p, __LINE__, kFile); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  T* p;
};

// Mean of the 2L + 1 samples on the line through each pixel along `angle` (hundredths of a
// degree, counter-clockwise from the right, rows counted downwards): step i of the line lies
// round(i cos a) columns and round(-i sin a) rows away, the edge repeated. Each output row adds
// up whole shifted source rows, so the work per sample is one addition per step.
template <class S>
int32_t Smear(Plane& p, int32_t L, int32_t angle) {
  const int32_t w = p.width, h = p.height, c = p.channels;
  const double a = angle * 3.1415926535 / 18000.0;
  const size_t steps = 2 * static_cast<size_t>(L) + 1;
  const size_t samples = static_cast<size_t>(w) * static_cast<size_t>(c);
  Scratch<int32_t> dx(steps), dy(steps);
  Scratch<uint32_t> sums(samples);
  if (!dx.p || !dy.p || !sums.p) return STATUS_NO_MEMORY;
  for (int32_t i = -L; i <= L; ++i) {
    dx.p[i + L] = static_cast<int32_t>(std::lround(i * std::cos(a)));
    dy.p[i + L] = static_cast<int32_t>(std::lround(-i * std::sin(a)));
  }
  const uint32_t n = static_cast<uint32_t>(steps);
  for (int32_t y = 0; y < h; ++y) {
    for (size_t j = 0; j < samples; ++j) sums.p[j] = 0;
    for (size_t i = 0; i < steps; ++i) {
      const S* src = reinterpret_cast<const S*>(p.Row(0, Clamp(y + dy.p[i], h - 1)));
      const int32_t shift = dx.p[i];
      // Columns whose source x + shift lies inside the row, then the two clamped ends.
      const int32_t x0 = shift < 0 ? (-shift < w ? -shift : w) : 0;
      const int32_t x1 = shift > 0 ? (w - shift > 0 ? w - shift : 0) : w;
      for (int32_t x = 0; x < x0; ++x)
        for (int32_t k = 0; k < c; ++k) sums.p[static_cast<size_t>(x) * c + k] += src[k];
      const S* from = src + static_cast<ptrdiff_t>(shift) * c;
      for (size_t j = static_cast<size_t>(x0) * c; j < static_cast<size_t>(x1) * c; ++j)
        sums.p[j] += from[j];
      const S* last = src + static_cast<ptrdiff_t>(w - 1) * c;
      for (int32_t x = x1 > x0 ? x1 : x0; x < w; ++x)
        for (int32_t k = 0; k < c; ++k) sums.p[static_cast<size_t>(x) * c + k] += last[k];
    }
    S* out = reinterpret_cast<S*>(p.Row(1, y));
    for (size_t j = 0; j < samples; ++j) out[j] = static_cast<S>((sums.p[j] + n / 2) / n);
  }
  return STATUS_OK;
}

}  // namespace

int32_t ApplyAmountFilter(BitmapRecord* bitmap, uint32_t amount, int32_t /*reserved*/) {
  if (!bitmap) return STATUS_BAD_BITMAP;
  if (amount > 1000) return STATUS_BAD_PARAMETER;
  if (amount == 0) return STATUS_OK;
  Plane p;
  int32_t status = p.Load(bitmap, __LINE__);
  if (status != STATUS_OK) return status;
  if (p.bits == 16)
    Sharpen<uint16_t>(p, amount);
  else
    Sharpen<uint8_t>(p, amount);
  KeepOutsideRegion(bitmap, p, 1);
  return p.Store(1);
}

int32_t ApplyDirectionalFilter(BitmapRecord* bitmap, uint32_t amount, int32_t angle,
                               int32_t /*mode*/) {
  if (!bitmap) return STATUS_BAD_BITMAP;
  Plane p;
  int32_t status = p.Load(bitmap, __LINE__);
  if (status != STATUS_OK) return status;
  // A stroke `amount` pixels long; one longer than the picture smears no further.
  const int64_t longest = p.width > p.height ? p.width : p.height;
  const int32_t L =
      static_cast<int32_t>(amount / 2 < static_cast<uint64_t>(longest) ? amount / 2 : longest);
  if (L == 0) return STATUS_OK;
  status = p.bits == 16 ? Smear<uint16_t>(p, L, angle) : Smear<uint8_t>(p, L, angle);
  if (status != STATUS_OK) return status;
  KeepOutsideRegion(bitmap, p, 1);
  return p.Store(1);
}
