// Diffuse glow: a coloured glow spreads from the pixels whose gray level passes a threshold
// (`level` above 0: the bright ones, below 0: the dark ones). A gray copy of the picture becomes
// a two-level mask (0 marks a glow source), the mask is blurred down the columns and then along
// the rows with a bell-shaped kernel whose size follows `spread`, and the blurred mask decides
// how much of the glow colour replaces each pixel: all of it inside a large source area, as
// little as `glowAmount` allows far from every source. At 8 bits a random jitter (`noise`, drawn
// from the generator without seeding it) grains the glow. The column blur is a row pass over the
// copy turned on its side.
#include <algorithm>
#include <cstdint>

#include "framework/framework.h"
#include "pxfx/effects.h"

namespace {

using namespace pxfx;

constexpr const char* kFile = "Common/DifGlow";

// The blur kernel for S: spread s = (2 (S / 10 + 1) + 0.5) / 3, radius trunc(3s).
struct Kernel {
  Tracked<uint16_t> weights{kFile};
  int64_t r = 0;
  uint32_t sum = 0;
  int32_t Build(uint32_t S) {
    const double s = (2 * (S / 10 + 1) + 0.5) / 3;
    r = BlurKernelRadius(s);
    if (r < 0 || !weights.Alloc(static_cast<size_t>(2 * r + 1), __LINE__)) return STATUS_NO_MEMORY;
    sum = FillBlurKernel(weights, s);
    return sum == 0xFFFFFFFFu ? STATUS_NO_MEMORY : STATUS_OK;
  }
};

// Blurs the 8-bit samples of one channel of a row in place over the columns left .. right - 1,
// the kernel taken as symmetric about entry r and the row's ends repeating its end pixels.
void Convolve(const Kernel& k, uint8_t* row, int32_t channels, int32_t channel, int64_t width,
              const RECT& rc, uint32_t* acc) {
  const int64_t last = width - 1, r = k.r;
  const uint16_t* K = k.weights;
  auto at = [&](int64_t x) -> uint32_t { return row[x * channels + channel]; };
  auto edge = [&](int64_t x) {
    uint32_t sum = K[r] * at(x);
    for (int64_t j = 0; j < r; ++j)
      sum += K[j] * (at(std::max<int64_t>(x - r + j, 0)) + at(std::min<int64_t>(x + r - j, last)));
    acc[x] = sum;
  };
  // Where the whole kernel lies inside the row and the samples are contiguous, the sums are
  // gathered one weight at a time over the run of pixels (the same integer terms, so the same
  // sums), which the compiler turns into vector code.
  const int64_t xa = std::max<int64_t>(rc.left, r);
  const int64_t xb = std::min<int64_t>(rc.right, width - r);
  if (channels == 1 && xa < xb) {
    for (int64_t x = rc.left; x < xa; ++x) edge(x);
    for (int64_t x = xb; x < rc.right; ++x) edge(x);
    for (int64_t x = xa; x < xb; ++x) acc[x] = K[r] * static_cast<uint32_t>(row[x]);
    for (int64_t j = 0; j < r; ++j) {
      const uint32_t w = K[j];
      const int64_t back = r - j;
      for (int64_t x = xa; x < xb; ++x)
        acc[x] += w * (static_cast<uint32_t>(row[x - back]) + static_cast<uint32_t>(row[x + back]));
    }
  } else {
    for (int64_t x = rc.left; x < rc.right; ++x) edge(x);
  }
  for (int64_t x = rc.left; x < rc.right; ++x)
    row[x * channels + channel] = static_cast<uint8_t>(std::min<uint32_t>(255, acc[x] / k.sum));
}

RECT MaskRect(const BitmapRecord* copy) {
  RECT rc{0, 0, copy->Width, copy->Height};
  if (BitmapHasRegion(copy)) GetRegionBounds(copy, nullptr, &rc);
  return rc;
}

int32_t MaskPass(BitmapRecord* copy, int32_t level, uint32_t S) {
  Kernel kernel;
  if (kernel.Build(S) != STATUS_OK) return STATUS_NO_MEMORY;
  Tracked<uint8_t> table(kFile);
  if (!table.Alloc(256, __LINE__)) return STATUS_NO_MEMORY;
  const int32_t k = (level * 255) / 1000;
  for (int32_t i = 0; i < 256; ++i)
    table[static_cast<size_t>(i)] = k > 0 ? (i >= 255 - k ? 0 : 255) : (i < -k ? 0 : 255);

  RowAccessGuard access;
  int32_t status = access.Open(copy, 130);
  if (status != STATUS_OK) return status;
  const int32_t channels = RowChannels(access);
  Tracked<uint8_t> row(kFile);
  if (!row.Adopt(AllocRowBuffer(access), __LINE__)) return STATUS_NO_MEMORY;
  Tracked<uint32_t> acc(kFile);
  if (!acc.Alloc(static_cast<size_t>(copy->Width > 0 ? copy->Width : 1), __LINE__))
    return STATUS_NO_MEMORY;
  status =
      BitmapHasRegion(copy) ? BeginRegionPassRange(access, 0, 50) : BeginPassRange(access, 0, 50);
  if (status != STATUS_OK) return status;
  const RECT rc = MaskRect(copy);
  const int64_t samples = static_cast<int64_t>(copy->Width) * channels;
  for (int32_t y = rc.top; y < rc.bottom; ++y) {
    status = ReadRow(access, row, y, 0, 0);
    if (status != STATUS_OK) return status;
    for (int64_t i = 0; i < samples; ++i)
      row[static_cast<size_t>(i)] = table[row[static_cast<size_t>(i)]];
    for (int32_t c = 0; c < channels; ++c) Convolve(kernel, row, channels, c, copy->Width, rc, acc);
    status = WriteRow(access, row, y, 0, 0);
    if (status != STATUS_OK) return status;
  }
  access.Close();
  NotifyBitmapChanged(copy);
  return STATUS_OK;
}

int32_t GlowPass(BitmapRecord* bitmap, BitmapRecord* copy, uint32_t glowAmount, uint32_t S,
                 uint32_t noise, COLORREF color) {
  Kernel kernel;
  if (kernel.Build(S) != STATUS_OK) return STATUS_NO_MEMORY;
  RowAccessGuard maskAccess, access;
  int32_t status = maskAccess.Open(copy, 130);
  if (status != STATUS_OK) return status;
  status = access.Open(bitmap, 2);
  if (status != STATUS_OK) return status;
  const int32_t bits = RowBitsPerChannel(access);
  const int32_t channels = RowChannels(access);
  const int32_t maskChannels = RowChannels(maskAccess);
  Tracked<uint8_t> colour(kFile);
  if (!colour.Alloc(3 * static_cast<size_t>(bits / 8), __LINE__)) return STATUS_NO_MEMORY;
  ColorToWorkingPixel(colour, color, bits, channels);
  // 8 bits: per channel, entry [sample][k] = min(255, colour k / 255 + (255 - k) sample / 255).
  Tracked<uint16_t> blend(kFile);
  if (bits == 8) {
    if (!blend.Alloc(3 * 256 * 256, __LINE__)) return STATUS_NO_MEMORY;
    for (uint32_t c = 0; c < 3; ++c)
      for (uint32_t i = 0; i < 256; ++i)
        for (uint32_t k = 0; k < 256; ++k)
          blend[(c * 256 + i) * 256 + k] = static_cast<uint16_t>(
              std::min<uint32_t>(255, colour[c] * k / 255 + (255 - k) * i / 255));
  }
  Tracked<uint8_t> maskRow(kFile), row(kFile);
  if (!maskRow.Adopt(AllocRowBuffer(maskAccess), __LINE__)) return STATUS_NO_MEMORY;
  if (!row.Adopt(AllocRowBuffer(access), __LINE__)) return STATUS_NO_MEMORY;
  Tracked<uint32_t> acc(kFile);
  if (!acc.Alloc(static_cast<size_t>(copy->Width > 0 ? copy->Width : 1), __LINE__))
    return STATUS_NO_MEMORY;
  status = BitmapHasRegion(copy) ? BeginRegionPassRange(access, 51, 100)
                                 : BeginPassRange(access, 51, 100);
  if (status != STATUS_OK) return status;

  const RECT rc = MaskRect(copy);
  const int32_t n = static_cast<int32_t>((noise * 255 + 500) / 1000);
  const auto* colour16 = reinterpret_cast<const uint16_t*>(colour.get());
  for (int32_t y = rc.top; y < rc.bottom; ++y) {
    status = ReadRow(maskAccess, maskRow, y, 0, 0);
    if (status != STATUS_OK) return status;
    status = ReadRow(access, row, y, 0, 0);
    if (status != STATUS_OK) return status;
    for (int32_t c = 0; c < maskChannels; ++c)
      Convolve(kernel, maskRow, maskChannels, c, copy->Width, rc, acc);
    for (int64_t x = rc.left; x < rc.right; ++x) {
      const uint32_t m = maskRow.get()[x * maskChannels];
      const int32_t w = 255 - static_cast<int32_t>(m * glowAmount / 1000);
      if (bits == 8) {
        const int32_t d = Rand() % (2 * n + 1) - n;
        const int32_t k = std::clamp(w - d, 0, 255);
        uint8_t* px = row.get() + x * channels;
        for (int32_t c = 0; c < channels; ++c)
          px[c] = static_cast<uint8_t>(blend[(static_cast<size_t>(c) * 256 + px[c]) * 256 + k]);
      } else {
        uint16_t* px = reinterpret_cast<uint16_t*>(row.get()) + x * channels;
        for (int32_t c = 0; c < channels; ++c) {
          const uint32_t v = colour16[c] * static_cast<uint32_t>(w) / 255 +
                             px[c] * static_cast<uint32_t>(255 - w) / 255;
          px[c] = static_cast<uint16_t>(std::min<uint32_t>(v, 65535));
        }
      }
    }
    status = WriteRow(access, row, y, 0, 0);
    if (status != STATUS_OK) return status;
  }
  maskAccess.Close();
  access.Close();
  NotifyBitmapChanged(bitmap);
  return STATUS_OK;
}

int32_t DiffuseGlowMain(BitmapRecord* bitmap, int32_t level, uint32_t glowAmount, uint32_t S,
                        uint32_t noise, COLORREF color) {
  ScratchBitmap copy(kFile);
  if (!copy.Alloc(__LINE__)) return STATUS_NO_MEMORY;
  int32_t status = CopyBitmap(copy, bitmap, PX_BITMAP_RECORD_SIZE);
  if (status != STATUS_OK) return status;
  {
    CallbackGuard quiet;
    status = ConvertToGray(copy, 8);
  }
  if (status != STATUS_OK) return status;
  const int32_t made = copy->ViewPerspective;
  ChangeViewPerspective(nullptr, copy, PX_BITMAP_RECORD_SIZE, 5, 0);
  status = MaskPass(copy, level, S);
  if (status != STATUS_OK) return status;
  ChangeViewPerspective(nullptr, copy, PX_BITMAP_RECORD_SIZE, 1, 0);
  status = GlowPass(bitmap, copy, glowAmount, S, noise, color);
  if (status != STATUS_OK) return status;
  ChangeViewPerspective(nullptr, bitmap, PX_BITMAP_RECORD_SIZE, made, 0);
  return STATUS_OK;
}

}  // namespace

extern "C" PXFX_API int32_t PXFX_CALL Px_DiffuseGlowBitmap(BitmapRecord* bitmap, int32_t level,
                                                           uint32_t glowAmount, uint32_t spread,
                                                           uint32_t noise, COLORREF color,
                                                           int32_t flags) {
  if (!bitmap) return STATUS_NULL_BITMAP;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  if (flags != 0) return STATUS_BAD_PARAMETER;
  if (HasRefusedStorage(bitmap)) return STATUS_UNSUPPORTED_STORAGE;
  if (level < -1000 || level > 1000 || glowAmount > 1000 || spread > 1000 || noise > 1000)
    return STATUS_BAD_PARAMETER;

  PerspectiveGuard perspective(bitmap, 1);
  return DiffuseGlowMain(bitmap, level, glowAmount, spread / 4 + 50, noise, color);
}
