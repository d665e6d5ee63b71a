/*
 * Pins down how parameter text becomes typed values and how those values are written back. Most
 * tests walk a table of input texts and expected results, so a new rule usually needs only a new
 * row. Scalar builds parameter descriptions by hand, which keeps the limits under test independent
 * of the catalog. A refusal arrives as a ToolError, whose exit code and message are checked where
 * the wording matters.
 */
#include <gtest/gtest.h>

#include <optional>

#include "bitmap.h"
#include "params.h"
#include "tool.h"

namespace pxfx::cli {
namespace {

// Digits never open a new word (color1), and a run of capitals stays together until the last one
// that starts a lower-case word: maxRGBValue gives max-rgb-value.
TEST(KebabCase, FromCatalogNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"maxScratchLength", "max-scratch-length"},
      {"hScratchCount", "h-scratch-count"},
      {"flags", "flags"},
      {"color1", "color1"},
      {"x2Offset", "x2-offset"},
      {"maxRGBValue", "max-rgb-value"},
      {"centerXY", "center-xy"},
      {"fadeStartPercent", "fade-start-percent"},
  };
  for (const auto& [name, flag] : cases) EXPECT_EQ(KebabCase(name), flag) << name;
}

// An empty optional marks a refusal, so it can't be confused with a parsed 0. INT64_MIN must parse
// although its magnitude is one more than INT64_MAX, while 9223372036854775808 without the sign
// has to be refused and not wrap.
TEST(ParseInteger, DecimalHexSignAndLimits) {
  const std::pair<const char*, std::optional<int64_t>> cases[] = {
      {"0", 0},
      {"42", 42},
      {"-42", -42},
      {"+7", 7},
      {"0x3F", 0x3F},
      {"0XfF", 255},
      {"-0x10", -16},
      {"4294967295", 4294967295LL},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"0x10000000000000000", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"0x", std::nullopt},
      {"12a", std::nullopt},
      {"1.5", std::nullopt},
      {" 1", std::nullopt},
      {"0x1g", std::nullopt},
  };
  for (const auto& [text, value] : cases)
    EXPECT_EQ(ParseInteger(text), value) << "'" << text << "'";
}

// The same bounds fill both pairs of limits, and the lists and counts stay empty. The name
// matters: someValue becomes --some-value, which RefusedValues looks for in each message.
constexpr PxParamInfo Scalar(PxParamType type, int64_t low, int64_t high) {
  return PxParamInfo{"someValue", type, "", "", low, high, low, high, 0, 0, 0, nullptr, 0, 0, 0};
}

// Members that don't apply to the parameter's type stay zero or empty in the table. They are
// compared as well, so a point that also set value would fail.
struct Accepted {
  PxParamInfo param;
  const char* text;
  int64_t value;
  POINT point;
  std::vector<int32_t> list;
};

// What each type takes, and the value the export then receives.
TEST(ParseParamValue, AcceptedValues) {
  const PxParamInfo anyInt = Scalar(PX_PARAM_INT, INT32_MIN, INT32_MAX);
  const PxParamInfo anyUint = Scalar(PX_PARAM_UINT, 0, 4294967295LL);
  const PxParamInfo flags = Scalar(PX_PARAM_FLAGS, 0, 4294967295LL);
  const PxParamInfo color = Scalar(PX_PARAM_COLOR, 0, 4294967295LL);
  // The limits of a point or list apply to each number in it, not to the text as a whole.
  const PxParamInfo point = Scalar(PX_PARAM_POINT, INT32_MIN, INT32_MAX);
  const PxParamInfo list = Scalar(PX_PARAM_LIST, -100, 100);
  const Accepted cases[] = {
      {anyInt, "-300", -300, {}, {}},
      {anyInt, "-2147483648", INT32_MIN, {}, {}},
      {anyInt, "0x7FFFFFFF", INT32_MAX, {}, {}},
      {anyUint, "4294967295", 4294967295LL, {}, {}},
      {flags, "0x3F", 0x3F, {}, {}},
      {flags, "12", 12, {}, {}},
      // #rrggbb becomes the COLORREF 0x00bbggrr.
      {color, "#FF8000", 0x0080FF, {}, {}},
      {color, "#0a0B0c", 0x0C0B0A, {}, {}},
      // A plain integer is the whole COLORREF, bit 26 (a direct gray level) included.
      {color, "0x04001234", 0x04001234, {}, {}},
      {color, "255", 255, {}, {}},
      {point, "12,-5", 0, {12, -5}, {}},
      {point, " 3 , 4 ", 0, {3, 4}, {}},
      {list, "1,-2,0x10", 0, {}, {1, -2, 16}},
      {list, "", 0, {}, {}},
  };
  for (const Accepted& c : cases) {
    const ParamValue v = ParseParamValue(c.param, c.text);
    EXPECT_EQ(v.value, c.value) << c.text;
    EXPECT_EQ(v.point.x, c.point.x) << c.text;
    EXPECT_EQ(v.point.y, c.point.y) << c.text;
    EXPECT_EQ(v.list, c.list) << c.text;
  }
}

struct Refused {
  PxParamInfo param;
  const char* text;
  const char* mentions;  // part of the message besides the flag
};

// Values outside the hard range are refused before any call, naming flag, range and value.
TEST(ParseParamValue, RefusedValues) {
  const PxParamInfo angle = Scalar(PX_PARAM_INT, -36000, 36000);
  const PxParamInfo count = Scalar(PX_PARAM_UINT, 0, 16);
  const PxParamInfo flags = Scalar(PX_PARAM_FLAGS, 0, 0x33);
  const PxParamInfo color = Scalar(PX_PARAM_COLOR, 0, 4294967295LL);
  const PxParamInfo point = Scalar(PX_PARAM_POINT, INT32_MIN, INT32_MAX);
  const PxParamInfo list = Scalar(PX_PARAM_LIST, -100, 100);
  PxParamInfo distance = Scalar(PX_PARAM_INT, -1000, 1000);
  // Zero lies inside -1000..1000, so only this flag can cause the refusal.
  distance.refusesZero = 1;
  const Refused cases[] = {
      {distance, "0", "0 is refused"},
      {angle, "36001", "36001 is outside the hard range -36000..36000"},
      {angle, "-36001", "-36001 is outside the hard range -36000..36000"},
      {count, "17", "17 is outside the hard range 0..16"},
      {count, "-1", "-1 is outside the hard range 0..16"},
      {flags, "0x40", "0x40 is outside the hard range 0x0..0x33"},
      {color, "-1", "outside the hard range"},
      {color, "4294967296", "outside the hard range"},
      {angle, "ten", "not an integer"},
      {angle, "", "not an integer"},
      {color, "#12345", "not a colour"},
      {color, "#GGGGGG", "not a colour"},
      {point, "1", "not a point"},
      {point, "1,2,3", "not a point"},
      {point, "1,x", "not a point"},
      {point, "2147483648,0", "outside the hard range"},
      {list, "1,,2", "not a list"},
      {list, "1,101", "101 is outside the hard range -100..100"},
  };
  for (const Refused& c : cases) {
    // ADD_FAILURE records the failure without throwing, so the loop goes on to the remaining rows.
    try {
      ParseParamValue(c.param, c.text);
      ADD_FAILURE() << "'" << c.text << "' was accepted";
    } catch (const ToolError& e) {
      EXPECT_EQ(e.exitCode(), kExitUsage);
      const std::string message = e.what();
      EXPECT_NE(message.find("--some-value"), std::string::npos) << message;
      EXPECT_NE(message.find(c.mentions), std::string::npos) << message;
    }
  }
}

TEST(FormatValue, ReadsBackAsTheSameValue) {
  const PxParamInfo flags = Scalar(PX_PARAM_FLAGS, 0, 4294967295LL);
  const PxParamInfo color = Scalar(PX_PARAM_COLOR, 0, 4294967295LL);
  // 4294967295 needs the 64-bit value: squeezed through a signed 32-bit integer it would come back
  // as -1, below the range's lower limit.
  for (int64_t v : {int64_t{0}, int64_t{0x3F}, int64_t{4294967295LL}}) {
    PxParamValue value{};
    value.value = v;
    EXPECT_EQ(ParseParamValue(flags, FormatValue(flags, value)).value, v);
  }
  // 0x04001234 has a bit above the low 24, so six #rrggbb digits could not carry it through the
  // round trip.
  for (int64_t v : {int64_t{0}, int64_t{0x0080FF}, int64_t{0xFFFFFF}, int64_t{0x04001234}}) {
    PxParamValue value{};
    value.value = v;
    EXPECT_EQ(ParseParamValue(color, FormatValue(color, value)).value, v)
        << FormatValue(color, value);
  }
}

// A list of records takes one record a line (one option each on the command line), every record
// of exactly its number of values; a value may be a colour written #rrggbb.
TEST(ParseParamValue, RecordsAndPictures) {
  PxParamInfo records = Scalar(PX_PARAM_LIST, INT32_MIN, INT32_MAX);
  records.listGroup = 3;
  records.listFields = "x,y,color";
  // The records end up in one flat list of six numbers, with no mark between them. #ff8000 is
  // stored as 0x0080FF, which is 33023 in the formatted text below, where a semicolon separates
  // the records.
  const ParamValue two = ParseParamValue(records, "1,-2,#ff8000\n4,5,0x10");
  EXPECT_EQ(two.list, (std::vector<int32_t>{1, -2, 0x0080FF, 4, 5, 0x10}));
  // In turn: a short record, a long one, a short second record after a good one, and a colour with
  // four digits.
  for (const char* bad : {"1,2", "1,2,3,4", "1,2,3\n4", "1,2,#ff80"}) {
    try {
      ParseParamValue(records, bad);
      ADD_FAILURE() << "'" << bad << "' was accepted";
    } catch (const ToolError& e) {
      EXPECT_EQ(e.exitCode(), kExitUsage);
    }
  }
  PxParamValue value{};
  // The value only points into two.list, so that vector must stay alive and unchanged until
  // FormatValue has run.
  value.list = two.list.data();
  value.listCount = 6;
  EXPECT_EQ(FormatValue(records, value), "1,-2,33023;4,5,16");

  const PxParamInfo picture = Scalar(PX_PARAM_BITMAP, 0, 0);
  EXPECT_THROW(ParseParamValue(picture, "/nonexistent/bump.png"), ToolError);
  EXPECT_THROW(ParseParamValue(picture, ""), ToolError);
  value.bitmap = nullptr;
  EXPECT_EQ(FormatValue(picture, value), "(default)");
}

TEST(ToolArguments, RectanglesAndSizes) {
  // The text gives left, top, width and height, while RECT holds edges: right is 10 + 20 = 30 and
  // bottom is -5 + 30 = 25.
  const RECT r = ParseRect("--region", "10,-5,20,30");
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, -5);
  EXPECT_EQ(r.right, 30);
  EXPECT_EQ(r.bottom, 25);
  // In the row with 2147483647, each number fits 32 bits but left + width does not, so the sum
  // must be checked before it is stored.
  for (const char* bad : {"1,2,3", "1,2,3,4,5", "1,2,-3,4", "a,2,3,4", "2147483647,0,1,1", ""})
    EXPECT_THROW(ParseRect("--region", bad), ToolError) << bad;

  int32_t w = 0, h = 0;
  ParseSize("--size", "96x64", &w, &h);
  EXPECT_EQ(w, 96);
  EXPECT_EQ(h, 64);
  // 0x64 is a width of zero here, not a hexadecimal number.
  for (const char* bad : {"96", "0x64", "96x0", "x", "96x-1", "70000x2"})
    EXPECT_THROW(ParseSize("--size", bad, &w, &h), ToolError) << bad;
}

}  // namespace
}  // namespace pxfx::cli
