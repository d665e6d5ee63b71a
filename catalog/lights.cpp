// Catalog entries of the light, flare, bump map, shadow and functional light effects.
#include <algorithm>
#include <vector>

#include "catalog/catalog.h"
#include "display/display.h"

namespace pxfx::catalog {
namespace {

// Describes five lighting effects as table rows, each joining a parameter list, argument sets and
// a function that turns the positional values v into one Px_ call. Simple effects pass the values
// straight on from a lambda; the bump map, light and functional light have Invoke functions,
// because they first build parameter structures or lists. The index k in v[k] is the position in
// the effect's parameter array, so a list and its invoker must change together. InvokeLight also
// makes up a default light from the size of the processed rectangle when no list is given.
constexpr const char* kFamily = "Light, blur, glow and shadow";

const PxParamInfo kShadowParams[] = {
    Uint("direction", "",
         "where the light comes from: 0 left, then in steps of 45 degrees round to 7", 0, 7, 0, 7,
         1),
    Uint("threshold", "levels",
         "samples darker than this keep their value (up to 255 on 8-bit rows, 65535 on 16-bit, "
         "4095 on 12-bit gray)",
         0, 255, 0, 255, 0),
    Uint("grayMode", "",
         "0: each channel shadowed from its own values; 1: one shadow from the gray levels", 0, 1,
         0, 1, 0),
};

// Direction 5 is five steps of 45 degrees round from the left, past upper left, top, upper right
// and right, which puts the light below right.
constexpr PxParamSetting kShadowGray[] = {Set("grayMode", 1), Set("direction", 5),
                                          Set("threshold", 60)};
const PxArgumentSet kShadowVariants[] = {
    Variant("gray levels, from below right, threshold 60", kShadowGray)};

const PxParamInfo kBumpParams[] = {
    Picture("bump",
            "the relief, its gray levels read as heights (default: the input's own gray "
            "levels)"),
    Int("azimuth", "degrees", "direction the light comes from in the picture's plane", kInt32Min,
        kInt32Max, -360, 360, 135),
    Uint("elevation", "degrees", "height of the light above the plane", 0, kUint32Max, 0, 180, 45),
    Uint("depth", "", "relief depth: the light's height is divided by it, so larger is deeper", 0,
         kUint32Max, 1, 60, 4),
    Int("bumpX", "pixels", "offset into the bump picture", kInt32Min, kInt32Max, -500, 500, 0),
    Int("bumpY", "pixels", "offset into the bump picture", kInt32Min, kInt32Max, -500, 500, 0),
    Int("targetX", "pixels", "where the bump picture is placed on the input", kInt32Min, kInt32Max,
        -500, 500, 0),
    Int("targetY", "pixels", "where the bump picture is placed on the input", kInt32Min, kInt32Max,
        -500, 500, 0),
    Uint("tile", "", "nonzero: the bump picture repeats over the input", 0, kUint32Max, 0, 1, 0),
    Int("outputShift", "per mille", "added to every sample after shading", -1000, 1000, -1000, 1000,
        0),
    Int("inputShift", "per mille", "added to every sample before shading", -1000, 1000, -1000, 1000,
        0),
    List("bumpTable", "levels",
         "new bump levels: entry i replaces level i (a shorter list is spread over 0..255; "
         "empty: the levels as they are)",
         nullptr, 0, 0, 255),
    ReservedFlags("flags"),
};

// Negative and positive offsets are mixed on purpose of coverage in both axes: the bump picture is
// read from -3, 5 and placed at 4, -2. The input shift of 80 per mille adds 8 percent before the
// shading.
constexpr PxParamSetting kBumpTiled[] = {Set("tile", 1),     Set("bumpX", -3),
                                         Set("bumpY", 5),    Set("targetX", 4),
                                         Set("targetY", -2), Set("inputShift", 80)};
// Without tile the bump picture is placed once, here 5 pixels to the left of the input's edge and
// 2 down. The output shift of -60 per mille darkens after the shading, unlike an input shift,
// which changes what gets shaded.
constexpr PxParamSetting kBumpPlaced[] = {Set("targetX", -5),  Set("bumpY", 3),
                                          Set("targetY", 2),   Set("outputShift", -60),
                                          Set("azimuth", -40), Set("elevation", 30)};
const PxArgumentSet kBumpVariants[] = {Variant("tiled, shifted and moved", kBumpTiled),
                                       Variant("placed at an offset, darker", kBumpPlaced)};

// Fills a BumpParams from the values and stretches or thins the optional level list to the 256
// entries of the table. Both the table and the structure live on this stack frame, so the pointers
// handed to Px_BumpMapBitmap hold only until this function returns.
int32_t PXFX_CALL InvokeBumpMap(BitmapRecord* b, const PxParamValue* v) {
  uint32_t table[256];
  // A null list and an empty one are treated alike: n is 0, the loop does not run, and the table
  // stays uninitialised but is never pointed to.
  const int32_t n = v[11].list ? v[11].listCount : 0;
  // Entry i takes list item i * n / 256. With n = 4, levels 0 to 63 take item 0, 64 to 127 item 1,
  // and 255 takes 1020 / 256 = 3, the last. With n = 256 the list is copied one to one, and with
  // 512 every second item is used.
  for (int32_t i = 0; i < 256 && n > 0; ++i)
    table[i] = static_cast<uint32_t>(v[11].list[std::min(i * n / 256, n - 1)]);
  // The braces zero the members that are not set below.
  BumpParams p{};
  p.structSize = PX_BUMP_PARAMS_SIZE;
  p.azimuth = static_cast<int32_t>(v[1].value);
  p.elevation = static_cast<uint32_t>(v[2].value);
  p.depth = static_cast<uint32_t>(v[3].value);
  p.bumpX = static_cast<int32_t>(v[4].value);
  p.bumpY = static_cast<int32_t>(v[5].value);
  p.targetX = static_cast<int32_t>(v[6].value);
  p.targetY = static_cast<int32_t>(v[7].value);
  p.tile = static_cast<uint32_t>(v[8].value);
  p.outputShift = static_cast<int32_t>(v[9].value);
  p.inputShift = static_cast<int32_t>(v[10].value);
  // A null table stands for unchanged levels, so the pointer is set only when the loop has filled
  // the array.
  p.bumpTable = n > 0 ? table : nullptr;
  // Without a bump picture the input is its own relief.
  return Px_BumpMapBitmap(b, v[0].bitmap ? v[0].bitmap : b, &p, static_cast<uint32_t>(v[12].value));
}

const PxParamInfo kLightParams[] = {
    Records("light",
            "one light per option, spot (type 0) or flood (type 1), x and y in pixels, angle in "
            "1/100 degree, intensity, falloff and additive share in percent; none given: one warm "
            "spot light over the upper left of the picture",
            "x,y,width,height,angle,intensity,edgeFalloff,color,additivePercent,lightType", 10,
            nullptr, 0),
    Uint("brightness", "percent", "scales every sample after each light (100 keeps them)", 0,
         kUint32Max, 0, 200, 100),
    Uint("ambientIntensity", "percent",
         "ambient light before the lights (100 with a white colour keeps the samples)", 0,
         kUint32Max, 0, 200, 55),
    Color("ambientColor", "colour of the ambient light", 0xFFFFFF),
    ReservedFlags("flags"),
};

// A flood light over a dimmed picture, and two spots, one of them turned, with a quick falloff.
constexpr int32_t kLightFlood[] = {8, 8, 1, 1, 0, 40, 0, 0x00C0FF, 60, 1};
// Two records of ten numbers, in the field order given with the light parameter. The first spot is
// turned 45 degrees (4500) and is 15 by 7; the second is 9 by 9 and has the negative intensity
// -40, which takes light away.
constexpr int32_t kLightPair[] = {8, 8, 15, 7, 4500,  150, 100, 0xFF8040, 100, 0,
                                  5, 9, 9,  9, -9000, -40, 20,  0xFFFFFF, 0,   0};
constexpr PxParamSetting kLightFloodSet[] = {SetList("light", kLightFlood), Set("brightness", 120),
                                             Set("ambientIntensity", 30)};
constexpr PxParamSetting kLightPairSet[] = {SetList("light", kLightPair), Set("brightness", 90)};
const PxArgumentSet kLightVariants[] = {
    Variant("a flood light", kLightFloodSet),
    Variant("two spot lights, one taking light away", kLightPairSet)};

// Cuts the flat list into records of ten numbers, or builds one light from the picture's size if
// the list is null or empty. The record order here must match the order in the light parameter's
// description.
int32_t PXFX_CALL InvokeLight(BitmapRecord* b, const PxParamValue* v) {
  // Integer division drops an incomplete last record: 25 numbers give 2 lights and the last 5 are
  // ignored.
  const int32_t given = v[0].list && v[0].listCount > 0 ? v[0].listCount / 10 : 0;
  // At least one record is allocated, to hold the default light and to keep data() pointing at a
  // real element when given is 0. The vector zeroes its records first.
  std::vector<LightRecord> lights(static_cast<size_t>(std::max(given, 1)));
  // The second test catches a list of 1 to 9 numbers. It holds no whole light, but it is not empty
  // either, so the default light must not replace it; the loop then runs zero times.
  if (given > 0 || (v[0].list && v[0].listCount > 0)) {
    for (int32_t j = 0; j < given; ++j) {
      // Record j starts at number 10 * j, so the second light begins at f = list + 10.
      const int32_t* f = v[0].list + 10 * j;
      LightRecord& l = lights[static_cast<size_t>(j)];
      l.structSize = PX_LIGHT_RECORD_SIZE;
      l.x = f[0];
      l.y = f[1];
      l.width = static_cast<uint32_t>(f[2]);
      l.height = static_cast<uint32_t>(f[3]);
      l.angle = f[4];
      l.intensity = f[5];
      l.edgeFalloff = static_cast<uint32_t>(f[6]);
      l.color = static_cast<COLORREF>(f[7]);
      l.additivePercent = static_cast<uint32_t>(f[8]);
      l.lightType = static_cast<uint32_t>(f[9]);
    }
  } else {
    // The default: a warm ellipse over the upper left of the processed rectangle.
    RECT r{0, 0, 0, 0};
    // With a null bitmap the rectangle stays empty, and the null is still passed on below so that
    // Px_LightBitmap answers for it.
    if (b) GetRegionBounds(b, nullptr, &r);
    // The sizes are widened to 64 bits so that the multiplications below cannot overflow.
    const int64_t w = r.right - r.left, h = r.bottom - r.top;
    LightRecord& l = lights[0];
    l.structSize = PX_LIGHT_RECORD_SIZE;
    // For a rectangle of 1000 by 600 at the origin the light sits at 400, 240, two fifths of the
    // way in on both axes.
    l.x = static_cast<int32_t>(r.left + w * 2 / 5);
    l.y = static_cast<int32_t>(r.top + h * 2 / 5);
    // Nine tenths of the longer side, 900 for 1000 by 600, and at least 1 so that an empty
    // rectangle does not give a light of no size.
    l.width = static_cast<uint32_t>(std::max<int64_t>(1, std::max(w, h) * 9 / 10));
    // 11/20 of the width, so 900 gives 495. A width of 1 would round down to 0, hence the lower
    // bound of 1 here too.
    l.height = static_cast<uint32_t>(std::max<int64_t>(1, l.width * 11 / 20));
    // 30 degrees, in hundredths.
    l.angle = 3000;
    l.intensity = 120;
    l.edgeFalloff = 40;
    l.color = 0x80E0FF;
    l.additivePercent = 35;
    l.lightType = 0;
  }
  // The count is not lights.size(): a list too short for one record leaves one zeroed record in
  // the vector but must pass 0. Only a null or empty list counts the default light.
  const int32_t count = v[0].list && v[0].listCount > 0 ? given : 1;
  return Px_LightBitmap(b, lights.data(), count, static_cast<uint32_t>(v[1].value),
                        static_cast<uint32_t>(v[2].value), static_cast<COLORREF>(v[3].value),
                        static_cast<uint32_t>(v[4].value));
}

// The three values are separate bits under the mask 0x7000, but they name alternatives of one
// field and not switches to combine.
constexpr PxFlagValue kLightFunctionValues[] = {{"point", PX_LIGHT_FUNCTION_POINT},
                                                {"linear", PX_LIGHT_FUNCTION_LINEAR},
                                                {"band", PX_LIGHT_FUNCTION_BAND}};
constexpr PxFlagField kLightFunctionFields[] = {
    Field("function", 0x7000, kLightFunctionValues,
          "point light around the centre, linear light along the angle, or a band of light")};

const PxParamInfo kFunctionalLightParams[] = {
    Point("center", "where the light is (point) or its line passes (linear, band)", 350, 300),
    NonZero(Uint("radius", "pixels", "distance over which the light falls to nothing", 0,
                 kUint32Max, 1, 2000, 280)),
    Int("angle", "1/100 degree", "direction of the linear and band lights", kInt32Min, kInt32Max,
        -36000, 36000, 3000),
    Int("intensity", "percent", "light added where it is full", kInt32Min, kInt32Max, -200, 400,
        110),
    Color("color", "colour of the light", 0xB0E8FF),
    Uint("ambient", "percent", "share of each sample kept where no light reaches", 0, 1000, 0, 200,
         45),
    Uint("falloff", "1/100", "shape of the fall: 100 linear, more falls sooner, 0 a hard edge", 0,
         1000, 0, 400, 150),
    Uint("width", "pixels", "band light: half-width of the fully lit band", 0, kUint32Max, 0, 500,
         30),
    NamedFlags("functionFlags", "0x1000 point, 0x2000 linear, 0x4000 band light", 0x1000,
               kLightFunctionFields),
    ReservedFlags("flags"),
};

// A falloff of 0 gives the hard edge, against the default of 150, where the light fades gradually.
constexpr PxParamSetting kFunctionalLinear[] = {Set("functionFlags", 0x2000), Set("falloff", 0)};
// The band is fully lit up to 3 pixels to either side of its line and fades over 6. The intensity
// of -50 makes it darken.
constexpr PxParamSetting kFunctionalBand[] = {Set("functionFlags", 0x4000), Set("width", 3),
                                              Set("radius", 6), Set("intensity", -50)};
const PxArgumentSet kFunctionalVariants[] = {
    Variant("linear light with a hard edge", kFunctionalLinear),
    Variant("band light taking light away", kFunctionalBand)};

// Copies the values into a zeroed FunctionalLightParams. The kind of light goes in the structure
// as functionFlags, while the separate flags parameter, v[9], is an argument of the call, so the
// two must not be merged.
int32_t PXFX_CALL InvokeFunctionalLight(BitmapRecord* b, const PxParamValue* v) {
  FunctionalLightParams p{};
  p.structSize = PX_FUNCTIONAL_LIGHT_PARAMS_SIZE;
  p.x = v[0].point.x;
  p.y = v[0].point.y;
  p.radius = static_cast<uint32_t>(v[1].value);
  p.angle = static_cast<int32_t>(v[2].value);
  p.intensity = static_cast<int32_t>(v[3].value);
  p.color = static_cast<COLORREF>(v[4].value);
  p.ambient = static_cast<uint32_t>(v[5].value);
  p.falloff = static_cast<uint32_t>(v[6].value);
  p.width = static_cast<uint32_t>(v[7].value);
  p.functionFlags = static_cast<uint32_t>(v[8].value);
  return Px_FunctionalLightBitmap(b, &p, static_cast<uint32_t>(v[9].value));
}

constexpr PxFlagValue kFlareTypeValues[] = {{"classic", 0}, {"wide", 1}, {"blue", 2}};
constexpr PxFlagField kFlareTypeFields[] = {
    Field("flare", 0x3, kFlareTypeValues,
          "classic: 24 elements, rays every 5 degrees; wide: 20 larger elements, rays every 7; "
          "blue: a bluish glow, rays every 10 degrees")};
// The mask 0x3 has room for 3, which names no flare. The parameter is therefore built as a flag
// field and then has both its maxima lowered to 2, the last named type.
constexpr PxParamInfo FlareType() {
  PxParamInfo p = NamedFlags("flareType", "0 classic, 1 wide, 2 blue", 0, kFlareTypeFields);
  p.hardMax = 2;
  p.suggestedMax = 2;
  return p;
}

const PxParamInfo kFlareParams[] = {
    Point("center", "the flare point, inside the picture", 300, 280),
    Uint("brightness", "percent", "strength of the flare: colours, glow sizes and rays", 0,
         kUint32Max, 0, 300, 100),
    FlareType(),
    Color("color", "colour of the large halo", 0x3060FF),
};

constexpr PxParamSetting kFlareWide[] = {Set("flareType", 1), Set("brightness", 160)};
// Moves the flare from the default 300, 280 to 550, 500, where 500, 500 is the middle.
constexpr PxParamSetting kFlareBlue[] = {Set("flareType", 2), SetPoint("center", 550, 500)};
const PxArgumentSet kFlareVariants[] = {Variant("wide and brighter", kFlareWide),
                                        Variant("blue, nearer the middle", kFlareBlue)};

// The third text in a row names the family, and the function pointer must stand beside the
// parameter array it was written for, since nothing but the index links them. The lens flare is
// the one row that also carries PX_TRAIT_DRAWS_RANDOM.
const PxEffectInfo kLightEffects[] = {
    {"add-shadow", "Px_AddShadowBitmap", kFamily,
     "Embosses the picture with a relief shadow from one of eight directions",
     CountOf(kShadowParams), kShadowParams, STATUS_NULL_BITMAP, PX_TRAIT_TESTS_STORAGE,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       return Px_AddShadowBitmap(b, static_cast<uint32_t>(v[0].value),
                                 static_cast<uint32_t>(v[1].value),
                                 static_cast<uint32_t>(v[2].value));
     },
     CountOf(kShadowVariants), kShadowVariants},
    {"bump-map", "Px_BumpMapBitmap", kFamily,
     "Embosses the picture with the relief of a second picture lit from one direction",
     CountOf(kBumpParams), kBumpParams, STATUS_NULL_BITMAP, PX_TRAIT_TESTS_STORAGE, InvokeBumpMap,
     CountOf(kBumpVariants), kBumpVariants},
    {"light", "Px_LightBitmap", kFamily,
     "Lights the picture with spot and flood lights over an ambient light", CountOf(kLightParams),
     kLightParams, STATUS_NULL_BITMAP, PX_TRAIT_TESTS_STORAGE, InvokeLight, CountOf(kLightVariants),
     kLightVariants},
    {"functional-light", "Px_FunctionalLightBitmap", kFamily,
     "Lights the picture with a point, linear or band light over an ambient light",
     CountOf(kFunctionalLightParams), kFunctionalLightParams, STATUS_NULL_BITMAP,
     PX_TRAIT_TESTS_STORAGE, InvokeFunctionalLight, CountOf(kFunctionalVariants),
     kFunctionalVariants},
    {"lens-flare", "Px_LensFlareBitmap", kFamily,
     "Paints a camera lens flare: a glow, a chain of coloured discs and rings, and rays",
     CountOf(kFlareParams), kFlareParams, STATUS_NULL_BITMAP,
     PX_TRAIT_TESTS_STORAGE | PX_TRAIT_DRAWS_RANDOM,
     [](BitmapRecord* b, const PxParamValue* v) -> int32_t {
       // The flare point goes over as a whole point, not as separate x and y as in the functional
       // light.
       return Px_LensFlareBitmap(b, v[0].point, static_cast<uint32_t>(v[1].value),
                                 static_cast<uint32_t>(v[2].value),
                                 static_cast<COLORREF>(v[3].value));
     },
     CountOf(kFlareVariants), kFlareVariants},
};

}  // namespace

// Returns the table with its length worked out from the array, so new rows are picked up by
// themselves.
Family LightEffects() { return {kLightEffects, sizeof(kLightEffects) / sizeof(kLightEffects[0])}; }

}  // namespace pxfx::catalog
