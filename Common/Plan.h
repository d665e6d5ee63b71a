// The plane machinery shared by the plane effect and the plane bend: the worker that holds the
// whole processed rectangle as source rows, the plane sampler, the footprint averaging along a
// row of the horizontal planes, the fade and the background treatment. Each effect brings its own
// row kernel, which casts the rays and hands the hits to these pieces.
#pragma once

#include <cmath>
#include <cstdint>

#include "framework/framework.h"

namespace pxfx::plane {

constexpr uint32_t kLeftPlane = 0x10;
constexpr uint32_t kRightPlane = 0x20;
constexpr uint32_t kUpperPlane = 0x40;
constexpr uint32_t kLowerPlane = 0x80;
constexpr uint32_t kWallPlanes = kLeftPlane | kRightPlane;
constexpr uint32_t kFloorPlanes = kUpperPlane | kLowerPlane;

constexpr uint32_t kBackgroundMask = 0xFF0F;
constexpr uint32_t kBackgroundFill = 1;
constexpr uint32_t kBackgroundKeep = 2;

constexpr double kPi = 3.1415926535;

// The arguments of one call, checked and converted by the export. The centre is given in the
// worker's view of the bitmap (the plane bend swaps it for the transposed view).
struct PlaneArgs {
  POINT center{0, 0};
  int32_t depthOffset = 0;
  int32_t viewDistance = 0;
  uint32_t planeDistance = 0;
  int32_t repeatCount = -1;
  int32_t angle = 0;
  uint32_t stretchPercent = 100;
  uint32_t fadeStartPercent = 0;
  uint32_t fadeEndPercent = 0;
  int64_t fadeLength = 100;  // fadeDistance x 100, never 0
  Rgb fade{};
  Rgb fill{};
  uint32_t flags = 0;
  double bend = 1.0;  // the plane bend's exponent
};

// Everything a row kernel reads, set up once per call by the worker.
struct PlaneFrame {
  const PlaneArgs* args = nullptr;
  RECT rect{};
  int32_t rw = 0, rh = 0;          // the processed rectangle's width and height
  int32_t width = 0;               // the bitmap's width: the sampler's column limit
  int32_t channels = 1;            // 1 gray, 3 blue, green, red
  uint8_t* const* rows = nullptr;  // rh source rows, row 0 the rectangle's top
  double* prev = nullptr;          // per column: the walls' row coordinate last met there
  uint32_t* seen = nullptr;        // per column: the walls were met there before
  // The centre relative to the rectangle; 64 bits, as the centre is not tested against it.
  int64_t cx = 0, cy = 0;
  double kX = 1.0, kY = 1.0;  // how the angle scales the rays across and along
  double f = 0.0, f2 = 0.0;   // the view distance and its square
  double s = 1.0;             // depth scale
  double g = 0.0, g0 = 0.0;   // fade slope per unit of ray length, fade share at the eye
  uint32_t background = kBackgroundFill;
};

// Row kernels: compute the processed rectangle's pixels of output row y in place.
using PlaneRow8 = void (*)(const PlaneFrame& frame, int32_t y, uint8_t* out);
using PlaneRow16 = void (*)(const PlaneFrame& frame, int32_t y, uint16_t* out);

// Tests the bitmap again, opens row access, holds the rectangle's rows, runs the kernel for the
// row depth over every row of the rectangle and releases everything on every path. `file` is the
// calling effect's tag for the tracked allocator.
int32_t RunPlaneWorker(BitmapRecord* bitmap, const PlaneArgs& args, const char* file,
                       PlaneRow8 row8, PlaneRow16 row16);

// Where a pixel goes after the horizontal planes.
enum class Next { Done, Walls, Background };

// The share of a horizontal footprint that ran off the image, carried to the walls.
struct KeptPart {
  bool kept = false;
  double part[3] = {0.0, 0.0, 0.0};
  double weight = 0.0;
};

// The copy a depth coordinate lies in along a plane whose copies are `size` long; false when
// the repeat count does not reach it. In doubles: near the horizon the copy is far beyond int.
bool CopyAllowed(const PlaneFrame& frame, double depth, int32_t size, double* copy);

// One pixel's hit on a horizontal plane (lateral coordinate uH, depth vH, ray length tH):
// samples, averages and fades it (Done), or says the walls are to be tried (Walls) or the pixel
// is background. `last` is the previous column's lateral coordinate in this row; `walls` whether
// there is a pair of walls to fall back on.
template <class T>
Next HorizontalPlanes(const PlaneFrame& frame, T* px, double& last, bool enabled, bool walls,
                      double tH, double vH, double uH, KeptPart& kept);

// Sums one bilinear sample per channel at bitmap column col, rectangle row r.
template <class T>
void SamplePlane(const PlaneFrame& frame, double col, double r, double sum[3]);

// Sets the pixel from a footprint of `count` samples where `expected` were due.
template <class T>
void AverageFootprint(const PlaneFrame& frame, T* px, const double sum[3], double count,
                      double expected);

// Blends toward the fade colour by the ray length t; `scale` stretches the slope (the walls).
template <class T>
void FadePixel(const PlaneFrame& frame, T* px, double t, double scale);

// Fill colour in background mode 1; the pixel as read in mode 2.
template <class T>
void PaintBackground(const PlaneFrame& frame, T* px);

// A ray from the eye through the pixel with no usable direction (no length, or none that a
// double can hold) sees no plane.
inline bool HasDirection(double len) { return len > 0.0 && std::isfinite(len); }

}  // namespace pxfx::plane
