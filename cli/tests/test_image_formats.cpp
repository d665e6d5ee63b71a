// Formats, depths, pipes and metadata through the whole tool.
#include <gtest/gtest.h>
#include <vips/vips.h>

#include <cmath>
#include <cstdlib>

#include "cli_support.h"
#include "image_io.h"
#include "pxfx/catalog.h"

namespace pxfx::cli {
namespace {

using clitest::PatternSample;
using clitest::ReadBytes;
using clitest::RunCli;
using clitest::TempDir;
using clitest::WriteBytes;

RawImage PatternRaw(int32_t width, int32_t height, int channels, int depth) {
  RawImage raw;
  raw.width = width;
  raw.height = height;
  raw.channels = channels;
  raw.depth = depth;
  raw.pixels.resize(raw.RowBytes() * height);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c) raw.SetSample(x, y, c, PatternSample(x, y, c, depth));
  return raw;
}

// A picture without sharp steps, for the lossy formats.
RawImage SmoothRaw(int32_t width, int32_t height, int channels) {
  RawImage raw;
  raw.width = width;
  raw.height = height;
  raw.channels = channels;
  raw.pixels.resize(raw.RowBytes() * height);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c) raw.SetSample(x, y, c, (x * 3 + y * 2 + c * 40) % 256);
  return raw;
}

double MeanDifference(const RawImage& a, const RawImage& b) {
  double sum = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) sum += std::abs(int(a.pixels[i]) - int(b.pixels[i]));
  return sum / static_cast<double>(a.pixels.size());
}

int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

const std::string kTool = PXFX_TOOL_PATH;

struct Layout {
  const char* extension;
  int channels;
  int depth;
};

// Every lossless format and layout comes back from the tool sample for sample, with its own
// channels and depth (gray+alpha as gray+alpha), through files and through pipes. A swirl of
// angle 0 leaves the picture, so the whole read-effect-write path is what is checked.
TEST(ToolFormats, LosslessRoundTripsKeepLayoutAndSamples) {
  const Layout layouts[] = {
      {"png", 1, 8},  {"png", 2, 8},  {"png", 3, 8}, {"png", 4, 8},  {"png", 1, 16}, {"png", 2, 16},
      {"png", 3, 16}, {"png", 4, 16}, {"tif", 1, 8}, {"tif", 2, 16}, {"tif", 3, 16}, {"tif", 4, 8},
  };
  TempDir dir;
  for (const Layout& l : layouts) {
    const std::string tag =
        std::string(l.extension) + " " + std::to_string(l.channels) + "x" + std::to_string(l.depth);
    const RawImage original = PatternRaw(17, 9, l.channels, l.depth);
    const std::string in = dir / ("in." + std::string(l.extension));
    const std::string out = dir / ("out." + std::string(l.extension));
    WriteRawImage(original, in);
    const auto run = RunCli({"swirl", "--angle", "0", in, out});
    ASSERT_EQ(run.code, 0) << tag << run.err;
    const RawImage back = ReadRawImage(out);
    EXPECT_EQ(back.channels, l.channels) << tag;
    EXPECT_EQ(back.depth, l.depth) << tag;
    EXPECT_EQ(back.pixels, original.pixels) << tag;

    const std::string piped = dir / ("piped." + std::string(l.extension));
    ASSERT_EQ(
        Shell(kTool + " swirl --angle 0 --format " + l.extension + " - - < " + in + " > " + piped),
        0)
        << tag;
    const RawImage fromPipe = ReadRawImage(piped);
    EXPECT_EQ(fromPipe.channels, l.channels) << tag;
    EXPECT_EQ(fromPipe.pixels, original.pixels) << tag;
  }
}

// The lossy formats keep the picture within their loss and hold 8 bits: 16-bit input is rounded,
// a JPEG drops alpha, WebP keeps it. Standard output without --format takes the input's format.
TEST(ToolFormats, LossyFormatsWithinTheirLoss) {
  TempDir dir;
  const RawImage rgba = SmoothRaw(48, 32, 4);
  WriteRawImage(rgba, dir / "in.png");
  ASSERT_EQ(RunCli({"swirl", "--angle", "0", dir / "in.png", dir / "out.webp"}).code, 0);
  const RawImage webp = ReadRawImage(dir / "out.webp");
  EXPECT_EQ(webp.channels, 4);
  EXPECT_LT(MeanDifference(webp, rgba), 3.0);

  ASSERT_EQ(
      RunCli({"swirl", "--angle", "0", "--quality", "95", dir / "in.png", dir / "out.jpg"}).code,
      0);
  const RawImage jpeg = ReadRawImage(dir / "out.jpg");
  EXPECT_EQ(jpeg.channels, 3);
  EXPECT_EQ(jpeg.depth, 8);

  ASSERT_EQ(Shell(kTool + " swirl --angle 0 - - < " + dir / "out.jpg" + " > " + dir / "piped"), 0);
  EXPECT_EQ(ReadImageFile(dir / "piped").meta.loader, "jpeg");

  // Quality changes the file; the option is refused where the format has no quality.
  ASSERT_EQ(
      RunCli({"swirl", "--angle", "0", "--quality", "20", dir / "in.png", dir / "low.jpg"}).code,
      0);
  EXPECT_LT(ReadBytes(dir / "low.jpg").size(), ReadBytes(dir / "out.jpg").size());
  EXPECT_EQ(RunCli({"swirl", "--quality", "20", dir / "in.png", dir / "x.png"}).code, 2);
  EXPECT_EQ(RunCli({"swirl", "--compression", "9", dir / "in.png", dir / "x.jpg"}).code, 2);
}

// --compression 9 gives a smaller PNG than the fast default, with the same samples.
TEST(ToolFormats, PngCompressionLevels) {
  TempDir dir;
  const RawImage smooth = SmoothRaw(160, 120, 3);
  WriteRawImage(smooth, dir / "in.png");
  ASSERT_EQ(RunCli({"swirl", "--angle", "0", dir / "in.png", dir / "fast.png"}).code, 0);
  ASSERT_EQ(
      RunCli({"swirl", "--angle", "0", "--compression", "9", dir / "in.png", dir / "small.png"})
          .code,
      0);
  EXPECT_LT(ReadBytes(dir / "small.png").size(), ReadBytes(dir / "fast.png").size());
  EXPECT_EQ(ReadRawImage(dir / "small.png").pixels, ReadRawImage(dir / "fast.png").pixels);
  EXPECT_EQ(RunCli({"swirl", "--compression", "10", dir / "in.png", dir / "x.png"}).code, 2);
}

std::string BuiltInProfile() {
  EnsureImageLibrary();
  VipsBlob* blob = nullptr;
  if (vips_profile_load("srgb", &blob, nullptr) != 0 || !blob) return {};
  size_t size = 0;
  const void* data = vips_blob_get(blob, &size);
  std::string bytes(static_cast<const char*>(data), size);
  vips_area_unref(reinterpret_cast<VipsArea*>(blob));
  return bytes;
}

// ICC profile, XMP and resolution pass through unchanged, byte for byte; --strip drops them.
TEST(ToolMetadata, ProfileXmpAndResolutionAreKept) {
  const std::string icc = BuiltInProfile();
  ASSERT_GT(icc.size(), 128u);
  const std::string xmp =
      "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
      "</x:xmpmeta><?xpacket end='w'?>";
  TempDir dir;
  for (const char* extension : {"jpg", "png", "tif"}) {
    ImageMeta meta;
    meta.icc = icc;
    meta.xmp = xmp;
    meta.xres = meta.yres = 300 / 25.4;
    const Bitmap picture = BitmapFromRaw(SmoothRaw(40, 30, 3));
    const std::string in = dir / ("in." + std::string(extension));
    const std::string out = dir / ("out." + std::string(extension));
    WriteImageFile(picture.get(), meta, in);
    ASSERT_EQ(RunCli({"swirl", in, out}).code, 0) << extension;
    const ImageMeta back = ReadImageFile(out).meta;
    EXPECT_EQ(back.icc, icc) << extension;
    EXPECT_EQ(back.xmp, xmp) << extension;
    EXPECT_NEAR(back.xres * 25.4, 300, 0.5) << extension;

    ASSERT_EQ(RunCli({"swirl", "--strip", in, dir / ("bare." + std::string(extension))}).code, 0);
    const ImageMeta bare = ReadImageFile(dir / ("bare." + std::string(extension))).meta;
    EXPECT_TRUE(bare.icc.empty()) << extension;
    EXPECT_TRUE(bare.xmp.empty()) << extension;
  }
}

// Stored 40 x 20 with EXIF orientation 6 (turn a quarter clockwise to view): the user sees a
// 20 x 40 picture. The swirl works on that upright picture, centred on its centre, and the
// output is written upright with orientation 1. --no-autorotate keeps the stored layout and tag.
TEST(ToolMetadata, ExifOrientationIsApplied) {
  TempDir dir;
  const RawImage stored = SmoothRaw(40, 20, 3);
  ImageMeta meta;
  meta.orientation = 6;
  meta.hasOrientation = true;
  const Bitmap storedBitmap = BitmapFromRaw(stored);
  WriteImageFile(storedBitmap.get(), meta, dir / "tagged.jpg", WriteOptions{});
  ASSERT_EQ(ReadImageFile(dir / "tagged.jpg").meta.storedOrientation, 6);

  // The upright picture by hand: upright (x, y) is stored (y, H - 1 - x).
  ReadOptions asStored;
  asStored.autorotate = false;
  const RawImage decoded = RawFromBitmap(ReadImageFile(dir / "tagged.jpg", asStored).bitmap.get());
  RawImage upright = decoded;
  upright.width = decoded.height;
  upright.height = decoded.width;
  for (int32_t y = 0; y < upright.height; ++y)
    for (int32_t x = 0; x < upright.width; ++x)
      for (int c = 0; c < 3; ++c)
        upright.SetSample(x, y, c, decoded.Sample(y, decoded.height - 1 - x, c));
  Bitmap expected = BitmapFromRaw(upright);
  const PxEffectInfo* swirl = PxFindEffect("swirl");
  ASSERT_NE(swirl, nullptr);
  std::vector<PxParamValue> values(static_cast<size_t>(swirl->paramCount));
  PxDefaultValues(swirl, expected.get(), values.data());
  values[0].value = 30000;
  EXPECT_EQ(values[1].point.x, 10);
  EXPECT_EQ(values[1].point.y, 20);
  ASSERT_EQ(swirl->invoke(expected.get(), values.data()), STATUS_OK);

  ASSERT_EQ(RunCli({"swirl", "--angle", "30000", dir / "tagged.jpg", dir / "out.png"}).code, 0);
  const Image out = ReadImageFile(dir / "out.png");
  ASSERT_EQ(out.bitmap.width(), 20);
  ASSERT_EQ(out.bitmap.height(), 40);
  EXPECT_EQ(out.meta.storedOrientation, 1);
  for (int32_t y = 0; y < 40; ++y) EXPECT_EQ(out.bitmap.Row(y), expected.Row(y)) << "row " << y;

  ASSERT_EQ(RunCli({"swirl", "--no-autorotate", dir / "tagged.jpg", dir / "kept.jpg"}).code, 0);
  const Image kept = ReadImageFile(dir / "kept.jpg", asStored);
  EXPECT_EQ(kept.bitmap.width(), 40);
  EXPECT_EQ(kept.meta.storedOrientation, 6);
}

}  // namespace
}  // namespace pxfx::cli
