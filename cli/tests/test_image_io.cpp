#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>

#include "cli_support.h"
#include "image_io.h"

namespace pxfx::cli {
namespace {

using clitest::PatternBitmap;
using clitest::ReadBytes;
using clitest::TempDir;
using clitest::WriteBytes;

struct Format {
  int32_t bits;
  int32_t order;
  int channels;
  int depth;
};

class PngRoundTrip : public ::testing::TestWithParam<Format> {};

// Every bitmap format the reader produces comes back from its own PNG sample for sample, in
// the same format, and the file holds the layout a PNG viewer expects.
TEST_P(PngRoundTrip, KeepsFormatAndEverySample) {
  const Format f = GetParam();
  TempDir dir;
  const Bitmap original = PatternBitmap(13, 7, f.bits, f.order);
  WriteImage(original.get(), dir / "a.png");

  const RawImage raw = ReadRawImage(dir / "a.png");
  EXPECT_EQ(raw.channels, f.channels);
  EXPECT_EQ(raw.depth, f.depth);

  const Bitmap back = ReadImage(dir / "a.png");
  ASSERT_EQ(back.bitsPerPixel(), f.bits);
  EXPECT_EQ(back.colorOrder(), f.order);
  ASSERT_EQ(back.width(), 13);
  ASSERT_EQ(back.height(), 7);
  for (int32_t y = 0; y < 7; ++y) EXPECT_EQ(back.Row(y), original.Row(y)) << "row " << y;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, PngRoundTrip,
    ::testing::Values(Format{8, PX_ORDER_RGB, 1, 8}, Format{16, PX_ORDER_GRAY, 1, 16},
                      Format{24, PX_ORDER_RGB, 3, 8}, Format{32, PX_ORDER_RGB, 4, 8},
                      Format{48, PX_ORDER_RGB, 3, 16}, Format{64, PX_ORDER_RGB, 4, 16}),
    [](const auto& info) { return "Bits" + std::to_string(info.param.bits); });

// The file stores 16-bit samples big-endian whatever the machine: the first pixel's 0 and the
// second's 65535 must sit where a PNG decoder looks for them.
TEST(PngFile, SixteenBitSamplesAreBigEndianInTheFile) {
  TempDir dir;
  RawImage image;
  image.width = 2;
  image.height = 1;
  image.channels = 1;
  image.depth = 16;
  image.pixels.resize(4);
  image.SetSample(0, 0, 0, 0x1234);
  image.SetSample(1, 0, 0, 0xABCD);
  WriteRawImage(image, dir / "g.png");

  png_image simple{};
  simple.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&simple, (dir / "g.png").c_str()));
  // The simplified reader takes 16-bit files as linear and hands linear samples over unchanged.
  simple.format = PNG_FORMAT_LINEAR_Y;
  uint16_t out[2] = {};
  ASSERT_TRUE(png_image_finish_read(&simple, nullptr, out, 0, nullptr));
  EXPECT_EQ(out[0], 0x1234);
  EXPECT_EQ(out[1], 0xABCD);
}

// Layouts with no bitmap format of their own are widened on reading: palette to RGB (RGBA with
// transparency), gray+alpha to RGBA of the same depth.
TEST(PngFile, PaletteAndGrayAlphaAreExpanded) {
  TempDir dir;
  {
    png_image simple{};
    simple.version = PNG_IMAGE_VERSION;
    simple.width = 3;
    simple.height = 1;
    simple.format = PNG_FORMAT_RGB_COLORMAP;
    simple.colormap_entries = 3;
    const uint8_t colormap[9] = {255, 0, 0, 0, 128, 0, 10, 20, 30};
    const uint8_t indices[3] = {2, 0, 1};
    ASSERT_TRUE(png_image_write_to_file(&simple, (dir / "p.png").c_str(), 0, indices, 0, colormap));
  }
  const Bitmap palette = ReadImage(dir / "p.png");
  ASSERT_EQ(palette.bitsPerPixel(), 24);
  EXPECT_EQ(palette.Row(0), (std::vector<uint8_t>{10, 20, 30, 255, 0, 0, 0, 128, 0}));

  for (int depth : {8, 16}) {
    RawImage ga;
    ga.width = 2;
    ga.height = 1;
    ga.channels = 2;
    ga.depth = depth;
    ga.pixels.resize(ga.RowBytes());
    const uint32_t top = depth == 16 ? 0xFFFF : 0xFF;
    ga.SetSample(0, 0, 0, 7), ga.SetSample(0, 0, 1, top);
    ga.SetSample(1, 0, 0, top), ga.SetSample(1, 0, 1, 3);
    WriteRawImage(ga, dir / "ga.png");
    const Bitmap rgba = ReadImage(dir / "ga.png");
    ASSERT_EQ(rgba.bitsPerPixel(), depth == 16 ? 64 : 32);
    const RawImage back = RawFromBitmap(rgba.get());
    const uint32_t expected[2][4] = {{7, 7, 7, top}, {top, top, top, 3}};
    for (int x = 0; x < 2; ++x)
      for (int c = 0; c < 4; ++c)
        EXPECT_EQ(back.Sample(x, 0, c), expected[x][c]) << depth << " " << x << " " << c;
  }
}

double MeanAbsoluteDifference(const RawImage& a, const RawImage& b) {
  double sum = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) sum += std::abs(int(a.pixels[i]) - int(b.pixels[i]));
  return sum / static_cast<double>(a.pixels.size());
}

// A smooth picture survives JPEG within its loss; gray stays one channel.
TEST(JpegFile, GrayAndRgbRoundTripWithinTolerance) {
  TempDir dir;
  for (int32_t bits : {8, 24}) {
    Bitmap original = Bitmap::Create(40, 24, bits, PX_ORDER_RGB);
    const int channels = bits == 8 ? 1 : 3;
    std::vector<uint8_t> row(original.rowBytes());
    for (int32_t y = 0; y < 24; ++y) {
      for (int32_t x = 0; x < 40; ++x)
        for (int c = 0; c < channels; ++c)
          row[x * channels + c] = static_cast<uint8_t>(x * 4 + y * 2 + c * 20);
      original.SetRow(y, row.data());
    }
    WriteImage(original.get(), dir / "a.JPG");
    const Bitmap back = ReadImage(dir / "a.JPG");
    ASSERT_EQ(back.bitsPerPixel(), bits);
    EXPECT_LT(MeanAbsoluteDifference(RawFromBitmap(original.get()), RawFromBitmap(back.get())), 3.0)
        << bits;
  }
}

// JPEG holds 8-bit gray or RGB only: 16-bit samples round to 8 bits, alpha is dropped.
TEST(JpegFile, ReducesDeepAndAlphaFormats) {
  RawImage deep;
  deep.width = 3;
  deep.height = 1;
  deep.channels = 4;
  deep.depth = 16;
  deep.pixels.resize(deep.RowBytes());
  const uint32_t samples[3] = {0, 257 * 200 + 129, 65535};
  for (int x = 0; x < 3; ++x)
    for (int c = 0; c < 4; ++c) deep.SetSample(x, 0, c, samples[x]);
  const RawImage reduced = ReduceForJpeg(deep);
  EXPECT_EQ(reduced.channels, 3);
  EXPECT_EQ(reduced.depth, 8);
  EXPECT_EQ(reduced.pixels, (std::vector<uint8_t>{0, 0, 0, 201, 201, 201, 255, 255, 255}));

  TempDir dir;
  const Bitmap gray16 = PatternBitmap(8, 8, 16, PX_ORDER_GRAY);
  WriteImage(gray16.get(), dir / "g.jpeg");
  EXPECT_EQ(ReadImage(dir / "g.jpeg").bitsPerPixel(), 8);
}

// A format without 16-bit samples gets each sample rounded to the nearest 8-bit level, not
// truncated: 257 x 100 + 129 lies past the half-way point between levels 100 and 101 (truncating
// by 257 or by 256 gives 100), 257 x 200 + 129 past that of 200 and 201. GIF keeps a picture of
// four gray levels exactly.
TEST(ImageFiles, EightBitFormatsRoundSixteenBitSamples) {
  RawImage deep;
  deep.width = 4;
  deep.height = 1;
  deep.channels = 3;
  deep.depth = 16;
  deep.pixels.resize(deep.RowBytes());
  const uint32_t samples[4] = {0, 257 * 100 + 129, 257 * 200 + 129, 65535};
  for (int x = 0; x < 4; ++x)
    for (int c = 0; c < 3; ++c) deep.SetSample(x, 0, c, samples[x]);
  const Bitmap bitmap = BitmapFromRaw(deep);
  TempDir dir;
  WriteImage(bitmap.get(), dir / "r.gif");
  const RawImage back = ReadRawImage(dir / "r.gif");
  ASSERT_EQ(back.depth, 8);
  ASSERT_EQ(back.width, 4);
  const uint32_t expected[4] = {0, 101, 201, 255};
  for (int x = 0; x < 4; ++x)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(back.Sample(x, 0, c), expected[x]) << x << " " << c;
}

// The output's format follows the extension, case-insensitive, or the format named.
TEST(ImageFiles, TypeFollowsTheExtension) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"a.png", "", ".png"},   {"dir.x/A.PNG", "", ".png"}, {"a.jpg", "", ".jpg"},
      {"a.JpEg", "", ".jpeg"}, {"a.tif", "", ".tif"},       {"a.webp", "", ".webp"},
      {"png", "", ""},         {"dir.png/a", "", ""},       {"a.png.bak", "", ""},
      {"a.xyz", "", ""},       {"-", "jpeg", ".jpeg"},      {"out", "PNG", ".png"},
      {"a.png", "nosuch", ""}, {"-", "png[Q=1]", ""},
  };
  for (const auto& [path, format, suffix] : cases)
    EXPECT_EQ(SaveSuffix(path, format), suffix) << path << " " << format;
}

// Broken files give an error that names the file, never a crash or a made-up picture.
TEST(ImageFiles, BrokenFilesAreRefused) {
  TempDir dir;
  const Bitmap picture = PatternBitmap(64, 48, 24, PX_ORDER_RGB);
  WriteImage(picture.get(), dir / "good.png");
  WriteImage(picture.get(), dir / "good.jpg");
  const std::string png = ReadBytes(dir / "good.png");
  const std::string jpg = ReadBytes(dir / "good.jpg");
  std::string flipped = png;
  flipped[flipped.size() / 2] ^= 0x55;  // inside the pixel data: the CRC no longer matches

  const std::pair<std::string, std::string> cases[] = {
      {"empty.png", ""},
      {"text.png", "this is not a picture at all"},
      {"signature.png", png.substr(0, 8)},
      {"header.png", png.substr(0, 30)},
      {"half.png", png.substr(0, png.size() / 2)},
      {"noend.png", png.substr(0, png.size() - 12)},
      {"crc.png", flipped},
      {"empty.jpg", ""},
      {"text.jpg", "this is not a picture at all"},
      {"header.jpg", jpg.substr(0, 20)},
      {"half.jpg", jpg.substr(0, jpg.size() / 2)},
  };
  for (const auto& [name, bytes] : cases) {
    WriteBytes(dir / name, bytes);
    try {
      ReadImage(dir / name);
      ADD_FAILURE() << name << " was accepted";
    } catch (const ToolError& e) {
      EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(ReadImage(dir / "missing.png"), ToolError);
  EXPECT_THROW(ReadImage(dir.path()), ToolError);
}

// The reader goes by the bytes, not by the name: a PNG called .jpg is read as the PNG it is.
TEST(ImageFiles, FormatIsFoundByContent) {
  TempDir dir;
  const Bitmap picture = PatternBitmap(9, 5, 24, PX_ORDER_RGB);
  WriteImage(picture.get(), dir / "a.png");
  WriteBytes(dir / "png-named.jpg", ReadBytes(dir / "a.png"));
  const Image image = ReadImageFile(dir / "png-named.jpg");
  EXPECT_EQ(image.meta.loader, "png");
  for (int32_t y = 0; y < 5; ++y) EXPECT_EQ(image.bitmap.Row(y), picture.Row(y));
}

// A writer that gives up leaves neither the file nor its temporary beside it.
TEST(AtomicFile, NothingAppearsUntilCommit) {
  TempDir dir;
  {
    AtomicFile file(dir / "out.txt");
    file.Write("partial", 7);
    // The bytes go to an unnamed file: not even a temporary name shows in the directory.
    EXPECT_TRUE(dir.Files().empty());
  }
  EXPECT_TRUE(dir.Files().empty());

  WriteBytes(dir / "out.txt", "old");
  {
    AtomicFile file(dir / "out.txt");
    file.Write("new", 3);
    EXPECT_EQ(ReadBytes(dir / "out.txt"), "old");
    file.Commit();
  }
  EXPECT_EQ(ReadBytes(dir / "out.txt"), "new");
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"out.txt"});
  struct stat info {};
  ASSERT_EQ(stat((dir / "out.txt").c_str(), &info), 0);
  // The committed file gets the mode any new file would get.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}

}  // namespace
}  // namespace pxfx::cli

namespace pxfx::cli {
namespace {

// Names up to the file system's limit of 255 bytes are written: the temporary's name does not
// grow with the final one.
TEST(AtomicFile, LongestLegalNamesAreWritten) {
  TempDir dir;
  const Bitmap picture = PatternBitmap(3, 2, 24, PX_ORDER_RGB);
  for (size_t length : {248u, 251u, 255u}) {
    const std::string name = std::string(length - 4, 'n') + ".png";
    WriteImage(picture.get(), dir / name);
    EXPECT_EQ(ReadImage(dir / name).Row(1), picture.Row(1)) << length;
  }
  EXPECT_EQ(dir.Files().size(), 3u);
}

}  // namespace
}  // namespace pxfx::cli
