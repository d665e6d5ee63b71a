#include "image_io.h"

#include <fcntl.h>
#include <jpeglib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csetjmp>
#include <cstring>
// jerror.h after jpeglib.h: it names the message codes the warning filter looks for.
#include <jerror.h>
#include <png.h>

namespace pxfx::cli {
namespace {

// Decoding a hostile header must not ask for more memory than a real picture needs.
constexpr uint64_t kMaxImageBytes = uint64_t{1} << 30;

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string ErrnoText() { return std::strerror(errno); }

// Closes a FILE on every path of the C++ wrappers.
struct FileCloser {
  FILE* file;
  ~FileCloser() {
    if (file) std::fclose(file);
  }
};

FILE* OpenForReading(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) throw ToolError("cannot open " + path + ": " + ErrnoText());
  struct stat info {};
  if (fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
    std::fclose(file);
    throw ToolError("cannot read " + path + ": it is a directory");
  }
  return file;
}

uint16_t Load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
void Store16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

// ---- PNG ------------------------------------------------------------------------------------
//
// libpng reports errors by calling a function that must not return; ours longjmps back into the
// decode or encode routine. Those routines and their state hold nothing with a destructor, so
// the jump skips no C++ object; the C++ wrappers around them own the buffers and the libpng
// structures and release them whichever way the routine ends.

struct PngState {
  std::jmp_buf jump;
  char message[256];
  png_structp png;
  png_infop info;
  uint8_t* pixels;  // malloc
  png_bytep* rows;  // malloc
  png_uint_32 width, height;
  int channels, depth;
};

void PngError(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngState*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", message ? message : "PNG error");
  std::longjmp(state->jump, 1);
}

// Warnings (an odd colour profile, a bad ancillary chunk) leave a usable picture.
void PngWarning(png_structp, png_const_charp) {}

bool SetRowPointers(PngState* s, size_t rowBytes) {
  s->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * (s->height ? s->height : 1)));
  if (!s->rows) return false;
  for (png_uint_32 y = 0; y < s->height; ++y) s->rows[y] = s->pixels + rowBytes * y;
  return true;
}

bool DecodePng(FILE* file, PngState* s) {
  png_byte signature[8];
  if (std::fread(signature, 1, 8, file) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
    std::snprintf(s->message, sizeof s->message, "not a PNG file");
    return false;
  }
  s->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, s, PngError, PngWarning);
  if (!s->png) {
    std::snprintf(s->message, sizeof s->message, "out of memory");
    return false;
  }
  if (setjmp(s->jump)) return false;
  s->info = png_create_info_struct(s->png);
  if (!s->info) png_error(s->png, "out of memory");
  png_init_io(s->png, file);
  png_set_sig_bytes(s->png, 8);
  png_read_info(s->png, s->info);

  const int colorType = png_get_color_type(s->png, s->info);
  const int bitDepth = png_get_bit_depth(s->png, s->info);
  const bool hasTransparency = png_get_valid(s->png, s->info, PNG_INFO_tRNS) != 0;
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(s->png);
  if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(s->png);
  if (hasTransparency) png_set_tRNS_to_alpha(s->png);
  // Gray with alpha has no bitmap format of its own: it becomes RGBA of the same depth.
  if (colorType == PNG_COLOR_TYPE_GRAY_ALPHA ||
      (colorType == PNG_COLOR_TYPE_GRAY && hasTransparency))
    png_set_gray_to_rgb(s->png);
  png_set_interlace_handling(s->png);
  png_read_update_info(s->png, s->info);

  s->width = png_get_image_width(s->png, s->info);
  s->height = png_get_image_height(s->png, s->info);
  s->channels = png_get_channels(s->png, s->info);
  s->depth = png_get_bit_depth(s->png, s->info);
  if ((s->depth != 8 && s->depth != 16) || s->channels < 1 || s->channels > 4 || s->channels == 2)
    png_error(s->png, "unsupported PNG layout");
  const uint64_t rowBytes = uint64_t{s->width} * s->channels * (s->depth / 8);
  if (rowBytes != png_get_rowbytes(s->png, s->info)) png_error(s->png, "unexpected PNG row size");
  if (rowBytes * s->height > kMaxImageBytes || s->width > 0x7FFFFFFF || s->height > 0x7FFFFFFF)
    png_error(s->png, "image too large");
  s->pixels = static_cast<uint8_t*>(std::malloc(std::max<uint64_t>(rowBytes * s->height, 1)));
  if (!s->pixels || !SetRowPointers(s, rowBytes)) png_error(s->png, "out of memory");
  png_read_image(s->png, s->rows);
  // Reading on to the end chunk refuses a file cut short after its pixel data.
  png_read_end(s->png, nullptr);
  return true;
}

bool EncodePng(FILE* file, PngState* s) {
  s->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, s, PngError, PngWarning);
  if (!s->png) {
    std::snprintf(s->message, sizeof s->message, "out of memory");
    return false;
  }
  if (setjmp(s->jump)) return false;
  s->info = png_create_info_struct(s->png);
  if (!s->info) png_error(s->png, "out of memory");
  png_init_io(s->png, file);
  static const int kColorTypes[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA,
                                    PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA};
  png_set_IHDR(s->png, s->info, s->width, s->height, s->depth, kColorTypes[s->channels - 1],
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(s->png, s->info);
  png_write_image(s->png, s->rows);
  png_write_end(s->png, nullptr);
  return true;
}

struct PngReadGuard {
  PngState* s;
  ~PngReadGuard() {
    if (s->png) png_destroy_read_struct(&s->png, s->info ? &s->info : nullptr, nullptr);
    std::free(s->rows);
    std::free(s->pixels);
  }
};

struct PngWriteGuard {
  PngState* s;
  ~PngWriteGuard() {
    if (s->png) png_destroy_write_struct(&s->png, s->info ? &s->info : nullptr);
    std::free(s->rows);
  }
};

// ---- JPEG -----------------------------------------------------------------------------------
//
// The same arrangement as for PNG: libjpeg's error exit longjmps into routines that own nothing.

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void JpegErrorExit(j_common_ptr info) {
  auto* error = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, error->message);
  std::longjmp(error->jump, 1);
}

// libjpeg only warns when the data stops early and pads the picture with gray; a cut file is
// an error for the tool, never a picture half made up.
void JpegMessage(j_common_ptr info, int level) {
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) JpegErrorExit(info);
  if (level < 0) ++info->err->num_warnings;
}

struct JpegReadState {
  JpegError error;
  jpeg_decompress_struct info;
  bool created;
  uint8_t* pixels;  // malloc
  int32_t width, height;
  int channels;
};

bool DecodeJpeg(FILE* file, JpegReadState* s) {
  s->info.err = jpeg_std_error(&s->error.manager);
  s->error.manager.error_exit = JpegErrorExit;
  s->error.manager.emit_message = JpegMessage;
  if (setjmp(s->error.jump)) return false;
  jpeg_create_decompress(&s->info);
  s->created = true;
  jpeg_stdio_src(&s->info, file);
  jpeg_read_header(&s->info, TRUE);
  s->info.out_color_space = s->info.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&s->info);
  s->width = static_cast<int32_t>(s->info.output_width);
  s->height = static_cast<int32_t>(s->info.output_height);
  s->channels = s->info.output_components;
  if (s->channels != 1 && s->channels != 3) {
    std::snprintf(s->error.message, sizeof s->error.message, "unsupported JPEG colour layout");
    return false;
  }
  const uint64_t rowBytes = uint64_t(s->info.output_width) * s->channels;
  if (rowBytes * s->info.output_height > kMaxImageBytes) {
    std::snprintf(s->error.message, sizeof s->error.message, "image too large");
    return false;
  }
  s->pixels = static_cast<uint8_t*>(std::malloc(std::max<uint64_t>(rowBytes * s->height, 1)));
  if (!s->pixels) {
    std::snprintf(s->error.message, sizeof s->error.message, "out of memory");
    return false;
  }
  while (s->info.output_scanline < s->info.output_height) {
    JSAMPROW row = s->pixels + rowBytes * s->info.output_scanline;
    jpeg_read_scanlines(&s->info, &row, 1);
  }
  jpeg_finish_decompress(&s->info);
  return true;
}

struct JpegWriteState {
  JpegError error;
  jpeg_compress_struct info;
  bool created;
  const uint8_t* pixels;
  int32_t width, height;
  int channels, quality;
};

bool EncodeJpeg(FILE* file, JpegWriteState* s) {
  s->info.err = jpeg_std_error(&s->error.manager);
  s->error.manager.error_exit = JpegErrorExit;
  if (setjmp(s->error.jump)) return false;
  jpeg_create_compress(&s->info);
  s->created = true;
  jpeg_stdio_dest(&s->info, file);
  s->info.image_width = static_cast<JDIMENSION>(s->width);
  s->info.image_height = static_cast<JDIMENSION>(s->height);
  s->info.input_components = s->channels;
  s->info.in_color_space = s->channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&s->info);
  jpeg_set_quality(&s->info, s->quality, TRUE);
  jpeg_start_compress(&s->info, TRUE);
  const size_t rowBytes = static_cast<size_t>(s->width) * s->channels;
  while (s->info.next_scanline < s->info.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(s->pixels) + rowBytes * s->info.next_scanline;
    jpeg_write_scanlines(&s->info, &row, 1);
  }
  jpeg_finish_compress(&s->info);
  return true;
}

// Mode bits a newly created file would get, since mkstemp makes its file private.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

ImageType ImageTypeOf(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  const size_t slash = path.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return ImageType::Unknown;
  const std::string extension = Lower(path.substr(dot + 1));
  if (extension == "png") return ImageType::Png;
  if (extension == "jpg" || extension == "jpeg") return ImageType::Jpeg;
  return ImageType::Unknown;
}

uint32_t RawImage::Sample(int32_t x, int32_t y, int channel) const {
  const size_t index = (static_cast<size_t>(y) * width + x) * channels + channel;
  return depth == 16 ? Load16(&pixels[index * 2]) : pixels[index];
}

void RawImage::SetSample(int32_t x, int32_t y, int channel, uint32_t value) {
  const size_t index = (static_cast<size_t>(y) * width + x) * channels + channel;
  if (depth == 16)
    Store16(&pixels[index * 2], static_cast<uint16_t>(value));
  else
    pixels[index] = static_cast<uint8_t>(value);
}

RawImage ReadPng(const std::string& path) {
  FileCloser closer{OpenForReading(path)};
  PngState state;
  std::memset(&state, 0, sizeof state);
  PngReadGuard guard{&state};
  if (!DecodePng(closer.file, &state)) {
    // libpng says only "Read Error" when the bytes run out.
    if (std::feof(closer.file)) throw ToolError(path + ": the file ends too early (truncated PNG)");
    throw ToolError(path + ": " + state.message);
  }

  RawImage image;
  image.width = static_cast<int32_t>(state.width);
  image.height = static_cast<int32_t>(state.height);
  image.channels = state.channels;
  image.depth = state.depth;
  image.pixels.assign(state.pixels, state.pixels + image.RowBytes() * image.height);
  if (image.depth == 16) {
    // PNG keeps 16-bit samples big-endian; the host API wants them native.
    for (size_t i = 0; i + 1 < image.pixels.size(); i += 2)
      Store16(&image.pixels[i], static_cast<uint16_t>(image.pixels[i] << 8 | image.pixels[i + 1]));
  }
  return image;
}

void WritePng(const RawImage& image, const std::string& path) {
  if (image.channels < 1 || image.channels > 4 || (image.depth != 8 && image.depth != 16) ||
      image.width < 1 || image.height < 1)
    throw ToolError(path + ": no PNG layout for this picture");
  std::vector<uint8_t> bytes = image.pixels;
  if (image.depth == 16) {
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      const uint16_t v = Load16(&image.pixels[i]);
      bytes[i] = static_cast<uint8_t>(v >> 8);
      bytes[i + 1] = static_cast<uint8_t>(v & 0xFF);
    }
  }
  AtomicFile out(path);
  PngState state;
  std::memset(&state, 0, sizeof state);
  PngWriteGuard guard{&state};
  state.pixels = bytes.data();
  state.width = static_cast<png_uint_32>(image.width);
  state.height = static_cast<png_uint_32>(image.height);
  state.channels = image.channels;
  state.depth = image.depth;
  if (!SetRowPointers(&state, image.RowBytes())) throw ToolError(path + ": out of memory");
  if (!EncodePng(out.file(), &state)) throw ToolError(path + ": " + state.message);
  out.Commit();
}

RawImage ReadJpeg(const std::string& path) {
  FileCloser closer{OpenForReading(path)};
  JpegReadState state;
  std::memset(&state, 0, sizeof state);
  struct Guard {
    JpegReadState* s;
    ~Guard() {
      if (s->created) jpeg_destroy_decompress(&s->info);
      std::free(s->pixels);
    }
  } guard{&state};
  if (!DecodeJpeg(closer.file, &state)) throw ToolError(path + ": " + state.error.message);

  RawImage image;
  image.width = state.width;
  image.height = state.height;
  image.channels = state.channels;
  image.depth = 8;
  image.pixels.assign(state.pixels, state.pixels + image.RowBytes() * image.height);
  return image;
}

void WriteJpeg(const RawImage& image, const std::string& path, int quality) {
  if ((image.channels != 1 && image.channels != 3) || image.depth != 8 || image.width < 1 ||
      image.height < 1 || image.width > JPEG_MAX_DIMENSION || image.height > JPEG_MAX_DIMENSION)
    throw ToolError(path + ": no JPEG layout for this picture");
  AtomicFile out(path);
  JpegWriteState state;
  std::memset(&state, 0, sizeof state);
  struct Guard {
    JpegWriteState* s;
    ~Guard() {
      if (s->created) jpeg_destroy_compress(&s->info);
    }
  } guard{&state};
  state.pixels = image.pixels.data();
  state.width = image.width;
  state.height = image.height;
  state.channels = image.channels;
  state.quality = quality;
  if (!EncodeJpeg(out.file(), &state)) throw ToolError(path + ": " + state.error.message);
  out.Commit();
}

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
      for (int32_t x = 0; x < image.width; ++x) {
        const uint32_t v = Load16(row + x * 2) & 0x0FFF;
        Store16(row + x * 2, static_cast<uint16_t>(v << 4 | v >> 8));
      }
    }
    if (image.channels >= 3 && bitmap->ColorOrder == PX_ORDER_BGR) {
      for (int32_t x = 0; x < image.width; ++x) {
        const size_t step = static_cast<size_t>(image.depth / 8);
        uint8_t* pixel = row + static_cast<size_t>(x) * image.channels * step;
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
        // 257 is the step from 8 to 16 bits; rounding by it gives back every 8-bit value.
        out.SetSample(x, y, c, image.depth == 16 ? (v + 128) / 257 : v);
      }
    }
  }
  return out;
}

RawImage ReadRawImage(const std::string& path) {
  switch (ImageTypeOf(path)) {
    case ImageType::Png:
      return ReadPng(path);
    case ImageType::Jpeg:
      return ReadJpeg(path);
    default:
      break;
  }
  throw ToolError(path + ": unknown image type (use .png, .jpg or .jpeg)", kExitUsage);
}

Bitmap ReadImage(const std::string& path) { return BitmapFromRaw(ReadRawImage(path)); }

void WriteImage(const BitmapRecord* bitmap, const std::string& path) {
  switch (ImageTypeOf(path)) {
    case ImageType::Png:
      return WritePng(RawFromBitmap(bitmap), path);
    case ImageType::Jpeg:
      return WriteJpeg(ReduceForJpeg(RawFromBitmap(bitmap)), path);
    default:
      break;
  }
  throw ToolError(path + ": unknown image type (use .png, .jpg or .jpeg)", kExitUsage);
}

AtomicFile::AtomicFile(const std::string& path) : path_(path) {
  const size_t slash = path.find_last_of('/');
  const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string pattern = directory + "." + name + ".XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) throw ToolError("cannot write " + path + ": " + ErrnoText());
  temporary_ = pattern;
  file_ = fdopen(fd, "wb");
  if (!file_) {
    const std::string reason = ErrnoText();
    close(fd);
    unlink(temporary_.c_str());
    throw ToolError("cannot write " + path + ": " + reason);
  }
}

AtomicFile::~AtomicFile() { Discard(); }

void AtomicFile::Discard() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
    unlink(temporary_.c_str());
  }
}

void AtomicFile::Commit() {
  FILE* file = file_;
  file_ = nullptr;
  const bool written = std::fflush(file) == 0 && std::ferror(file) == 0 &&
                       fchmod(fileno(file), NewFileMode()) == 0 && fsync(fileno(file)) == 0;
  const std::string reason = ErrnoText();
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    unlink(temporary_.c_str());
    throw ToolError("cannot write " + path_ + ": " + (written ? ErrnoText() : reason));
  }
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    const std::string why = ErrnoText();
    unlink(temporary_.c_str());
    throw ToolError("cannot write " + path_ + ": " + why);
  }
}

void WriteTextFile(const std::string& path, const std::string& text) {
  AtomicFile out(path);
  if (std::fwrite(text.data(), 1, text.size(), out.file()) != text.size())
    throw ToolError("cannot write " + path + ": " + ErrnoText());
  out.Commit();
}

}  // namespace pxfx::cli
