// The tool's image reading: whatever bytes arrive, decoding them through the image library and
// our glue (content sniffing, the truncated-PNG check, the pixel limit, orientation, colour-space
// and band conversion, strip-by-strip filling of the bitmap) either gives a bitmap of the size
// the header promised or a ToolError: no crash, no sanitizer report, no tracked block left.
#include <vips/vips.h>

#include <cstdint>
#include <cstdlib>

#include "image_io.h"
#include "pxfx/host.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pxfx::cli::SetImageLibraryThreads(1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte chooses the options: autorotation and a pixel limit from 1 to 2^20, so that
  // large headers meet the limit rather than the time budget.
  pxfx::cli::ReadOptions options;
  options.autorotate = (data[0] & 0x80) != 0;
  options.maxPixels = uint64_t{1} << (data[0] & 0x0F) << 5;  // 32 .. 2^20
  try {
    pxfx::cli::Image image = pxfx::cli::DecodeImage(data + 1, size - 1, "input", options);
    const BitmapRecord* b = image.bitmap.get();
    if (uint64_t(b->Width) * uint64_t(b->Height) > options.maxPixels) std::abort();
    // The way back to samples must hold whatever the reader produced.
    const pxfx::cli::RawImage raw = pxfx::cli::RawFromBitmap(b);
    if (raw.pixels.size() != raw.RowBytes() * size_t(raw.height)) std::abort();
  } catch (const pxfx::cli::ToolError&) {
  }
  vips_error_clear();
  if (PxLiveAllocationCount() != 0) std::abort();
  return 0;
}
