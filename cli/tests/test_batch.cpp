// Batches across files, effect chains, the alpha channel of the remapping effects and the
// region-centred defaults, through the tool's command line.
#include <gtest/gtest.h>

#include "cli_support.h"
#include "demo_picture.h"
#include "image_io.h"

namespace pxfx::cli {
namespace {

using clitest::ReadBytes;
using clitest::RunCli;
using clitest::TempDir;
using clitest::WriteBytes;

struct UsageLine {
  std::vector<std::string> args;
  const char* mentions;
};

class ToolRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    input_ = dir_ / "in.png";
    const Bitmap picture = MakeDemoPicture(48, 32);
    WriteImage(picture.get(), input_);
  }
  std::vector<std::vector<uint8_t>> Rows(const std::string& path) {
    const Bitmap bitmap = ReadImage(path);
    std::vector<std::vector<uint8_t>> rows;
    for (int32_t y = 0; y < bitmap.height(); ++y) rows.push_back(bitmap.Row(y));
    return rows;
  }
  TempDir dir_;
  std::string input_;
};

// Every good file is written as a single run writes it; the bad one is named, gets no output,
// and the run ends with 1.
TEST_F(ToolRuns, BatchWritesTheGoodFilesAndNamesTheBadOne) {
  ASSERT_EQ(RunCli({"swirl", "--angle", "900", input_, dir_ / "single.png"}).code, 0);
  const Bitmap other = MakeDemoPicture(30, 20);
  WriteImage(other.get(), dir_ / "b.png");
  ASSERT_EQ(RunCli({"swirl", "--angle", "900", dir_ / "b.png", dir_ / "single-b.png"}).code, 0);
  WriteBytes(dir_ / "bad.png", ReadBytes(input_).substr(0, 100));
  std::filesystem::create_directory(dir_ / "out");
  const auto run = RunCli({"swirl", "--angle", "900", "--jobs", "3", input_, dir_ / "bad.png",
                           dir_ / "b.png", "--out-dir", dir_ / "out"});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("bad.png"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("1 of 3 files failed"), std::string::npos) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
  EXPECT_EQ(Rows(dir_ / "out/in.png"), Rows(dir_ / "single.png"));
  EXPECT_EQ(Rows(dir_ / "out/b.png"), Rows(dir_ / "single-b.png"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "out/bad.png"));

  // --format renames the outputs; several inputs without a directory are refused.
  ASSERT_EQ(RunCli({"swirl", "--out-dir", dir_ / "out", "--format", "jpg", input_}).code, 0);
  EXPECT_EQ(ReadImageFile(dir_ / "out/in.jpg").meta.loader, "jpeg");
  const auto three = RunCli({"swirl", input_, dir_ / "b.png", dir_ / "c.png"});
  EXPECT_EQ(three.code, 2);
  EXPECT_NE(three.err.find("--out-dir"), std::string::npos) << three.err;
}

// A chain is the same as its effects run one after the other through files.
TEST_F(ToolRuns, ChainEqualsTheEffectsInTurn) {
  ASSERT_EQ(RunCli({"swirl", "--angle", "3000", input_, dir_ / "a.png"}).code, 0);
  ASSERT_EQ(RunCli({"wave", "--amplitude", "3", dir_ / "a.png", dir_ / "ab.png"}).code, 0);
  const auto run = RunCli(
      {"swirl", "--angle", "3000", "then", "wave", "--amplitude", "3", input_, dir_ / "c.png"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(Rows(dir_ / "c.png"), Rows(dir_ / "ab.png"));

  const UsageLine cases[] = {
      {{"swirl", "IN", "then", "wave", "IN", "OUT"}, "go after the last effect"},
      {{"swirl", "--format", "png", "then", "wave", "IN", "OUT"}, "go after the last effect"},
      {{"swirl", "then", "list"}, "only effects are chained"},
      {{"swirl", "then"}, "must be followed by an effect"},
      {{"swirl", "then", "wave", "--bogus", "1", "IN", "OUT"}, "wave has no parameter --bogus"},
  };
  for (const UsageLine& c : cases) {
    std::vector<std::string> args;
    for (const std::string& a : c.args)
      args.push_back(a == "IN" ? input_ : a == "OUT" ? dir_ / "x.png" : a);
    const auto refused = RunCli(args);
    EXPECT_EQ(refused.code, 2) << c.mentions;
    EXPECT_NE(refused.err.find(c.mentions), std::string::npos) << refused.err;
  }
}

// A cut-out whose colour is its own alpha (r = g = b = a): after a swirl with the alpha warped,
// every pixel still has r = a, so the alpha moved exactly as the picture did.
TEST_F(ToolRuns, AlphaMovesWithTheRemappedPicture) {
  RawImage cutout;
  cutout.width = 40;
  cutout.height = 40;
  cutout.channels = 4;
  cutout.pixels.resize(cutout.RowBytes() * 40);
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      const uint32_t a = (x - 14) * (x - 14) + (y - 20) * (y - 20) < 64 ? 255 : (x * 5) % 256;
      for (int c = 0; c < 4; ++c) cutout.SetSample(x, y, c, a);
    }
  WriteRawImage(cutout, dir_ / "cut.png");
  ASSERT_EQ(RunCli({"swirl", "--angle", "20000", dir_ / "cut.png", dir_ / "warp.png"}).code, 0);
  const RawImage warped = ReadRawImage(dir_ / "warp.png");
  ASSERT_EQ(warped.channels, 4);
  int moved = 0;
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      EXPECT_EQ(warped.Sample(x, y, 3), warped.Sample(x, y, 0)) << x << "," << y;
      moved += warped.Sample(x, y, 3) != cutout.Sample(x, y, 3);
    }
  EXPECT_GT(moved, 100);

  // --alpha keep leaves the alpha as the effect leaves it; aging is no remapping effect and
  // never has its alpha warped.
  ASSERT_EQ(
      RunCli({"swirl", "--alpha", "keep", "--angle", "20000", dir_ / "cut.png", dir_ / "keep.png"})
          .code,
      0);
  EXPECT_EQ(RunCli({"swirl", "--alpha", "bend", dir_ / "cut.png", dir_ / "x.png"}).code, 2);
  const PxEffectInfo* aging = PxFindEffect("aging");
  ASSERT_NE(aging, nullptr);
  EXPECT_EQ(aging->traits & PX_TRAIT_REMAPS, 0u);
  EXPECT_NE(PxFindEffect("swirl")->traits & PX_TRAIT_REMAPS, 0u);
}

// A region alone centres the effect on itself: the default centre is the middle of the
// processed rectangle, not of the picture.
TEST_F(ToolRuns, DefaultCentreIsTheRegionsCentre) {
  ASSERT_EQ(
      RunCli({"swirl", "--angle", "9000", "--region", "0,0,24,32", input_, dir_ / "a.png"}).code,
      0);
  ASSERT_EQ(RunCli({"swirl", "--angle", "9000", "--region", "0,0,24,32", "--center", "12,16",
                    input_, dir_ / "b.png"})
                .code,
            0);
  EXPECT_EQ(Rows(dir_ / "a.png"), Rows(dir_ / "b.png"));
  ASSERT_EQ(RunCli({"swirl", "--angle", "9000", "--region", "0,0,24,32", "--center", "24,16",
                    input_, dir_ / "c.png"})
                .code,
            0);
  EXPECT_NE(Rows(dir_ / "a.png"), Rows(dir_ / "c.png"));
}

}  // namespace
}  // namespace pxfx::cli
