// Colored pencil: the check order, the three-sample rule on copies of known content (the two
// filters replaced by routines that paint fixed rows), the 16-bit constants, what the filters
// are given and how their failures come back, and the library's own two filters by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "imageutil/imageutil.h"
#include "kernel/kernel.h"
#include "pxfx/effects.h"
#include "pxfx/host.h"
#include "support/bitmaps.h"

namespace {

using pxtest::FillGray;
using pxtest::Gray;
using pxtest::TestBitmap;

TEST(ColoredPencil, ChecksInOrder) {
  const struct {
    const char* what;
    uint32_t amount, level, flags;
    std::function<void(TestBitmap&)> setup;
    int32_t expected;
  } cases[] = {
      {"size", 50, 30, 1, [](TestBitmap& b) { b->StructSize = 175; }, STATUS_BAD_STRUCT_SIZE},
      {"flags before amount 0", 0, 30, 1, pxtest::NoSetup, STATUS_BAD_PARAMETER},
      {"amount 0 before storage and level", 0, 101, 0,
       [](TestBitmap& b) { b->Flags |= PX_BITMAP_REFUSED_STORAGE; }, STATUS_OK},
      {"storage", 50, 30, 0, [](TestBitmap& b) { b->Flags |= PX_BITMAP_REFUSED_STORAGE; },
       STATUS_UNSUPPORTED_STORAGE},
      {"level 101", 50, 101, 0, pxtest::NoSetup, STATUS_BAD_PARAMETER},
      {"negative level", 50, 0xFFFFFFFFu, 0, pxtest::NoSetup, STATUS_BAD_PARAMETER},
      {"amount 101", 101, 30, 0, pxtest::NoSetup, STATUS_BAD_PARAMETER},
      {"negative amount", 0x80000000u, 30, 0, pxtest::NoSetup, STATUS_BAD_PARAMETER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestBitmap b(9, 7, 24);
    b.FillPattern();
    const auto before = b.Snapshot();
    c.setup(b);
    EXPECT_EQ(Px_ColoredPencilBitmap(b.get(), c.amount, c.level, c.flags), c.expected);
    pxtest::RepairRecord(b);
    EXPECT_EQ(b.Snapshot(), before);
  }
  EXPECT_EQ(Px_ColoredPencilBitmap(nullptr, 50, 30, 0), STATUS_NULL_BITMAP);
}

// Copies A and B are painted with fixed rows (every row alike) in place of the filters.
std::vector<int> gRowA, gRowB;
int32_t gLevelA = -1, gLevelB = -1;
bool gQuietA = false, gQuietB = false;

bool CallbackCleared() {
  PxStatusCallback cb;
  void* ud;
  CurrentStatusCallback(&cb, &ud);
  return cb == nullptr;
}

int32_t Paint(BitmapRecord* copy, const std::vector<int>& row) {
  const bool deep = copy->BitsPerPixel == 16;
  // Only the row of the copy's own depth: 16-bit levels do not fit the 8-bit one.
  for (int32_t y = 0; y < copy->Height; ++y) {
    if (deep) {
      const std::vector<uint16_t> r16(row.begin(), row.end());
      PxBitmapSetRow(copy, y, r16.data());
    } else {
      const std::vector<uint8_t> r8(row.begin(), row.end());
      PxBitmapSetRow(copy, y, r8.data());
    }
  }
  return STATUS_OK;
}
int32_t PaintA(BitmapRecord* copy, int32_t level) {
  gLevelA = level;
  gQuietA = CallbackCleared();
  return Paint(copy, gRowA);
}
int32_t PaintB(BitmapRecord* copy, int32_t level) {
  gLevelB = level;
  gQuietB = CallbackCleared();
  return Paint(copy, gRowB);
}
int32_t Fails(BitmapRecord*, int32_t) { return -7; }

struct Injected {
  Injected(PencilFilter a, PencilFilter b) { OverridePencilFilters(a, b); }
  ~Injected() { OverridePencilFilters(nullptr, nullptr); }
};

// For each sample: o > a keeps o; else d = max(|a - o|, |b - o|), f = 1 / (d / sqrt(o + 1) / 3 + 1)
// and v = (f (255 - o) - o d / 255) S + o. (100, 120, 90): d 20, f 0.6009, 142 at 50 and 185 at
// 100. (100, 101, 100): d 1, f 0.9679, 249. (200, 255, 0): d 200, f 0.1757, 52. (250, 255, 0):
// d 250, 5. (120, 110, 0): above its reference, kept. (50, 50, 50): d 0, kept.
TEST(ColoredPencil, ThreeSampleRuleByHand) {
  const std::vector<int> o = {100, 100, 200, 250, 120, 50};
  gRowA = {120, 101, 255, 255, 110, 50};
  gRowB = {90, 100, 0, 0, 0, 50};
  const struct {
    uint32_t amount;
    std::vector<int> want;
  } cases[] = {{100, {185, 249, 52, 5, 120, 50}}, {50, {142, 174, 126, 127, 120, 50}}};
  Injected injected(PaintA, PaintB);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.amount);
    TestBitmap b(6, 3, 8);
    FillGray(b, [&](int x, int) { return o[static_cast<size_t>(x)]; });
    pxtest::ProgressRecorder progress;
    ASSERT_EQ(Px_ColoredPencilBitmap(b.get(), c.amount, 37, 0), STATUS_OK);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 6; ++x) EXPECT_EQ(Gray(b, x, y), c.want[static_cast<size_t>(x)]) << x;
    EXPECT_EQ(gLevelA, 37);
    EXPECT_EQ(gLevelB, 37);
    EXPECT_TRUE(gQuietA && gQuietB) << "the filters run with the host's callback cleared";
    EXPECT_EQ(progress.percents(), (std::vector<int32_t>{33, 66, 100}));
  }
}

// 16-bit rows: K = 48 and M = 65535, o x d beyond 32 bits. (30000, 40000, 20000): d 10000,
// f = 1 / (10000 / 173.2 / 48 + 1) = 0.4540, v = 0.4540 x 35535 - 4577.6 + 30000 = 41554.
// (60000, 65535, 0): d 60000 (o d = 3.6e9), v = 5974.
TEST(ColoredPencil, SixteenBitRule) {
  gRowA = {40000, 65535, 10};
  gRowB = {20000, 0, 10};
  Injected injected(PaintA, PaintB);
  TestBitmap b(3, 2, 16, PX_ORDER_GRAY);
  pxtest::FillGray16(b, [](int x, int) { return x == 0 ? 30000 : x == 1 ? 60000 : 20; });
  ASSERT_EQ(Px_ColoredPencilBitmap(b.get(), 100, 0, 0), STATUS_OK);
  EXPECT_EQ(pxtest::Gray16(b, 0, 1), 41554);
  EXPECT_EQ(pxtest::Gray16(b, 1, 1), 5974);
  EXPECT_EQ(pxtest::Gray16(b, 2, 1), 20);
}

// A failing filter's status comes back; the picture is untouched, nothing stays allocated and
// the host's callback is back in place.
TEST(ColoredPencil, FilterFailuresComeBack) {
  for (int which = 0; which < 2; ++which) {
    SCOPED_TRACE(which);
    gRowA = {255, 255, 255};
    gRowB = {0, 0, 0};
    Injected injected(which == 0 ? Fails : PaintA, which == 0 ? PaintB : Fails);
    TestBitmap b(3, 2, 8);
    b.FillPattern();
    const auto before = b.Snapshot();
    pxtest::LeakCheck leaks;
    pxtest::ProgressRecorder progress;
    EXPECT_EQ(Px_ColoredPencilBitmap(b.get(), 100, 0, 0), -7);
    EXPECT_EQ(b.Snapshot(), before);
    EXPECT_EQ(leaks.NewBlocks(), "");
    EXPECT_TRUE(pxtest::ProgressRecorder::IsInstalled(&progress));
  }
}

// The library's filters on one row of 100, 120, 90. A, level 0: the largest of each pixel and
// its neighbours, one level up: 121 throughout. B, level 0: the mean of the five samples on the
// diagonal, edge repeated: (3 x 100 + 120 + 90 + 2) / 5 = 102, (2 x 100 + 120 + 2 x 90) / 5 = 100,
// (100 + 120 + 3 x 90 + 2) / 5 = 98.
TEST(ColoredPencil, LibraryFiltersByHand) {
  TestBitmap a(3, 1, 8), b(3, 1, 8);
  const int row[3] = {100, 120, 90};
  FillGray(a, [&](int x, int) { return row[x]; });
  FillGray(b, [&](int x, int) { return row[x]; });
  ASSERT_EQ(ApplyPencilFilterA(a.get(), 0), STATUS_OK);
  ASSERT_EQ(ApplyPencilFilterB(b.get(), 0), STATUS_OK);
  for (int x = 0; x < 3; ++x) EXPECT_EQ(Gray(a, x, 0), 121);
  EXPECT_EQ(Gray(b, 0, 0), 102);
  EXPECT_EQ(Gray(b, 1, 0), 100);
  EXPECT_EQ(Gray(b, 2, 0), 98);
  // 16 bits: one 8-bit level is 257; white stays white.
  TestBitmap deep(2, 1, 16, PX_ORDER_GRAY);
  pxtest::FillGray16(deep, [](int x, int) { return x == 0 ? 1000 : 65535; });
  ASSERT_EQ(ApplyPencilFilterA(deep.get(), 100), STATUS_OK);
  EXPECT_EQ(pxtest::Gray16(deep, 0, 0), 65535);
  TestBitmap flat(2, 1, 16, PX_ORDER_GRAY);
  pxtest::FillGray16(flat, [](int, int) { return 1000; });
  ASSERT_EQ(ApplyPencilFilterA(flat.get(), 100), STATUS_OK);
  EXPECT_EQ(pxtest::Gray16(flat, 1, 0), 1257);
  EXPECT_EQ(ApplyPencilFilterA(flat.get(), 101), STATUS_BAD_PARAMETER);
}

}  // namespace
