// Extended colored pencil: a pencil picture built from whole-bitmap operations. The short
// pipeline (flags 0x02) sharpens the picture, strokes it along `angle` and sharpens it again,
// then darkens it by a glow copy (the glow filter's map of local contrast), so that edges become
// pencil lines. The full pipeline (0x01) splits the processed rectangle into a dark copy (pixels
// with a sample in 1..127) and a bright copy (a sample in 128..255), strokes the dark part along
// 135 degrees and the bright part along 45 degrees, merges the two, darkens the result by the glow
// copy and writes it back. With 0x10 the caller's picture is kept aside and mixed back in at the
// end. Progress goes out as fixed percentages; every library call runs with the host's callback
// cleared. Pixels outside a region are left as they are.
#include <cstdint>

#include "framework/framework.h"
#include "pxfx/effects.h"

namespace {

using namespace pxfx;

constexpr const char* kFile = "Common/ColoredPencilExt";

struct Params {
  uint32_t dimension, gain, threshold, valueA, valueB, valueC;
  int32_t angle;
};

// The checks both pipelines make before their work; the full one tests the angle 0 instead.
int32_t CommonChecks(const BitmapRecord* bitmap, const Params& p, int32_t angle) {
  if (!bitmap) return STATUS_BAD_PARAMETER;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (HasRefusedStorage(bitmap)) return STATUS_UNSUPPORTED_STORAGE;
  const int32_t bpp = bitmap->BitsPerPixel;
  const uint32_t limit = bpp <= 8 ? 255u : bpp == 12 ? 4095u : 65535u;
  if (p.threshold > limit) return STATUS_BAD_PARAMETER;
  if (p.valueA > 1000) return STATUS_BAD_PARAMETER;
  if (angle < -18000 || angle > 18000) return STATUS_BAD_PARAMETER;
  if (p.valueC > 1000) return STATUS_BAD_PARAMETER;
  return STATUS_OK;
}

// Each library call runs with the host's callback cleared; each percentage with it in place.
class Stages {
 public:
  explicit Stages(void* record) : record_(record) {}
  int32_t Report(int32_t percent) { return ReportPercent(record_, percent); }

 private:
  void* record_;
};

#define PX_QUIET(call)   \
  [&]() -> int32_t {     \
    CallbackGuard quiet; \
    return call;         \
  }()

// A copy of the bitmap in a scratch record of our own, made quietly.
int32_t MakeCopy(ScratchBitmap& copy, BitmapRecord* bitmap, int line) {
  if (!copy.Alloc(line)) return STATUS_NO_MEMORY;
  return PX_QUIET(CopyBitmap(copy, bitmap, PX_BITMAP_RECORD_SIZE));
}

int32_t ShortPipeline(BitmapRecord* bitmap, const Params& p) {
  int32_t status = CommonChecks(bitmap, p, p.angle);
  if (status != STATUS_OK) return status;
  Tracked<uint8_t> record(kFile);
  if (!record.Alloc(kProgressRecordBytes, __LINE__)) return STATUS_NO_MEMORY;
  if ((status = BeginProgress(record)) != STATUS_OK) return status;
  Stages stages(record);

  ScratchBitmap glow(kFile);
  if ((status = MakeCopy(glow, bitmap, __LINE__)) != STATUS_OK) return status;
  if ((status = stages.Report(15)) != STATUS_OK) return status;
  status = PX_QUIET(Px_GlowFilterBitmap(glow, p.dimension, p.gain, p.threshold, 0));
  if (status != STATUS_OK) return status;
  if ((status = stages.Report(30)) != STATUS_OK) return status;
  if ((status = PX_QUIET(ApplyAmountFilter(bitmap, p.valueA, 0))) != STATUS_OK) return status;
  if ((status = stages.Report(45)) != STATUS_OK) return status;
  if ((status = PX_QUIET(ApplyDirectionalFilter(bitmap, p.valueB, p.angle, 1))) != STATUS_OK)
    return status;
  if ((status = stages.Report(60)) != STATUS_OK) return status;
  if ((status = PX_QUIET(ApplyAmountFilter(bitmap, p.valueC, 0))) != STATUS_OK) return status;
  if ((status = stages.Report(75)) != STATUS_OK) return status;
  RECT r{0, 0, bitmap->Width, bitmap->Height};
  GetRegionBounds(bitmap, nullptr, &r);
  if ((status = stages.Report(90)) != STATUS_OK) return status;
  // The glow merge's status counts too: a merge that fails would hand back a picture without
  // its lines as a success.
  status = PX_QUIET(CombineBitmaps(bitmap, r.left, r.top, r.right - r.left, r.bottom - r.top, glow,
                                   r.left, r.top, kCombineDarkenByLight));
  if (status != STATUS_OK) return status;
  return stages.Report(100);
}

// One row of the split: the dark row keeps the pixels with a sample in 1..127, the bright row
// those with a sample in 128..255 (compared on the 8-bit scale), each blacks out the rest.
// Pixels outside the rectangle's columns or the region keep the picture's own values.
template <class S>
void SplitRow(const BitmapRecord* bitmap, int32_t y, const S* in, S* dark, S* bright,
              int32_t channels, int32_t left, int32_t right, size_t rowSamples) {
  for (size_t i = 0; i < rowSamples; ++i) dark[i] = bright[i] = in[i];
  const bool region = BitmapHasRegion(bitmap) != 0;
  for (int32_t x = left; x < right; ++x) {
    if (region && !RegionContains(bitmap, x, y)) continue;
    const size_t i = static_cast<size_t>(x) * static_cast<size_t>(channels);
    bool isDark = false, isBright = false;
    for (int32_t k = 0; k < channels; ++k) {
      const uint32_t v = sizeof(S) == 1 ? in[i + k] : in[i + k] >> 8;
      isDark = isDark || (v >= 1 && v <= 127);
      isBright = isBright || v >= 128;
    }
    for (int32_t k = 0; k < channels; ++k) {
      if (!isDark) dark[i + k] = 0;
      if (!isBright) bright[i + k] = 0;
    }
  }
}

int32_t FullPipeline(BitmapRecord* bitmap, const Params& p) {
  Tracked<uint8_t> record(kFile);
  if (!record.Alloc(kProgressRecordBytes, __LINE__)) return STATUS_NO_MEMORY;
  int32_t status = BeginProgress(record);
  if (status != STATUS_OK) return status;
  if ((status = CommonChecks(bitmap, p, 0)) != STATUS_OK) return status;
  Stages stages(record);

  RowAccessGuard target;
  if ((status = target.Open(bitmap, 2)) != STATUS_OK) return status;
  const int32_t channels = RowChannels(target);
  const int32_t bits = RowBitsPerChannel(target);
  Tracked<uint8_t> targetRow(kFile);
  if (!targetRow.Adopt(AllocRowBuffer(target), __LINE__)) return STATUS_NO_MEMORY;
  if ((status = stages.Report(5)) != STATUS_OK) return status;
  RECT r{0, 0, bitmap->Width, bitmap->Height};
  GetRegionBounds(bitmap, nullptr, &r);
  if ((status = stages.Report(8)) != STATUS_OK) return status;

  ScratchBitmap dark(kFile), bright(kFile);
  RowAccessGuard darkAccess, brightAccess;
  Tracked<uint8_t> darkRow(kFile), brightRow(kFile);
  if ((status = MakeCopy(dark, bitmap, __LINE__)) != STATUS_OK) return status;
  if ((status = darkAccess.Open(dark, 2)) != STATUS_OK) return status;
  if ((status = stages.Report(10)) != STATUS_OK) return status;
  if (!darkRow.Adopt(AllocRowBuffer(darkAccess), __LINE__)) return STATUS_NO_MEMORY;
  if ((status = stages.Report(13)) != STATUS_OK) return status;
  if ((status = MakeCopy(bright, bitmap, __LINE__)) != STATUS_OK) return status;
  if ((status = stages.Report(15)) != STATUS_OK) return status;
  if ((status = brightAccess.Open(bright, 2)) != STATUS_OK) return status;
  if ((status = stages.Report(17)) != STATUS_OK) return status;
  if (!brightRow.Adopt(AllocRowBuffer(brightAccess), __LINE__)) return STATUS_NO_MEMORY;
  if ((status = stages.Report(20)) != STATUS_OK) return status;

  const size_t rowSamples =
      static_cast<size_t>(bitmap->Width > 0 ? bitmap->Width : 0) * static_cast<size_t>(channels);
  for (int32_t y = r.top; y < r.bottom; ++y) {
    if ((status = ReadRow(target, targetRow, y, 0, 0)) != STATUS_OK) return status;
    if (bits == 16)
      SplitRow<uint16_t>(bitmap, y, reinterpret_cast<const uint16_t*>(targetRow.get()),
                         reinterpret_cast<uint16_t*>(darkRow.get()),
                         reinterpret_cast<uint16_t*>(brightRow.get()), channels, r.left, r.right,
                         rowSamples);
    else
      SplitRow<uint8_t>(bitmap, y, targetRow, darkRow, brightRow, channels, r.left, r.right,
                        rowSamples);
    if ((status = WriteRow(darkAccess, darkRow, y, 0, 0)) != STATUS_OK) return status;
    if ((status = WriteRow(brightAccess, brightRow, y, 0, 0)) != STATUS_OK) return status;
    if ((status = stages.Report(20)) != STATUS_OK) return status;
  }

  if ((status = stages.Report(33)) != STATUS_OK) return status;
  ScratchBitmap glow(kFile);
  if ((status = MakeCopy(glow, bitmap, __LINE__)) != STATUS_OK) return status;
  if ((status = stages.Report(35)) != STATUS_OK) return status;
  status = PX_QUIET(Px_GlowFilterBitmap(glow, p.dimension, p.gain, p.threshold, 0));
  if (status != STATUS_OK) return status;
  if ((status = stages.Report(38)) != STATUS_OK) return status;

  const struct {
    BitmapRecord* copy;
    int32_t angle;
    int32_t percents[3];
  } parts[] = {{dark, 13500, {40, 43, 45}}, {bright, 4500, {48, 50, 53}}};
  for (const auto& part : parts) {
    if ((status = PX_QUIET(ApplyAmountFilter(part.copy, p.valueA, 0))) != STATUS_OK) return status;
    if ((status = stages.Report(part.percents[0])) != STATUS_OK) return status;
    status = PX_QUIET(ApplyDirectionalFilter(part.copy, p.valueB, part.angle, 1));
    if (status != STATUS_OK) return status;
    if ((status = stages.Report(part.percents[1])) != STATUS_OK) return status;
    if ((status = PX_QUIET(ApplyAmountFilter(part.copy, p.valueC, 0))) != STATUS_OK) return status;
    if ((status = stages.Report(part.percents[2])) != STATUS_OK) return status;
  }

  // Two read-only passes over the copies' rows, as the stages the progress counts them by.
  const struct {
    RowAccess* access;
    uint8_t* row;
    int32_t first, each;
  } reads[] = {{darkAccess, darkRow, 55, 57}, {brightAccess, brightRow, 70, 73}};
  for (const auto& read : reads) {
    if ((status = stages.Report(read.first)) != STATUS_OK) return status;
    for (int32_t y = r.top; y < r.bottom; ++y) {
      if ((status = ReadRow(read.access, read.row, y, 0, 0)) != STATUS_OK) return status;
      if ((status = stages.Report(read.each)) != STATUS_OK) return status;
    }
  }

  GetRegionBounds(bitmap, nullptr, &r);
  const int32_t w = r.right - r.left, h = r.bottom - r.top;
  if ((status = stages.Report(85)) != STATUS_OK) return status;
  status =
      PX_QUIET(CombineBitmaps(dark, r.left, r.top, w, h, bright, r.left, r.top, kCombineLighten));
  if (status != STATUS_OK) return status;
  if ((status = stages.Report(90)) != STATUS_OK) return status;
  status = PX_QUIET(
      CombineBitmaps(dark, r.left, r.top, w, h, glow, r.left, r.top, kCombineDarkenByLight));
  if (status != STATUS_OK) return status;
  if ((status = stages.Report(95)) != STATUS_OK) return status;
  // The merged copy goes back into the caller's own pixels (and record), which stay the caller's:
  // a bitmap over the host's memory keeps showing the result there.
  status = PX_QUIET(
      CombineBitmaps(bitmap, 0, 0, bitmap->Width, bitmap->Height, dark, 0, 0, kCombineCopy));
  if (status != STATUS_OK) return status;
  return stages.Report(100);
}

}  // namespace

extern "C" PXFX_API int32_t PXFX_CALL
Px_ColoredPencilBitmapExt(BitmapRecord* bitmap, uint32_t dimension, uint32_t gain,
                          uint32_t threshold, uint32_t filterValueA, uint32_t filterValueB,
                          uint32_t filterValueC, int32_t angle, uint32_t flags) {
  const Params p{dimension, gain, threshold, filterValueA, filterValueB, filterValueC, angle};
  // The caller's picture is kept aside only when there is one; a null bitmap is refused by the
  // pipeline's own checks.
  ScratchBitmap saved(kFile);
  const bool keep = (flags & 0x10) != 0 && bitmap;
  if (keep) {
    int32_t status = MakeCopy(saved, bitmap, __LINE__);
    if (status != STATUS_OK) return status;
  }
  int32_t result;
  if (flags & 0x01)
    result = FullPipeline(bitmap, p);
  else if (flags & 0x02)
    result = ShortPipeline(bitmap, p);
  else
    return STATUS_BAD_PARAMETER;
  if (result == STATUS_OK && keep)
    result = PX_QUIET(
        CombineBitmaps(bitmap, 0, 0, bitmap->Width, bitmap->Height, saved, 0, 0, kCombineMix));
  return result;
}
