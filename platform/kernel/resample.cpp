// Kernel layer: whole-bitmap resampling, the gray conversion and the palette query.
//
// Resizing works on the picture as the current view presents it and stores the result in that
// orientation, so a caller sees exactly the picture it asked for whatever the stored layout was.
// The resampler is separable: each new pixel is a normalised weighted sum of the old pixels
// around its centre, with the filter widened by the shrink factor when the picture gets smaller
// (every old pixel then reaches a new one and fine detail averages out instead of aliasing).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "display/display.h"
#include "kernel/kernel.h"

namespace {

constexpr const char* kFile = "platform/kernel/resample";

// The filters of the three modes, in units of one old pixel (before widening).
double BoxFilter(double t) { return t >= -0.5 && t < 0.5 ? 1.0 : 0.0; }
double LinearFilter(double t) {
  t = std::fabs(t);
  return t < 1.0 ? 1.0 - t : 0.0;
}
// Mitchell and Netravali's cubic with B = C = 1/3: smooth enlargements with almost no ringing,
// which matters for soft light that is enlarged and then merged.
double CubicFilter(double t) {
  // With these constants the curve passes through 8/9 at 0 and 1/18 at 1 and reaches 0 at 2, so
  // taps at whole offsets sum to 1/18 + 8/9 + 1/18 = 1. Between 1 and 2 it dips below zero (about
  // -0.035 at 1.5), so a weighted sum can leave the sample range and Resample has to clamp it.
  constexpr double B = 1.0 / 3.0, C = 1.0 / 3.0;
  t = std::fabs(t);
  if (t < 1.0)
    return ((12 - 9 * B - 6 * C) * t * t * t + (-18 + 12 * B + 6 * C) * t * t + (6 - 2 * B)) / 6.0;
  if (t < 2.0)
    return ((-B - 6 * C) * t * t * t + (6 * B + 30 * C) * t * t + (-12 * B - 48 * C) * t +
            (8 * B + 24 * C)) /
           6.0;
  return 0.0;
}

// A filter function with the distance from its centre beyond which it gives zero. The radius must
// not be smaller than the function's real reach: MakeTaps sizes its arrays and its search range
// from it.
struct Filter {
  double (*kernel)(double);
  double radius;
};

// The taps of one axis: for output i, count[i] pairs (index, weight) from i * stride on.
struct Taps {
  // Room reserved per output, not the number of taps in use; entries from count[i] on are never
  // written.
  int32_t stride = 0;
  int32_t* index = nullptr;
  float* weight = nullptr;
  int32_t* count = nullptr;
};

// Also works on a half-built set, since FreeTracked ignores null, and the reset to empty makes a
// second call harmless.
void FreeTaps(Taps& taps) {
  FreeTracked(taps.index, __LINE__, kFile);
  FreeTracked(taps.weight, __LINE__, kFile);
  FreeTracked(taps.count, __LINE__, kFile);
  taps = Taps{};
}

// Works out, for each new pixel along one axis, which old pixels feed it and how strongly. Both
// sizes must be positive. On failure the arrays already allocated stay in `taps`, and the caller
// must pass them to FreeTaps. Example, linear from 4 to 2 pixels: scale 2, support 2, and output 0
// has its centre at 0.5. Old pixels -1 to 2 weigh 0.25, 0.75, 0.75, 0.25; the first folds onto
// pixel 0, and dividing by the sum 2 leaves 0.5, 0.375, 0.125 on pixels 0, 1, 2.
bool MakeTaps(Taps& taps, int32_t oldSize, int32_t newSize, const Filter& filter) {
  const double scale = static_cast<double>(oldSize) / newSize;
  // Enlarging keeps the filter at its natural width; only shrinking stretches it.
  const double widen = std::max(1.0, scale);
  const double support = filter.radius * widen;
  taps.stride = static_cast<int32_t>(std::ceil(2.0 * support)) + 2;
  const size_t n = static_cast<size_t>(newSize);
  taps.index = static_cast<int32_t*>(
      AllocTracked(n * static_cast<size_t>(taps.stride), sizeof(int32_t), __LINE__, kFile));
  taps.weight = static_cast<float*>(
      AllocTracked(n * static_cast<size_t>(taps.stride), sizeof(float), __LINE__, kFile));
  taps.count = static_cast<int32_t*>(AllocTracked(n, sizeof(int32_t), __LINE__, kFile));
  if (!taps.index || !taps.weight || !taps.count) return false;
  for (int32_t o = 0; o < newSize; ++o) {
    // Pixel centres lie at half positions, hence the two halves: from 4 to 2 the centres fall at
    // 0.5 and 2.5, symmetric in the old row. Without them the picture would shift.
    const double centre = (o + 0.5) * scale - 0.5;
    int32_t* index = taps.index + static_cast<size_t>(o) * taps.stride;
    float* weight = taps.weight + static_cast<size_t>(o) * taps.stride;
    int32_t k = 0;
    double sum = 0.0;
    const int32_t first = static_cast<int32_t>(std::floor(centre - support));
    const int32_t last = static_cast<int32_t>(std::ceil(centre + support));
    // The range is rounded outwards, so its ends often weigh zero and are skipped below; the check
    // on k keeps the writes inside this output's share of the arrays.
    for (int32_t i = first; i <= last && k < taps.stride; ++i) {
      const double w = filter.kernel((i - centre) / widen);
      if (w == 0.0) continue;
      // Beyond the edges the edge pixels repeat; taps landing on one index merge.
      const int32_t clamped = std::clamp(i, 0, oldSize - 1);
      // Comparing with the last entry is enough, because clamped indices never decrease as i
      // grows.
      if (k > 0 && index[k - 1] == clamped) {
        weight[k - 1] += static_cast<float>(w);
      } else {
        index[k] = clamped;
        weight[k] = static_cast<float>(w);
        ++k;
      }
      sum += w;
    }
    // Guarantees at least one tap and a divisor other than zero: if the filter caught nothing, the
    // nearest old pixel is taken whole.
    if (k == 0 || sum == 0.0) {
      index[0] = std::clamp(static_cast<int32_t>(std::lround(centre)), 0, oldSize - 1);
      weight[0] = 1.0f;
      sum = 1.0;
      k = 1;
    }
    // Weights then add up to 1, so an evenly coloured area keeps its level, at the edges too.
    for (int32_t j = 0; j < k; ++j) weight[j] = static_cast<float>(weight[j] / sum);
    taps.count[o] = k;
  }
  return true;
}

// How the samples of one stored pixel are held: `samples` of 8 or 16 bits, alpha included.
struct SampleLayout {
  int samples;
  bool wide;
  uint32_t maximum;
};

// Gives false for a depth not listed, and callers must then stop before using `layout`, which is
// left unset. 12-bit samples occupy 16-bit words, so they are wide but have a maximum of 4095.
bool LayoutOf(int32_t bitsPerPixel, SampleLayout* layout) {
  switch (bitsPerPixel) {
    case 8:
      *layout = {1, false, 255};
      return true;
    case 12:
      *layout = {1, true, 4095};
      return true;
    case 16:
      *layout = {1, true, 65535};
      return true;
    case 24:
      *layout = {3, false, 255};
      return true;
    case 32:
      *layout = {4, false, 255};
      return true;
    case 48:
      *layout = {3, true, 65535};
      return true;
    case 64:
      *layout = {4, true, 65535};
      return true;
    default:
      return false;
  }
}

// memcpy lets a 16-bit sample be read from any address, without an alignment requirement.
inline uint32_t LoadSample(const uint8_t* p, bool wide) {
  if (!wide) return *p;
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// Values too large for the sample are cut off, not saturated, so the caller has to bring them into
// range first.
inline void StoreSample(uint8_t* p, bool wide, uint32_t v) {
  if (!wide) {
    *p = static_cast<uint8_t>(v);
    return;
  }
  const auto s = static_cast<uint16_t>(v);
  std::memcpy(p, &s, 2);
}

// Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes and get 16. The
// result is 64-bit because a wide row can exceed int32_t; whoever stores it in BytesPerLine has to
// narrow it.
int64_t StrideOf(int32_t width, int32_t bitsPerPixel) {
  const int64_t bytes = static_cast<int64_t>(width) * BytesPerStoredPixel(bitsPerPixel);
  return (bytes + 3) & ~int64_t{3};
}

// Owns a tracked block until it is released or handed over.
struct Block {
  void* p = nullptr;
  ~Block() { FreeTracked(p, __LINE__, kFile); }
  // After this the destructor has nothing to free, and the caller owns the block.
  void* Release() {
    void* q = p;
    p = nullptr;
    return q;
  }
};

bool HasPixels(const BitmapRecord* b) {
  return (b->Flags & PX_BITMAP_ALLOCATED) && b->Pixels && b->Width > 0 && b->Height > 0;
}

// Fills `out` (newWidth x newHeight pixels of the stored format, rows `stride` apart) with the
// resampled view of `bitmap`.
bool Resample(const BitmapRecord* bitmap, const SampleLayout& layout, const Filter& filter,
              int32_t newWidth, int32_t newHeight, uint8_t* out, int64_t stride) {
  const int32_t oldWidth = bitmap->Width, oldHeight = bitmap->Height;
  const int n = layout.samples;
  const int sampleBytes = layout.wide ? 2 : 1;
  Taps across, down;
  // Declared after the two tap sets, so it is destroyed before them and frees their arrays on
  // every return, including when only one set was built.
  struct TapsGuard {
    Taps& a;
    Taps& b;
    ~TapsGuard() {
      FreeTaps(a);
      FreeTaps(b);
    }
  } tapsGuard{across, down};
  if (!MakeTaps(across, oldWidth, newWidth, filter) ||
      !MakeTaps(down, oldHeight, newHeight, filter))
    return false;
  const size_t midRow = static_cast<size_t>(newWidth) * n;
  Block mid, source, sum;
  // The intermediate picture has the new width but still the old height. It stays in float, so
  // rounding happens once, after the second pass.
  mid.p = AllocTracked(static_cast<size_t>(oldHeight) * midRow, sizeof(float), __LINE__, kFile);
  source.p = AllocTracked(static_cast<size_t>(oldWidth) * n, sizeof(float), __LINE__, kFile);
  sum.p = AllocTracked(midRow, sizeof(float), __LINE__, kFile);
  if (!mid.p || !source.p || !sum.p) return false;
  auto* midRows = static_cast<float*>(mid.p);
  auto* row = static_cast<float*>(source.p);
  auto* acc = static_cast<float*>(sum.p);

  const ViewMap map = MakeViewMap(bitmap);
  // The step comes from the view map, as neighbours in a view row need not be neighbours in a
  // stored row.
  const ptrdiff_t step = ViewPixelStep(bitmap, map);
  for (int32_t y = 0; y < oldHeight; ++y) {
    const uint8_t* p = ViewPixel(bitmap, map, 0, y);
    for (int32_t x = 0; x < oldWidth; ++x)
      for (int s = 0; s < n; ++s)
        row[static_cast<size_t>(x) * n + s] =
            static_cast<float>(LoadSample(p + x * step + s * sampleBytes, layout.wide));
    float* m = midRows + static_cast<size_t>(y) * midRow;
    // First pass: each row is resampled across, every sample on its own, alpha treated like the
    // colours.
    for (int32_t o = 0; o < newWidth; ++o) {
      const int32_t* index = across.index + static_cast<size_t>(o) * across.stride;
      const float* weight = across.weight + static_cast<size_t>(o) * across.stride;
      for (int s = 0; s < n; ++s) {
        float v = 0.0f;
        for (int32_t k = 0; k < across.count[o]; ++k)
          v += weight[k] * row[static_cast<size_t>(index[k]) * n + s];
        m[static_cast<size_t>(o) * n + s] = v;
      }
    }
  }
  const float top = static_cast<float>(layout.maximum);
  const int pixelBytes = BytesPerStoredPixel(bitmap->BitsPerPixel);
  // Second pass: each new row is summed from whole intermediate rows, which walks memory in order
  // instead of jumping down columns.
  for (int32_t o = 0; o < newHeight; ++o) {
    std::fill(acc, acc + midRow, 0.0f);
    const int32_t* index = down.index + static_cast<size_t>(o) * down.stride;
    const float* weight = down.weight + static_cast<size_t>(o) * down.stride;
    for (int32_t k = 0; k < down.count[o]; ++k) {
      const float* m = midRows + static_cast<size_t>(index[k]) * midRow;
      const float w = weight[k];
      for (size_t i = 0; i < midRow; ++i) acc[i] += w * m[i];
    }
    uint8_t* q = out + o * stride;
    for (int32_t x = 0; x < newWidth; ++x)
      for (int s = 0; s < n; ++s) {
        // Adding 0.5 before the cast truncates gives rounding to nearest, so 99.6 becomes 100. The
        // clamp catches the cubic's undershoot and overshoot, which would otherwise wrap around
        // when stored.
        const float v = std::clamp(acc[static_cast<size_t>(x) * n + s] + 0.5f, 0.0f, top);
        StoreSample(q + static_cast<ptrdiff_t>(x) * pixelBytes + s * sampleBytes, layout.wide,
                    static_cast<uint32_t>(v));
      }
  }
  return true;
}

}  // namespace

// Builds the new pixels and mask beside the old ones and changes the record only once both exist,
// so any failure leaves the bitmap as it was.
int32_t ResizeBitmap(BitmapRecord* bitmap, int32_t width, int32_t height, int32_t mode) {
  if (!bitmap) return STATUS_NULL_BITMAP;
  if (bitmap->StructSize != PX_BITMAP_RECORD_SIZE) return STATUS_BAD_STRUCT_SIZE;
  if (!(bitmap->Flags & PX_BITMAP_ALLOCATED)) return STATUS_BAD_BITMAP;
  if (width < 0 || height < 0) return STATUS_BAD_PARAMETER;
  Filter filter;
  switch (mode) {
    case 0:
      filter = {BoxFilter, 0.5};
      break;
    case 2:
      filter = {LinearFilter, 1.0};
      break;
    case 4:
      filter = {CubicFilter, 2.0};
      break;
    default:
      return STATUS_BAD_PARAMETER;
  }
  SampleLayout layout;
  if (!LayoutOf(bitmap->BitsPerPixel, &layout)) return STATUS_UNSUPPORTED_FORMAT;
  const int64_t stride = StrideOf(width, bitmap->BitsPerPixel);
  // BytesPerLine holds 32 bits, so a longer row is refused before anything is allocated.
  if (stride > std::numeric_limits<int32_t>::max()) return STATUS_BAD_PARAMETER;

  Block pixels, mask;
  pixels.p =
      AllocTracked(static_cast<size_t>(height), static_cast<size_t>(stride), __LINE__, kFile);
  // A zero width or height still yields a valid block, so null here means only that the allocation
  // failed.
  if (!pixels.p) return STATUS_NO_MEMORY;
  // These zeros are the final picture when there is nothing to resample, and they also clear the
  // row padding.
  FillBytes(pixels.p, 0, static_cast<size_t>(height) * static_cast<size_t>(stride));
  const bool source = HasPixels(bitmap) && bitmap->Pixels;
  if (source && width > 0 && height > 0 &&
      !Resample(bitmap, layout, filter, width, height, static_cast<uint8_t*>(pixels.p), stride))
    return STATUS_NO_MEMORY;

  // The region follows the picture: each new pixel is inside when the old pixel under its
  // centre was.
  if (bitmap->Region) {
    mask.p = AllocTracked(static_cast<size_t>(width), static_cast<size_t>(height), __LINE__, kFile);
    if (!mask.p) return STATUS_NO_MEMORY;
    auto* m = static_cast<uint8_t*>(mask.p);
    const int64_t ow = bitmap->Width, oh = bitmap->Height;
    for (int32_t y = 0; y < height; ++y) {
      // Integer form of the centre rule: from 2 rows to 4, new rows 0 to 3 look at old rows 0, 0,
      // 1, 1. The quotient stays below the old height, and a zero height never gets here to
      // divide.
      const int64_t sy =
          (2 * static_cast<int64_t>(y) + 1) * oh / (2 * static_cast<int64_t>(height));
      for (int32_t x = 0; x < width; ++x) {
        const int64_t sx =
            (2 * static_cast<int64_t>(x) + 1) * ow / (2 * static_cast<int64_t>(width));
        m[static_cast<size_t>(y) * width + x] =
            RegionContains(bitmap, static_cast<int32_t>(sx), static_cast<int32_t>(sy)) ? 1 : 0;
      }
    }
  }

  // Keeps the old pointers and layout, both for the rollback and for the release at the end.
  BitmapRecord old = *bitmap;
  bitmap->Pixels = static_cast<uint8_t*>(pixels.Release());
  bitmap->Region = nullptr;
  bitmap->Width = width;
  bitmap->Height = height;
  bitmap->StoredWidth = width;
  bitmap->StoredHeight = height;
  // The new rows were written in view order, so storage and view now agree, and the stored sizes
  // are the view's sizes.
  bitmap->StoredPerspective = bitmap->ViewPerspective;
  bitmap->BytesPerLine = static_cast<int32_t>(stride);
  if (mask.p) {
    const int32_t status = SetRegionFromMask(bitmap, static_cast<uint8_t*>(mask.p), width);
    if (status != STATUS_OK) {
      // Pixels is the new block at this point; it must go before the old record is put back, or
      // its address would be lost.
      FreeTracked(bitmap->Pixels, __LINE__, kFile);
      *bitmap = old;
      return status;
    }
  }
  // Only now is the old picture no longer needed. FreeTracked leaves a buffer it did not hand out
  // untouched.
  FreeTracked(old.Pixels, __LINE__, kFile);
  ReleaseRegion(old.Region);
  return STATUS_OK;
}

// Converts into a new buffer, then swaps it in, so a failed allocation changes nothing. Alpha does
// not enter the gray level and is dropped.
int32_t ConvertToGray(BitmapRecord* bitmap, int32_t bits) {
  if (!bitmap) return STATUS_NULL_BITMAP;
  if (bitmap->StructSize != PX_BITMAP_RECORD_SIZE) return STATUS_BAD_STRUCT_SIZE;
  if (!(bitmap->Flags & PX_BITMAP_ALLOCATED) || !bitmap->Pixels) return STATUS_BAD_BITMAP;
  if (bits != 8 && bits != 16) return STATUS_BAD_PARAMETER;
  SampleLayout from;
  if (!LayoutOf(bitmap->BitsPerPixel, &from)) return STATUS_UNSUPPORTED_FORMAT;
  const int32_t toBpp = bits == 8 ? 8 : 16;
  const int32_t toOrder = bits == 8 ? PX_ORDER_RGB : PX_ORDER_GRAY;
  // A bitmap already at the target depth keeps its samples; only the order tag is set.
  if (bitmap->BitsPerPixel == toBpp) {
    bitmap->ColorOrder = toOrder;
    return STATUS_OK;
  }
  // Works on stored rows and columns, not the view, so the orientation fields and the region mask
  // still fit afterwards.
  const int64_t stride = StrideOf(bitmap->StoredWidth, toBpp);
  Block pixels;
  pixels.p = AllocTracked(static_cast<size_t>(std::max(bitmap->StoredHeight, 0)),
                          static_cast<size_t>(stride), __LINE__, kFile);
  if (!pixels.p) return STATUS_NO_MEMORY;
  const int fromBytes = BytesPerStoredPixel(bitmap->BitsPerPixel);
  const int sampleBytes = from.wide ? 2 : 1;
  const bool rgb = bitmap->ColorOrder == PX_ORDER_RGB;
  for (int32_t r = 0; r < bitmap->StoredHeight; ++r) {
    const uint8_t* p = bitmap->Pixels + static_cast<ptrdiff_t>(r) * bitmap->BytesPerLine;
    uint8_t* q = static_cast<uint8_t*>(pixels.p) + r * stride;
    for (int32_t c = 0; c < bitmap->StoredWidth; ++c, p += fromBytes) {
      uint32_t level;  // 16 bits
      if (from.samples == 1) {
        // A 12-bit sample sits in a 16-bit word and could exceed 4095; the limit keeps the
        // widening below within 16 bits.
        const uint32_t v = std::min(LoadSample(p, from.wide), from.maximum);
        // Widening maps full scale to full scale: 255 * 257 = 65535, and 4095 gives 65520 | 15 =
        // 65535.
        level = from.maximum == 255 ? v * 257 : from.maximum == 4095 ? v << 4 | v >> 8 : v;
      } else {
        const uint32_t a = LoadSample(p, from.wide), g = LoadSample(p + sampleBytes, from.wide),
                       z = LoadSample(p + 2 * sampleBytes, from.wide);
        // Green is in the middle in both orders; only the outer two samples trade places.
        const uint32_t red = rgb ? a : z, blue = rgb ? z : a;
        // The weights add up to 8, so white stays white and the shift divides exactly. In 8 bits,
        // red 100, green 50, blue 10 give 464 >> 3 = 58.
        level = (2 * red + 5 * g + blue + 4) >> 3;
        if (!from.wide) level *= 257;
      }
      // The high byte undoes the factor 257 exactly, so an 8-bit level comes through unchanged: 58
      // * 257 = 14906, and 14906 >> 8 = 58.
      if (bits == 8)
        q[c] = static_cast<uint8_t>(level >> 8);
      else
        StoreSample(q + 2 * c, true, level);
    }
  }
  // The old rows are the source of the loop above, so they can be released only after it.
  FreeTracked(bitmap->Pixels, __LINE__, kFile);
  bitmap->Pixels = static_cast<uint8_t*>(pixels.Release());
  bitmap->BitsPerPixel = toBpp;
  bitmap->ColorOrder = toOrder;
  bitmap->BytesPerLine = static_cast<int32_t>(stride);
  return STATUS_OK;
}

// Entries past the end of the ramp are zeros, not an error: on an 8-bit bitmap, first 254 and
// count 4 give 254, 255, 0, 0.
int32_t GetBitmapPalette(const BitmapRecord* bitmap, int32_t first, int32_t count,
                         RGBQUAD* palette) {
  if (!bitmap) return STATUS_NULL_BITMAP;
  if (!palette || first < 0 || count < 0) return STATUS_BAD_PARAMETER;
  const bool gray = bitmap->BitsPerPixel == 8;
  for (int32_t i = 0; i < count; ++i) {
    // Added in 64 bits, as `first` plus i can pass the int32_t maximum.
    const int64_t entry = static_cast<int64_t>(first) + i;
    const uint8_t v = gray && entry < 256 ? static_cast<uint8_t>(entry) : 0;
    palette[i] = RGBQUAD{v, v, v, 0};
  }
  return STATUS_OK;
}
