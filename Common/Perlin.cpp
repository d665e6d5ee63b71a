// Perlin noise: the seeded fractal gradient noise of clouds, shaped into rings about an origin,
// diagonal stripes, an inverted profile or left plain, mapped onto the gradient from color1 to
// color2 and combined with the picture by replacing it, averaging or a difference weighted with
// `opacity` percent (any other combine mode leaves the pixels as they are). The origin is
// relative to the processed rectangle's top-left corner; `waveFrequency` is in hundredths of a
// radian per pixel and `waveAmplitude` the pattern's gain (rings, stripes) or its offset in
// percent (inverted profile). A region limits the change to its pixels.
#include <cmath>

#include "Common/Clouds.h"
#include "pxfx/effects.h"

namespace {

using namespace pxfx;

constexpr const char* kFile = "Common/Perlin";

enum Pattern : uint32_t { kRings = 0, kStripes = 1, kInverted = 2, kPlain = 3 };
enum Combine : uint32_t { kReplace = 0, kAverage = 1, kDifference = 2 };

struct PerlinShader {
  uint32_t pattern;
  uint32_t combine;
  uint32_t opacity;
  int32_t originX, originY;
  int32_t waveFrequency;
  uint32_t waveAmplitude;

  template <class Sample>
  void operator()(Sample* px, const NoiseRow& row, int32_t x, double V) const {
    constexpr double kFull = sizeof(Sample) == 1 ? 255.0 : 65535.0;
    constexpr int32_t kTop = sizeof(Sample) == 1 ? 255 : 65535;
    if (combine > kDifference) return;
    const double Vs = std::floor(V * kFull);
    const int32_t y = row.y;
    double shaped;
    switch (pattern) {
      case kRings: {
        const double dx = static_cast<double>(x) - originX, dy = static_cast<double>(y) - originY;
        shaped =
            std::sin(std::sqrt(dx * dx + dy * dy) * waveFrequency / 100.0) * Vs * waveAmplitude;
        break;
      }
      case kStripes: {
        // The phase product wraps as a 32-bit integer; the angle itself is a real number.
        const int32_t phase = static_cast<int32_t>(static_cast<uint32_t>(x + y) *
                                                   static_cast<uint32_t>(waveFrequency));
        shaped = std::sin(phase / 100.0) * Vs * waveAmplitude;
        break;
      }
      case kInverted:
        shaped = kFull * (2.0 * kFull / (std::fabs(Vs) + kFull) - 1.0 + waveAmplitude / 100.0);
        break;
      default:
        shaped = Vs;
        break;
    }
    int32_t N = TruncToInt(shaped);
    if (N < 0) N = 0;
    if (N > kTop) N = kTop;
    const double a = opacity;
    for (int32_t k = 0; k < row.channels; ++k) {
      const double M = static_cast<double>(
          static_cast<int32_t>(row.c1[k] / kFull * (kTop - N) + row.c2[k] / kFull * N));
      const double S = px[k];
      double out;
      switch (combine) {
        case kReplace:
          out = M;
          break;
        case kAverage:
          out = (M * 0.5 + S * 0.5) * a / 100.0 + S * (100.0 - a) / 100.0;
          break;
        default: {
          const double D = std::fabs(M - S);
          out = D * (1.0 - D / kFull) * a / 100.0 + D * (100.0 - a) / 100.0;
          break;
        }
      }
      px[k] = static_cast<Sample>(static_cast<int32_t>(out));
    }
  }
};

}  // namespace

extern "C" PXFX_API int32_t PXFX_CALL Px_PerlinBitmap(BitmapRecord* bitmap, uint32_t seed,
                                                      uint32_t frequency, uint32_t octaves,
                                                      uint32_t opacity, COLORREF color1,
                                                      COLORREF color2, int32_t originX,
                                                      int32_t originY, int32_t waveFrequency,
                                                      uint32_t waveAmplitude, uint32_t flags) {
  if (!bitmap) return STATUS_NULL_BITMAP;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  if (flags > 51) return STATUS_BAD_PARAMETER;
  if (frequency > 16) return STATUS_BAD_PARAMETER;
  if (octaves > 16) return STATUS_BAD_PARAMETER;
  if (opacity > 100) return STATUS_BAD_PARAMETER;
  if (waveAmplitude > 100) return STATUS_BAD_PARAMETER;

  PerspectiveGuard perspective(bitmap, 1, 0, true);
  const PerlinShader shader{(flags >> 4) & 3, flags & 0x0F,  opacity,      originX,
                            originY,          waveFrequency, waveAmplitude};
  return NoiseWorker(bitmap, kFile, NoiseSettings{seed, frequency, octaves, color1, color2},
                     shader);
}
