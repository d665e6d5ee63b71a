// The frame's own pieces: colour rules, the centre test and rectangle helpers, the guarded
// truncation, the generator and the scope guards.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "framework/framework.h"
#include "support/bitmaps.h"

using pxtest::TestBitmap;

namespace {

// Bits 0-7 of a colour are red, 8-15 green and 16-23 blue. Colour bitmaps deeper than 8 bits a
// sample take each byte times 256, so 0x10 becomes 0x1000. High byte 0x04 marks the low 16 bits as
// a ready gray level, but under this rule only gray bitmaps honour it: at 24 bits 0x04302010 still
// splits into bytes. Deep gray widens before it divides: red 3 gives 2 x 768 / 8 = 192, where
// dividing first would give 0.
TEST(ColorRules, RuleAByDepthAndGray) {
  struct Case {
    int32_t bpp, order;
    COLORREF color;
    pxfx::GrayStep step;
    uint32_t r, g, b;
  } cases[] = {
      {24, PX_ORDER_RGB, 0x00302010, pxfx::GrayStep::Grayscale, 0x10, 0x20, 0x30},
      {24, PX_ORDER_RGB, 0x04302010, pxfx::GrayStep::Grayscale, 0x10, 0x20, 0x30},
      {48, PX_ORDER_RGB, 0x00302010, pxfx::GrayStep::Grayscale, 0x1000, 0x2000, 0x3000},
      {16, PX_ORDER_GRAY, 0x04001234, pxfx::GrayStep::Grayscale, 0x1234, 0x1234, 0x1234},
      {12, PX_ORDER_GRAY, 0x04001234, pxfx::GrayStep::Grayscale, 0x1234, 0x1234, 0x1234},
      // (2R + 5G + B) / 8 truncates, the rounded form adds 4 first.
      {8, PX_ORDER_RGB, 0x00000003, pxfx::GrayStep::Grayscale, 0, 0, 0},
      {8, PX_ORDER_RGB, 0x00000003, pxfx::GrayStep::Rounded, 1, 1, 1},
      {16, PX_ORDER_GRAY, 0x00000003, pxfx::GrayStep::Grayscale, 192, 192, 192},
      // Decided by ColorOrder 2: an 8-bit gray bitmap keeps its components.
      {8, PX_ORDER_RGB, 0x00302010, pxfx::GrayStep::ColorOrderGray, 0x10, 0x20, 0x30},
      {16, PX_ORDER_GRAY, 0x00302010, pxfx::GrayStep::ColorOrderGray, 7680, 7680, 7680},
  };
  for (const Case& c : cases) {
    TestBitmap b(2, 2, c.bpp, c.order);
    const pxfx::Rgb rgb = pxfx::ColorRuleA(b.get(), c.color, c.step);
    EXPECT_EQ(rgb.r, c.r) << c.bpp << " " << std::hex << c.color;
    EXPECT_EQ(rgb.g, c.g) << c.bpp << " " << std::hex << c.color;
    EXPECT_EQ(rgb.b, c.b) << c.bpp << " " << std::hex << c.color;
  }
}

// Unlike rule A, the 0x04 mark counts on colour bitmaps too: 0x1234 fills all three components,
// cut to its upper byte 0x12 at 24 bits. An unmarked colour on 16-bit gray gives (2 x 16 + 5 x 32
// + 48) / 8 = 30, times 256 = 7680.
TEST(ColorRules, RuleA2DirectGrayAtAnyDepth) {
  struct Case {
    int32_t bpp, order;
    COLORREF color;
    uint32_t r, g, b;
  } cases[] = {
      {24, PX_ORDER_RGB, 0x04001234, 0x12, 0x12, 0x12},
      {48, PX_ORDER_RGB, 0x04001234, 0x1234, 0x1234, 0x1234},
      {24, PX_ORDER_RGB, 0x00302010, 0x10, 0x20, 0x30},
      {64, PX_ORDER_RGB, 0x00302010, 0x1000, 0x2000, 0x3000},
      {16, PX_ORDER_GRAY, 0x00302010, 7680, 7680, 7680},
      {8, PX_ORDER_RGB, 0x00302010, 0x10, 0x20, 0x30},
  };
  for (const Case& c : cases) {
    TestBitmap b(2, 2, c.bpp, c.order);
    const pxfx::Rgb rgb = pxfx::ColorRuleA2(b.get(), c.color);
    EXPECT_EQ(rgb.r, c.r) << c.bpp << " " << std::hex << c.color;
    EXPECT_EQ(rgb.g, c.g);
    EXPECT_EQ(rgb.b, c.b);
  }
}

// The samples come out in row order, blue first, and a one-channel row gets its gray in s[0]
// alone.
TEST(ColorRules, RuleBByWorkingRow) {
  uint32_t s[3];
  pxfx::ColorRuleB(0x00FF8040, 3, 8, s);
  EXPECT_EQ(s[0], 0xFFu);
  EXPECT_EQ(s[1], 0x80u);
  EXPECT_EQ(s[2], 0x40u);
  // White has to reach the top of the 16-bit range; a plain shift by 8 would stop at 65280.
  pxfx::ColorRuleB(0x00FFFFFF, 3, 16, s);
  EXPECT_EQ(s[0], 65535u);
  pxfx::ColorRuleB(0x00000003, 1, 8, s);
  EXPECT_EQ(s[0], 1u);  // (6 + 4) >> 3
  pxfx::ColorRuleB(0x00FFFFFF, 1, 16, s);
  EXPECT_EQ(s[0], 65535u);
}

// Right and bottom are exclusive, so x = 30 and y = 40 are already one pixel out. The accepted
// range is 9 to 30 across and 19 to 40 down, both ends included, and both coordinates must pass.
TEST(Rectangles, CenterMayLieOnePixelOutside) {
  const RECT r{10, 20, 30, 40};
  struct Case {
    POINT p;
    bool inside;
  } cases[] = {
      {{9, 19}, true},   {{30, 40}, true},  {{8, 25}, false}, {{31, 25}, false},
      {{15, 18}, false}, {{15, 41}, false}, {{10, 20}, true}, {{29, 39}, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pxfx::CenterInRect(r, c.p), c.inside) << c.p.x << "," << c.p.y;
}

TEST(Rectangles, WindowsSemantics) {
  RECT a{0, 0, 10, 10}, b{5, 5, 20, 20}, out;
  EXPECT_TRUE(pxfx::IntersectRect(&out, &a, &b));
  EXPECT_EQ(out.left, 5);
  EXPECT_EQ(out.right, 10);
  RECT c{10, 0, 20, 10};
  EXPECT_FALSE(pxfx::IntersectRect(&out, &a, &c)) << "right edges are exclusive";
  // The failed call must also overwrite out, which still held the 5 to 10 overlap from the call
  // before.
  EXPECT_TRUE(pxfx::IsRectEmpty(out));
  EXPECT_FALSE(pxfx::PtInRect(&a, POINT{10, 5}));
  EXPECT_TRUE(pxfx::PtInRect(&a, POINT{0, 0}));
  pxfx::OffsetRect(&a, 3, -2);
  EXPECT_EQ(a.left, 3);
  EXPECT_EQ(a.bottom, 8);
}

TEST(Rectangles, ProcessedRectangleIsRegionBoundsOrWholeBitmap) {
  TestBitmap b(30, 20, 24);
  RECT whole = pxfx::RegionRect(b.get());
  EXPECT_EQ(whole.right, 30);
  EXPECT_EQ(whole.bottom, 20);
  RECT r{4, 3, 12, 9};
  ASSERT_EQ(PxSetRegionRect(b.get(), &r), STATUS_OK);
  // Once a region is set, both helpers must return its bounds in bitmap coordinates.
  for (const RECT& got : {pxfx::RegionRect(b.get()), pxfx::EffectRect(b.get())}) {
    EXPECT_EQ(got.left, 4);
    EXPECT_EQ(got.top, 3);
    EXPECT_EQ(got.right, 12);
    EXPECT_EQ(got.bottom, 9);
  }
}

// Converting NaN or an out-of-range double to an integer is undefined in C++, so the helper maps
// NaN to 0 and clamps the rest to the nearest limit. 2147483646.5 lies just inside the range and
// must truncate, not clamp.
TEST(Numbers, TruncationStaysDefined) {
  struct Case {
    double v;
    int32_t expected;
  } cases[] = {
      {2.9, 2},
      {-2.9, -2},
      {std::numeric_limits<double>::quiet_NaN(), 0},
      {std::numeric_limits<double>::infinity(), std::numeric_limits<int32_t>::max()},
      {-std::numeric_limits<double>::infinity(), std::numeric_limits<int32_t>::min()},
      {1e300, std::numeric_limits<int32_t>::max()},
      {-2147483648.0, std::numeric_limits<int32_t>::min()},
      {2147483646.5, 2147483646},
  };
  for (const Case& c : cases) EXPECT_EQ(pxfx::TruncToInt(c.v), c.expected) << c.v;
}

TEST(Random, SequenceRangeAndThreads) {
  pxfx::Srand(1);
  EXPECT_EQ(pxfx::Rand(), 41);  // x = 214013 + 2531011, (x >> 16) & 0x7FFF
  // The second state is 3357800067; shifted right by 16 it is 51235, and the mask drops the top
  // bit: 51235 - 32768 = 18467.
  EXPECT_EQ(pxfx::Rand(), 18467);
  pxfx::Srand(7);
  int32_t lo = 32767, hi = 0;
  // About three draws for each of the 32768 possible values; with the seed fixed, whether both
  // ends turn up is the same on every run.
  for (int i = 0; i < 100000; ++i) {
    const int32_t v = pxfx::Rand();
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 32767);
  // Each thread has its own state: another thread's draws do not move ours.
  pxfx::Srand(5);
  const int32_t first = pxfx::Rand();
  pxfx::Srand(5);
  std::thread([] {
    for (int i = 0; i < 10; ++i) pxfx::Rand();
  }).join();
  EXPECT_EQ(pxfx::Rand(), first);
  // The exported seeding call must reach the same per-thread state as Srand.
  PxSeedRandom(5);
  EXPECT_EQ(pxfx::Rand(), first);
}

TEST(Clock, PinnedCalendarSeconds) {
  PxPinCalendarClock(1, 123);
  EXPECT_EQ(pxfx::CalendarSeconds(), 123u);
  // Switches the pin off again. The bound below is far above 123, so a pin left in force would
  // fail it.
  PxPinCalendarClock(0, 0);
  EXPECT_GT(pxfx::CalendarSeconds(), 1700000000u);
}

TEST(Guards, PerspectiveComesBackOnEveryPath) {
  TestBitmap b(6, 4, 24);
  ASSERT_EQ(PxSetViewPerspective(b.get(), 4), STATUS_OK);
  {
    pxfx::PerspectiveGuard guard(b.get(), 1);
    EXPECT_EQ(b->ViewPerspective, 1);
    // A second switch must not replace what the guard remembers: it still returns to 4, not to 1.
    // Orientation 5 swaps the axes, so the 6 x 4 bitmap reads as 4 wide.
    guard.Switch(5);
    EXPECT_EQ(b->ViewPerspective, 5);
    EXPECT_EQ(b->Width, 4);
  }
  EXPECT_EQ(b->ViewPerspective, 4);
  EXPECT_EQ(b->Width, 6);
  ASSERT_EQ(PxSetViewPerspective(b.get(), 1), STATUS_OK);
  {
    pxfx::PerspectiveGuard guard(b.get(), 1, 0, true);  // already 1: left alone
    EXPECT_EQ(b->ViewPerspective, 1);
  }
  EXPECT_EQ(b->ViewPerspective, 1);
  // A caller's record may hold a value outside the eight orientations; it still comes back.
  for (int32_t odd : {0, 9, -3}) {
    // Writing the field directly leaves Width at 6, so the guard has to restore the odd value and
    // also undo the axis swap made by Switch(5).
    b->ViewPerspective = odd;
    {
      pxfx::PerspectiveGuard guard(b.get(), 1);
      EXPECT_EQ(b->ViewPerspective, 1);
      guard.Switch(5);
      EXPECT_EQ(b->Width, 4);
    }
    EXPECT_EQ(b->ViewPerspective, odd);
    EXPECT_EQ(b->Width, 6);
  }
  b->ViewPerspective = 1;
}

int32_t PXFX_CALL Answer(int32_t, void*) { return 1; }

// The guard has to put back the user pointer along with the function, since a callback with the
// wrong pointer would be as broken as none.
TEST(Guards, CallbackIsClearedAndReinstalled) {
  int token = 0;
  SwapStatusCallback(Answer, &token, nullptr, nullptr);
  {
    pxfx::CallbackGuard guard;
    PxStatusCallback cb;
    void* ud;
    CurrentStatusCallback(&cb, &ud);
    EXPECT_EQ(cb, nullptr);
  }
  PxStatusCallback cb;
  void* ud;
  CurrentStatusCallback(&cb, &ud);
  EXPECT_EQ(cb, &Answer);
  EXPECT_EQ(ud, &token);
  // token lives in this function, so the registration must be gone before it returns.
  SwapStatusCallback(nullptr, nullptr, nullptr, nullptr);
}

TEST(Guards, TrackedRowsReleaseWhatWasAllocated) {
  pxtest::LeakCheck leaks;
  {
    pxfx::TrackedRows rows("tests");
    TrackedFailAllocation(4);  // the array, two rows, then the third row fails
    EXPECT_FALSE(rows.Alloc(5, 16, __LINE__));
    // Disarms the forced failure so that the second block can allocate normally.
    TrackedFailAllocation(0);
  }
  // Checked after the closing brace, once the guard's destructor has run, so rows obtained before
  // the failure must be released by then.
  EXPECT_EQ(leaks.NewBlocks(), "");
  {
    pxfx::TrackedRows rows("tests");
    ASSERT_TRUE(rows.Alloc(3, 8, __LINE__));
    // Rows must arrive zeroed, so callers may read them before writing.
    for (size_t i = 0; i < 3; ++i)
      for (int k = 0; k < 8; ++k) EXPECT_EQ(rows[i][k], 0);
  }
  EXPECT_EQ(leaks.NewBlocks(), "");
}

}  // namespace
