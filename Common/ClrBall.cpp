// Colored balls: scatters shaded balls (or flat discs) of random size and colour over the
// processed rectangle. The canvas below is the image (0x100) or, with 0x200, a plain colour or a
// cosine pattern between two colours: bands across the columns or the rows, circular or
// elliptical rings. Each ball takes a palette entry picked at random, mixed with the image pixel
// under its centre and a randomly varied brightness, is laid with anti-aliased coverage and then
// lit by the highlight colour through a shade table for a light from lightAngle (hundredths of a
// degree) at 45 degrees of elevation. Positions, slots (radii), palette entries and brightness
// come from the unseeded generator in that order. Balls are clipped to the rectangle; rows are
// written without a pass, so a region limits the effect by its bounding rectangle only. An empty
// rectangle is left as it is, and an empty palette is refused when there are balls to draw.
#include <cmath>
#include <cstdint>

#include "Common/PointiList.h"
#include "pxfx/effects.h"

namespace {

using namespace pxfx;
using namespace pxfx::dots;

// Px_ColoredBallsBitmap checks the arguments, brings colours and brightness to the working scale
// and passes them in one Params to BallsWorker, which does the rest in memory before it writes a
// row. One Slot per possible radius is built first, so drawing a ball is only a walk over ready
// tables. The source rows stay untouched while DrawBall changes the canvas and cover planes, so
// ball colours do not depend on balls drawn earlier, but the pixels do depend on drawing order.
// Reporter runs through all stages, and a status other than STATUS_OK from it ends the work at
// once.
constexpr const char* kFile = "Common/ClrBall";
constexpr double kPi = 3.1415926535;

// Passes a percentage on only when it differs from the last one sent, so loops may call it on each
// row or ball. Because last starts at 0, an opening report of 0 is swallowed.
struct Reporter {
  void* record;
  int64_t last = 0;
  int32_t Report(int64_t percent) {
    if (percent == last) return STATUS_OK;
    last = percent;
    return ReportPercent(record, static_cast<int32_t>(percent));
  }
};

// One slot's tables: coverage, height and shade over the slot's cut disc.
struct Slot {
  // The three pointers share one allocation that begins at coverage, so only coverage may be
  // freed. A slot whose radius is 0 keeps all three null.
  DiscShape shape;
  uint16_t* coverage;
  uint16_t* height;
  uint16_t* shade;
};

// The slot tables live in one tracked block per slot, released with the slot array.
class Slots {
 public:
  Slots() : array_(kFile) {}
  // Runs on early returns too, when only some slots have their tables; the null test skips those
  // not reached and the zero-radius slot.
  ~Slots() {
    if (!array_) return;
    for (size_t i = 0; i < count_; ++i)
      if (array_[i].coverage) FreeTracked(array_[i].coverage, line_, kFile);
  }
  // A copy would free the same blocks a second time.
  Slots(const Slots&) = delete;
  Slots& operator=(const Slots&) = delete;
  bool Alloc(size_t n, int line) {
    line_ = line;
    if (!array_.Alloc(n, line)) return false;
    // Zeroed before count_ is set, so the destructor never meets an indeterminate coverage
    // pointer.
    FillBytes(array_, 0, n * sizeof(Slot));
    count_ = n;
    return true;
  }
  Slot& operator[](size_t i) { return array_[i]; }
  int line_ = 0;

 private:
  Tracked<Slot> array_;
  size_t count_ = 0;
};

// Fills the shade table by treating the disc as a sphere of radius r and taking the cosine between
// the surface normal and the direction to a point light, scaled to M. It reads coverage, so
// BuildDisc must have run, and it relies on the block being zeroed, since skipped entries are not
// written.
void BuildShade(const Slot& slot, uint32_t lightAngle, uint32_t M) {
  const DiscShape& d = slot.shape;
  const int64_t r = static_cast<int64_t>(d.s);
  // The light stands about one and a half radii from the centre. The half is an integer division,
  // so r = 10 gives 15 but r = 5 gives 7.
  const double dL = static_cast<double>(r + r / 2);
  const double e = kPi / 4;
  // 18000 hundredths of a degree make half a turn: lightAngle 9000 becomes pi / 2, which puts the
  // light along positive dy.
  const double a = lightAngle * kPi / 18000;
  const double Lx = std::cos(a) * std::sin(e) * dL, Ly = std::sin(a) * std::sin(e) * dL,
               Lz = std::cos(e) * dL;
  for (int64_t dy = -d.cy; dy <= d.cy; ++dy)
    for (int64_t dx = -d.cx; dx <= d.cx; ++dx) {
      const size_t k = d.Index(dx, dy);
      // q is the squared height of the sphere above this pixel. Anti-aliased edge pixels can have
      // coverage yet lie on or beyond the sphere's rim; they keep shade 0, which also keeps the
      // square root real.
      const int64_t q = r * r - dx * dx - dy * dy;
      if (slot.coverage[k] == 0 || q <= 0) continue;
      const double pz = std::sqrt(static_cast<double>(q));
      const double nx = dx / static_cast<double>(r), ny = dy / static_cast<double>(r), nz = pz / r;
      const double vx = Lx - dx, vy = Ly - dy, vz = Lz - pz;
      const double len = std::sqrt(vx * vx + vy * vy + vz * vz);
      // With r = 1 the light's distance is 1 as well, so it lies on the sphere itself; the test
      // keeps a point that coincides with it from dividing by zero.
      if (len == 0.0) continue;
      const double v = M * (nx * vx + ny * vy + nz * vz) / len;
      // Surfaces turned away from the light give a negative cosine, which must become 0 before the
      // unsigned cast.
      slot.shade[k] = v > 0.0 ? static_cast<uint16_t>(v) : 0;
    }
}

// What stays the same for all balls of a run. T is null for 16-bit rows, whose branches never use
// it; left is the rectangle's first column within a full row.
struct Ball {
  const uint8_t* T;
  bool depth;
  int32_t channels;
  int32_t left, w, h;
  uint32_t highlight[3];  // in working channel order
};

// S must match the M the shade table was built with: the 8-bit branch uses shade as a weight up to
// 255, the 16-bit branch as one up to 65535. The canvas and cover rows are counted from the top of
// the rectangle.
template <class S>
void DrawBall(const Ball& g, const Slot& slot, uint8_t* const* canvas, uint8_t* const* cover,
              int32_t x, int32_t y, const uint32_t* colour) {
  const DiscShape& d = slot.shape;
  const int32_t c = g.channels;
  // Cuts the offsets to the rectangle, so the inner loops need no bounds test. With x = 3 and cx =
  // 5, x0 is -3 and starts at column 0; with x = 8, w = 10 and cx = 5, x1 is 1 and ends at column
  // 9.
  const int64_t y0 = y - d.cy < 0 ? -static_cast<int64_t>(y) : -d.cy;
  const int64_t y1 = y + d.cy >= g.h ? g.h - 1 - y : d.cy;
  const int64_t x0 = x - d.cx < 0 ? -static_cast<int64_t>(x) : -d.cx;
  const int64_t x1 = x + d.cx >= g.w ? g.w - 1 - x : d.cx;
  for (int64_t dy = y0; dy <= y1; ++dy) {
    const int64_t ty = y + dy;
    S* row = reinterpret_cast<S*>(canvas[ty]) + static_cast<ptrdiff_t>(g.left) * c;
    uint8_t* cov = cover[ty];
    for (int64_t dx = x0; dx <= x1; ++dx) {
      const size_t k = d.Index(dx, dy);
      const uint32_t a = slot.coverage[k];
      if (a == 0) continue;
      const int64_t tx = x + dx;
      S* p = row + tx * c;
      // In depth mode a pixel is hidden only when strictly lower than what is there, so on equal
      // heights the later ball wins. Without depth, later balls always cover earlier ones.
      const bool covered = !(g.depth && slot.height[k] < cov[tx]);
      if (covered) {
        // The centre is recorded as 255 whatever its height, so in depth mode a later ball needs a
        // height of at least 255 to cover it.
        cov[tx] = dx == 0 && dy == 0 ? 255 : static_cast<uint8_t>(slot.height[k]);
        for (int32_t ch = 0; ch < c; ++ch) {
          if constexpr (sizeof(S) == 1) {
            p[ch] = static_cast<S>(Mix8(g.T, p[ch], colour[ch], a));
          } else {
            // Coverage is a weight out of 255 even for 16-bit samples: 1000 under colour 61000 at
            // a = 51 gives (1000 * 204 + 61000 * 51) / 255 = 13000. The products are formed in 64
            // bits.
            const uint64_t m =
                (static_cast<uint64_t>(p[ch]) * (255 - a) + static_cast<uint64_t>(colour[ch]) * a) /
                255;
            p[ch] = static_cast<S>(m > 65535 ? 65535 : m);
          }
        }
      }
      // The highlight is blended into the sample as it now stands, so this must follow the colour
      // blend or the ball's colour would paint over its own light.
      const uint32_t s = slot.shade[k];
      for (int32_t ch = 0; ch < c; ++ch) {
        if constexpr (sizeof(S) == 1) {
          p[ch] = static_cast<S>(Mix8(g.T, p[ch], g.highlight[ch], s));
        } else {
          const uint64_t m = (static_cast<uint64_t>(p[ch]) * (65535 - s) +
                              static_cast<uint64_t>(g.highlight[ch]) * s) /
                             65535;
          p[ch] = static_cast<S>(m > 65535 ? 65535 : m);
        }
      }
    }
  }
}

// The palette is borrowed from the caller and must stay valid until BallsWorker returns.
// ballBrightness is on the working sample scale by the time it gets there.
struct Params {
  int32_t ballCount;
  uint32_t ballRadius, radiusVariation, lightAngle;
  Rgb highlight, back, back2;
  const COLORREF* palette;
  uint32_t paletteCount, ballBrightness, brightnessVariation, patternFrequency, flags;
};

// Working samples of a colour: blue, green, red, or the gray level alone in sample 0.
void WorkingSamples(const Rgb& c, int32_t channels, uint32_t out[3]) {
  if (channels == 1) {
    // Only c.b is read as the gray level. A palette entry, whose three parts differ, is therefore
    // passed with channels 3 and given a weighted gray by BallsWorker.
    out[0] = out[1] = out[2] = c.b;
  } else {
    out[0] = c.b;
    out[1] = c.g;
    out[2] = c.r;
  }
}

// Turns each position into a phase t and uses (cos t + 1) / 2 as the share of back against back2.
// At patternFrequency 100 the phase covers half a wave, from back to back2; at 200 it returns to
// back.
template <class S>
int32_t PaintPattern(const Params& p, uint8_t* const* canvas, const RECT& rect, int32_t channels,
                     const uint8_t* T, Reporter& progress) {
  const uint32_t pattern = p.flags & 0xF;
  const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
  const double f = p.patternFrequency / 100.0;
  const int32_t hw = w / 2, hh = h / 2;
  const double D = std::sqrt(static_cast<double>(w) * w + static_cast<double>(h) * h) * 0.5;
  const double m = w < h ? w : h;
  const double g = (2 * D / m) * (2 * D / m);
  // Squares of the ellipse's half axes. Both sides are stretched by 2D / m, so the shorter half
  // axis equals D: for 400 x 300, D is 250 and the half axes are about 333 and 250.
  const double A = 0.25 * w * static_cast<double>(w) * g, B = 0.25 * h * static_cast<double>(h) * g;
  uint32_t c1[3], c2[3];
  WorkingSamples(p.back, channels, c1);
  WorkingSamples(p.back2, channels, c2);
  for (int32_t y = 0; y < h; ++y) {
    S* row = reinterpret_cast<S*>(canvas[y]) + static_cast<ptrdiff_t>(rect.left) * channels;
    for (int32_t x = 0; x < w; ++x) {
      double t = 0.0;
      bool outside = false;
      const double dx = x - hw, dy = y - hh;
      switch (pattern) {
        case 2:
          t = f * kPi * x / w;
          break;
        case 3:
          t = f * kPi * y / h;
          break;
        default: {
          const double rho = pattern == 4 ? std::sqrt(dx * dx + dy * dy) / D
                                          : std::sqrt(dx * dx / A + dy * dy / B);
          // From the ring limit outwards the weight is 0, which is plain back2 whatever the
          // frequency.
          if (rho >= 1.0)
            outside = true;
          else
            t = f * kPi * rho;
        }
      }
      S* px = row + static_cast<ptrdiff_t>(x) * channels;
      for (int32_t ch = 0; ch < channels; ++ch) {
        if constexpr (sizeof(S) == 1) {
          const uint32_t a = outside ? 0 : static_cast<uint32_t>((std::cos(t) + 1) * 127.5);
          px[ch] = static_cast<S>(Mix8(T, c2[ch], c1[ch], a));
        } else {
          const uint64_t a = outside ? 0 : static_cast<uint64_t>((std::cos(t) + 1) * 32767.5);
          const uint64_t v = (c1[ch] * a + c2[ch] * (65535 - a)) / 65535;
          px[ch] = static_cast<S>(v > 65535 ? 65535 : v);
        }
      }
    }
    int32_t status;
    // Skipping row 0 also protects the division: with h = 1 no other row exists, so h - 1 is never
    // a zero divisor. The other row loops rely on the same test.
    if (y != 0 &&
        (status = progress.Report(15 + (5 * static_cast<int64_t>(y)) / (h - 1))) != STATUS_OK)
      return status;
  }
  return STATUS_OK;
}

// Starts from the full row and counts x from rect.left, so pixels beside the rectangle keep their
// copied values.
template <class S>
void PaintPlain(uint8_t* row, const RECT& rect, int32_t channels, const Rgb& color) {
  S* p = reinterpret_cast<S*>(row);
  for (int32_t x = rect.left; x < rect.right; ++x)
    PaintWorkingPixel<S>(p + static_cast<ptrdiff_t>(x) * channels, channels, color.b, color);
}

int32_t BallsWorker(BitmapRecord* bitmap, const Params& p) {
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
  const uint32_t M = bits == 16 ? 65535u : 255u;

  RECT rect{0, 0, bitmap->Width, bitmap->Height};
  GetRegionBounds(bitmap, nullptr, &rect);
  const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
  const bool empty = w <= 0 || h <= 0;

  // Radii spread over n = 2v + 1 slots, counted in 64 bits.
  const uint64_t v = static_cast<uint64_t>(p.ballRadius) * p.radiusVariation / 100;
  // Radius 10 with variation 50 gives v = 5 and 11 slots for radii 5 to 15. With variation 100
  // slot 0 stands for radius 0; it gets no tables and must never be drawn.
  const uint64_t n = 2 * v + 1;
  if (n > SIZE_MAX / sizeof(Slot)) return STATUS_NO_MEMORY;
  Slots slots;
  if (!slots.Alloc(static_cast<size_t>(n), __LINE__)) return STATUS_NO_MEMORY;
  Reporter progress{record.get()};
  for (uint64_t i = 0; i < n; ++i) {
    const uint64_t r = p.ballRadius - v + i;
    if (r == 0) continue;
    Slot& slot = slots[static_cast<size_t>(i)];
    // An empty rectangle is passed as 1 x 1, because the tables are built before the early return
    // for it.
    slot.shape = ShapeFor(r, empty ? 1 : w, empty ? 1 : h);
    const size_t entries = slot.shape.Entries();
    if (entries > SIZE_MAX / (3 * sizeof(uint16_t))) return STATUS_NO_MEMORY;
    auto* block =
        static_cast<uint16_t*>(AllocTracked(3 * entries, sizeof(uint16_t), slots.line_, kFile));
    if (!block) return STATUS_NO_MEMORY;
    FillBytes(block, 0, 3 * entries * sizeof(uint16_t));
    // Stored in the slot straight away, so that Slots releases the block if a later step returns
    // early.
    slot.coverage = block;
    slot.height = block + entries;
    slot.shade = block + 2 * entries;
    // The order matters: both the heights and the shade are worked out from the finished coverage.
    BuildDisc(slot.shape, slot.coverage);
    BuildHeights(slot.shape, slot.coverage, slot.height);
    BuildShade(slot, p.lightAngle, M);
    const int64_t percent = n == 1 ? 10 : static_cast<int64_t>(10 * i / (n - 1));
    if ((n == 1 || i != 0) && (status = progress.Report(percent)) != STATUS_OK) return status;
  }

  const size_t rowSize = static_cast<size_t>(RowBytes(access)) + 4u * static_cast<size_t>(channels);
  Tracked<uint8_t> T(kFile);
  // Only the 8-bit blends go through the table, so it is left unallocated for 16-bit rows.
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
        (status = progress.Report(10 + (5 * static_cast<int64_t>(i)) / (h - 1))) != STATUS_OK)
      return status;
  }
  // Whole rows are copied, not just the rectangle, because whole rows are written back at the end
  // and the pixels beside it must return unchanged.
  for (int32_t i = 0; i < h; ++i) CopyBytes(planes.canvas[i], planes.source[i], rowSize);
  if ((p.flags & 0xF00) == 0x200) {
    const uint32_t pattern = p.flags & 0xF;
    if (pattern == 1) {
      for (int32_t i = 0; i < h; ++i) {
        if (bits == 16)
          PaintPlain<uint16_t>(planes.canvas[i], rect, channels, p.back);
        else
          PaintPlain<uint8_t>(planes.canvas[i], rect, channels, p.back);
      }
    } else if (pattern >= 2 && pattern <= 5) {
      status = bits == 16
                   ? PaintPattern<uint16_t>(p, planes.canvas.get(), rect, channels, T, progress)
                   : PaintPattern<uint8_t>(p, planes.canvas.get(), rect, channels, T, progress);
      if (status != STATUS_OK) return status;
    } else {
      return STATUS_BAD_PARAMETER;
    }
  }

  Ball g{T, (p.flags & 0xF0) == 0x20, channels, rect.left, w, h, {}};
  WorkingSamples(p.highlight, channels, g.highlight);
  const bool multiply = (p.flags & 0xF000) == 0x1000;
  // The largest brightness deviation: brightness 200 with variation 25 gives 50. A draw of d = -30
  // then yields 200 - 15 = 185.
  const int64_t Vr =
      static_cast<int64_t>(static_cast<uint64_t>(p.ballBrightness) * p.brightnessVariation / 100);
  const int64_t last = p.ballCount > 2 ? p.ballCount : 2;
  // k advances only at the end of the body, so a draw that lands on the zero-radius slot is
  // repeated and the full count of balls is still drawn.
  for (int32_t k = 0; k < p.ballCount;) {
    const int32_t x = Rand() % w;
    const int32_t y = Rand() % h;
    const uint64_t s = static_cast<uint64_t>(Rand()) % n;
    if (p.ballRadius - v + s == 0) continue;
    const COLORREF entry = p.palette[static_cast<uint32_t>(Rand()) % p.paletteCount];
    const int64_t d = Rand() % 201 - 100;
    int64_t b = static_cast<int64_t>(p.ballBrightness) + (d * Vr) / 100;
    b = b < 0 ? 0 : b > M ? M : b;
    // The ball's colour from the palette entry, the brightness and the image pixel under it.
    uint32_t P[3];
    WorkingSamples(Rgb{RedOf(entry), GreenOf(entry), BlueOf(entry)}, 3, P);
    // The weights add up to 8 and the 4 rounds: white stays 255 and pure red becomes 514 >> 3 =
    // 64.
    if (channels == 1) P[0] = (2 * RedOf(entry) + 5 * GreenOf(entry) + BlueOf(entry) + 4) >> 3;
    uint32_t colour[3] = {0, 0, 0};
    const uint8_t* src = planes.source[y];
    for (int32_t ch = 0; ch < channels; ++ch) {
      // Multiplying by 257 maps 0..255 exactly onto 0..65535.
      const uint64_t pe = bits == 16 ? P[ch] * 257u : P[ch];
      const uint64_t u =
          bits == 16 ? reinterpret_cast<const uint16_t*>(src)[(rect.left + x) * channels + ch]
                     : src[(rect.left + x) * channels + ch];
      // Multiplying scales the image sample by entry plus brightness and can pass M, hence the
      // clamp below: pe = 200, b = 155, u = 128 gives 178. Otherwise b is the entry's share: 0
      // leaves the image sample, M gives the pure entry, and u = 200, pe = 100, b = 51 gives 180.
      const uint64_t c =
          multiply ? (pe + static_cast<uint64_t>(b)) * u / M
                   : ((M - static_cast<uint64_t>(b)) * u + pe * static_cast<uint64_t>(b)) / M;
      colour[ch] = static_cast<uint32_t>(c > M ? M : c);
    }
    const Slot& slot = slots[static_cast<size_t>(s)];
    if (bits == 16)
      DrawBall<uint16_t>(g, slot, planes.canvas.get(), planes.cover.get(), x, y, colour);
    else
      DrawBall<uint8_t>(g, slot, planes.canvas.get(), planes.cover.get(), x, y, colour);
    if (k != 0 &&
        (status = progress.Report(20 + (70 * static_cast<int64_t>(k)) / (last - 1))) != STATUS_OK)
      return status;
    ++k;
  }

  // No row is written before this loop, so an earlier failure or cancel leaves the pixels alone;
  // one inside it leaves the rows above already replaced.
  for (int32_t i = 0; i < h; ++i) {
    status = WriteRow(access, planes.canvas[i], rect.top + i, 0, 0);
    if (status != STATUS_OK) return status;
    if (i != 0 &&
        (status = progress.Report(90 + (10 * static_cast<int64_t>(i)) / (h - 1))) != STATUS_OK)
      return status;
  }
  return STATUS_OK;
}

}  // namespace

// A ballCount of zero or less is accepted and still paints the canvas, which is why an empty
// palette is allowed in that case.
extern "C" PXFX_API int32_t PXFX_CALL Px_ColoredBallsBitmap(
    BitmapRecord* bitmap, int32_t ballCount, uint32_t ballRadius, uint32_t radiusVariation,
    uint32_t lightAngle, COLORREF highlightColor, COLORREF backColor, COLORREF backColor2,
    const COLORREF* palette, uint32_t paletteCount, uint32_t ballBrightness,
    uint32_t brightnessVariation, uint32_t patternFrequency, uint32_t flags) {
  if (!bitmap) return STATUS_NULL_BITMAP;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  if (HasRefusedStorage(bitmap)) return STATUS_UNSUPPORTED_STORAGE;
  if (ballRadius == 0 || radiusVariation > 100 || brightnessVariation > 100 || !palette)
    return STATUS_BAD_PARAMETER;
  // An empty palette leaves nothing to pick a ball's colour from.
  if (paletteCount == 0 && ballCount > 0) return STATUS_BAD_PARAMETER;
  // Each hexadecimal digit is a separate choice: 0xF000 multiplies (0x1000) or blends (0x2000) the
  // ball colour with the image, and 0xF0 draws in order (0x10) or by height (0x20). The lowest
  // digit is checked only for a painted canvas, since it is not read otherwise.
  const uint32_t canvas = flags & 0xF00, kind = flags & 0xF0, mix = flags & 0xF000;
  if ((canvas != 0x100 && canvas != 0x200) || (kind != 0x10 && kind != 0x20) ||
      (mix != 0x1000 && mix != 0x2000))
    return STATUS_BAD_PARAMETER;
  if (canvas == 0x200 && ((flags & 0xF) < 1 || (flags & 0xF) > 5)) return STATUS_BAD_PARAMETER;

  Params p{
      ballCount,    ballRadius,     radiusVariation,     lightAngle,       {},   {}, {}, palette,
      paletteCount, ballBrightness, brightnessVariation, patternFrequency, flags};
  // With the image as canvas these two stay zero and are not read.
  if (canvas == 0x200) {
    p.back = CanvasColor(bitmap, backColor);
    p.back2 = CanvasColor(bitmap, backColor2);
  }
  // The highlight is widened once, with the canvas colours' rule.
  p.highlight = CanvasColor(bitmap, highlightColor);
  if (bitmap->ColorOrder == PX_ORDER_GRAY || bitmap->BitsPerPixel == 48 ||
      bitmap->BitsPerPixel == 64) {
    if (ballBrightness > 65535) return STATUS_BAD_PARAMETER;
    if (bitmap->BitsPerPixel == 12) {
      if (ballBrightness > 4095) return STATUS_BAD_PARAMETER;
      // Brings a 12-bit brightness to the 16-bit scale: 2048 becomes 32768 and the maximum 4095
      // becomes 65520.
      p.ballBrightness = ballBrightness * 16;
    }
  } else if (ballBrightness > 255) {
    return STATUS_BAD_PARAMETER;
  }
  return BallsWorker(bitmap, p);
}
