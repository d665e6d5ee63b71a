// Readable parameters: named flag fields, colours as people write them, percentages and the one
// fill-colour name.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "cli_support.h"
#include "colors.h"
#include "demo_picture.h"
#include "image_io.h"
#include "params.h"
#include "pxfx/flags.h"
#include "pxfx/version.h"

namespace pxfx::cli {
namespace {

using clitest::ReadBytes;
using clitest::RunCli;
using clitest::TempDir;

// Every named field of the catalog is sound: its values lie inside its mask and differ, the
// field names of one effect differ from each other and from its parameters, and the default
// word has a name for each of its fields.
TEST(CatalogFields, EveryFieldIsConsistent) {
  int fields = 0;
  for (int32_t e = 0; e < PxEffectCount(); ++e) {
    const PxEffectInfo* effect = PxEffectAt(e);
    // Fields and parameters of one effect share a single set of option names, so the set starts
    // with the parameters. It is rebuilt for each effect, which lets two effects both have a field
    // called shape.
    std::set<std::string> names;
    for (int32_t i = 0; i < effect->paramCount; ++i)
      names.insert(KebabCase(effect->params[i].name));
    for (int32_t i = 0; i < effect->paramCount; ++i) {
      const PxParamInfo& p = effect->params[i];
      if (p.fieldCount == 0) continue;
      // The two ASSERT lines leave the test at once, since the loop below would otherwise read
      // through p.fields when it is null.
      ASSERT_EQ(p.type, PX_PARAM_FLAGS) << effect->name;
      ASSERT_NE(p.fields, nullptr) << effect->name;
      for (int32_t f = 0; f < p.fieldCount; ++f, ++fields) {
        const PxFlagField& field = p.fields[f];
        // insert reports false in second when the name is already there, so this one call both
        // records the name and detects a clash.
        EXPECT_TRUE(names.insert(field.name).second) << effect->name << " " << field.name;
        // A field's name follows the two dashes exactly as stored, so it must already be in the
        // spelling that KebabCase would give it.
        EXPECT_EQ(KebabCase(field.name), field.name) << effect->name;
        std::set<uint32_t> values;
        for (int32_t v = 0; v < field.valueCount; ++v) {
          // Values are stored in place within the word, not shifted down to bit 0. A bit outside
          // the mask would change a neighbouring field when the value is combined with the rest.
          EXPECT_EQ(field.values[v].value & ~field.mask, 0u) << effect->name << " " << field.name;
          EXPECT_TRUE(values.insert(field.values[v].value).second) << effect->name << field.name;
        }
        // A result that starts with 0x means the default's bits match no named value; rfind with
        // position 0 tests just the start of the text.
        const std::string name = FieldValueName(field, static_cast<uint32_t>(p.defaultValue));
        EXPECT_EQ(name.rfind("0x", 0), std::string::npos)
            << effect->name << " " << field.name << " default " << name;
      }
    }
  }
  // Without a lower bound the test would pass on a catalog whose fields had all disappeared.
  EXPECT_GT(fields, 10);
}

// Two command lines without their file names, which the test appends, expected to produce
// identical files.
struct SameAs {
  std::vector<std::string> named;
  std::vector<std::string> numeric;
};

// A named field gives the same picture as the bits written out.
TEST(NamedFlags, EqualTheirNumericForms) {
  TempDir dir;
  const Bitmap picture = MakeDemoPicture(40, 30);
  WriteImage(picture.get(), dir / "in.png");
  // A named field replaces only its own bits, and the rest come from --flags or from the default.
  // For example, --flags 0x12 with --shape square keeps 0x12 and sets 0x200, giving 0x212.
  // Likewise vignette type 2 with --mode outside is 2 + 16 = 18. A field also takes a number in
  // place of a name, as --vertical-is 0x20 shows.
  const SameAs cases[] = {
      {{"wave", "--shape", "triangle", "--edge-mode", "repeat"}, {"wave", "--flags", "0x301"}},
      {{"wave", "--flags", "0x12", "--shape", "square"}, {"wave", "--flags", "0x212"}},
      {{"spherize", "--fill-mode", "unchanged", "--center-pass", "off"},
       {"spherize", "--flags", "0x12"}},
      {{"bending", "--layout", "vertical"}, {"bending", "--flags", "0x201"}},
      {{"aging", "--seed", "3", "--dust", "off", "--pit-paint", "inverted"},
       {"aging", "--seed", "3", "--flags", "0x3B"}},  // 0x3F without dust (0x4)
      {{"glass-effect", "--horizontal-is", "width", "--vertical-is", "0x20"},
       {"glass-effect", "--flags", "0x22"}},
      {{"vignette", "--shape", "rectangle", "--mode", "inside"},
       {"vignette", "--vignette-type", "1"}},
      {{"vignette", "--vignette-type", "2", "--mode", "outside"},
       {"vignette", "--vignette-type", "18"}},
  };
  for (const SameAs& c : cases) {
    // The table is const, so the file names go onto copies.
    std::vector<std::string> a = c.named, b = c.numeric;
    a.insert(a.end(), {dir / "in.png", dir / "a.png"});
    b.insert(b.end(), {dir / "in.png", dir / "b.png"});
    const auto runA = RunCli(a), runB = RunCli(b);
    // Both runs must succeed before the files are read: a.png and b.png are reused by each row,
    // and a failed run could leave the previous row's picture to be compared.
    ASSERT_EQ(runA.code, 0) << c.named[0] << " " << runA.err;
    ASSERT_EQ(runB.code, 0) << c.numeric[0] << " " << runB.err;
    EXPECT_TRUE(ReadBytes(dir / "a.png") == ReadBytes(dir / "b.png"))
        << c.named[0] << " " << c.named[1];
  }
  // A wrong value name has to be answered with the list of valid ones, in the same form that the
  // help text uses.
  const auto bad = RunCli({"wave", "--shape", "blob", dir / "in.png", dir / "x.png"});
  EXPECT_EQ(bad.code, 2);
  EXPECT_NE(bad.err.find("sine|cosine|square|triangle"), std::string::npos) << bad.err;
  EXPECT_NE(RunCli({"help", "wave"}).out.find("--shape sine|cosine|square|triangle"),
            std::string::npos);
}

// Every field of every effect, set by name to a value its default does not hold, gives the same
// result (picture or refusal) as the whole word written out.
TEST(NamedFlags, EveryFieldEqualsItsNumericForm) {
  TempDir dir;
  const Bitmap picture = MakeDemoPicture(24, 16);
  WriteImage(picture.get(), dir / "in.png");
  int compared = 0;
  for (int32_t e = 0; e < PxEffectCount(); ++e) {
    const PxEffectInfo* effect = PxEffectAt(e);
    for (int32_t i = 0; i < effect->paramCount; ++i) {
      const PxParamInfo& p = effect->params[i];
      // The type test sits in the loop condition, so a parameter that isn't a flag word is passed
      // over without a look at its fields.
      for (int32_t f = 0; p.type == PX_PARAM_FLAGS && f < p.fieldCount; ++f) {
        const PxFlagField& field = p.fields[f];
        const uint32_t word = static_cast<uint32_t>(p.defaultValue);
        const PxFlagValue* other = nullptr;
        // Takes the first value that differs from the default's bits, since setting a field to
        // what it already holds would prove nothing. A field with no such value is skipped.
        for (int32_t v = 0; v < field.valueCount && !other; ++v)
          if (field.values[v].value != (word & field.mask)) other = &field.values[v];
        if (!other) continue;
        char numeric[16];
        // Clears the field in the default word and puts the other value in: with a word of 0x3F, a
        // mask of 0x4 and a value of 0, the text is 0x3B. The longest result, 0x and eight digits
        // plus the terminator, takes 11 of the 16 characters.
        std::snprintf(numeric, sizeof numeric, "0x%X", (word & ~field.mask) | other->value);
        // Both runs get the same random seed, so that an effect which draws random numbers can
        // still be compared byte for byte.
        const auto named =
            RunCli({effect->name, "--random-seed", "3", std::string("--") + field.name, other->name,
                    dir / "in.png", dir / "a.png"});
        const auto written = RunCli({effect->name, "--random-seed", "3", "--" + KebabCase(p.name),
                                     numeric, dir / "in.png", dir / "b.png"});
        const std::string what =
            std::string(effect->name) + " --" + field.name + " " + other->name + " / " + numeric;
        // Some combinations may be refused by the effect. That is accepted as long as both
        // spellings end with the same exit code, and pictures are compared only after success.
        ASSERT_EQ(named.code, written.code) << what << "\n" << named.err << written.err;
        if (named.code == 0) {
          EXPECT_TRUE(ReadBytes(dir / "a.png") == ReadBytes(dir / "b.png")) << what;
        }
        // Removing the outputs keeps a later comparison from reading an old picture. After a
        // refusal there may be no file, and remove then just returns false.
        std::filesystem::remove(dir / "a.png");
        std::filesystem::remove(dir / "b.png");
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 0);
}

// Red is in the low byte, so the digits appear swapped: rgb(1,2,3) gives 0x030201. The short form
// doubles each digit, so #f80 means #ff8800 and gives 0x0088FF. Names ignore case, and the closing
// bracket must be the last character.
TEST(Colors, AsPeopleWriteThem) {
  const std::pair<const char*, std::optional<uint32_t>> cases[] = {
      // COLORREF 0x00bbggrr
      {"#FF8000", 0x0080FF},
      {"#f80", 0x0088FF},
      {"#000", 0},
      {"red", 0x0000FF},
      {"CornflowerBlue", 0xED9564},
      {"rebeccapurple", 0x993366},
      {"rgb(1,2,3)", 0x030201},
      {"rgb( 255 , 0 , 10 )", 0x0A00FF},
      {"#12", std::nullopt},
      {"#12345", std::nullopt},
      {"#ggg", std::nullopt},
      {"rgb(256,0,0)", std::nullopt},
      {"rgb(1,2)", std::nullopt},
      {"rgb(1,2,3", std::nullopt},
      {"rgb(1,2,3)x", std::nullopt},
      {"nosuchcolour", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(ParseColorText(text), value) << text;
}

// The fill colour is --fill-color on every effect; the old --color still works, and the
// gallery prints commands that paste into a shell.
TEST(FillColor, OneNameWithTheOldOneAsAlias) {
  TempDir dir;
  const Bitmap picture = MakeDemoPicture(40, 30);
  WriteImage(picture.get(), dir / "in.png");
  // navy is the same colour as #000080. The second command leaves out --fill-mode, so the equal
  // files also show that filling with a colour is what spherize does when only a colour is given.
  ASSERT_EQ(RunCli({"spherize", "--fill-color", "navy", "--fill-mode", "color", dir / "in.png",
                    dir / "a.png"})
                .code,
            0);
  ASSERT_EQ(RunCli({"spherize", "--color", "#000080", dir / "in.png", dir / "b.png"}).code, 0);
  EXPECT_EQ(ReadBytes(dir / "a.png"), ReadBytes(dir / "b.png"));
  for (int32_t e = 0; e < PxEffectCount(); ++e) {
    const PxEffectInfo* effect = PxEffectAt(e);
    // The alias is accepted on input, but OptionName must never hand it out.
    for (int32_t i = 0; i < effect->paramCount; ++i)
      EXPECT_NE(OptionName(effect->params[i]), "--color") << effect->name;
  }
  // An unquoted # at the start of a word would begin a shell comment. A single quote can't stand
  // inside single quotes, so the text is closed, an escaped quote added, and the quoting opened
  // again.
  EXPECT_EQ(ShellQuote("#000000"), "'#000000'");
  EXPECT_EQ(ShellQuote("12,-3"), "12,-3");
  EXPECT_EQ(ShellQuote("it's"), "'it'\\''s'");
}

// Sizes in pixels and points take percentages of the processed rectangle.
TEST(Percentages, ResolveOnTheProcessedRectangle) {
  const PxEffectInfo* wave = PxFindEffect("wave");
  ASSERT_NE(wave, nullptr);
  // Resolve takes a parameter's index, not its name, so the index is searched for; -1 means not
  // found.
  int32_t amplitude = -1;
  for (int32_t i = 0; i < wave->paramCount; ++i)
    if (std::string(wave->params[i].name) == "amplitude") amplitude = i;
  ASSERT_GE(amplitude, 0);
  const Bitmap picture = MakeDemoPicture(200, 100);
  // 2.5% of the smaller side of a 120 x 80 region is 2 pixels.
  EffectValues values(wave, picture.get(), RECT{10, 10, 130, 90});
  // Parsing doesn't know the rectangle, so the result still carries the percentage. Only Resolve,
  // with the region given to EffectValues, turns it into pixels.
  const ParamValue given = ParseParamValue(wave->params[amplitude], "2.5%");
  EXPECT_EQ(values.Resolve(amplitude, given).value, 2);
  EXPECT_THROW(ParseParamValue(wave->params[amplitude], "x%"), ToolError);

  const PxEffectInfo* swirl = PxFindEffect("swirl");
  // Each coordinate is taken from its own side of the region and then moved by the region's
  // corner. Measured on the whole 200 x 100 picture, the same text would give 50,100 instead of
  // 40,90. The indexes rely on the order of swirl's parameters: 0 is an angle, 1 a point.
  const ParamValue centre = ParseParamValue(swirl->params[1], "25%,100%");
  EffectValues swirlValues(swirl, picture.get(), RECT{10, 10, 130, 90});
  const ParamValue placed = swirlValues.Resolve(1, centre);
  EXPECT_EQ(placed.point.x, 40);  // 10 + 25% of 120
  EXPECT_EQ(placed.point.y, 90);  // 10 + 100% of 80
  // Angles are no sizes: a percentage is refused.
  EXPECT_THROW(ParseParamValue(swirl->params[0], "5%"), ToolError);
}

// Searches the fields of all the effect's parameters and returns the value's bits in place. An
// unknown effect, field or value records a failure and returns all ones; a function that returns a
// value can't use the ASSERT macros, which contain a plain return.
uint32_t FieldValue(const char* effectName, const char* fieldName, const char* valueName) {
  const PxEffectInfo* effect = PxFindEffect(effectName);
  for (int32_t i = 0; effect && i < effect->paramCount; ++i)
    for (int32_t f = 0; f < effect->params[i].fieldCount; ++f)
      if (std::string(effect->params[i].fields[f].name) == fieldName) {
        const auto v = ParseFieldValue(effect->params[i].fields[f], valueName);
        if (v) return *v;
      }
  ADD_FAILURE() << effectName << " " << fieldName << " " << valueName;
  return 0xFFFFFFFFu;
}

// The public constants say what the catalog's named fields say.
TEST(FlagConstants, MatchTheCatalogFields) {
  const std::tuple<const char*, const char*, const char*, uint32_t> cases[] = {
      {"spherize", "fill-mode", "edge", PX_FILL_EDGE},
      {"punch", "fill-mode", "unchanged", PX_FILL_UNCHANGED},
      {"spherize", "center-pass", "off", PX_NO_CENTER_PASS},
      {"wave", "edge-mode", "repeat", PX_EDGE_REPEAT},
      {"wave", "wavelength-mode", "periods", PX_WAVELENGTH_PERIODS},
      {"wave", "shape", "triangle", PX_WAVE_SHAPE_TRIANGLE},
      {"wave", "shape", "cosine", PX_WAVE_SHAPE_COSINE},
      {"glass-effect", "horizontal-is", "width", PX_GLASS_HORIZONTAL_WIDTH},
      {"glass-effect", "vertical-is", "height", PX_GLASS_VERTICAL_HEIGHT},
      {"polar", "direction", "from-polar", PX_POLAR_FROM_POLAR},
      {"tunnel", "wrap", "width", PX_TUNNEL_WRAP_WIDTH},
      {"tunnel", "background", "unchanged", PX_BACKGROUND_UNCHANGED},
      {"bending", "layout", "vertical", PX_BEND_VERTICAL},
      {"free-plane-bend", "passes", "both", PX_PLANE_BEND_BOTH},
      {"plane", "lower-plane", "on", PX_PLANE_LOWER},
      {"plane-bend", "planes", "walls", PX_PLANE_WALLS},
      {"zig-zag", "style", "shift", PX_ZIGZAG_SHIFT},
      {"free-hand-shear", "direction", "columns", PX_SHEAR_COLUMNS},
      {"aging", "dust", "on", PX_AGING_DUST},
      {"aging", "pit-paint", "painted", PX_AGING_PAINT_PITS},
      {"vignette", "shape", "ellipse", PX_VIGNETTE_ELLIPSE},
      {"vignette", "shape", "none", PX_VIGNETTE_NO_SHAPE},
      {"vignette", "mode", "outside", PX_VIGNETTE_OUTSIDE},
  };
  for (const auto& [effect, field, value, constant] : cases)
    EXPECT_EQ(FieldValue(effect, field, value), constant) << effect << " " << field << " " << value;
}

// The headers' version and the library's agree, and --version shows it.
TEST(Version, MacrosAndFunctionAgree) {
  // The macros are compiled into this test while the functions answer from the library, so a
  // header that doesn't belong to the linked library shows up here.
  EXPECT_STREQ(PxVersion(), PXFX_VERSION_STRING);
  EXPECT_EQ(PxVersionNumber(), PXFX_VERSION_NUMBER);
  // Version 1.2.3 would be 10203. Minor and patch each have two decimal digits, so they must stay
  // below 100 for numbers to sort like versions.
  EXPECT_EQ(PXFX_VERSION_NUMBER,
            PXFX_VERSION_MAJOR * 10000 + PXFX_VERSION_MINOR * 100 + PXFX_VERSION_PATCH);
  EXPECT_EQ(RunCli({"--version"}).out.rfind(std::string("pxfx ") + PXFX_VERSION_STRING, 0), 0u);
}

}  // namespace
}  // namespace pxfx::cli
