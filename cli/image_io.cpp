/*
 * Moves pictures between files and memory through libvips. Reading takes in all bytes, opens them
 * lazily, brings the layout to 8- or 16-bit gray or RGB with optional alpha, and only then decodes
 * into a bitmap or a raw sample array. Writing goes the other way: a callback hands bitmap rows to
 * libvips while the saver runs, and the output reaches its final name by a rename once it is
 * complete. A table of temporary names is shared with the signal handling, so that leftovers can
 * be removed when the tool is stopped. Failures surface as ToolError.
 */
#include "image_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vips/vips.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <mutex>
#include <random>

#include "progress.h"

namespace pxfx::cli {
namespace {

std::string Lower(std::string s) {
  // tolower is undefined for negative values, which a plain char above 127 may be; hence the
  // detour through unsigned char.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Call this straight after the failing call: a later one, even a close, may change errno. Where
// something must be cleaned up first, the callers below keep the text in a string.
std::string ErrnoText() { return std::strerror(errno); }

// Copies the bytes because the pointer may be odd, and reading a uint16_t through it directly
// would be undefined. The byte order is that of the machine.
uint16_t Load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
void Store16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

// Owns one libvips object reference.
template <typename T>
struct VipsRef {
  T* p = nullptr;
  VipsRef() = default;
  explicit VipsRef(T* object) : p(object) {}
  ~VipsRef() { Reset(); }
  VipsRef(const VipsRef&) = delete;
  VipsRef& operator=(const VipsRef&) = delete;
  // Takes over the caller's reference without adding one. To move an image between two holders,
  // Reset the target with the pointer and then set the source's p to null, or both would release
  // it.
  void Reset(T* object = nullptr) {
    if (p) g_object_unref(p);
    p = object;
  }
  // For libvips calls that return an object through a pointer argument. The old reference is
  // dropped first, since the call overwrites the pointer.
  T** out() {
    Reset();
    return &p;
  }
};
using ImageRef = VipsRef<VipsImage>;

// libvips' last error as one line, and the buffer cleared for the next call.
std::string LibraryMessage() {
  // The text has to be copied before the clear, which empties the very buffer it comes from.
  // "a\nb\n" comes out as "a;b".
  std::string text = vips_error_buffer();
  vips_error_clear();
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  for (char& c : text)
    if (c == '\n') c = ';';
  return text.empty() ? "the image library gave up" : text;
}

[[noreturn]] void Fail(const std::string& name, const std::string& what) {
  throw ToolError(name + ": " + what);
}

// All formats other than the two 8-bit ones count as deep, 32-bit and floating-point samples
// included; OpenPicture brings those to 16 bits.
bool Deep(VipsBandFormat format) {
  return format != VIPS_FORMAT_UCHAR && format != VIPS_FORMAT_CHAR;
}

std::string LoaderFormat(const char* loader) {
  // "VipsForeignLoadJpegBuffer" -> "jpegload_buffer" -> "jpeg"
  const char* nickname = loader ? vips_nickname_find(g_type_from_name(loader)) : nullptr;
  std::string name = nickname ? nickname : "";
  const size_t at = name.find("load");
  if (at != std::string::npos) name.resize(at);
  return name;
}

// Returns a copy, so it outlives the image. A missing field and an unreadable one both give an
// empty string, and the error is cleared so that it does not turn up in the message of a later
// failure.
std::string BlobOf(VipsImage* image, const char* field) {
  if (!vips_image_get_typeof(image, field)) return {};
  const void* data = nullptr;
  size_t size = 0;
  if (vips_image_get_blob(image, field, &data, &size) != 0 || !data) {
    vips_error_clear();
    return {};
  }
  return std::string(static_cast<const char*>(data), size);
}

// Opens the bytes as a picture of 8- or 16-bit gray, gray+alpha, RGB or RGBA, upright when asked,
// and fills `meta`. The bytes must outlive the returned image.
void OpenPicture(const void* data, size_t size, const std::string& name, const ReadOptions& options,
                 ImageMeta* meta, ImageRef* result) {
  EnsureImageLibrary();
  if (size == 0) Fail(name, "the file is empty");
  const char* loader = vips_foreign_find_load_buffer(data, size);
  if (!loader) {
    vips_error_clear();
    Fail(name, "not a picture in a format this tool reads");
  }
  meta->loader = LoaderFormat(loader);
  // The PNG reader stops once it has the pixels; a file cut short after them is still refused.
  static const uint8_t kPngEnd[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  // The size is tested first because the subtraction in the comparison would wrap around for a
  // file shorter than the end marker.
  if (meta->loader == "png" &&
      (size < sizeof kPngEnd ||
       std::memcmp(static_cast<const uint8_t*>(data) + size - sizeof kPngEnd, kPngEnd,
                   sizeof kPngEnd) != 0))
    Fail(name, "the file ends too early (truncated PNG)");
  // Pixels are decoded only when asked for: the header alone gives the size and orientation.
  ImageRef image(vips_image_new_from_buffer(data, size, "", "access", VIPS_ACCESS_SEQUENTIAL,
                                            "fail_on", VIPS_FAIL_ON_TRUNCATED, nullptr));
  if (!image.p) Fail(name, LibraryMessage());
  // Multiplied in 64 bits, as 70000 x 70000 = 4900000000 does not fit in 32. The test comes before
  // any pixel is decoded, so a small file that declares a huge picture is refused early. A picture
  // of exactly the limit passes.
  const uint64_t pixels = uint64_t(image.p->Xsize) * uint64_t(image.p->Ysize);
  if (pixels > options.maxPixels)
    Fail(name, "image too large: " + std::to_string(image.p->Xsize) + " x " +
                   std::to_string(image.p->Ysize) + " = " + std::to_string(pixels) +
                   " pixels, above the limit of " + std::to_string(options.maxPixels) +
                   " (--max-pixels raises it)");
  meta->storedOrientation = vips_image_get_orientation(image.p);
  meta->hasOrientation = vips_image_get_typeof(image.p, VIPS_META_ORIENTATION) != 0;
  meta->orientation = meta->storedOrientation;
  // Orientation 1 means the picture is stored upright, so nothing has to be turned and the cheaper
  // sequential reading can stay.
  if (options.autorotate && meta->storedOrientation != 1) {
    // Turning needs the whole picture at hand, so it is read for random access.
    image.Reset(
        vips_image_new_from_buffer(data, size, "", "fail_on", VIPS_FAIL_ON_TRUNCATED, nullptr));
    if (!image.p) Fail(name, LibraryMessage());
    ImageRef upright;
    if (vips_autorot(image.p, upright.out(), nullptr) != 0) Fail(name, LibraryMessage());
    // The turned image keeps its own reference to the one it is computed from, so ours can go. The
    // reference in upright moves to image, and clearing the pointer keeps it from being released
    // twice.
    image.Reset(upright.p);
    upright.p = nullptr;
    // From here on the pixels are upright. SetMetadata writes this value, so a viewer does not
    // turn the picture a second time; storedOrientation still tells what the file said.
    meta->orientation = 1;
  }
  meta->icc = BlobOf(image.p, VIPS_META_ICC_NAME);
  meta->exif = BlobOf(image.p, VIPS_META_EXIF_NAME);
  meta->xmp = BlobOf(image.p, VIPS_META_XMP_NAME);
  meta->xres = image.p->Xres;
  meta->yres = image.p->Yres;

  // Decides between gray and colour before anything is converted. Images without a known colour
  // meaning count as gray up to two bands and as RGB above that.
  const VipsInterpretation interpretation = vips_image_guess_interpretation(image.p);
  const bool deep = Deep(image.p->BandFmt);
  const bool gray = interpretation == VIPS_INTERPRETATION_B_W ||
                    interpretation == VIPS_INTERPRETATION_GREY16 ||
                    (interpretation == VIPS_INTERPRETATION_MULTIBAND && image.p->Bands <= 2);
  const VipsInterpretation target =
      gray ? (deep ? VIPS_INTERPRETATION_GREY16 : VIPS_INTERPRETATION_B_W)
           : (deep ? VIPS_INTERPRETATION_RGB16 : VIPS_INTERPRETATION_sRGB);
  // Brings CMYK, Lab and the like to gray or sRGB at the depth chosen above. Multiband data names
  // no colour space to convert from, so its samples are taken as they are.
  if (interpretation != target && interpretation != VIPS_INTERPRETATION_MULTIBAND) {
    ImageRef converted;
    if (vips_colourspace(image.p, converted.out(), target, nullptr) != 0)
      Fail(name, LibraryMessage());
    image.Reset(converted.p);
    converted.p = nullptr;
  }
  const VipsBandFormat format = deep ? VIPS_FORMAT_USHORT : VIPS_FORMAT_UCHAR;
  // Runs after the colour conversion, whose result may have another sample type than the bitmap
  // code reads. After this step samples are unsigned, of 8 or 16 bits.
  if (image.p->BandFmt != format) {
    ImageRef cast;
    if (vips_cast(image.p, cast.out(), format, nullptr) != 0) Fail(name, LibraryMessage());
    image.Reset(cast.p);
    cast.p = nullptr;
  }
  const bool alpha = vips_image_hasalpha(image.p) != 0;
  const int colour = gray ? 1 : 3;
  int bands = colour + (alpha ? 1 : 0);
  if (image.p->Bands < colour)
    Fail(name, "unsupported layout of " + std::to_string(image.p->Bands) + " bands");
  // The last band is taken as the alpha. With five bands, colour and alpha, bands 0 to 2 and band
  // 4 are joined into four and band 3 is left out.
  if (image.p->Bands != bands) {
    // Extra bands beyond colour and one alpha are dropped.
    ImageRef kept;
    if (alpha) {
      ImageRef first, last;
      if (vips_extract_band(image.p, first.out(), 0, "n", colour, nullptr) != 0 ||
          vips_extract_band(image.p, last.out(), image.p->Bands - 1, nullptr) != 0 ||
          vips_bandjoin2(first.p, last.p, kept.out(), nullptr) != 0)
        Fail(name, LibraryMessage());
    } else if (vips_extract_band(image.p, kept.out(), 0, "n", colour, nullptr) != 0) {
      Fail(name, LibraryMessage());
    }
    image.Reset(kept.p);
    kept.p = nullptr;
    bands = image.p->Bands;
  }
  meta->channels = bands;
  meta->depth = deep ? 16 : 8;
  // Hands the reference to the caller. Pixels may still be undecoded at this point, so damage in
  // the data can show up only when they are read.
  result->Reset(image.p);
  image.p = nullptr;
}

// The pixels strip by strip into a bitmap, so the decoded picture is held once.
Bitmap FillBitmap(VipsImage* image, const ImageMeta& meta, const std::string& name) {
  const bool deep = meta.depth == 16;
  int32_t bits = 0, order = PX_ORDER_RGB;
  // Gray with alpha shares the RGBA formats, since it is spread over four channels below. Only
  // 16-bit gray asks for PX_ORDER_GRAY.
  switch (meta.channels) {
    case 1:
      bits = deep ? 16 : 8;
      if (deep) order = PX_ORDER_GRAY;
      break;
    case 2:
    case 4:
      bits = deep ? 64 : 32;
      break;
    default:
      bits = deep ? 48 : 24;
      break;
  }
  Bitmap bitmap = Bitmap::Create(image->Xsize, image->Ysize, bits, order);
  const int bytes = meta.depth / 8;
  std::vector<uint8_t> row(bitmap.rowBytes());
  VipsRef<VipsRegion> region(vips_region_new(image));
  if (!region.p) Fail(name, LibraryMessage());
  constexpr int kStrip = 64;
  // Strips must be asked for from top to bottom, because the image may be open for sequential
  // access. The last one is shorter: 426 rows make six strips of 64 and one of 42.
  for (int top = 0; top < image->Ysize; top += kStrip) {
    VipsRect rect{0, top, image->Xsize, std::min(kStrip, image->Ysize - top)};
    if (vips_region_prepare(region.p, &rect) != 0) Fail(name, LibraryMessage());
    for (int y = top; y < top + rect.height; ++y) {
      const auto* source = reinterpret_cast<const uint8_t*>(VIPS_REGION_ADDR(region.p, 0, y));
      if (meta.channels == 2) {
        // Gray with alpha has no bitmap format of its own: RGBA of the same depth.
        for (int x = 0; x < image->Xsize; ++x) {
          // Channels 0 to 2 copy the gray sample and channel 3 the alpha, so (g, a) becomes (g, g,
          // g, a). WriteImageFile folds this back to two channels when the metadata says so.
          for (int c = 0; c < 4; ++c)
            std::memcpy(&row[(size_t(x) * 4 + c) * bytes],
                        source + (size_t(x) * 2 + (c == 3 ? 1 : 0)) * bytes, bytes);
        }
        bitmap.SetRow(y, row.data());
      } else {
        bitmap.SetRow(y, source);
      }
    }
  }
  return bitmap;
}

// Reads until end of file, as a pipe may deliver less than asked for at a time. A read broken off
// by a signal is tried again. On false, errno still holds the reason and the bytes read so far
// stay in the string.
bool ReadWhole(int fd, std::string* bytes) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes->append(buffer, static_cast<size_t>(n));
  }
}

std::string ReadFileBytes(const std::string& path) {
  if (path.empty()) throw ToolError("an empty file name was given", kExitUsage);
  std::string bytes;
  if (path == "-") {
    if (!ReadWhole(STDIN_FILENO, &bytes))
      throw ToolError("cannot read standard input: " + ErrnoText());
    return bytes;
  }
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw ToolError("cannot open " + path + ": " + ErrnoText());
  struct stat info {};
  // Opening a directory for reading succeeds and only the read would fail, so it is caught here
  // with a clear message.
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    close(fd);
    throw ToolError("cannot read " + path + ": it is a directory");
  }
  const bool ok = ReadWhole(fd, &bytes);
  // Taken before close, which may overwrite errno. The text means something only when ok is false.
  const std::string why = ErrnoText();
  close(fd);
  if (!ok) throw ToolError("cannot read " + path + ": " + why);
  return bytes;
}

// ---- writing --------------------------------------------------------------------------------

// Formats whose savers keep 16-bit samples; the others get 8.
bool HoldsSixteenBits(const std::string& suffix) {
  // Suffixes are compared exactly, so they must be in lower case with their dot, the way
  // SaveSuffix returns them.
  for (const char* s : {".png", ".tif", ".tiff", ".ppm", ".pgm", ".pnm", ".pam", ".v", ".vips"})
    if (suffix == s) return true;
  return false;
}
bool IsJpeg(const std::string& suffix) {
  return suffix == ".jpg" || suffix == ".jpeg" || suffix == ".jpe" || suffix == ".jfif";
}
bool IsPng(const std::string& suffix) { return suffix == ".png"; }
bool TakesQuality(const std::string& suffix) {
  for (const char* s : {".jpg", ".jpeg", ".jpe", ".jfif", ".webp", ".heic", ".heif", ".avif",
                        ".jp2", ".j2k", ".jxl"})
    if (suffix == s) return true;
  return false;
}

// What the generator reads from: a bitmap in the host API's row format.
struct BitmapSource {
  const BitmapRecord* bitmap;
  int bitmapChannels, bitmapDepth;
  bool twelveBits, bgr;
  int outChannels, outDepth;
};

// Shifts the twelve bits to the top and fills the low four with the highest four: 0x800 becomes
// 0x8008. Zero stays zero, and bits above the twelfth are ignored.
uint32_t Widen12(uint32_t v) { return (v & 0x0FFF) << 4 | (v & 0x0FFF) >> 8; }

// Called by libvips for each area the saver needs, possibly from several threads at once. It
// therefore only reads the shared source and has a row buffer of its own. Errors go back as -1
// with a message in the library's buffer, which SaveImage turns into a ToolError, since an
// exception must not pass through C code.
int GenerateFromBitmap(VipsRegion* out, void*, void* a, void*, gboolean*) {
  const auto* s = static_cast<const BitmapSource*>(a);
  const VipsRect& r = out->valid;
  const int inBytes = s->bitmapDepth / 8, outBytes = s->outDepth / 8;
  const size_t rowBytes = size_t(PxBitmapRowBytes(s->bitmap));
  // g_try_malloc returns null for a size of zero, which would look like a lack of memory; hence at
  // least one byte.
  uint8_t* row = static_cast<uint8_t*>(g_try_malloc(rowBytes ? rowBytes : 1));
  if (!row) {
    vips_error("pxfx", "out of memory");
    return -1;
  }
  int result = 0;
  for (int y = r.top; y < r.top + r.height && result == 0; ++y) {
    if (PxBitmapGetRow(s->bitmap, y, row) != STATUS_OK) {
      vips_error("pxfx", "cannot read row %d of the bitmap", y);
      result = -1;
      break;
    }
    auto* dest = reinterpret_cast<uint8_t*>(VIPS_REGION_ADDR(out, r.left, y));
    // With equal channels, depth and order the bytes can be copied as they are. The bitmap gives
    // whole rows, so the copy starts r.left pixels in, while dest already points at the left edge
    // of the area.
    const bool same = s->bitmapChannels == s->outChannels && s->bitmapDepth == s->outDepth &&
                      !s->twelveBits && !s->bgr;
    if (same) {
      const size_t pixel = size_t(s->outChannels) * outBytes;
      std::memcpy(dest, row + size_t(r.left) * pixel, size_t(r.width) * pixel);
      continue;
    }
    for (int x = r.left; x < r.left + r.width; ++x) {
      uint32_t v[4];
      for (int c = 0; c < s->bitmapChannels; ++c) {
        const uint8_t* p = row + (size_t(x) * s->bitmapChannels + c) * inBytes;
        v[c] = inBytes == 2 ? Load16(p) : *p;
        if (s->twelveBits) v[c] = Widen12(v[c]);
      }
      // Swapped before the gray conversion below, whose weights expect red first.
      if (s->bgr) std::swap(v[0], v[2]);
      uint32_t o[4];
      const bool outAlpha = s->outChannels == 2 || s->outChannels == 4;
      const bool inAlpha = s->bitmapChannels == 4;
      // The weights add up to 1000 and the 500 rounds to nearest. The largest sum, 65535 * 1000 +
      // 500, still fits in 32 bits.
      if (s->outChannels <= 2) {
        // Gray from RGB: equal samples stay what they are.
        o[0] = s->bitmapChannels == 1 ? v[0] : (v[0] * 299 + v[1] * 587 + v[2] * 114 + 500) / 1000;
      } else {
        o[0] = v[0], o[1] = v[1], o[2] = v[2];
      }
      // Alpha is the last output channel, index 1 or 3. A bitmap without alpha gets the highest
      // value of its input depth, which the loop below scales along with the colours.
      if (outAlpha) o[s->outChannels - 1] = inAlpha ? v[3] : (inBytes == 2 ? 0xFFFF : 0xFF);
      for (int c = 0; c < s->outChannels; ++c) {
        uint32_t value = o[c];
        // 257 is the step from 8 to 16 bits; rounding by it gives back every 8-bit value.
        if (inBytes == 2 && outBytes == 1) value = (value + 128) / 257;
        uint8_t* p = dest + (size_t(x - r.left) * s->outChannels + c) * outBytes;
        if (outBytes == 2)
          Store16(p, static_cast<uint16_t>(value));
        else
          *p = static_cast<uint8_t>(value);
      }
    }
  }
  // Errors leave the loop through result instead of returning, so that the buffer is freed on
  // every path from here.
  g_free(row);
  return result;
}

void SetMetadata(VipsImage* image, const ImageMeta& meta, bool keep) {
  if (!keep) return;
  if (!meta.icc.empty())
    vips_image_set_blob_copy(image, VIPS_META_ICC_NAME, meta.icc.data(), meta.icc.size());
  if (!meta.exif.empty())
    vips_image_set_blob_copy(image, VIPS_META_EXIF_NAME, meta.exif.data(), meta.exif.size());
  if (!meta.xmp.empty())
    vips_image_set_blob_copy(image, VIPS_META_XMP_NAME, meta.xmp.data(), meta.xmp.size());
  // Written also when only EXIF is present, because that block may carry an orientation of its
  // own. After autorotation the value is 1 and replaces what the file said.
  if (meta.hasOrientation || meta.orientation != 1 || !meta.exif.empty())
    vips_image_set_int(image, VIPS_META_ORIENTATION, meta.orientation);
}

std::string SaverOptions(const std::string& suffix, const WriteOptions& options) {
  if (IsPng(suffix)) {
    // The fast levels predict each row from the one above, which costs little and gains most;
    // from level 4 on every adaptive filter is tried for the smallest file.
    const int level = options.compression >= 0 ? options.compression : kDefaultPngCompression;
    // Builds the option text that libvips reads after a file suffix. Level 6 gives
    // "[compression=6,filter=all]" and level 2 gives "[compression=2,filter=up]".
    return "[compression=" + std::to_string(level) + (level <= 3 ? ",filter=up]" : ",filter=all]");
  }
  if (TakesQuality(suffix)) {
    const int quality = options.quality > 0 ? options.quality : (IsJpeg(suffix) ? 92 : 90);
    return "[Q=" + std::to_string(quality) + "]";
  }
  return "";
}

// Negative values mean the option was not given. An option that the chosen format cannot use ends
// with a usage error instead of being ignored silently.
void CheckSaverOptions(const std::string& suffix, const WriteOptions& options) {
  if (options.compression >= 0 && !IsPng(suffix))
    throw ToolError("--compression applies to PNG output only", kExitUsage);
  if (options.quality >= 0 && !TakesQuality(suffix))
    throw ToolError("--quality applies to JPEG, WebP, HEIF, AVIF, JPEG 2000 and JPEG XL output",
                    kExitUsage);
}

// write may take only part of the data, so the loop moves on by what was accepted until nothing is
// left. It starts over after an interrupting signal and throws on other errors.
void WriteAll(int fd, const void* data, size_t size, const std::string& name) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw ToolError("cannot write " + name + ": " + ErrnoText());
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
}

// Saves a prepared image whole or not at all.
void SaveImage(VipsImage* image, const std::string& path, const std::string& suffix,
               const WriteOptions& options) {
  const std::string saver = suffix + SaverOptions(suffix, options);
  // Encoded in memory first, so a failure while encoding puts no half picture on standard output.
  if (path == "-") {
    void* buffer = nullptr;
    size_t size = 0;
    if (vips_image_write_to_buffer(image, saver.c_str(), &buffer, &size, nullptr) != 0)
      Fail("standard output", LibraryMessage());
    // WriteAll can throw, for instance when the reader of the pipe is gone; the destructor frees
    // the library's buffer then too.
    struct Free {
      void* p;
      ~Free() { g_free(p); }
    } release{buffer};
    WriteAll(STDOUT_FILENO, buffer, size, "standard output");
    return;
  }
  AtomicFile file(path);
  {
    // The inner block releases the target before Commit, so libvips is done with the descriptor
    // when the file is synced and renamed. If saving fails, the exception destroys file, which
    // discards the temporary and leaves a file already at path untouched.
    VipsRef<VipsTarget> target(vips_target_new_to_descriptor(file.fd()));
    if (!target.p) Fail(path, LibraryMessage());
    if (vips_image_write_to_target(image, saver.c_str(), target.p, nullptr) != 0)
      Fail(path, LibraryMessage());
  }
  file.Commit();
}

// ---- temporaries the signal handlers remove --------------------------------------------------

constexpr int kTemporarySlots = 64;
// Fixed arrays, because a signal handler must not allocate memory or wait for a lock.
char temporaryNames[kTemporarySlots][PATH_MAX];
// State of each slot: 0 free, 2 claimed while the name is being copied, 1 ready. Only names in
// state 1 are removed on a signal.
std::atomic<int> temporaryUsed[kTemporarySlots];

// Returns the slot that now holds the name, or -1 when the name with its closing zero does not fit
// or all slots are taken.
int RegisterTemporary(const std::string& name) {
  if (name.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kTemporarySlots; ++i) {
    int expected = 0;
    // The exchange succeeds for one thread only, so two files never share a slot. State 1 is
    // stored after the copy, so the handler cannot see half a name.
    if (temporaryUsed[i].compare_exchange_strong(expected, 2)) {
      std::memcpy(temporaryNames[i], name.c_str(), name.size() + 1);
      temporaryUsed[i].store(1);
      return i;
    }
  }
  return -1;
}

void ReleaseTemporary(int slot) {
  if (slot >= 0) temporaryUsed[slot].store(0);
}

// Signals that end the tool are held back while a finished file is being put in place.
struct HoldSignals {
  // The mask from before is put back, not simply cleared, so a signal the thread had already
  // blocked stays blocked. A signal that arrives meanwhile stays pending for the thread and is
  // delivered afterwards.
  sigset_t previous;
  HoldSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ, SIGQUIT, SIGPIPE}) sigaddset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, &previous);
  }
  ~HoldSignals() { pthread_sigmask(SIG_SETMASK, &previous, nullptr); }
};

std::string RandomSuffix() {
  static std::atomic<uint64_t> counter{0};
  std::random_device device;
  // The counter makes two calls in one process differ, and the process id does so between
  // processes. Names need not be unique for certain: Commit takes another when one exists.
  const uint64_t v = (uint64_t(device()) << 20) ^ (uint64_t(getpid()) << 8) ^ counter++;
  static const char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string out;
  for (int i = 0; i < 10; ++i) out += kDigits[(v >> (i * 5)) % 36];
  return out;
}

}  // namespace

void EnsureImageLibrary() {
  static std::once_flag once;
  // Runs once however many threads arrive together. If the start fails, the exception leaves the
  // flag unset, so the next call tries again.
  std::call_once(once, [] {
    if (VIPS_INIT("pxfx") != 0) throw ToolError("cannot start the image library");
    // The reader's warnings repeat what its error says; the tool prints the error once.
    g_log_set_handler(
        "VIPS", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE),
        [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
    // No operation cache: a cached result would keep a whole picture alive after its use.
    vips_cache_set_max(0);
  });
}

void SetImageLibraryThreads(int threads) {
  EnsureImageLibrary();
  vips_concurrency_set(threads);
}

// Samples lie row by row with the channels side by side. At width 10 with 3 channels, channel 1 of
// (2, 1) is at (10 + 2) * 3 + 1 = 37, or bytes 74 and 75 at 16 bits. Coordinates are not checked.
uint32_t RawImage::Sample(int32_t x, int32_t y, int channel) const {
  const size_t index = (static_cast<size_t>(y) * width + x) * channels + channel;
  return depth == 16 ? Load16(&pixels[index * 2]) : pixels[index];
}

// The value is cut to the depth, not clamped: 256 stored at 8 bits becomes 0. The pixel array must
// have its full size beforehand.
void RawImage::SetSample(int32_t x, int32_t y, int channel, uint32_t value) {
  const size_t index = (static_cast<size_t>(y) * width + x) * channels + channel;
  if (depth == 16)
    Store16(&pixels[index * 2], static_cast<uint16_t>(value));
  else
    pixels[index] = static_cast<uint8_t>(value);
}

// OpenPicture fills the metadata that FillBitmap needs to choose the bitmap format, so the order
// is fixed. The data may be released after the return, because the bitmap holds the decoded
// pixels.
Image DecodeImage(const void* data, size_t size, const std::string& name,
                  const ReadOptions& options) {
  Image result;
  ImageRef image;
  OpenPicture(data, size, name, options, &result.meta, &image);
  StopHereForTests("read");
  result.bitmap = FillBitmap(image.p, result.meta, name);
  return result;
}

Image ReadImageFile(const std::string& path, const ReadOptions& options) {
  const std::string bytes = ReadFileBytes(path);
  return DecodeImage(bytes.data(), bytes.size(), path == "-" ? "standard input" : path, options);
}

Bitmap ReadImage(const std::string& path) { return ReadImageFile(path).bitmap; }

RawImage ReadRawImage(const std::string& path) {
  const std::string bytes = ReadFileBytes(path);
  const std::string name = path == "-" ? "standard input" : path;
  ImageMeta meta;
  ImageRef image;
  OpenPicture(bytes.data(), bytes.size(), name, ReadOptions{}, &meta, &image);
  RawImage raw;
  raw.width = image.p->Xsize;
  raw.height = image.p->Ysize;
  raw.channels = meta.channels;
  raw.depth = meta.depth;
  size_t size = 0;
  // Decodes the whole picture into memory owned by the library, which is copied and then given
  // back with g_free. Gray with alpha keeps its two channels here, unlike in FillBitmap.
  void* pixels = vips_image_write_to_memory(image.p, &size);
  if (!pixels) Fail(name, LibraryMessage());
  raw.pixels.assign(static_cast<uint8_t*>(pixels), static_cast<uint8_t*>(pixels) + size);
  g_free(pixels);
  if (raw.pixels.size() != raw.RowBytes() * raw.height) Fail(name, "unexpected decoded size");
  return raw;
}

// A given format wins over the extension of the path. The result is a lower-case suffix with its
// dot, such as ".jpg" for "out/A.JPG", or an empty string when there is no suffix or libvips
// cannot save that type.
std::string SaveSuffix(const std::string& path, const std::string& format) {
  EnsureImageLibrary();
  std::string suffix;
  if (!format.empty()) {
    suffix = '.';
    suffix += Lower(format);
  } else {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    // A dot before the last slash belongs to a directory: "a.b/file" has no suffix.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    suffix = Lower(path.substr(dot));
  }
  // A bare dot names no type. Brackets and commas are refused because libvips would read them as
  // saver options once SaverOptions is appended.
  if (suffix.size() < 2 || suffix.find_first_of("[]/,") != std::string::npos) return "";
  const char* saver = vips_foreign_find_save_buffer(suffix.c_str());
  vips_error_clear();
  return saver ? suffix : "";
}

void WriteImageFile(const BitmapRecord* bitmap, const ImageMeta& meta, const std::string& path,
                    const WriteOptions& options) {
  EnsureImageLibrary();
  if (path.empty()) throw ToolError("an empty file name was given", kExitUsage);
  std::string format = options.format;
  // Standard output has no extension to go by, so the picture goes out in the format it came in,
  // or as PNG when that is unknown.
  if (format.empty() && path == "-") format = meta.loader.empty() ? "png" : meta.loader;
  std::string suffix = SaveSuffix(path, format);
  // Some formats can be read but not written, such as SVG. PNG takes their place, but only when no
  // format was asked for.
  if (suffix.empty() && path == "-" && options.format.empty()) suffix = ".png";
  if (suffix.empty())
    throw ToolError(path + ": unknown image type" +
                        (format.empty() ? " (name it .png, .jpg, .tif, .webp ... or give --format)"
                                        : " '" + format + "'"),
                    kExitUsage);
  CheckSaverOptions(suffix, options);

  BitmapSource source{};
  source.bitmap = bitmap;
  switch (bitmap->BitsPerPixel) {
    case 8:
      source.bitmapChannels = 1, source.bitmapDepth = 8;
      break;
    case 12:
      source.bitmapChannels = 1, source.bitmapDepth = 16, source.twelveBits = true;
      break;
    case 16:
      source.bitmapChannels = 1, source.bitmapDepth = 16;
      break;
    case 24:
      source.bitmapChannels = 3, source.bitmapDepth = 8;
      break;
    case 32:
      source.bitmapChannels = 4, source.bitmapDepth = 8;
      break;
    case 48:
      source.bitmapChannels = 3, source.bitmapDepth = 16;
      break;
    case 64:
      source.bitmapChannels = 4, source.bitmapDepth = 16;
      break;
    default:
      throw ToolError("no image file format for " + std::to_string(bitmap->BitsPerPixel) +
                      " bits per pixel");
  }
  source.bgr = source.bitmapChannels >= 3 && bitmap->ColorOrder == PX_ORDER_BGR;
  source.outChannels = source.bitmapChannels;
  // Undoes the spreading done on reading: a gray+alpha input became an RGBA bitmap and is written
  // with two channels again. Its gray is computed from the colours, as an effect may have changed
  // them.
  if (source.bitmapChannels == 4 && meta.channels == 2) source.outChannels = 2;
  // JPEG has no alpha channel, so 4 becomes 3 and 2 becomes 1. The alpha is dropped, not blended
  // with a background.
  if (IsJpeg(suffix) && (source.outChannels == 2 || source.outChannels == 4))
    source.outChannels -= 1;
  // The output is as deep as the bitmap or reduced to 8 bits, never deeper; the generator
  // therefore has no step from 8 to 16 bits.
  source.outDepth = HoldsSixteenBits(suffix) ? source.bitmapDepth : 8;

  ImageRef image(vips_image_new());
  const bool deep = source.outDepth == 16;
  const VipsInterpretation interpretation =
      source.outChannels <= 2 ? (deep ? VIPS_INTERPRETATION_GREY16 : VIPS_INTERPRETATION_B_W)
                              : (deep ? VIPS_INTERPRETATION_RGB16 : VIPS_INTERPRETATION_sRGB);
  // 72 dots per inch where the input said nothing.
  const double xres = meta.xres > 0 ? meta.xres : 72 / 25.4;
  const double yres = meta.yres > 0 ? meta.yres : 72 / 25.4;
  vips_image_init_fields(image.p, bitmap->Width, bitmap->Height, source.outChannels,
                         deep ? VIPS_FORMAT_USHORT : VIPS_FORMAT_UCHAR, VIPS_CODING_NONE,
                         interpretation, xres, yres);
  // This only attaches the callback. The rows are pulled while SaveImage runs, which is why source
  // has to be alive until then.
  if (vips_image_pipelinev(image.p, VIPS_DEMAND_STYLE_THINSTRIP, nullptr) != 0 ||
      vips_image_generate(image.p, nullptr, GenerateFromBitmap, nullptr, &source, nullptr) != 0)
    Fail(path, LibraryMessage());
  SetMetadata(image.p, meta, options.keepMetadata);
  SaveImage(image.p, path, suffix, options);
}

void WriteImage(const BitmapRecord* bitmap, const std::string& path) {
  ImageMeta meta;
  // Zero channels keeps the gray+alpha test in WriteImageFile from matching, so a 32- or 64-bit
  // bitmap is not folded to gray.
  meta.channels = 0;
  WriteImageFile(bitmap, meta, path);
}

void WriteRawImage(const RawImage& raw, const std::string& path) {
  EnsureImageLibrary();
  const std::string suffix = SaveSuffix(path, "");
  if (suffix.empty()) throw ToolError(path + ": unknown image type", kExitUsage);
  const bool deep = raw.depth == 16;
  // The image refers to the samples in raw without copying them, so raw must not change until the
  // save is done. Plain memory says nothing about colour, so the type is set by hand next.
  ImageRef image(vips_image_new_from_memory(raw.pixels.data(), raw.pixels.size(), raw.width,
                                            raw.height, raw.channels,
                                            deep ? VIPS_FORMAT_USHORT : VIPS_FORMAT_UCHAR));
  if (!image.p) Fail(path, LibraryMessage());
  image.p->Type = raw.channels <= 2 ? (deep ? VIPS_INTERPRETATION_GREY16 : VIPS_INTERPRETATION_B_W)
                                    : (deep ? VIPS_INTERPRETATION_RGB16 : VIPS_INTERPRETATION_sRGB);
  SaveImage(image.p, path, suffix, WriteOptions{});
}

// The counterpart of RawFromBitmap, except that gray with alpha becomes RGBA and would come back
// with four channels.
Bitmap BitmapFromRaw(const RawImage& image) {
  if (image.width < 1 || image.height < 1) throw ToolError("the picture is empty");
  const bool deep = image.depth == 16;
  int32_t bits = 0;
  int32_t order = PX_ORDER_RGB;
  int outChannels = image.channels;
  switch (image.channels) {
    case 1:
      bits = deep ? 16 : 8;
      if (deep) order = PX_ORDER_GRAY;
      break;
    case 2:
      outChannels = 4;
      bits = deep ? 64 : 32;
      break;
    case 3:
      bits = deep ? 48 : 24;
      break;
    case 4:
      bits = deep ? 64 : 32;
      break;
    default:
      throw ToolError("unsupported number of channels: " + std::to_string(image.channels));
  }
  Bitmap bitmap = Bitmap::Create(image.width, image.height, bits, order);
  const int bytes = image.depth / 8;
  std::vector<uint8_t> row(bitmap.rowBytes());
  // The rows are filled by offsets computed from width and channels, so a bitmap row of another
  // length, with padding for example, must stop here.
  if (row.size() != static_cast<size_t>(image.width) * outChannels * bytes)
    throw ToolError("unexpected row size for " + std::to_string(bits) + " bits per pixel");
  for (int32_t y = 0; y < image.height; ++y) {
    if (image.channels == 2) {
      for (int32_t x = 0; x < image.width; ++x) {
        const uint32_t gray = image.Sample(x, y, 0), alpha = image.Sample(x, y, 1);
        const uint32_t v[4] = {gray, gray, gray, alpha};
        for (int c = 0; c < 4; ++c) {
          uint8_t* p = &row[(static_cast<size_t>(x) * 4 + c) * bytes];
          if (deep)
            Store16(p, static_cast<uint16_t>(v[c]));
          else
            *p = static_cast<uint8_t>(v[c]);
        }
      }
    } else {
      std::memcpy(row.data(), &image.pixels[image.RowBytes() * y], row.size());
    }
    bitmap.SetRow(y, row.data());
  }
  return bitmap;
}

RawImage RawFromBitmap(const BitmapRecord* bitmap) {
  RawImage image;
  image.width = bitmap->Width;
  image.height = bitmap->Height;
  const int32_t bits = bitmap->BitsPerPixel;
  switch (bits) {
    case 8:
      image.channels = 1, image.depth = 8;
      break;
    case 12:
    case 16:
      image.channels = 1, image.depth = 16;
      break;
    case 24:
      image.channels = 3, image.depth = 8;
      break;
    case 32:
      image.channels = 4, image.depth = 8;
      break;
    case 48:
      image.channels = 3, image.depth = 16;
      break;
    case 64:
      image.channels = 4, image.depth = 16;
      break;
    default:
      throw ToolError("no image file format for " + std::to_string(bits) + " bits per pixel");
  }
  const size_t rowBytes = image.RowBytes();
  // PxBitmapGetRow writes straight into the sample array below, so its row length has to match
  // exactly, or a row would run into the next.
  if (static_cast<size_t>(PxBitmapRowBytes(bitmap)) != rowBytes)
    throw ToolError("unexpected row size for " + std::to_string(bits) + " bits per pixel");
  image.pixels.resize(rowBytes * image.height);
  for (int32_t y = 0; y < image.height; ++y) {
    uint8_t* row = &image.pixels[rowBytes * y];
    const int32_t status = PxBitmapGetRow(bitmap, y, row);
    if (status != STATUS_OK)
      throw ToolError("cannot read row " + std::to_string(y) + ": " + PxStatusName(status));
    if (bits == 12) {
      // Twelve-bit levels widen to sixteen by repeating their top bits, so 4095 becomes 65535.
      for (int32_t x = 0; x < image.width; ++x)
        Store16(row + x * 2, static_cast<uint16_t>(Widen12(Load16(row + x * 2))));
    }
    if (image.channels >= 3 && bitmap->ColorOrder == PX_ORDER_BGR) {
      for (int32_t x = 0; x < image.width; ++x) {
        const size_t step = static_cast<size_t>(image.depth / 8);
        uint8_t* pixel = row + static_cast<size_t>(x) * image.channels * step;
        // Swaps the first and third sample byte by byte, which serves both depths: at 16 bits
        // bytes 0 and 1 trade places with 4 and 5. Green and alpha stay.
        for (size_t b = 0; b < step; ++b) std::swap(pixel[b], pixel[2 * step + b]);
      }
    }
  }
  return image;
}

RawImage ReduceForJpeg(const RawImage& image) {
  RawImage out;
  out.width = image.width;
  out.height = image.height;
  out.channels = image.channels >= 3 ? 3 : 1;
  out.depth = 8;
  out.pixels.resize(out.RowBytes() * out.height);
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < image.width; ++x) {
      for (int c = 0; c < out.channels; ++c) {
        const uint32_t v = image.Sample(x, y, c);
        // Rounds to the nearest 8-bit level: 1000 gives 1128 / 257 = 4. Channels past the kept
        // ones, the alpha among them, are never read.
        out.SetSample(x, y, c, image.depth == 16 ? (v + 128) / 257 : v);
      }
    }
  }
  return out;
}

AtomicFile::AtomicFile(const std::string& path) : path_(path) {
  if (path.empty()) throw ToolError("an empty file name was given", kExitUsage);
  const size_t slash = path.find_last_of('/');
  // The temporary lives in the directory of the final file, because a rename works only within one
  // file system. "a/b.png" gives "a", "/b.png" gives "/" and "b.png" gives ".".
  directory_ = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  // An unnamed file vanishes by itself when its descriptor is closed, even if the process is
  // killed, so it needs no slot in the table.
  fd_ = open(directory_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd_ >= 0) return;
  // These errors can mean that the kernel or the file system has no unnamed files. Others, such as
  // a missing permission, would stop the named way as well and are reported at once.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT)
    throw ToolError("cannot write " + path + ": " + ErrnoText());
  // No unnamed files here: a short hidden name, whatever the length of the final one.
  std::string pattern = directory_ + "/.pxfx-XXXXXX";
  {
    // A signal between creating the file and noting its name would leave it behind, so both happen
    // with signals held.
    HoldSignals hold;
    fd_ = mkstemp(pattern.data());
    if (fd_ >= 0) slot_ = RegisterTemporary(pattern);
  }
  if (fd_ < 0) throw ToolError("cannot write " + path + ": " + ErrnoText());
  // The mask can be read only by setting it, so it is put back at once. mkstemp makes files
  // private to the user; this gives the permissions of an ordinary new file, 0644 under a mask of
  // 022.
  const mode_t mask = umask(0);
  umask(mask);
  if (fchmod(fd_, 0666 & ~mask) != 0) {
    const std::string why = ErrnoText();
    Discard();
    throw ToolError("cannot write " + path + ": " + why);
  }
  // The name is kept in the slot; Discard and Commit use it from there.
}

AtomicFile::~AtomicFile() { Discard(); }

// Does nothing after an earlier Discard or a Commit, since both set fd_ to -1; the destructor
// relies on this.
void AtomicFile::Discard() {
  if (fd_ < 0) return;
  close(fd_);
  fd_ = -1;
  if (slot_ >= 0) {
    HoldSignals hold;
    // The name is removed before its slot is released. The other way round, another thread could
    // take the slot and have its file deleted here.
    unlink(temporaryNames[slot_]);
    ReleaseTemporary(slot_);
    slot_ = -1;
  }
}

void AtomicFile::Write(const void* data, size_t size) { WriteAll(fd_, data, size, path_); }

void AtomicFile::Commit() {
  StopHereForTests("write");
  // Data must be on disk before the rename, or a crash could leave the final name pointing at an
  // incomplete file.
  if (fsync(fd_) != 0) {
    const std::string why = ErrnoText();
    Discard();
    throw ToolError("cannot write " + path_ + ": " + why);
  }
  std::string failure;
  {
    HoldSignals hold;
    std::string name;
    if (slot_ >= 0) {
      name = temporaryNames[slot_];
    } else {
      // Linked in under a short name of its own, then renamed over the final one.
      const std::string self = "/proc/self/fd/" + std::to_string(fd_);
      for (int attempt = 0; attempt < 16 && name.empty(); ++attempt) {
        const std::string candidate = directory_ + "/.pxfx-" + RandomSuffix();
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0)
          name = candidate;
        else if (errno != EEXIST)
          break;
      }
      if (name.empty()) failure = ErrnoText();
    }
    // rename swaps the file in at one stroke, so others see either the old content or the new. If
    // it fails, the temporary name is removed and the reason thrown once the descriptor is closed.
    if (!name.empty() && std::rename(name.c_str(), path_.c_str()) != 0) {
      failure = ErrnoText();
      unlink(name.c_str());
    }
    if (slot_ >= 0) {
      // After the rename the temporary name is gone, so the slot is given back and the signal
      // handling has nothing left to remove.
      ReleaseTemporary(slot_);
      slot_ = -1;
    }
  }
  close(fd_);
  fd_ = -1;
  if (!failure.empty()) throw ToolError("cannot write " + path_ + ": " + failure);
}

void WriteTextFile(const std::string& path, const std::string& text) {
  // An exception at any step before the rename leaves a file already at path as it was.
  AtomicFile out(path);
  out.Write(text.data(), text.size());
  out.Commit();
}

// Meant to run inside a signal handler, so it uses only atomic loads and unlink, both allowed
// there. Slots in state 2 are passed over because their names may be incomplete.
void RemoveTemporariesForSignal() {
  for (int i = 0; i < kTemporarySlots; ++i)
    if (temporaryUsed[i].load() == 1) unlink(temporaryNames[i]);
}

}  // namespace pxfx::cli
