// Plasma: overlays a plasma pattern on the processed rectangle. A field of palette indices is
// made from sums of sines of the pixel position (seven patterns: vertical, horizontal and
// diagonal bands, a grid, rings about the rectangle's centre and two mixtures), the palette holds
// one colour per working level (a hue rainbow or three sine waves), and every sample keeps
// `keepPercent` of itself and adds the palette colour weighted by the rest. `patternScale` is in
// hundredths: a sine of x / s, s = patternScale / 100, repeats every 2 pi s pixels. The rows are
// taken in the bitmap's own orientation; a region limits the change to its pixels.
#include <cmath>
#include <cstdint>

#include "framework/framework.h"
#include "framework/parallel.h"
#include "pxfx/effects.h"

namespace {

using namespace pxfx;

constexpr const char* kFile = "Common/Plasma";

constexpr double kPi = 3.1415926535;

struct PaletteEntry {
  uint32_t red, green, blue;
};

// The largest sample value the caller's offsets and periods may name.
uint32_t SampleMaximum(const BitmapRecord* bitmap) {
  switch (bitmap->BitsPerPixel) {
    case 12:
      return 4095;
    case 16:
    case 48:
    case 64:
      return 65535;
    default:
      return 255;
  }
}

void BuildPalette(PaletteEntry* palette, uint32_t T, const PlasmaParams& p) {
  const uint32_t k = 100 - p.keepPercent;
  const double half = static_cast<double>(T / 2);
  const uint32_t scheme = p.style & 0xF0;
  uint32_t periods[3] = {0, 0, 0};  // red, green, blue
  if (scheme == 16) {
    periods[0] = T / 8;
    periods[1] = T / 4;
    periods[2] = T / 2;
  } else if (scheme == 32) {
    periods[0] = T / 16;
    periods[1] = T / 2;
  } else if (scheme == 48) {
    periods[0] = p.redPeriod;
    periods[1] = p.greenPeriod;
    periods[2] = p.bluePeriod;
  }
  for (uint32_t i = 0; i < T; ++i) {
    uint32_t c[3];
    if (scheme == 0) {
      const double hue = static_cast<double>(i) / (T - 1) * 359.0;
      const int sector = static_cast<int>(std::floor(hue / 60.0));
      const double f = hue / 60.0 - sector;
      double r, g, b;
      switch (sector) {
        case 0:
          r = 1, g = f, b = 0;
          break;
        case 1:
          r = 1 - f, g = 1, b = 0;
          break;
        case 2:
          r = 0, g = 1, b = f;
          break;
        case 3:
          r = 0, g = 1 - f, b = 1;
          break;
        case 4:
          r = f, g = 0, b = 1;
          break;
        default:
          r = 1, g = 0, b = 1 - f;
          break;
      }
      c[0] = static_cast<uint32_t>(r * (T - 1));
      c[1] = static_cast<uint32_t>(g * (T - 1));
      c[2] = static_cast<uint32_t>(b * (T - 1));
    } else {
      for (int j = 0; j < 3; ++j)
        c[j] = periods[j] ? static_cast<uint32_t>(std::sin(i * kPi / periods[j]) * half + half) : 0;
    }
    palette[i] = PaletteEntry{(c[0] * k + 50) / 100, (c[1] * k + 50) / 100, (c[2] * k + 50) / 100};
  }
}

// The field index of rectangle pixel (x, y): the pattern's sum of sines, truncated, divided,
// offset and wrapped around the palette.
struct FieldLaw {
  uint32_t pattern;
  double s;
  double half;
  double cx, cy;  // the rectangle's centre, for the rings
  uint32_t offset;
  uint32_t mask;  // T - 1

  double S(double a) const { return std::sin(a) * half; }

  uint32_t Index(int32_t x, int32_t y) const {
    const double dx = x, dy = y;
    double sum;
    int32_t divisor = 1;
    switch (pattern) {
      case 0:
        sum = S(dx / s) + half;
        break;
      case 1:
        sum = S(dy / s) + half;
        break;
      case 2:
        sum = S((dx + dy) / s) + half;
        break;
      case 3:
        sum = S(dy / s) + S(dx / s) + 2 * half;
        divisor = 2;
        break;
      case 4:
        sum = S(Rings(dx, dy) / s) + half;
        break;
      case 5:
        sum = S((dx + dy) / (2 * s)) + S(dy / s) + S(dx / (2 * s)) +
              S(std::sqrt(dx * dx + dy * dy) / s) + 4 * half;
        divisor = 4;
        break;
      default:
        sum = S(dx / (2 * s)) + S(dy / s) + S(Rings(dx, dy) / s) +
              S(std::sqrt(dx * dx + dy * dy) / s) + 4 * half;
        divisor = 4;
        break;
    }
    const int32_t v = static_cast<int32_t>(sum) / divisor;
    return (static_cast<uint32_t>(v) + offset) & mask;
  }
  double Rings(double dx, double dy) const {
    const double rx = dx - cx, ry = dy - cy;
    return std::sqrt(rx * rx + ry * ry);
  }
};

// Keeps p percent of each sample and adds the palette colour, limited to the top level. A colour
// row takes blue, green and red; a gray row, whose pixels are one sample apart, takes the
// palette colour's gray level (2R + 5G + B + 4) >> 3 in its one sample, so no write leaves the
// row.
template <class Sample>
void BlendRow(Sample* row, int32_t channels, int32_t left, int32_t right, const uint32_t* indices,
              const PaletteEntry* palette, uint32_t keep, uint32_t top) {
  for (int32_t x = left; x < right; ++x) {
    const PaletteEntry& e = palette[indices[x - left]];
    Sample* px = row + static_cast<ptrdiff_t>(x) * channels;
    auto blend = [&](Sample s, uint32_t add) {
      const uint32_t v = (static_cast<uint32_t>(s) * keep + 50) / 100 + add;
      return static_cast<Sample>(v < top ? v : top);
    };
    if (channels == 1) {
      px[0] = blend(px[0], (2 * e.red + 5 * e.green + e.blue + 4) >> 3);
    } else {
      px[0] = blend(px[0], e.blue);
      px[1] = blend(px[1], e.green);
      px[2] = blend(px[2], e.red);
    }
  }
}

int32_t PlasmaWorker(BitmapRecord* bitmap, const PlasmaParams& p) {
  RowAccessGuard ctx;
  int32_t status = ctx.Open(bitmap, 2);
  if (status != STATUS_OK) return status;
  const int32_t bits = RowBitsPerChannel(ctx);
  const int32_t channels = RowChannels(ctx);
  Tracked<uint8_t> row(kFile);
  if (!row.Adopt(AllocRowBuffer(ctx), __LINE__)) return STATUS_NO_MEMORY;
  RECT rect{0, 0, bitmap->Width, bitmap->Height};
  GetRegionBounds(bitmap, nullptr, &rect);
  status = BitmapHasRegion(bitmap) ? BeginRegionPass(ctx) : BeginPass(ctx);
  if (status != STATUS_OK) return status;

  const uint32_t T = 1u << bits;
  const int32_t w = rect.right > rect.left ? rect.right - rect.left : 0;
  const int32_t h = rect.bottom > rect.top ? rect.bottom - rect.top : 0;
  Tracked<PaletteEntry> palette(kFile);
  if (!palette.Alloc(T, __LINE__)) return STATUS_NO_MEMORY;
  BuildPalette(palette, T, p);
  TrackedRows field(kFile);
  if (!field.Alloc(static_cast<size_t>(h), static_cast<size_t>(w) * sizeof(uint32_t), __LINE__))
    return STATUS_NO_MEMORY;
  const FieldLaw law{p.style & 0x0F,
                     p.patternScale / 100.0,
                     static_cast<double>(T / 2),
                     w * 0.5,
                     h * 0.5,
                     p.colorOffset,
                     T - 1};
  // Rows in parallel (framework/parallel.h): the field's rows carry no progress; each thread
  // blends in a row of its own.
  const int32_t slots = RowBands(h);
  SlotRows rows(kFile, row);
  if (!rows.Alloc(slots, RowBufferBytes(ctx), __LINE__)) return STATUS_NO_MEMORY;
  status = ForEachRow(nullptr, 0, h, slots, [&](int32_t, int32_t y) {
    auto* indices = reinterpret_cast<uint32_t*>(field[static_cast<size_t>(y)]);
    for (int32_t x = 0; x < w; ++x) indices[x] = law.Index(x, y);
    return STATUS_OK;
  });
  if (status != STATUS_OK) return status;

  return ForEachRow(ctx, rect.top, rect.bottom, slots, [&](int32_t slot, int32_t y) {
    uint8_t* r = rows[slot];
    const int32_t st = ReadRow(ctx, r, y, 0, 0);
    if (st != STATUS_OK) return st;
    const auto* indices =
        reinterpret_cast<const uint32_t*>(field[static_cast<size_t>(y - rect.top)]);
    if (bits == 16)
      BlendRow(reinterpret_cast<uint16_t*>(r), channels, rect.left, rect.right, indices,
               palette.get(), p.keepPercent, T - 1);
    else
      BlendRow(r, channels, rect.left, rect.right, indices, palette.get(), p.keepPercent, T - 1);
    return StoreRow(ctx, r, y);
  });
}

}  // namespace

extern "C" PXFX_API int32_t PXFX_CALL Px_PlasmaFilterBitmap(BitmapRecord* bitmap,
                                                            const PlasmaParams* params,
                                                            uint32_t flags) {
  if (!bitmap) return STATUS_NULL_BITMAP;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  if (flags != 0) return STATUS_BAD_PARAMETER;

  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (HasRefusedStorage(bitmap)) return STATUS_UNSUPPORTED_STORAGE;
  // A missing record is refused like a missing bitmap, before any field of it is read.
  if (!params) return STATUS_NULL_BITMAP;
  if (params->structSize != sizeof(PlasmaParams)) return STATUS_BAD_STRUCT_SIZE;
  if (params->patternScale == 0) return STATUS_BAD_PARAMETER;
  if ((params->style & 0x0F) > 6 || (params->style & 0xF0) > 48) return STATUS_BAD_PARAMETER;
  // A share kept above 100 percent is refused like any other value out of range; the caller's
  // record is left as it was.
  if (params->keepPercent > 100) return STATUS_BAD_PARAMETER;
  const uint32_t M = SampleMaximum(bitmap);
  if (params->colorOffset > M) return STATUS_BAD_PARAMETER;
  if ((params->style & 0xF0) == 48 &&
      (params->redPeriod > M || params->greenPeriod > M || params->bluePeriod > M))
    return STATUS_BAD_PARAMETER;

  int32_t status = PlasmaWorker(bitmap, *params);
  if (status == STATUS_OK) NotifyBitmapChanged(bitmap);
  return status;
}
