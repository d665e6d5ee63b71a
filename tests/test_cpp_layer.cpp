// The C++ layer: the same bytes as the C call, errors naming their status and parameter, the
// progress functor heard in order and a stop or a cancel token ending the call.
#include <gtest/gtest.h>

#include <vector>

#include "pxfx/pxfx.hpp"
#include "support/bitmaps.h"

namespace {

// Twins filled with the same pattern go through swirl at angle 3000 twice: once through the
// catalog's value array, once through pxfx::apply on a view over plain host memory. The bytes must
// agree. The second half has no picture to compare with; an exception from a name lookup would
// fail it.
TEST(CppLayer, SameBytesAsTheCatalogCallAndNamesInBothSpellings) {
  pxtest::TestBitmap reference(64, 48, 24);
  reference.FillPattern(5);
  const PxEffectInfo* swirl = PxFindEffect("swirl");
  // One slot more than there are parameters, so the array is never empty, even for an effect
  // without parameters.
  std::vector<PxParamValue> values(static_cast<size_t>(swirl->paramCount) + 1);
  PxDefaultValues(swirl, reference.get(), values.data());
  for (int32_t i = 0; i < swirl->paramCount; ++i)
    if (std::string(swirl->params[i].name) == "angle") values[static_cast<size_t>(i)].value = 3000;
  ASSERT_EQ(PxInvokeEffect(swirl, reference.get(), values.data()), STATUS_OK);

  std::vector<uint8_t> host = [] {
    pxtest::TestBitmap b(64, 48, 24);
    b.FillPattern(5);
    return b.Snapshot();
  }();
  pxfx::View view(host.data(), 64, 48, 64 * 3, 24);
  pxfx::apply(view, "swirl", {{"angle", 3000}});
  EXPECT_TRUE(host == reference.Snapshot());

  pxfx::Bitmap owned(64, 48, 24);
  for (int32_t y = 0; y < 48; ++y) owned.setRow(y, reference.Snapshot().data() + y * 64 * 3);
  pxfx::Bitmap moved = std::move(owned);
  // The move must hand the pixels over: if both records still pointed at them, two owners would
  // hold one block.
  EXPECT_EQ(owned.record()->Pixels, nullptr);
  pxfx::apply(moved, "Px_WaveBitmap",
              {{"amplitude", 5}, {"across-percent", 20}, {"alongPercent", 30}});
}

TEST(CppLayer, ErrorsCarryTheStatusAndTheName) {
  pxfx::Bitmap b(8, 8, 24);
  try {
    // 2^40 does not fit 32 bits, and its low 32 bits are 0. A silent narrowing would run as angle
    // 0, so the value has to be refused before it is converted.
    pxfx::apply(b, "swirl", {{"angle", 1LL << 40}});
    FAIL();
  } catch (const pxfx::Error& e) {
    EXPECT_EQ(e.status(), STATUS_OUT_OF_RANGE);
    EXPECT_NE(std::string(e.what()).find("angle"), std::string::npos) << e.what();
  }
  EXPECT_THROW(pxfx::apply(b, "swirl", {{"no-such", 1}}), pxfx::Error);
  EXPECT_THROW(pxfx::apply(b, "no-such-effect"), pxfx::Error);
  EXPECT_THROW(pxfx::apply(b, "swirl", {{"center", 3}}), pxfx::Error) << "a point given a number";
  pxfx::Bitmap empty(0, 0, 24);
  try {
    pxfx::apply(empty, "swirl");
  } catch (const pxfx::Error& e) {
    EXPECT_STRNE(e.statusName(), "");
  }
}

TEST(CppLayer, ProgressAndCancellation) {
  pxtest::LeakCheck leaks;
  pxfx::Bitmap b(40, 30, 24);
  std::vector<int32_t> seen;
  pxfx::apply(b, "swirl", {}, [&](int32_t percent) {
    seen.push_back(percent);
    return true;
  });
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), 100);
  int calls = 0;
  // The functor returns true for calls 1 and 2 and false for call 3. A count of exactly 3 shows
  // that it is not called again after asking to stop.
  EXPECT_THROW(pxfx::apply(b, "swirl", {}, [&](int32_t) { return ++calls < 3; }), pxfx::Cancelled);
  EXPECT_EQ(calls, 3);
  pxfx::CancelToken token;
  // Cancelled before the call and passed with an empty functor, so the token alone has to end the
  // effect.
  token.cancel();
  try {
    pxfx::apply(b, "swirl", {}, {}, &token);
    FAIL();
  } catch (const pxfx::Cancelled& e) {
    EXPECT_EQ(e.status(), STATUS_USER_ABORT);
  }
  // 40 x 30 x 3 = 3600 bytes must be released by the assignment. The check looks for that size
  // only, because b still owns its new 1 x 1 pixels here.
  b = pxfx::Bitmap(1, 1, 8);
  EXPECT_EQ(leaks.NewBlocks().find("(3600 bytes)"), std::string::npos) << "moved-from pixels freed";
}

}  // namespace
