// The checks every export shares, run over every catalog entry: the entry checks, the caller's
// orientation and callback surviving every path, every allocation failing in turn and a stop at
// every progress step (with the defaults and with each of the entry's argument sets), every
// format and small sizes, regions, the unchanged shortcut and the hard ranges.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "pxfx/catalog.h"
#include "support/bitmaps.h"

using pxtest::AllFormats;
using pxtest::Format;
using pxtest::LeakCheck;
using pxtest::ProgressRecorder;
using pxtest::TestBitmap;

namespace {

class Generic : public ::testing::TestWithParam<int> {
 public:
  int32_t CallInvoke(BitmapRecord* bitmap, const PxArgumentSet* set) { return Invoke(bitmap, set); }
  const char* Name() const { return effect().name; }

 protected:
  const PxEffectInfo& effect() const { return *PxEffectAt(GetParam()); }

  // The defaults with `set` applied (null: the defaults), and `change` on top of them.
  int32_t Invoke(BitmapRecord* bitmap, const PxArgumentSet* set = nullptr,
                 const std::function<void(PxParamValue*)>& change = nullptr) {
    std::vector<PxParamValue> values(static_cast<size_t>(effect().paramCount) + 1);
    EXPECT_EQ(PxArgumentSetValues(&effect(), set, bitmap, values.data()), 1);
    if (change) change(values.data());
    PxSeedRandom(12345);
    PxPinCalendarClock(1, 777);
    const int32_t status = effect().invoke(bitmap, values.data());
    PxPinCalendarClock(0, 0);
    return status;
  }

  // The defaults (null) and every argument set of the entry.
  std::vector<const PxArgumentSet*> ArgumentSets() const {
    std::vector<const PxArgumentSet*> sets{nullptr};
    for (int32_t i = 0; i < effect().variantCount; ++i) sets.push_back(&effect().variants[i]);
    return sets;
  }
};

std::string SetName(const PxArgumentSet* set) { return set ? set->label : "the defaults"; }

std::string EffectName(const ::testing::TestParamInfo<int>& info) {
  std::string name = PxEffectAt(info.param)->name;
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
}

TEST_P(Generic, NullBitmapGivesItsCode) {
  std::vector<PxParamValue> values(static_cast<size_t>(effect().paramCount) + 1);
  PxDefaultValues(&effect(), nullptr, values.data());
  EXPECT_EQ(effect().invoke(nullptr, values.data()), effect().nullBitmapStatus);
}

TEST_P(Generic, RecordChecks) {
  for (uint32_t size : {175u, 177u}) {
    TestBitmap b(16, 12, 24);
    b->StructSize = size;
    EXPECT_EQ(Invoke(b.get()), STATUS_BAD_STRUCT_SIZE) << "StructSize " << size;
    b->StructSize = 176;
  }
  {
    TestBitmap b(16, 12, 32);
    b->ColorOrder = PX_ORDER_GRAY;
    EXPECT_EQ(Invoke(b.get()), STATUS_UNSUPPORTED_FORMAT);
    b->ColorOrder = PX_ORDER_RGB;
  }
  {
    TestBitmap b(16, 12, 16, PX_ORDER_GRAY);
    b.FillPattern();
    EXPECT_EQ(Invoke(b.get()), STATUS_OK) << "ColorOrder 2 with 16 bits is a normal gray bitmap";
  }
  if (effect().traits & PX_TRAIT_TESTS_STORAGE) {
    TestBitmap b(16, 12, 24);
    b->Flags |= PX_BITMAP_REFUSED_STORAGE;
    EXPECT_EQ(Invoke(b.get()), STATUS_UNSUPPORTED_STORAGE);
    b->Flags &= ~PX_BITMAP_REFUSED_STORAGE;
  }
}

// Every allocation the call makes fails in turn until the call no longer reaches the failure:
// each failing call reports the shortage, leaves nothing allocated and gives back the caller's
// orientation and callback.
struct Sweep {
  int32_t perspective;
  const Format& format;
  bool region;
  const PxArgumentSet* set = nullptr;
  int32_t width = 23, height = 17;  // the region lies inside a 15 x 11 corner of it
};

void RunAllocationFailures(Generic* t, const Sweep& s) {
  for (unsigned k = 1;; ++k) {
    TestBitmap b(s.width, s.height, s.format);
    b.FillPattern();
    const int32_t perspective = s.perspective;
    if (s.region) {
      RECT r{2, 1, 12, 9};
      if (s.width >= 23) r = RECT{3, 2, 19, 13};
      ASSERT_EQ(PxSetRegionEllipse(b.get(), &r), STATUS_OK);
    }
    ASSERT_EQ(PxSetViewPerspective(b.get(), perspective), STATUS_OK);
    const int32_t w = b->Width, h = b->Height;
    ProgressRecorder progress;
    LeakCheck leaks;
    TrackedFailAllocation(k);
    const int32_t status = t->CallInvoke(b.get(), s.set);
    const bool reached = !TrackedFailurePending();
    TrackedFailAllocation(0);
    SCOPED_TRACE(SetName(s.set) + ", " + s.format.name + ", perspective " +
                 std::to_string(perspective) + ", allocation " + std::to_string(k));
    EXPECT_EQ(b->ViewPerspective, perspective);
    EXPECT_EQ(b->Width, w);
    EXPECT_EQ(b->Height, h);
    EXPECT_TRUE(ProgressRecorder::IsInstalled(&progress));
    EXPECT_EQ(leaks.NewBlocks(), "");
    if (!reached) {
      EXPECT_EQ(status, STATUS_OK);
      break;
    }
    EXPECT_EQ(status, STATUS_NO_MEMORY);
    if (k > 100000) FAIL() << "allocations never end";
    if (::testing::Test::HasFailure()) break;
  }
}

// Effects that change only 8-bit working rows and give deeper images back unchanged.
constexpr const char* kEightBitOnly[] = {"fragment"};

bool IsDeep(const Format& f) {
  return f.bitsPerPixel == 12 || f.bitsPerPixel == 16 || f.bitsPerPixel >= 48;
}

bool ChangesOnlyEightBitRows(const char* effect) {
  for (const char* e : kEightBitOnly)
    if (std::string(e) == effect) return true;
  return false;
}

// A callback that says stop at its k-th call stops the effect with that answer, for every k.
void RunCancellations(Generic* t, const Sweep& s) {
  for (int k = 1;; ++k) {
    TestBitmap b(s.width, s.height, s.format);
    b.FillPattern();
    const int32_t perspective = s.perspective;
    if (s.region) {
      RECT r{2, 1, 12, 9};
      if (s.width >= 23) r = RECT{3, 2, 19, 13};
      ASSERT_EQ(PxSetRegionRect(b.get(), &r), STATUS_OK);
    }
    ASSERT_EQ(PxSetViewPerspective(b.get(), perspective), STATUS_OK);
    LeakCheck leaks;
    int32_t status;
    int calls;
    {
      ProgressRecorder progress(k, 2);
      status = t->CallInvoke(b.get(), s.set);
      calls = progress.calls();
      EXPECT_TRUE(ProgressRecorder::IsInstalled(&progress));
    }
    SCOPED_TRACE(SetName(s.set) + ", " + s.format.name + ", perspective " +
                 std::to_string(perspective) + ", stop at step " + std::to_string(k));
    EXPECT_EQ(b->ViewPerspective, perspective);
    EXPECT_EQ(leaks.NewBlocks(), "");
    if (calls < k) {
      EXPECT_EQ(status, STATUS_OK);
      if (!(IsDeep(s.format) && ChangesOnlyEightBitRows(t->Name()))) {
        EXPECT_GT(k, 1) << "the effect reports no progress at all";
      }
      break;
    }
    EXPECT_EQ(status, 2);
    if (::testing::Test::HasFailure() || k > 100000) break;
  }
}

TEST_P(Generic, AllocationFailuresEveryFormat) {
  for (const Format& f : AllFormats()) RunAllocationFailures(this, {1, f, false});
}

TEST_P(Generic, AllocationFailuresTurnedAndWithRegion) {
  RunAllocationFailures(this, {4, AllFormats()[3], true});
  RunAllocationFailures(this, {6, AllFormats()[6], true});
}

TEST_P(Generic, CancelEveryStepEveryFormat) {
  for (const Format& f : AllFormats()) RunCancellations(this, {1, f, false});
}

TEST_P(Generic, CancelTurnedAndWithRegion) {
  RunCancellations(this, {6, AllFormats()[3], true});
  RunCancellations(this, {4, AllFormats()[1], true});
}

// The sweeps over each argument set, on a smaller picture: each set on a transposed and on a
// flipped view (a branch that forces its own orientation must still give the caller's back),
// one of them with a region, the format turning with the set.
TEST_P(Generic, AllocationFailuresEveryArgumentSet) {
  for (int32_t i = 0; i < effect().variantCount; ++i) {
    const Format& f = AllFormats()[static_cast<size_t>(i * 3 + 1) % AllFormats().size()];
    RunAllocationFailures(this, {5 + i % 4, f, true, &effect().variants[i], 15, 11});
    RunAllocationFailures(this, {2 + i % 3, AllFormats()[3], false, &effect().variants[i], 15, 11});
  }
}

TEST_P(Generic, CancelEveryStepEveryArgumentSet) {
  for (int32_t i = 0; i < effect().variantCount; ++i) {
    const Format& f = AllFormats()[static_cast<size_t>(i * 3 + 2) % AllFormats().size()];
    RunCancellations(this, {8 - i % 4, f, true, &effect().variants[i], 15, 11});
    RunCancellations(this, {2 + i % 3, AllFormats()[6], false, &effect().variants[i], 15, 11});
  }
}

TEST_P(Generic, ArgumentSetsNameTheirParameters) {
  std::vector<const PxArgumentSet*> sets = ArgumentSets();
  EXPECT_EQ(effect().unchanged != nullptr, effect().unchangedStatus != PX_UNCHANGED_NONE);
  if (effect().unchanged) sets.push_back(effect().unchanged);
  for (const PxArgumentSet* set : sets) {
    std::vector<PxParamValue> values(static_cast<size_t>(effect().paramCount) + 1);
    EXPECT_EQ(PxArgumentSetValues(&effect(), set, nullptr, values.data()), 1) << SetName(set);
  }
}

// The set that leaves the picture as it is tells the host 100 % once, then returns STATUS_OK or
// the host's answer as the entry says, with every pixel, the view and the memory as they were.
TEST_P(Generic, UnchangedArgumentsReportOnceAndReturnTheirStatus) {
  if (!effect().unchanged) GTEST_SKIP() << "no argument set leaves the picture unchanged";
  for (const Format& f : {AllFormats()[0], AllFormats()[5], AllFormats()[6]}) {
    for (int32_t perspective : {1, 7}) {
      SCOPED_TRACE(std::string(f.name) + " perspective " + std::to_string(perspective));
      TestBitmap b(19, 13, f);
      b.FillPattern();
      ASSERT_EQ(PxSetViewPerspective(b.get(), perspective), STATUS_OK);
      const std::vector<uint8_t> before = b.Snapshot();
      LeakCheck leaks;
      {
        ProgressRecorder progress(1, 7);
        const int32_t status = Invoke(b.get(), effect().unchanged);
        EXPECT_EQ(progress.percents(), std::vector<int32_t>{100});
        EXPECT_EQ(status, effect().unchangedStatus == PX_UNCHANGED_ANSWER ? 7 : STATUS_OK);
      }
      EXPECT_EQ(Invoke(b.get(), effect().unchanged), STATUS_OK) << "without a callback";
      EXPECT_EQ(b->ViewPerspective, perspective);
      EXPECT_EQ(b.Snapshot(), before);
      EXPECT_EQ(leaks.NewBlocks(), "");
    }
  }
}

// Every integer parameter at each hard bound is accepted and one step beyond it refused, with the
// defaults or with an argument set that accepts the bound (some checks hold only in a mode).
// A bound at the limit of the parameter's type has nothing beyond it; it is called once, stopped
// at the first progress step and under an allocation limit, and must not be refused, unless the
// picture decides that end of the range (kPictureBounds).
// Ends of hard ranges that the picture sets (a cell at most half the rectangle, an offset at most
// the format's largest sample): the catalog leaves them at the type's limit.
struct UnprobedLimit {
  const char* effect;
  const char* param;
};
constexpr UnprobedLimit kPictureBounds[] = {
    {"glass-effect", "horizontalValue"},
    {"glass-effect", "verticalValue"},
    {"rev-effect", "lineSpacing"},
    {"rev-effect", "lineHeight"},
    {"plasma", "colorOffset"},
    {"canvas", "offsetX"},
    {"canvas", "offsetY"},
};
// Limits of the type that these exports refuse although their catalog ranges reach them: ranges
// still to be narrowed to what the export accepts. Remove an entry once its range is right.
constexpr UnprobedLimit kRangesToNarrow[] = {
    {"colored-balls", "ballBrightness"},
    {"pixelate", "cellWidth"},
    {"pixelate", "cellHeight"},
    {"ring-effect", "sizeValue"},
    {"ring-effect", "countValue"},
    {"ring-effect", "seed"},
    {"ring-effect", "angle"},
    {"puzzle", "horizontalValue"},
    {"puzzle", "verticalValue"},
    {"puzzle", "seed"},
    {"dice", "horizontalValue"},
    {"dice", "verticalValue"},
    {"dice", "seed"},
    {"roman-mosaic", "stoneWidth"},
    {"roman-mosaic", "groutWidth"},
    {"star", "starFlags"},
};

// Entries whose ranges have been held against the export at the type's limits. A new entry
// joins once its ranges hold there (or its exceptions are listed above).
constexpr const char* kTypeLimitsReviewed[] = {
    "swirl",
    "spherize",
    "punch",
    "ripple",
    "glass-effect",
    "polar",
    "tunnel",
    "cylindrical",
    "bending",
    "free-rad-bend",
    "free-plane-bend",
    "wave",
    "free-hand-wave",
    "rad-wave",
    "zoom-wave",
    "zig-zag",
    "plane",
    "plane-bend",
    "perspective",
    "free-hand-shear",
    "aging",
    "clouds",
    "perlin",
    "plasma",
    "dry",
    "bricks",
    "canvas",
    "colored-pencil",
    "colored-pencil-ext",
    "impressionist",
    "ocean",
    "rev-effect",
    "pointillist",
    "colored-balls",
    "radial-blur",
    "zoom-blur",
    "glow-filter",
    "wind",
    "vignette",
    "diffuse-glow",
    "add-shadow",
    "bump-map",
    "light",
    "pixelate",
    "fragment",
    "ring-effect",
    "puzzle",
    "dice",
    "mosaic-tiles",
    "roman-mosaic",
    "star",
};

bool TypeLimitsReviewed(const char* effect) {
  for (const char* e : kTypeLimitsReviewed)
    if (std::string(e) == effect) return true;
  return false;
}

bool PictureDecides(const char* effect, const char* param) {
  const auto in = [&](const auto& table) {
    for (const UnprobedLimit& b : table)
      if (std::string(b.effect) == effect && std::string(b.param) == param) return true;
    return false;
  };
  return in(kPictureBounds) || in(kRangesToNarrow);
}

TEST_P(Generic, HardBoundsAreWhatTheExportAccepts) {
  const auto isRefusal = [](int32_t status) {
    return status == STATUS_OUT_OF_RANGE || status == STATUS_BAD_PARAMETER;
  };
  for (int32_t i = 0; i < effect().paramCount; ++i) {
    const PxParamInfo& p = effect().params[i];
    int64_t typeMin, typeMax;
    if (p.type == PX_PARAM_INT) {
      typeMin = INT32_MIN, typeMax = INT32_MAX;
    } else if (p.type == PX_PARAM_UINT || p.type == PX_PARAM_FLAGS) {
      typeMin = 0, typeMax = UINT32_MAX;
    } else {
      continue;
    }
    ASSERT_LE(typeMin, p.hardMin) << p.name;
    ASSERT_LE(p.hardMin, p.hardMax) << p.name;
    ASSERT_LE(p.hardMax, typeMax) << p.name;
    const auto run = [&](const PxArgumentSet* set, int64_t value) {
      TestBitmap b(23, 17, 24);
      b.FillPattern();
      return Invoke(b.get(), set, [&](PxParamValue* v) { v[i].value = value; });
    };
    const struct {
      int64_t bound, beyond;
      bool probe;
    } sides[] = {{p.hardMin, p.hardMin - 1, p.hardMin != typeMin},
                 {p.hardMax, p.hardMax + 1, p.hardMax != typeMax}};
    for (const auto& side : sides) {
      if (!side.probe) {
        if (p.type == PX_PARAM_FLAGS || !TypeLimitsReviewed(effect().name) ||
            PictureDecides(effect().name, p.name))
          continue;
        SCOPED_TRACE(std::string(p.name) + " at the type's limit " + std::to_string(side.bound));
        bool accepted = false;
        for (const PxArgumentSet* set : ArgumentSets()) {
          ProgressRecorder progress(1, 2);
          PxSetAllocationLimit(size_t{64} << 20);
          accepted = accepted || !isRefusal(run(set, side.bound));
          PxSetAllocationLimit(0);
        }
        EXPECT_TRUE(accepted) << "refused with every argument set: the hard range is too wide";
        continue;
      }
      SCOPED_TRACE(std::string(p.name) + " at " + std::to_string(side.bound) + " and " +
                   std::to_string(side.beyond));
      bool accepted = false, refusedBeyond = false;
      for (const PxArgumentSet* set : ArgumentSets()) {
        if (run(set, side.bound) != STATUS_OK) continue;
        accepted = true;
        refusedBeyond = refusedBeyond || isRefusal(run(set, side.beyond));
      }
      EXPECT_TRUE(accepted) << "the bound is refused with every argument set";
      EXPECT_TRUE(refusedBeyond) << "the value beyond the bound is accepted";
    }
    if (p.type == PX_PARAM_FLAGS && p.hardMin == 0 && p.hardMax == typeMax && p.defaultValue == 0) {
      // A flags word of default 0 open to every bit must have some bit the export takes; one that
      // refuses each is reserved and its range is 0 .. 0.
      bool someBit = false;
      for (int bit = 0; bit < 32 && !someBit; ++bit)
        for (const PxArgumentSet* set : ArgumentSets()) {
          ProgressRecorder progress(1, 2);
          PxSetAllocationLimit(size_t{64} << 20);
          const int64_t value = int64_t{1} << bit;
          someBit = someBit || !isRefusal(run(set, value));
          PxSetAllocationLimit(0);
        }
      EXPECT_TRUE(someBit) << p.name << " refuses every bit: give it ReservedFlags";
    }
    if (p.refusesZero) {
      EXPECT_LE(p.hardMin, 0) << p.name;
      EXPECT_GE(p.hardMax, 0) << p.name;
      for (const PxArgumentSet* set : ArgumentSets())
        EXPECT_TRUE(isRefusal(run(set, 0))) << p.name << " 0 with " << SetName(set);
    }
  }
}

// Effects whose defaults cannot fit a tiny rectangle, and what they answer there instead.
struct TinyRefusal {
  const char* effect;
  int32_t minWidth, minHeight;  // below either, the defaults are refused
  int32_t status;
  const char* why;
};
constexpr TinyRefusal kTinyRefusals[] = {
    {"glass-effect", 10, 10, STATUS_BAD_PARAMETER,
     "its 5 x 5 default cells need cells of at least 2 pixels; smaller ones are refused"},
    // The corners must be strictly ordered (top-left left of top-right, above bottom-left, ...):
    // a picture one pixel wide or high puts two of them on the same column or row.
    {"perspective", 2, 2, STATUS_BAD_PARAMETER,
     "its corners collapse onto one column or row and are refused as out of order"},
    // The line spacing and height may not exceed the record's height in the caller's view
    // (5 and 10 by default): the small sizes here are refused in both views, the 31 x 20 one
    // accepted in both.
    {"rev-effect", 10, 10, STATUS_BAD_PARAMETER,
     "its default line height of 10 rows is refused on a bitmap less than 10 rows high"},
    {"puzzle", 6, 4, STATUS_BAD_PARAMETER,
     "its 6 columns and 4 rows of pieces need at least a pixel each"},
    {"dice", 6, 4, STATUS_BAD_PARAMETER,
     "its 6 columns and 4 rows of pieces need at least a pixel each"},
    {"roman-mosaic", 10, 10, STATUS_BAD_PARAMETER,
     "its 5-pixel stones may be at most half the rectangle's width and height"},
    {"ring-effect", 10, 10, STATUS_BAD_PARAMETER,
     "its 10-pixel rings need a diagonal of at least 10 pixels and 10 rings one of 20"},
};

const TinyRefusal* RefusalFor(const char* effect, int32_t w, int32_t h) {
  for (const TinyRefusal& r : kTinyRefusals)
    if (std::string(r.effect) == effect && (w < r.minWidth || h < r.minHeight)) return &r;
  return nullptr;
}

TEST_P(Generic, EveryFormatAndSmallSizes) {
  const struct { int32_t w, h; } sizes[] = {{1, 1}, {1, 9}, {9, 1}, {2, 2}, {31, 20}};
  for (const Format& f : AllFormats()) {
    for (auto s : sizes) {
      for (int32_t perspective : {1, 6}) {
        SCOPED_TRACE(std::string(f.name) + " " + std::to_string(s.w) + "x" + std::to_string(s.h) +
                     " perspective " + std::to_string(perspective));
        TestBitmap b(s.w, s.h, f);
        b.FillPattern();
        ASSERT_EQ(PxSetViewPerspective(b.get(), perspective), STATUS_OK);
        const int32_t w = b->Width, h = b->Height;
        LeakCheck leaks;
        const std::vector<uint8_t> before = b.Snapshot();
        const int32_t uw = perspective >= 5 ? h : w, uh = perspective >= 5 ? w : h;
        if (const TinyRefusal* refusal = RefusalFor(effect().name, uw, uh)) {
          EXPECT_EQ(Invoke(b.get()), refusal->status) << refusal->why;
          EXPECT_EQ(b.Snapshot(), before);
        } else {
          EXPECT_EQ(Invoke(b.get()), STATUS_OK);
        }
        EXPECT_EQ(b->ViewPerspective, perspective);
        EXPECT_EQ(b->Width, w);
        EXPECT_EQ(b->Height, h);
        EXPECT_EQ(leaks.NewBlocks(), "");
      }
    }
  }
}

// Effects that write their rows without a pass, so that a region limits them by its bounding
// rectangle only: for them the change must stay inside that rectangle.
constexpr const char* kBoundsOnly[] = {
    "pointillist",    // dots and the plain canvas fill the region's bounding rectangle
    "colored-balls",  // the same machinery
};

bool LimitedByBoundsOnly(const char* effect) {
  for (const char* name : kBoundsOnly)
    if (std::string(name) == effect) return true;
  return false;
}

// Only pixels of the region may change, whatever the effect does inside it. The region is a
// ring (an ellipse with a square hole) away from the edges, so a bounding-box-only write shows.
TEST_P(Generic, RegionLimitsTheChange) {
  for (const Format& f : {AllFormats()[0], AllFormats()[3], AllFormats()[7]}) {
    for (int32_t perspective : {1, 6}) {
      SCOPED_TRACE(std::string(f.name) + " perspective " + std::to_string(perspective));
      TestBitmap b(40, 30, f);
      b.FillPattern();
      ASSERT_EQ(PxSetViewPerspective(b.get(), perspective), STATUS_OK);
      const int32_t w = b->Width, h = b->Height;
      std::vector<uint8_t> mask(static_cast<size_t>(w) * h);
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
          const double ex = (x - w * 0.45) / (w * 0.3), ey = (y - h * 0.55) / (h * 0.3);
          const bool hole = x >= w * 0.4 && x < w * 0.5 && y >= h * 0.5 && y < h * 0.6;
          mask[static_cast<size_t>(y) * w + x] = (ex * ex + ey * ey <= 1.0 && !hole) ? 1 : 0;
        }
      ASSERT_EQ(PxSetRegionMask(b.get(), mask.data(), w), STATUS_OK);
      const std::vector<uint8_t> before = b.Snapshot();
      ASSERT_EQ(Invoke(b.get()), STATUS_OK);
      const std::vector<uint8_t> after = b.Snapshot();
      const int32_t bpp = b.BytesPerPixel();
      const bool boundsOnly = LimitedByBoundsOnly(effect().name);
      int32_t left = w, top = h, right = 0, bottom = 0;
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
          if (mask[static_cast<size_t>(y) * w + x]) {
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x + 1);
            bottom = std::max(bottom, y + 1);
          }
      int changedOutside = 0, changedInside = 0;
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
          const size_t i = (static_cast<size_t>(y) * w + x) * bpp;
          const bool same =
              std::equal(before.begin() + i, before.begin() + i + bpp, after.begin() + i);
          const bool inside = boundsOnly ? x >= left && x < right && y >= top && y < bottom
                                         : mask[static_cast<size_t>(y) * w + x] != 0;
          if (!same) (inside ? changedInside : changedOutside)++;
        }
      EXPECT_EQ(changedOutside, 0);
      if (IsDeep(f) && ChangesOnlyEightBitRows(effect().name))
        EXPECT_EQ(changedInside, 0) << "deep images come back unchanged";
      else
        EXPECT_GT(changedInside, 0) << "the defaults should change something inside the region";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Catalog, Generic, ::testing::Range(0, PxEffectCount()), EffectName);

}  // namespace
