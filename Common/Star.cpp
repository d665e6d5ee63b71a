// Draw star: an antialiased, shaded star in the processed rectangle. The star (centre, points,
// size, inner radius in percent of the outer one, two turns in hundredths of a degree) is drawn
// into a coverage mask the size of the rectangle: its outline is traced as a chain of sub-pixel
// points splatted with bilinear weights, its interior is filled with smooth edges and shaded,
// and the mask is composited onto the picture, channel 0 weighting color1 and channel 2 color2.
//
// Construction: the outer vertices lie on the ellipse of the two radii; `angle` turns the whole
// star and `angle2` turns the inner vertices further, twisting the arms. With starFlags bit 0
// the edges are straight; without it they are curves whose middles are pulled toward the centre
// by adjust1 percent (negative values bulge them outward). adjust2 cuts the tips: by |adjust2|
// percent of the edges, straight for positive values, rounded for negative ones.
//
// Shading (the interior's share of color2 against color1): with bit 0 each arm is two facets
// either side of its ridge, lit from 135 + 1.8 adjust3 degrees (upper left at 0), so the star
// reads as a raised, faceted solid; bit 4 darkens the facets toward the centre as well. Without
// bit 0 the star is shaded radially, color1 at the centre turning to color2 at the tips, with
// adjust3 setting how fast. adjust4 is the contrast (-100 none, 100 full). The outline adds
// intensity to both channels, so it shows as a rim of the two colours together; the middle mask
// row is softened with a 3 x 3 bell before compositing.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "framework/framework.h"
#include "kernel/drawing.h"
#include "pxfx/effects.h"

namespace {

using namespace pxfx;

constexpr const char* kFile = "Common/Star";

constexpr double kPi = 3.1415926535;
constexpr double kTwoPi = 6.283185307;
constexpr double kDegree = kPi / 180.0;
constexpr int32_t kCurveSteps = 16;
constexpr int32_t kOutline = 2;  // the point kind the outline pass splats

// One point of the star, 21 doubles.
struct StarPoint {
  double ox, oy;          // outer vertex
  double nx, ny;          // inner vertex after it (counter-clockwise)
  double px, py;          // inner vertex before it
  double c1x, c1y;        // where the tip cut starts, on the edge from the previous inner vertex
  double c2x, c2y;        // where it ends, on the edge to the next inner vertex
  double dirIn, dirOut;   // directions in degrees of the two edges meeting at the tip
  double lenIn, lenOut;   // their lengths
  double theta;           // the point's direction after the turn, radians
  double k1x, k1y;        // curve control of the edge from the previous inner vertex
  double k2x, k2y;        // and of the edge to the next one
  double facet1, facet2;  // shares of color2 on the facets after and before the ridge
};
static_assert(sizeof(StarPoint) == 21 * sizeof(double), "a point record is 21 doubles");

// One traced outline point; lists end with an empty node.
struct OutlineNode {
  double x, y;
  int32_t edge;
  int32_t kind;
  OutlineNode* next;
};

struct StarShape {
  int32_t n;
  double cx, cy;  // centre, mask coordinates
  uint32_t innerPercent;
  int32_t adjust1, adjust2, adjust3, adjust4;
  uint32_t intensity;  // 0..255
  uint32_t starFlags;
  double A, A2;  // radians
};

// The turn: the point keeps its place on the ellipse of the radii.
void Turn(double cx, double cy, double rx, double ry, double turn, double* x, double* y) {
  if (rx == 0.0 || ry == 0.0) return;  // a flat star has nowhere to turn to
  const double dx = (*x - cx) / rx, dy = (cy - *y) / ry;
  const double r = std::hypot(dx, dy);
  double t = std::atan2(dy, dx) - turn;
  if (t > kTwoPi) t -= kTwoPi;
  *x = cx + rx * r * std::cos(t);
  *y = cy - ry * r * std::sin(t);
}

double Direction(double x0, double y0, double x1, double y1) {
  return std::atan2(y0 - y1, x1 - x0) / kDegree;
}

void BuildPoints(const StarShape& s, double rx, double ry, StarPoint* points) {
  const double step = 360.0 / s.n, half = 360.0 / (2.0 * s.n);
  const double inner = s.innerPercent / 100.0;
  const double light = (135.0 + 1.8 * s.adjust3) * kDegree;
  const double contrast = (s.adjust4 + 100) / 200.0;
  for (int32_t i = 0; i < s.n; ++i) {
    StarPoint& p = points[i];
    const double a = i * step * kDegree, an = (i * step + half) * kDegree,
                 ap = (i * step - half) * kDegree;
    p.ox = s.cx + rx * std::cos(a), p.oy = s.cy - ry * std::sin(a);
    p.nx = s.cx + rx * inner * std::cos(an), p.ny = s.cy - ry * inner * std::sin(an);
    p.px = s.cx + rx * inner * std::cos(ap), p.py = s.cy - ry * inner * std::sin(ap);
    Turn(s.cx, s.cy, rx, ry, s.A, &p.ox, &p.oy);
    Turn(s.cx, s.cy, rx, ry, s.A + s.A2, &p.nx, &p.ny);
    Turn(s.cx, s.cy, rx, ry, s.A + s.A2, &p.px, &p.py);
    p.dirIn = Direction(p.px, p.py, p.ox, p.oy);
    p.dirOut = Direction(p.ox, p.oy, p.nx, p.ny);
    p.lenIn = std::hypot(p.ox - p.px, p.oy - p.py);
    p.lenOut = std::hypot(p.nx - p.ox, p.ny - p.oy);
    p.theta = a - s.A;
    const double cut = std::abs(s.adjust2) / 200.0;
    p.c1x = p.ox + (p.px - p.ox) * cut, p.c1y = p.oy + (p.py - p.oy) * cut;
    p.c2x = p.ox + (p.nx - p.ox) * cut, p.c2y = p.oy + (p.ny - p.oy) * cut;
    // Curve controls: the edge's middle pulled toward the centre.
    const double pull = s.adjust1 / 100.0;
    const double m1x = (p.px + p.ox) / 2, m1y = (p.py + p.oy) / 2;
    const double m2x = (p.ox + p.nx) / 2, m2y = (p.oy + p.ny) / 2;
    p.k1x = m1x + (s.cx - m1x) * pull, p.k1y = m1y + (s.cy - m1y) * pull;
    p.k2x = m2x + (s.cx - m2x) * pull, p.k2y = m2y + (s.cy - m2y) * pull;
    // A facet faces its side of the ridge, 60 degrees off the arm's direction.
    const double after = std::cos(p.theta + 60.0 * kDegree - light);
    const double before = std::cos(p.theta - 60.0 * kDegree - light);
    p.facet1 = 0.45 * (1.0 - after) * contrast;
    p.facet2 = 0.45 * (1.0 - before) * contrast;
  }
}

// The star's outline as one closed polyline, in order, for the fill and the tracing.
int32_t OutlineLength(int32_t n) { return n * (3 * kCurveSteps + 4); }

void Quadratic(double x0, double y0, double kx, double ky, double x1, double y1, double t,
               double* x, double* y) {
  const double u = 1.0 - t;
  *x = u * u * x0 + 2 * u * t * kx + t * t * x1;
  *y = u * u * y0 + 2 * u * t * ky + t * t * y1;
}

int32_t BuildOutline(const StarShape& s, const StarPoint* points, double* xs, double* ys) {
  const bool curved = !(s.starFlags & 1);
  // The tip cut, as a share of each edge measured from the tip.
  const double cut = std::abs(s.adjust2) / 200.0;
  int32_t m = 0;
  auto put = [&](double x, double y) {
    xs[m] = x;
    ys[m] = y;
    ++m;
  };
  for (int32_t i = 0; i < s.n; ++i) {
    const StarPoint& p = points[i];
    // Where the cut starts and ends: on the straight edges, or on the curves.
    double c1x = p.c1x, c1y = p.c1y, c2x = p.c2x, c2y = p.c2y;
    if (curved) {
      Quadratic(p.px, p.py, p.k1x, p.k1y, p.ox, p.oy, 1.0 - cut, &c1x, &c1y);
      Quadratic(p.ox, p.oy, p.k2x, p.k2y, p.nx, p.ny, cut, &c2x, &c2y);
    }
    put(p.px, p.py);
    if (curved) {
      for (int32_t k = 1; k < kCurveSteps; ++k) {
        const double t = k / static_cast<double>(kCurveSteps);
        if (s.adjust2 && t >= 1.0 - cut) break;
        double x, y;
        Quadratic(p.px, p.py, p.k1x, p.k1y, p.ox, p.oy, t, &x, &y);
        put(x, y);
      }
    }
    if (s.adjust2 < 0) {
      for (int32_t k = 0; k <= kCurveSteps / 2; ++k) {
        double x, y;
        Quadratic(c1x, c1y, p.ox, p.oy, c2x, c2y, k / (kCurveSteps / 2.0), &x, &y);
        put(x, y);
      }
    } else if (s.adjust2 > 0) {
      put(c1x, c1y);
      put(c2x, c2y);
    } else {
      put(p.ox, p.oy);
    }
    if (curved) {
      for (int32_t k = 1; k < kCurveSteps; ++k) {
        const double t = k / static_cast<double>(kCurveSteps);
        if (s.adjust2 && t <= cut) continue;
        double x, y;
        Quadratic(p.ox, p.oy, p.k2x, p.k2y, p.nx, p.ny, t, &x, &y);
        put(x, y);
      }
    }
  }
  return m;
}

// The outline's points, one per pixel step along each edge, kept in the lists of their rows.
// Only the stretch of an edge inside the mask is walked, so a star far larger than the picture
// costs no more than its edges across it.
class OutlineLists {
 public:
  explicit OutlineLists(const char* file) : file_(file) {}
  ~OutlineLists() {
    if (heads_) {
      for (int32_t r = 0; r < rows_; ++r) {
        OutlineNode* node = heads_[r];
        while (node && node != &ends_[r]) {
          OutlineNode* next = node->next;
          FreeTracked(node, __LINE__, file_);
          node = next;
        }
      }
    }
    if (heads_) FreeTracked(heads_, __LINE__, file_);
    if (ends_) FreeTracked(ends_, __LINE__, file_);
  }
  OutlineLists(const OutlineLists&) = delete;
  OutlineLists& operator=(const OutlineLists&) = delete;

  bool Alloc(int32_t rows) {
    ends_ = static_cast<OutlineNode*>(
        AllocTracked(static_cast<size_t>(rows), sizeof(OutlineNode), __LINE__, file_));
    if (!ends_) return false;
    heads_ = static_cast<OutlineNode**>(
        AllocTracked(static_cast<size_t>(rows), sizeof(OutlineNode*), __LINE__, file_));
    if (!heads_) return false;
    rows_ = rows;
    for (int32_t r = 0; r < rows; ++r) {
      ends_[r] = OutlineNode{0, 0, 0, 0, nullptr};
      heads_[r] = &ends_[r];
    }
    return true;
  }

  // STATUS_OK or STATUS_NO_MEMORY.
  int32_t Walk(double x0, double y0, double x1, double y1, int32_t edge, int32_t width) {
    const double d = Direction(x0, y0, x1, y1) * kDegree;
    const double cs = std::cos(d), sn = std::sin(d);
    const double length = std::hypot(x1 - x0, y1 - y0);
    if (!(length < 4e9)) return STATUS_OK;
    const int64_t L = static_cast<int64_t>(length);
    // k where x = x0 + k cs lies in 0 .. width and y = y0 - k sn in 0 .. rows - 1.
    double lo = 0.0, hi = static_cast<double>(L - 1);
    auto clip = [&](double start, double slope, double min, double max) {
      if (std::fabs(slope) < 1e-12) {
        if (start < min || start > max) hi = -1.0;
        return;
      }
      double a = (min - start) / slope, b = (max - start) / slope;
      if (a > b) std::swap(a, b);
      lo = std::max(lo, std::floor(a) - 1.0);
      hi = std::min(hi, std::ceil(b) + 1.0);
    };
    clip(x0, cs, 0.0, width);
    clip(y0, -sn, 0.0, rows_ - 1.0);
    // Both ends lie within 0 .. L - 1 before they become integers.
    if (!(lo <= hi) || hi < 0.0) return STATUS_OK;
    const int64_t first = static_cast<int64_t>(std::max(lo, 0.0));
    const int64_t last = static_cast<int64_t>(std::min(hi, static_cast<double>(L - 1)));
    for (int64_t k = first; k <= last; ++k) {
      const double x = x0 + k * cs, y = y0 - k * sn;
      if (!(x >= 0.0 && x <= width && y >= 0.0 && y <= rows_ - 1.0)) continue;
      auto* node = static_cast<OutlineNode*>(AllocTracked(1, sizeof(OutlineNode), __LINE__, file_));
      if (!node) return STATUS_NO_MEMORY;
      const int32_t row = static_cast<int32_t>(y);
      *node = OutlineNode{x, y, edge, kOutline, heads_[row]};
      heads_[row] = node;
    }
    return STATUS_OK;
  }

  const OutlineNode* Row(int32_t r) const { return heads_[r]; }

 private:
  const char* file_;
  OutlineNode** heads_ = nullptr;
  OutlineNode* ends_ = nullptr;
  int32_t rows_ = 0;
};

// Adds the row's outline points into the window rows y (row) and y + 1 (below), channels 0 and
// 2, with their bilinear weights.
void SplatRow(const OutlineNode* node, BilinearWeights* const* table, uint32_t intensity,
              uint8_t* row, uint8_t* below) {
  auto add = [&](uint8_t* r, int64_t x, uint32_t w) {
    const uint32_t v = (intensity * w / 2) / 10000;
    for (int c : {0, 2}) {
      const uint32_t s = r[x * 3 + c] + v;
      r[x * 3 + c] = static_cast<uint8_t>(s > 255 ? 255 : s);
    }
  };
  for (; node && node->next; node = node->next) {
    if (node->kind != kOutline) continue;
    const int64_t x = static_cast<int64_t>(node->x);
    const double fx = node->x - x, fy = node->y - static_cast<int64_t>(node->y);
    const BilinearWeights& w = table[static_cast<int>(100 * fx)][static_cast<int>(100 * fy)];
    add(row, x, w.w[0]);
    add(row, x + 1, w.w[1]);
    add(below, x, w.w[2]);
    add(below, x + 1, w.w[3]);
  }
}

// The interior's coverage (from the smooth fill) split between the two colours.
void ShadeRow(const StarShape& s, double rx, double ry, const StarPoint* unit,
              uint8_t* const* perPoint, const uint8_t* coverage, uint8_t* row, int32_t width,
              int32_t y) {
  const double step = 360.0 / s.n;
  const double contrast = (s.adjust4 + 100) / 200.0;
  const double exponent = std::pow(2.0, s.adjust3 / 50.0);
  for (int32_t x = 0; x < width; ++x) {
    const uint32_t cov = coverage[x];
    if (cov == 0) continue;
    const double ux = rx > 0 ? (x - s.cx) / rx : 0.0, uy = ry > 0 ? (s.cy - y) / ry : 0.0;
    const double rn = std::min(1.0, std::hypot(ux, uy));
    double share;
    if (s.starFlags & 1) {
      // Which arm, and which side of its ridge.
      double phi = std::atan2(uy, ux) / kDegree + s.A / kDegree;
      phi = std::fmod(phi, 360.0);
      if (phi < 0) phi += 360.0;
      const int32_t j = static_cast<int32_t>(std::floor(phi / step + 0.5)) % s.n;
      double delta = phi - j * step;
      if (delta > 180.0) delta -= 360.0;
      share = perPoint[j][delta >= 0 ? 0 : 1] / 255.0;
      if (s.starFlags & 0x10) share = std::min(0.9, share + 0.45 * contrast * (1.0 - rn));
      (void)unit;
    } else {
      share = 0.9 * contrast * std::pow(rn, exponent);
    }
    const double total = cov / 255.0 * s.intensity;
    const uint32_t a = static_cast<uint32_t>(total * (1.0 - share));
    const uint32_t b = static_cast<uint32_t>(total * share);
    const uint32_t v0 = row[x * 3] + a, v2 = row[x * 3 + 2] + b;
    row[x * 3] = static_cast<uint8_t>(v0 > 255 ? 255 : v0);
    row[x * 3 + 2] = static_cast<uint8_t>(v2 > 255 ? 255 : v2);
  }
}

// The middle mask row softened with a 3 x 3 bell (1 2 1, 2 4 2, 1 2 1) / 16, edges repeated.
void SmoothRow(const uint8_t* above, const uint8_t* row, const uint8_t* below, uint8_t* out,
               int32_t width) {
  for (int32_t x = 0; x < width; ++x) {
    const int32_t l = std::max(x - 1, 0), r = std::min(x + 1, width - 1);
    for (int c = 0; c < 3; ++c) {
      const uint32_t s = above[l * 3 + c] + 2u * above[x * 3 + c] + above[r * 3 + c] +
                         2u * row[l * 3 + c] + 4u * row[x * 3 + c] + 2u * row[r * 3 + c] +
                         below[l * 3 + c] + 2u * below[x * 3 + c] + below[r * 3 + c];
      out[x * 3 + c] = static_cast<uint8_t>(s / 16);
    }
  }
}

template <class T>
void CompositeRow(const uint8_t* mask, int32_t width, int32_t left, int32_t channels, const T* c1,
                  const T* c2, T* row) {
  constexpr double kTop = sizeof(T) == 1 ? 255.0 : 65535.0;
  for (int32_t x = 0; x < width; ++x) {
    const double a = mask[x * 3] / 255.0, b = mask[x * 3 + 2] / 255.0;
    if (a == 0.0) continue;
    T* p = row + static_cast<ptrdiff_t>(left + x) * channels;
    for (int32_t c = 0; c < channels; ++c) {
      double v;
      if (b == 0.0)
        v = c1[c] * a + p[c] * (1.0 - a);
      else
        v = c1[c] * a + c2[c] * b + (a + b >= 1.0 ? 0.0 : p[c] * (1.0 - a - b));
      p[c] = static_cast<T>(std::clamp(v, 0.0, kTop));
    }
  }
}

// The polygon (xs, ys; n points) clipped to the box, one side of the box at a time, into out:
// two buffers of `room` x, y pairs, the result in the first; its point count is returned.
int32_t ClipPolygon(const double* xs, const double* ys, int32_t n, int32_t room, double x0,
                    double y0, double x1, double y1, double* out) {
  double* a = out;
  double* b = out + 2 * static_cast<ptrdiff_t>(room);
  int32_t count = n;
  for (int32_t i = 0; i < n; ++i) a[2 * i] = xs[i], a[2 * i + 1] = ys[i];
  for (int side = 0; side < 4 && count > 0; ++side) {
    auto value = [&](double x, double y) { return side < 2 ? x : y; };
    const double edge = side == 0 ? x0 : side == 1 ? x1 : side == 2 ? y0 : y1;
    auto inside = [&](double x, double y) {
      return (side == 0 || side == 2) ? value(x, y) >= edge : value(x, y) <= edge;
    };
    int32_t m = 0;
    for (int32_t i = 0; i < count && m + 2 <= room; ++i) {
      const double px = a[2 * i], py = a[2 * i + 1];
      const int32_t j = (i + 1) % count;
      const double qx = a[2 * j], qy = a[2 * j + 1];
      const bool pin = inside(px, py), qin = inside(qx, qy);
      if (pin) b[2 * m] = px, b[2 * m + 1] = py, ++m;
      if (pin != qin) {
        const double t = (edge - value(px, py)) / (value(qx, qy) - value(px, py));
        b[2 * m] = px + (qx - px) * t, b[2 * m + 1] = py + (qy - py) * t, ++m;
      }
    }
    count = m;
    std::swap(a, b);
  }
  if (a != out)
    for (int32_t i = 0; i < 2 * count; ++i) out[i] = a[i];
  return count;
}

// Reads mask rows into the three-row window, rows beyond the mask repeating its edge rows.
int32_t ReadWindowRow(RowAccess* ctx, uint8_t* buffer, int32_t y, int32_t height) {
  return ReadRow(ctx, buffer, std::clamp(y, 0, height - 1), 0, 0);
}

int32_t StarWorker(BitmapRecord* bitmap, BitmapRecord* mask, const StarShape& s, double rx,
                   double ry, COLORREF color1, COLORREF color2) {
  RowAccessGuard maskCtx, target;
  int32_t status = maskCtx.Open(mask, 2);
  if (status != STATUS_OK) return status;
  status = target.Open(bitmap, 2);
  if (status != STATUS_OK) return status;
  const int32_t maskChannels = RowChannels(maskCtx);
  const size_t maskRowBytes =
      static_cast<size_t>(RowBytes(maskCtx)) + 4u * static_cast<size_t>(maskChannels);
  const int32_t channels = RowChannels(target), bits = RowBitsPerChannel(target);
  const int32_t width = mask->Width, height = mask->Height;

  Tracked<uint8_t*> rows(kFile), view(kFile);
  if (!rows.Alloc(3, __LINE__)) return STATUS_NO_MEMORY;
  if (!view.Alloc(3, __LINE__)) return STATUS_NO_MEMORY;
  Tracked<uint8_t> out(kFile);
  if (!out.Adopt(AllocRowBuffer(target), __LINE__)) return STATUS_NO_MEMORY;
  TrackedRows weights(kFile);
  if (!weights.Alloc(kBilinearSteps, kBilinearSteps * sizeof(BilinearWeights), __LINE__))
    return STATUS_NO_MEMORY;
  TrackedRows window(kFile);
  // The three window rows and one more for the softened middle row.
  if (!window.Alloc(4, maskRowBytes, __LINE__)) return STATUS_NO_MEMORY;
  Tracked<uint8_t*> perPointArray(kFile);
  if (!perPointArray.Alloc(static_cast<size_t>(s.n), __LINE__)) return STATUS_NO_MEMORY;
  FillBytes(perPointArray.get(), 0, static_cast<size_t>(s.n) * sizeof(uint8_t*));
  OutlineLists lists(kFile);
  if (!lists.Alloc(height)) return STATUS_NO_MEMORY;
  // Released with the array: each point's facet shares, bytes 0 and 1.
  struct PerPointGuard {
    uint8_t** slots;
    int32_t n;
    ~PerPointGuard() {
      for (int32_t i = 0; i < n; ++i)
        if (slots[i]) FreeTracked(slots[i], __LINE__, kFile);
    }
  } perPointGuard{perPointArray.get(), s.n};
  for (int32_t i = 0; i < s.n; ++i) {
    perPointArray[static_cast<size_t>(i)] =
        static_cast<uint8_t*>(AllocTracked(4, static_cast<size_t>(maskChannels), __LINE__, kFile));
    if (!perPointArray[static_cast<size_t>(i)]) return STATUS_NO_MEMORY;
  }
  Tracked<StarPoint> unit(kFile), scaled(kFile);
  if (!unit.Alloc(static_cast<size_t>(s.n), __LINE__)) return STATUS_NO_MEMORY;
  if (!scaled.Alloc(static_cast<size_t>(s.n), __LINE__)) return STATUS_NO_MEMORY;
  Tracked<uint8_t> pixel1(kFile), pixel2(kFile);
  if (!pixel1.Alloc(6, __LINE__) || !pixel2.Alloc(6, __LINE__)) return STATUS_NO_MEMORY;

  auto** table = reinterpret_cast<BilinearWeights**>(weights.get());
  FillBilinearWeights(table);
  ColorToWorkingPixel(pixel1, color1, bits, channels);
  ColorToWorkingPixel(pixel2, color2, bits, channels);

  StarShape unitShape = s;
  unitShape.cx = unitShape.cy = 0.0;
  BuildPoints(unitShape, 1.0, 1.0, unit);
  BuildPoints(s, rx, ry, scaled);
  for (int32_t i = 0; i < s.n; ++i) {
    perPointArray[static_cast<size_t>(i)][0] =
        static_cast<uint8_t>(unit[static_cast<size_t>(i)].facet1 * 255.0);
    perPointArray[static_cast<size_t>(i)][1] =
        static_cast<uint8_t>(unit[static_cast<size_t>(i)].facet2 * 255.0);
  }

  // The outline, traced and filled.
  const int32_t capacity = OutlineLength(s.n);
  Tracked<double> xs(kFile), ys(kFile);
  if (!xs.Alloc(static_cast<size_t>(capacity), __LINE__) ||
      !ys.Alloc(static_cast<size_t>(capacity), __LINE__))
    return STATUS_NO_MEMORY;
  const int32_t m = BuildOutline(s, scaled, xs, ys);
  for (int32_t i = 0; i < m; ++i) {
    const int32_t j = (i + 1) % m;
    status = lists.Walk(xs[static_cast<size_t>(i)], ys[static_cast<size_t>(i)],
                        xs[static_cast<size_t>(j)], ys[static_cast<size_t>(j)], i, width);
    if (status != STATUS_OK) return status;
  }
  // The interior's coverage, filled with smooth edges into a gray bitmap of the mask's size.
  ScratchBitmap coverage(kFile);
  if (!coverage.Alloc(__LINE__)) return STATUS_NO_MEMORY;
  status = CreateBitmap(coverage, PX_BITMAP_RECORD_SIZE, 1, width, height, 8, PX_ORDER_RGB, nullptr,
                        1, 0, 0);
  if (status != STATUS_OK) return status;
  status = FillBitmap(coverage, 0);
  if (status != STATUS_OK) return status;
  if (width > 0 && height > 0 && m >= 2) {
    // The fill is clipped to a margin around the mask first: a star far larger than the picture
    // then hands the drawing layer coordinates of the picture's own size.
    const int32_t room = 4 * m + 16;
    Tracked<POINT> polygon(kFile);
    Tracked<double> clipped(kFile);
    if (!polygon.Alloc(static_cast<size_t>(room), __LINE__)) return STATUS_NO_MEMORY;
    if (!clipped.Alloc(static_cast<size_t>(4 * room), __LINE__)) return STATUS_NO_MEMORY;
    const int32_t count =
        ClipPolygon(xs, ys, m, room, -2.0, -2.0, width + 2.0, height + 2.0, clipped);
    for (int32_t i = 0; i < count; ++i)
      polygon[static_cast<size_t>(i)] =
          POINT{TruncToInt(std::floor(clipped[static_cast<size_t>(2 * i)] + 0.5)),
                TruncToInt(std::floor(clipped[static_cast<size_t>(2 * i + 1)] + 0.5))};
    DeviceContextGuard dc;
    if (!dc.Open(coverage)) return STATUS_NO_MEMORY;
    SetDrawAntialias(dc, true);
    SelectedObject brush(dc, CreateTrackedBrush(0xFFFFFF, __LINE__, kFile), __LINE__, kFile);
    SelectedObject pen(dc, CreateTrackedPen(0, 1, 0xFFFFFF, __LINE__, kFile), __LINE__, kFile);
    if (!brush.ok() || !pen.ok()) return STATUS_NO_MEMORY;
    if (count >= 2) Polygon(dc, polygon, count);
  }
  RowAccessGuard coverageCtx;
  status = coverageCtx.Open(coverage, 2);
  if (status != STATUS_OK) return status;
  Tracked<uint8_t> coverageRow(kFile);
  if (!coverageRow.Adopt(AllocRowBuffer(coverageCtx), __LINE__)) return STATUS_NO_MEMORY;

  const RECT progress{0, 0, 1, static_cast<int32_t>(std::min<int64_t>(10LL * height, INT32_MAX))};
  status = BeginRectPass(target, &progress);
  if (status != STATUS_OK) return status;

  // The outline pass: splat each row's points into the rows y and y + 1 of the window.
  uint8_t* above = window[0];
  uint8_t* middle = window[1];
  uint8_t* below = window[2];
  if (height > 0) {
    if ((status = ReadWindowRow(maskCtx, middle, 0, height)) != STATUS_OK) return status;
    if ((status = ReadWindowRow(maskCtx, below, 1, height)) != STATUS_OK) return status;
  }
  for (int32_t y = 0; y < height; ++y) {
    SplatRow(lists.Row(y), table, s.intensity, middle, below);
    status = WriteRow(maskCtx, middle, y, 0, 0);
    if (status != STATUS_OK) return status;
    status = AdvancePassProgress(target, 1);
    if (status != STATUS_OK) return status;
    std::swap(above, middle);
    std::swap(middle, below);
    if (y + 1 < height) {
      // The splats of row y + 1 are already in `middle`; row y + 2 comes fresh.
      if ((status = ReadWindowRow(maskCtx, below, y + 2, height)) != STATUS_OK) return status;
      if (y + 2 >= height) CopyBytes(below, middle, maskRowBytes);
    }
  }

  // The shading pass.
  for (int32_t y = 0; y < height; ++y) {
    if ((status = ReadRow(maskCtx, middle, y, 0, 0)) != STATUS_OK) return status;
    if ((status = ReadRow(coverageCtx, coverageRow, y, 0, 0)) != STATUS_OK) return status;
    ShadeRow(s, rx, ry, unit, perPointArray.get(), coverageRow, middle, width, y);
    if ((status = WriteRow(maskCtx, middle, y, 0, 0)) != STATUS_OK) return status;
    if ((status = AdvancePassProgress(target, 8)) != STATUS_OK) return status;
  }

  // The composite pass over the target's rectangle.
  RECT rect{0, 0, bitmap->Width, bitmap->Height};
  GetRegionBounds(bitmap, nullptr, &rect);
  const bool smooth = (s.starFlags & 1) || s.innerPercent >= 4;
  uint8_t* soft = window[3];
  if (height > 0) {
    if ((status = ReadWindowRow(maskCtx, above, 0, height)) != STATUS_OK) return status;
    if ((status = ReadWindowRow(maskCtx, middle, 0, height)) != STATUS_OK) return status;
    if ((status = ReadWindowRow(maskCtx, below, 1, height)) != STATUS_OK) return status;
  }
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* m8 = middle;
    if (smooth) {
      SmoothRow(above, middle, below, soft, width);
      m8 = soft;
    }
    if ((status = ReadRow(target, out, rect.top + y, 0, 0)) != STATUS_OK) return status;
    if (bits == 16)
      CompositeRow(m8, width, rect.left, channels, reinterpret_cast<const uint16_t*>(pixel1.get()),
                   reinterpret_cast<const uint16_t*>(pixel2.get()),
                   reinterpret_cast<uint16_t*>(out.get()));
    else
      CompositeRow(m8, width, rect.left, channels, pixel1.get(), pixel2.get(), out.get());
    if ((status = WriteRow(target, out, rect.top + y, 0, 0)) != STATUS_OK) return status;
    std::swap(above, middle);
    std::swap(middle, below);
    if ((status = ReadWindowRow(maskCtx, below, y + 2, height)) != STATUS_OK) return status;
  }
  NotifyBitmapChanged(mask);
  NotifyBitmapChanged(bitmap);
  return STATUS_OK;
}

bool InAdjustRange(int32_t v) { return v >= -100 && v <= 100; }
bool InAngleRange(int32_t v) { return v >= -36000 && v <= 36000; }

}  // namespace

extern "C" PXFX_API int32_t PXFX_CALL Px_DrawStarBitmap(BitmapRecord* bitmap,
                                                        const StarRecord* star, uint32_t flags) {
  if (flags != 0) return STATUS_BAD_PARAMETER;
  if (!bitmap) return STATUS_NULL_BITMAP;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  if (HasRefusedStorage(bitmap)) return STATUS_UNSUPPORTED_STORAGE;

  // The centre is a point of the upright picture, where the star is drawn: the orientation is
  // turned upright before the centre is tested, and comes back on every path.
  PerspectiveGuard perspective(bitmap, 1, PX_BITMAP_RECORD_SIZE, true);
  RECT rect{0, 0, bitmap->Width, bitmap->Height};
  GetRegionBounds(bitmap, nullptr, &rect);
  if (!star) return STATUS_BAD_PARAMETER;
  if (star->x < rect.left || star->x > rect.right || star->y < rect.top || star->y > rect.bottom)
    return STATUS_BAD_PARAMETER;
  // A star of no points, or of a negative count or size, is refused rather than used to size
  // its tables and walks.
  if (star->pointCount <= 0) return STATUS_BAD_PARAMETER;
  if (star->innerPercent > 100) return STATUS_BAD_PARAMETER;
  if (!InAngleRange(star->angle) || !InAngleRange(star->angle2)) return STATUS_BAD_PARAMETER;
  if (!InAdjustRange(star->adjust1) || !InAdjustRange(star->adjust2) ||
      !InAdjustRange(star->adjust3) || !InAdjustRange(star->adjust4))
    return STATUS_BAD_PARAMETER;
  if (star->starFlags != 0 && star->starFlags != 1 && star->starFlags != 0x11)
    return STATUS_BAD_PARAMETER;
  if (star->width < 0 || star->height < 0) return STATUS_BAD_PARAMETER;

  ScratchBitmap mask(kFile);
  if (!mask.Alloc(__LINE__)) return STATUS_NO_MEMORY;
  GetRegionBounds(bitmap, nullptr, &rect);
  const int32_t kind = (bitmap->Flags & 0x4) ? 128 : 1;
  int32_t status = CreateBitmap(mask, PX_BITMAP_RECORD_SIZE, kind, rect.right - rect.left,
                                rect.bottom - rect.top, 24, PX_ORDER_BGR, nullptr, 1, 0, 0);
  // A mask that could not be made is reported, not painted.
  if (status != STATUS_OK) return status;
  {
    CallbackGuard quiet;
    status = FillBitmap(mask, 0);
  }
  if (status != STATUS_OK) return status;

  StarShape s{};
  s.n = star->pointCount;
  s.innerPercent = star->innerPercent;
  s.adjust1 = star->adjust1;
  s.adjust2 = star->adjust2;
  s.adjust3 = star->adjust3;
  s.adjust4 = star->adjust4;
  s.intensity = (star->intensityPercent * 255u / 100u) % 256u;
  s.starFlags = star->starFlags;
  s.cx = static_cast<double>(star->x) - rect.left;
  s.cy = static_cast<double>(star->y) - rect.top;
  const int32_t angle = star->angle < 0 ? star->angle + 36000 : star->angle;
  const int32_t angle2 = star->angle2 < 0 ? star->angle2 + 36000 : star->angle2;
  s.A = angle * 3.1415926535 / 18000.0;
  s.A2 = angle2 * 3.1415926535 / 18000.0;
  const double rx = static_cast<double>((static_cast<uint32_t>(star->width) + 1) / 2);
  const double ry = static_cast<double>((static_cast<uint32_t>(star->height) + 1) / 2);
  return StarWorker(bitmap, mask, s, rx, ry, star->color1, star->color2);
}
