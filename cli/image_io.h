// Image files through libvips: every format the installed libvips loads (PNG, JPEG, TIFF, WebP,
// GIF, ...), found by content when reading and by the name's extension (or --format) when
// writing; "-" is standard input or output.
//
// Bitmap formats: 8-bit gray -> 8 bits per pixel; 16-bit gray -> 16 (ColorOrder gray); RGB ->
// 24 or 48; RGBA -> 32 or 64 (ColorOrder RGB). Gray+alpha becomes RGBA of the same depth and is
// written back as gray+alpha. Samples deeper than 8 bits become 16-bit; other colour spaces
// (CMYK, Lab, ...) are turned into sRGB on reading. A format that holds only 8 bits gets 16-bit
// samples rounded to 8; a JPEG drops alpha.
//
// The ICC profile, EXIF, XMP and the resolution pass from the input to the output. The EXIF
// orientation turns the picture upright on reading (the effect then works on what the user sees)
// and the output says orientation 1; with autorotate off the stored layout and its tag are kept.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bitmap.h"

namespace pxfx::cli {

// Starts libvips once per process (any thread may call it first).
void EnsureImageLibrary();
// Lets libvips use one worker thread per image: the batch runs images in parallel instead.
void SetImageLibraryThreads(int threads);

// Pictures above this many pixels are refused before their pixels are decoded.
constexpr uint64_t kDefaultMaxPixels = uint64_t{1} << 28;  // 268,435,456: 16384 x 16384

struct ReadOptions {
  bool autorotate = true;
  uint64_t maxPixels = kDefaultMaxPixels;
};

// What travels from the input file to the output besides the pixels.
struct ImageMeta {
  std::string loader;  // the format the file was read as: "png", "jpeg", "tiff", "webp", ...
  int channels = 3;    // as read: 1 gray, 2 gray+alpha, 3 RGB, 4 RGBA
  int depth = 8;       // 8 or 16
  std::string icc, exif, xmp;  // raw blobs; empty when absent
  double xres = 0, yres = 0;   // pixels per millimetre; 0 when the file says nothing
  int orientation = 1;         // EXIF orientation still to be written (1 after autorotation)
  bool hasOrientation = false;
  int storedOrientation = 1;  // what the file said
};

struct WriteOptions {
  std::string format;    // "png", "jpeg", ...; empty: from the extension (or the input's format)
  int quality = -1;      // JPEG, WebP, HEIF, TIFF-JPEG: 1..100; -1 the format's default
  int compression = -1;  // PNG: 0..9; -1 the fast default
  bool keepMetadata = true;
};

// The fast default level for PNG: zlib level 1 with the "up" filter, a fifth to a seventh of the
// time of level 6 with every adaptive filter for a file about 10% larger.
constexpr int kDefaultPngCompression = 1;

// A decoded picture and its metadata.
struct Image {
  Bitmap bitmap;
  ImageMeta meta;
};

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

// Any failure (missing file, not an image, a truncated or corrupt stream, a picture above the
// limit) throws ToolError naming the file; "-" reads standard input.
Image ReadImageFile(const std::string& path, const ReadOptions& options = {});
// The same on bytes held in memory; `name` is what messages call them.
Image DecodeImage(const void* data, size_t size, const std::string& name,
                  const ReadOptions& options = {});
Bitmap ReadImage(const std::string& path);
// The picture as it is stored, with its own channels and depth (for masks and tests).
RawImage ReadRawImage(const std::string& path);

// Whether `format` (or, when empty, the extension of `path`) names a format libvips writes.
// Returns the saver's suffix (".png", ".jpg", ...) or an empty string.
std::string SaveSuffix(const std::string& path, const std::string& format);

// Writes the bitmap whole or not at all: into an unnamed file beside `path` that is linked into
// place at the end ("-": standard output, in one piece once encoded). `meta` supplies the
// channels to write back and the metadata.
void WriteImageFile(const BitmapRecord* bitmap, const ImageMeta& meta, const std::string& path,
                    const WriteOptions& options = {});
void WriteImage(const BitmapRecord* bitmap, const std::string& path);
void WriteRawImage(const RawImage& image, const std::string& path);

Bitmap BitmapFromRaw(const RawImage& image);
RawImage RawFromBitmap(const BitmapRecord* bitmap);
// What a JPEG can hold of an image: 8-bit samples, no alpha.
RawImage ReduceForJpeg(const RawImage& image);

// A file that appears under its name only when Commit succeeds: the bytes go to an unnamed file
// in the same directory (O_TMPFILE), which is linked in under a short hidden name and renamed
// over the name at the end; the writer giving up or the process being killed leaves nothing.
// Where the file system has no unnamed files, a short-named temporary takes its place and is
// removed by the signal handlers as well.
class AtomicFile {
 public:
  explicit AtomicFile(const std::string& path);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  int fd() const { return fd_; }
  // Writes every byte or throws.
  void Write(const void* data, size_t size);
  void Commit();

 private:
  void Discard();

  std::string path_;
  std::string directory_;
  int fd_ = -1;
  int slot_ = -1;  // the named temporary's place in the signal handlers' list, or -1
};

// Writes `text` to `path` through an AtomicFile.
void WriteTextFile(const std::string& path, const std::string& text);

// Unlinks every named temporary still open; async-signal-safe, for the signal handlers.
void RemoveTemporariesForSignal();

}  // namespace pxfx::cli
