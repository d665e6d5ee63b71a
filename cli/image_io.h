// Image files: PNG through libpng, JPEG through libjpeg, chosen by the file name's extension.
//
// Bitmap formats: 8-bit gray -> 8 bits per pixel; 16-bit gray -> 16 (ColorOrder gray); RGB ->
// 24 or 48; RGBA -> 32 or 64 (ColorOrder RGB). Palette PNGs become RGB or RGBA, gray+alpha
// becomes RGBA of the same depth. Files are written in the bitmap's own format; a JPEG holds
// only 8-bit gray or RGB, so 16-bit samples are reduced to 8 and alpha is dropped there.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bitmap.h"

namespace pxfx::cli {

enum class ImageType { Unknown, Png, Jpeg };

// From the extension, case-insensitive: .png, .jpg, .jpeg.
ImageType ImageTypeOf(const std::string& path);

// Decoded samples, rows top-down, no padding. 16-bit samples are native uint16_t.
struct RawImage {
  int32_t width = 0;
  int32_t height = 0;
  int channels = 0;  // 1 gray, 2 gray+alpha, 3 RGB, 4 RGBA
  int depth = 8;     // bits per sample: 8 or 16
  std::vector<uint8_t> pixels;

  size_t RowBytes() const {
    return static_cast<size_t>(width) * static_cast<size_t>(channels) * (depth / 8);
  }
  uint32_t Sample(int32_t x, int32_t y, int channel) const;
  void SetSample(int32_t x, int32_t y, int channel, uint32_t value);
};

// Any failure (missing file, not an image, a truncated or corrupt stream, an image too large)
// throws ToolError naming the file; the libraries' own error exits never reach C++ frames.
RawImage ReadPng(const std::string& path);
RawImage ReadJpeg(const std::string& path);
// Writes 1 to 4 channels of 8 or 16 bits. JPEG takes 8-bit gray or RGB only. Both write the
// file whole or not at all (AtomicFile).
void WritePng(const RawImage& image, const std::string& path);
void WriteJpeg(const RawImage& image, const std::string& path, int quality = 92);

Bitmap BitmapFromRaw(const RawImage& image);
RawImage RawFromBitmap(const BitmapRecord* bitmap);
// What a JPEG can hold of an image: 8-bit samples, no alpha.
RawImage ReduceForJpeg(const RawImage& image);

// The tool's entry points: by extension, through the formats above.
RawImage ReadRawImage(const std::string& path);
Bitmap ReadImage(const std::string& path);
void WriteImage(const BitmapRecord* bitmap, const std::string& path);

// A file that appears under its name only when Commit succeeds: the bytes go to a temporary
// file beside it, which is renamed over the name at the end, or removed when the writer gives up.
class AtomicFile {
 public:
  explicit AtomicFile(const std::string& path);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  FILE* file() const { return file_; }
  void Commit();

 private:
  void Discard();

  std::string path_;
  std::string temporary_;
  FILE* file_ = nullptr;
};

// Writes `text` to `path` through an AtomicFile.
void WriteTextFile(const std::string& path, const std::string& text);

}  // namespace pxfx::cli
