/*
 * Runs whole commands through RunCli and judges them by exit code, messages and the files they
 * leave behind. The fixture gives each test a temporary directory with one small input picture and
 * checks afterwards that no library allocation is still alive. The tests share a convention for
 * exit codes: 0 is success, 2 a command line that can't be acted on, and 1 a file or an effect
 * that fails. The tests without the fixture call the demo picture, the gallery page and the Bitmap
 * handle directly.
 */
#include <gtest/gtest.h>

#include "cli_support.h"
#include "demo_picture.h"
#include "gallery.h"
#include "image_io.h"
#include "params.h"
#include "pxfx/catalog.h"
#include "pxfx/host.h"

namespace pxfx::cli {
namespace {

using clitest::PatternBitmap;
using clitest::ReadBytes;
using clitest::RunCli;
using clitest::TempDir;
using clitest::WriteBytes;

// Holds the input both as a path and as the bytes of the encoded file, so a test can tell whether
// a command touched it without decoding anything.
class ToolTest : public ::testing::Test {
 protected:
  // The order matters: the picture has to be on disk before its bytes are read back. A fatal
  // failure here makes the framework skip the test body. The bitmap is local and released on
  // return, so it doesn't disturb the count in TearDown.
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    input_ = dir_ / "in.png";
    const Bitmap picture = MakeDemoPicture(48, 32);
    WriteImage(picture.get(), input_);
    inputBytes_ = ReadBytes(input_);
  }
  // Runs after the test body's own bitmaps have gone out of scope, so they don't count.
  void TearDown() override {
    // Every command releases what it allocated, whichever way it ended.
    EXPECT_EQ(PxLiveAllocationCount(), 0u);
  }
  TempDir dir_;
  std::string input_;
  std::string inputBytes_;
};

TEST_F(ToolTest, AgingWritesTheOutputAndLeavesTheInput) {
  const auto run = RunCli({"aging", "--seed", "7", input_, dir_ / "out.png"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(run.err.empty()) << run.err;
  EXPECT_EQ(ReadBytes(input_), inputBytes_);
  const Bitmap out = ReadImage(dir_ / "out.png");
  EXPECT_EQ(out.width(), 48);
  EXPECT_EQ(out.bitsPerPixel(), 24);
  EXPECT_NE(ReadBytes(dir_ / "out.png"), inputBytes_);
  EXPECT_EQ(dir_.Files(), (std::vector<std::string>{"in.png", "out.png"}));
}

// The bump map's relief is a second picture given by file; without one the input is its own
// relief, so the bare command works.
TEST_F(ToolTest, SecondPictureByFileOrFromTheInput) {
  const std::string bump = dir_ / "bump.png";
  const Bitmap stripes = PatternBitmap(48, 32, 8, PX_ORDER_RGB);
  WriteImage(stripes.get(), bump);
  ASSERT_EQ(RunCli({"bump-map", input_, dir_ / "self.png"}).code, 0);
  // Both effect runs use the same input, so given.png can differ from self.png only through the
  // relief file and the depth.
  const auto given = RunCli({"bump-map", "--bump", bump, "--depth", "20", input_, dir_ / "given.png"});
  ASSERT_EQ(given.code, 0) << given.err;
  EXPECT_NE(ReadBytes(dir_ / "self.png"), inputBytes_);
  EXPECT_NE(ReadBytes(dir_ / "given.png"), ReadBytes(dir_ / "self.png"));
  const auto missing = RunCli({"bump-map", "--bump", dir_ / "none.png", input_, dir_ / "x.png"});
  EXPECT_NE(missing.code, 0);
  EXPECT_NE(missing.err.find("none.png"), std::string::npos) << missing.err;
}

// Aging seeds itself from the clock; --seed pins it, so two runs agree byte for byte.
TEST_F(ToolTest, SeedMakesTimeSeededEffectsRepeatable) {
  // 0x2A is 42, so the first two runs have the same seed in different spellings. The third shows
  // that the seed really reaches the effect.
  ASSERT_EQ(RunCli({"aging", "--seed", "0x2A", input_, dir_ / "a.png"}).code, 0);
  ASSERT_EQ(RunCli({"aging", "--seed", "42", input_, dir_ / "b.png"}).code, 0);
  ASSERT_EQ(RunCli({"aging", "--seed", "43", input_, dir_ / "c.png"}).code, 0);
  EXPECT_EQ(ReadBytes(dir_ / "a.png"), ReadBytes(dir_ / "b.png"));
  EXPECT_NE(ReadBytes(dir_ / "a.png"), ReadBytes(dir_ / "c.png"));
}

// The rename makes writing over the input safe.
TEST_F(ToolTest, OutputMayBeTheInput) {
  const auto run = RunCli({"aging", "--seed", "1", input_, input_});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(ReadBytes(input_), inputBytes_);
  // A directory listing with in.png alone also shows that no temporary file stayed behind.
  EXPECT_EQ(dir_.Files(), std::vector<std::string>{"in.png"});
}

// An effect that refuses its arguments leaves no output, not even an old one replaced, and no
// temporary file.
TEST_F(ToolTest, FailingEffectWritesNothing) {
  // The value gets past the tool's own range check, which would have ended with 2. The effect
  // itself refuses it, hence exit code 1 and a message with the status name and the arguments
  // used.
  auto run = RunCli({"aging", "--flags", "0x80", input_, dir_ / "out.png"});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("pxfx: aging failed: STATUS_"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("--flags 0x80"), std::string::npos) << run.err;
  EXPECT_EQ(dir_.Files(), std::vector<std::string>{"in.png"});

  // The old file needn't be a picture: a failed run must leave it byte for byte as it was.
  WriteBytes(dir_ / "old.png", "previous");
  run = RunCli({"aging", "--flags", "0x80", input_, dir_ / "old.png"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(ReadBytes(dir_ / "old.png"), "previous");
  EXPECT_EQ(ReadBytes(input_), inputBytes_);
}

// One command line, its exit code and a piece of text that must appear on stderr.
struct UsageCase {
  std::vector<std::string> args;  // "IN" and "OUT" stand for the files
  int code;
  const char* mentions;
};

// Command lines the tool cannot act on: one line on stderr, exit 2 (1 for files that fail),
// and no output file.
TEST_F(ToolTest, BadCommandLinesAreRefusedWithOneLine) {
  // A third of a valid file starts like a PNG but ends too early, so the failure comes from
  // reading the data and not from a missing file.
  WriteBytes(dir_ / "broken.png", inputBytes_.substr(0, inputBytes_.size() / 3));
  // Options are written both as --name value and as --name=value, and the two forms count as the
  // same option when repeats are looked for. 4294967296 is one above the hard range, whereas
  // twenty nines don't even fit 64 bits and get a different message. The pixel limit of 1535 is
  // one less than the input's 48 x 32 = 1536.
  const UsageCase cases[] = {
      {{}, 2, "no command given"},
      {{"nosuch", "IN", "OUT"}, 2, "unknown effect 'nosuch'"},
      {{"aging", "--bogus", "1", "IN", "OUT"}, 2, "aging has no parameter --bogus"},
      {{"aging", "--max-scratch-length", "ten", "IN", "OUT"}, 2, "--max-scratch-length: 'ten'"},
      {{"aging", "--h-scratch-count", "-1", "IN", "OUT"},
       2,
       "-1 is outside the hard range 0..4294967295"},
      {{"aging", "--h-scratch-count=4294967296", "IN", "OUT"}, 2, "outside the hard range"},
      {{"aging", "--dust-color", "#12", "IN", "OUT"}, 2, "--dust-color"},
      {{"aging", "--h-scratch-count=", "IN", "OUT"}, 2, "--h-scratch-count: '' is not an integer"},
      {{"aging", "IN", "nodir/out.png"}, 1, "cannot write"},
      {{"aging", "IN"}, 2, "OUTPUT"},
      {{"aging", "--region", "1,2,3", "IN", "OUT"}, 2, "--region"},
      {{"aging", "--region", "0,0,4,4", "--ellipse", "0,0,4,4", "IN", "OUT"}, 2, "exclude"},
      {{"aging", "--seed", "-1", "IN", "OUT"}, 2, "--seed"},
      {{"aging", "IN", "out.xyz"}, 2, "unknown image type"},
      {{"aging", "missing.png", "OUT"}, 1, "missing.png"},
      {{"aging", "broken.png", "OUT"}, 1, "broken.png"},
      {{"aging", "--mask", "missing.png", "IN", "OUT"}, 1, "missing.png"},
      {{"help", "nosuch"}, 2, "unknown effect 'nosuch'"},
      {{"gallery", "--size", "9", "--out", "g"}, 2, "--size"},
      // Empty values, numbers beyond 64 bits, repeats, empty names and a size limit say so.
      {{"aging", "--seed=", "IN", "OUT"}, 2, "--seed: an empty value was given"},
      {{"aging", "--region=", "IN", "OUT"}, 2, "--region: an empty value was given"},
      {{"aging", "--seed", "1", "--seed", "2", "IN", "OUT"}, 2, "aging: --seed was given twice"},
      {{"aging", "--dust-density", "1", "--dust-density=2", "IN", "OUT"},
       2,
       "--dust-density was given twice"},
      {{"aging", "--h-scratch-count", "99999999999999999999", "IN", "OUT"},
       2,
       "out of range: the hard range is 0..4294967295"},
      {{"aging", "--seed", "-99999999999999999999", "IN", "OUT"}, 2, "out of range"},
      {{"aging", "--region", "0,0,99999999999999999999,1", "IN", "OUT"}, 2, "out of range"},
      {{"aging", "", "OUT"}, 2, "an empty input file name"},
      {{"aging", "IN", ""}, 2, "an empty output file name"},
      {{"aging", "--max-pixels", "1535", "IN", "OUT"},
       1,
       "48 x 32 = 1536 pixels, above the limit of 1535"},
  };
  for (const UsageCase& c : cases) {
    std::vector<std::string> args;
    std::string line;
    for (const std::string& a : c.args) {
      const std::string arg = a == "IN" ? input_ : a == "OUT" ? dir_ / "out.png" : a;
      // Bare file names in the table are moved into the temporary directory. A name counts as one
      // if it has a dot, isn't already a path in that directory, doesn't start with a dash and has
      // no comma or #. So nodir/out.png ends up below a directory that doesn't exist, which is
      // what its row needs.
      const bool isFile = arg.find('.') != std::string::npos &&
                          arg.find(dir_.path()) == std::string::npos && arg[0] != '-' &&
                          arg.find(',') == std::string::npos && arg.find('#') == std::string::npos;
      args.push_back(isFile ? dir_ / arg : arg);
      // Uses the table's own words, so a failure shows IN and OUT and not long temporary paths.
      line += a + " ";
    }
    const auto run = RunCli(args);
    EXPECT_EQ(run.code, c.code) << line << "\n" << run.err;
    EXPECT_NE(run.err.find(c.mentions), std::string::npos) << line << "\n" << run.err;
    // The first newline must also be the last character, which means exactly one line. With an
    // empty stderr both sides would be npos and compare equal, but the check above has already
    // failed then.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << line << "\n" << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "out.png")) << line;
  }
  EXPECT_EQ(ReadBytes(input_), inputBytes_);
}

// Regions from a rectangle and from a mask limit the change to their pixels.
TEST_F(ToolTest, RegionAndMaskLimitTheEffect) {
  const Bitmap original = ReadImage(input_);
  // Counts the changed pixels inside and outside the columns x0 to x1, with x1 excluded. It
  // insists on at least one change inside, since an effect that did nothing would otherwise pass,
  // and returns the count outside for the caller to compare with 0.
  const auto changedOutside = [&](const std::string& path, int32_t x0, int32_t x1) {
    const Bitmap out = ReadImage(path);
    int outside = 0, inside = 0;
    for (int32_t y = 0; y < out.height(); ++y) {
      const auto a = original.Row(y), b = out.Row(y);
      for (int32_t x = 0; x < out.width(); ++x) {
        // The pictures have 24 bits per pixel, so a pixel is three neighbouring bytes; the bool
        // adds 0 or 1 to the chosen counter.
        const bool differs = std::memcmp(&a[x * 3], &b[x * 3], 3) != 0;
        (x >= x0 && x < x1 ? inside : outside) += differs;
      }
    }
    EXPECT_GT(inside, 0) << path;
    return outside;
  };
  // The region is left, top, width and height, so 8 and 16 cover columns 8 to 23 and the check
  // below passes 24 as the end.
  ASSERT_EQ(RunCli({"aging", "--seed", "3", "--region", "8,0,16,32", input_, dir_ / "r.png"}).code,
            0);
  EXPECT_EQ(changedOutside(dir_ / "r.png", 8, 24), 0);

  // The mask is zero except for columns 30 to 39, which hold 200. A sample below the full 255 must
  // therefore be enough to let the effect through.
  RawImage mask;
  mask.width = 48;
  mask.height = 32;
  mask.channels = 1;
  mask.pixels.assign(48 * 32, 0);
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 30; x < 40; ++x) mask.SetSample(x, y, 0, 200);
  WriteRawImage(mask, dir_ / "mask.png");
  ASSERT_EQ(
      RunCli({"aging", "--seed", "3", "--mask", dir_ / "mask.png", input_, dir_ / "m.png"}).code,
      0);
  EXPECT_EQ(changedOutside(dir_ / "m.png", 30, 40), 0);

  // The pixel buffer shrinks together with the width, to 47 x 32 = 1504 samples, so that the mask
  // file is valid and only its size disagrees with the picture. The rows shift, but their content
  // is irrelevant to this refusal.
  mask.width = 47;
  mask.pixels.resize(47 * 32);
  WriteRawImage(mask, dir_ / "small.png");
  const auto run = RunCli({"aging", "--mask", dir_ / "small.png", input_, dir_ / "x.png"});
  EXPECT_EQ(run.code, 2);
  EXPECT_NE(run.err.find("47 x 32"), std::string::npos) << run.err;
}

// The expected names are read from the catalog at run time, so a new effect or a new aging
// parameter is covered without a change here. Only the line with the ranges and the default is
// written out, to fix its format.
TEST_F(ToolTest, ListHelpAndVersionComeFromTheCatalog) {
  const auto list = RunCli({"list"});
  ASSERT_EQ(list.code, 0);
  const auto help = RunCli({"help", "aging"});
  ASSERT_EQ(help.code, 0);
  for (int32_t i = 0; i < PxEffectCount(); ++i) {
    const PxEffectInfo* e = PxEffectAt(i);
    EXPECT_NE(list.out.find(e->name), std::string::npos) << e->name;
    EXPECT_NE(list.out.find(e->family), std::string::npos) << e->name;
  }
  const PxEffectInfo* aging = PxFindEffect("aging");
  ASSERT_NE(aging, nullptr);
  for (int32_t i = 0; i < aging->paramCount; ++i)
    EXPECT_NE(help.out.find("--" + KebabCase(aging->params[i].name)), std::string::npos)
        << aging->params[i].name;
  EXPECT_NE(help.out.find("hard 2..4294967295, suggested 2..2000; default 300"), std::string::npos)
      << help.out;

  const auto version = RunCli({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out.rfind("pxfx ", 0), 0u) << version.out;
  EXPECT_EQ(RunCli({"aging", "--help"}).code, 0);
}

// The built-in picture is made by integer arithmetic: the same bytes on every machine.
TEST(DemoPicture, IsTheSameEverywhere) {
  const Bitmap picture = MakeDemoPicture();
  ASSERT_EQ(picture.width(), kDemoWidth);
  ASSERT_EQ(picture.height(), kDemoHeight);
  ASSERT_EQ(picture.bitsPerPixel(), 24);
  uint64_t hash = 1469598103934665603ull;  // FNV-1a over every row
  std::vector<int> histogram(256);
  for (int32_t y = 0; y < picture.height(); ++y) {
    for (uint8_t byte : picture.Row(y)) {
      // The 64-bit product is meant to overflow: unsigned arithmetic wraps in a defined way, so
      // the hash is the same on every platform.
      hash = (hash ^ byte) * 1099511628211ull;
      ++histogram[byte];
    }
  }
  // A deliberate change to the picture needs a new constant here; the failure message prints the
  // value to use.
  EXPECT_EQ(hash, 2169810726288732577ull) << hash;
  // Photo-like: the samples spread over the whole range rather than a few flat colours.
  int used = 0;
  // Adds one for each of the 256 sample values that occurs at least once.
  for (int count : histogram) used += count > 0;
  EXPECT_GT(used, 200);
  const Bitmap tiny = MakeDemoPicture(1, 1);
  EXPECT_EQ(tiny.width(), 1);
}

TEST_F(ToolTest, DemoWritesTheBuiltInPicture) {
  ASSERT_EQ(RunCli({"demo", "--size", "48x32", dir_ / "demo.png"}).code, 0);
  // The size equals the fixture's, so the command has to produce the very bytes that SetUp wrote
  // for the same picture.
  EXPECT_EQ(ReadBytes(dir_ / "demo.png"), inputBytes_);
}

// One PNG per catalog entry, the original and a page that links them all relatively.
TEST_F(ToolTest, GalleryWritesEveryEffectAndThePage) {
  const std::string out = dir_ / "gallery";
  const auto run = RunCli({"gallery", "--size", "96x64", "--out", out, "--quiet"});
  ASSERT_EQ(run.code, 0) << run.err;
  std::vector<std::string> expected = {"index.html", "original.png"};
  for (int32_t i = 0; i < PxEffectCount(); ++i)
    expected.push_back(SafeFileStem(PxEffectAt(i)->name) + ".png");
  // directory_iterator has no fixed order, so both lists are sorted before the comparison. If two
  // effects mapped to the same file stem, the expected list would hold the name twice and the
  // directory only once, and the test would fail.
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(out))
    files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, expected);

  const std::string page = ReadBytes(out + "/index.html");
  for (int32_t i = 0; i < PxEffectCount(); ++i) {
    const PxEffectInfo* e = PxEffectAt(i);
    EXPECT_NE(page.find("src=\"" + SafeFileStem(e->name) + ".png\""), std::string::npos) << e->name;
    // An effect without parameters has no option to show, and params[0] must not be read for it.
    if (e->paramCount > 0) {
      EXPECT_NE(page.find(OptionName(e->params[0]) + " "), std::string::npos) << e->name;
    }
  }
  // Neither a web address nor an image path from the root may occur, so the folder can be moved
  // and opened without a network.
  EXPECT_EQ(page.find("http"), std::string::npos);
  EXPECT_EQ(page.find("src=\"/"), std::string::npos);
  EXPECT_EQ(ReadImage(out + "/original.png").width(), 96);

  // On an input file the gallery uses that picture, in its format.
  const Bitmap gray = PatternBitmap(20, 10, 8, PX_ORDER_RGB);
  // The demo picture has 24 bits per pixel; the 8 bits expected below show that the input file was
  // used and not converted.
  WriteImage(gray.get(), dir_ / "gray.png");
  ASSERT_EQ(RunCli({"gallery", dir_ / "gray.png", "--out", dir_ / "g2", "-q"}).code, 0);
  EXPECT_EQ(ReadImage(dir_ / "g2/original.png").bitsPerPixel(), 8);
}

TEST(GalleryPage, EscapesTextAndShowsFailures) {
  // Each text that can hold special characters has one in this tile, while the second tile stands
  // for an effect that failed and has no picture file.
  GalleryTile ok{"a<b", "Family & co", "quote \"x\"", "a_b.png", "--n 1", STATUS_OK};
  GalleryTile bad{"c", "Family & co", "d", "", "", STATUS_BAD_PARAMETER};
  GalleryOptions options;
  options.source = "<script>";
  const std::string page = GalleryPage({ok, bad}, options, 10, 5, 24);
  // The source name must appear only in escaped form. The check covers the whole page, so a plain
  // script tag added to the page itself would fail it too.
  EXPECT_EQ(page.find("<script>"), std::string::npos);
  EXPECT_NE(page.find("a&lt;b"), std::string::npos);
  EXPECT_NE(page.find("Family &amp; co"), std::string::npos);
  EXPECT_NE(page.find("quote &quot;x&quot;"), std::string::npos);
  EXPECT_NE(page.find("STATUS_BAD_PARAMETER"), std::string::npos);
  // Capitals become small, and both the space and the slash become underscores, so a name can't
  // point into another directory.
  EXPECT_EQ(SafeFileStem("Free Rad/Bend"), "free_rad_bend");
}

}  // namespace
}  // namespace pxfx::cli

namespace pxfx::cli {
namespace {

// The handle owns its pixels through moves and releases them once, also when an exception
// leaves the scope.
TEST(BitmapHandle, ReleasesOnEveryPath) {
  // There is no fixture here, so the count is compared with its value at the start and not with
  // zero.
  const size_t before = PxLiveAllocationCount();
  {
    Bitmap a = Bitmap::Create(4, 3, 24, PX_ORDER_RGB);
    EXPECT_GT(PxLiveAllocationCount(), before);
    // After the move a is empty and b alone owns the pixels; if both kept them, the end of the
    // block would release them twice.
    Bitmap b = std::move(a);
    EXPECT_FALSE(a);
    Bitmap c = b.Clone();
    EXPECT_EQ(c.Row(2), b.Row(2));
    // Assigning over a handle that already owns pixels must release those first, or the count
    // after the block would stay above its starting value.
    b = std::move(c);
  }
  EXPECT_EQ(PxLiveAllocationCount(), before);
  try {
    const Bitmap a = Bitmap::Create(4, 3, 24, PX_ORDER_RGB);
    // Rows run from 0 to 2. The exception leaves the block while a still owns its pixels, so its
    // destructor has to release them during unwinding.
    a.Row(3);  // one past the last row
    ADD_FAILURE() << "row 3 of 3 was read";
  } catch (const ToolError&) {
  }
  // 7 is not an accepted pixel depth, and a refused Create must leave no allocation behind, as the
  // last count confirms.
  EXPECT_THROW(Bitmap::Create(4, 3, 7, PX_ORDER_RGB), ToolError);
  EXPECT_EQ(PxLiveAllocationCount(), before);
}

}  // namespace
}  // namespace pxfx::cli
