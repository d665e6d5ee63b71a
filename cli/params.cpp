/*
 * Turns command-line text into effect parameter values and back into text, guided by the catalog's
 * PxParamInfo. ParseParamValue trims the text, parses it by type, checks the hard range and
 * returns a ParamValue that may still hold percentages. EffectValues::Resolve makes those pixels
 * once the picture's rectangle is known, and Set then stores the result in the array that data()
 * exposes, so Resolve has to come before Set. Text refused here ends in a ToolError with the usage
 * exit code. The formatting functions supply the text for messages, descriptions and the JSON
 * catalog.
 */
#include "params.h"

#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bitmap.h"
#include "colors.h"
#include "image_io.h"

namespace pxfx::cli {
namespace {

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Flag(const PxParamInfo& param) { return OptionName(param); }

// Never returns, which is why callers may dereference an optional straight after refusing the
// empty case. The text is quoted in the message, so callers pass what the user typed rather than a
// trimmed or cut piece.
[[noreturn]] void Refuse(const PxParamInfo& param, const std::string& text,
                         const std::string& why) {
  throw ToolError(Flag(param) + ": '" + text + "' " + why, kExitUsage);
}

// Gives one part more than there are separators and keeps empty ones: "1,,2" gives three parts and
// empty text gives one empty part. Callers depend on this to notice missing values.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

std::string Trim(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

int64_t HexDigit(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Both ends of the hard range are allowed. Zero is tested separately because it may lie inside the
// range and still be refused, as in -10..10 without 0.
void CheckRange(const PxParamInfo& param, const std::string& text, int64_t value) {
  if (value < param.hardMin || value > param.hardMax) {
    throw ToolError(Flag(param) + ": " + text + " is outside the hard range " +
                        FormatScalar(param.type, param.hardMin) + ".." +
                        FormatScalar(param.type, param.hardMax),
                    kExitUsage);
  }
  if (value == 0 && param.refusesZero)
    throw ToolError(Flag(param) + ": 0 is refused; give a value in " +
                        FormatScalar(param.type, param.hardMin) + ".." +
                        FormatScalar(param.type, param.hardMax) + " other than 0",
                    kExitUsage);
}

// #rrggbb as a COLORREF, or nullopt.
std::optional<int64_t> ParseHexColor(const std::string& text) {
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  int64_t rgb = 0;
  for (size_t i = 1; i < text.size(); ++i) {
    const int64_t d = HexDigit(text[i]);
    if (d < 0) return std::nullopt;
    rgb = rgb * 16 + d;
  }
  // A COLORREF keeps red in the low byte, the reverse of the written order, so the outer bytes
  // swap: #ff8000 is read as 0xFF8000 and returned as 0x0080FF, or 33023.
  const int64_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  return r | g << 8 | b << 16;
}

// Sizes in pixels may be given as a percentage of the processed rectangle's smaller side.
bool TakesPercent(const PxParamInfo& param) {
  return (param.type == PX_PARAM_INT || param.type == PX_PARAM_UINT) && param.unit &&
         std::strcmp(param.unit, "pixels") == 0;
}

// The number comes without its percent sign, while the whole text is kept for the message.
// Comparing the end pointer refuses leftovers, so "50 %" fails at the space. The limit of 1e6 also
// rejects sizes that would make no sense and keeps the later pixel arithmetic well within 64 bits;
// negative percentages pass.
double ParsePercent(const PxParamInfo& param, const std::string& whole, const std::string& number) {
  char* end = nullptr;
  const double v = std::strtod(number.c_str(), &end);
  if (number.empty() || end != number.c_str() + number.size() || !std::isfinite(v) ||
      std::fabs(v) > 1e6)
    Refuse(param, whole, "is not a percentage");
  return v;
}

// Tries a plain integer first, then reports integer text that is too large as out of range, and
// tries a colour just for lists of records. This order keeps an overflowing number from being
// described as something other than an integer.
int32_t ParseCoordinate(const PxParamInfo& param, const std::string& whole,
                        const std::string& part) {
  std::optional<int64_t> v = ParseInteger(Trim(part));
  if (!v && IsIntegerText(Trim(part)))
    Refuse(param, whole,
           "holds a value out of range: the hard range is " +
               FormatRange(PX_PARAM_INT, param.hardMin, param.hardMax));
  // A record may hold a colour; written #rrggbb it is the COLORREF, as a 32-bit value.
  if (!v && param.listGroup > 0) {
    v = ParseHexColor(Trim(part));
    if (v) *v = static_cast<int32_t>(static_cast<uint32_t>(*v));
  }
  if (!v) Refuse(param, whole, "is not a list of integers");
  // The message names the one offending value, not the whole list, so it is formatted from the
  // parsed number.
  CheckRange(param, FormatScalar(PX_PARAM_INT, *v), *v);
  // A hard range may reach past INT32_MAX, so passing CheckRange is not enough to make the
  // narrowing below keep the value.
  if (*v < INT32_MIN || *v > INT32_MAX) Refuse(param, whole, "holds a value beyond 32 bits");
  return static_cast<int32_t>(*v);
}

}  // namespace

std::string OptionName(const PxParamInfo& param) {
  if (param.type == PX_PARAM_COLOR && std::string(param.name) == "color") return "--fill-color";
  return "--" + KebabCase(param.name);
}

// The preferred name comes first, and a comma appears just when the plain kebab-case name differs
// from it. ParamJson splits at that comma to find the alias.
std::string OptionNames(const PxParamInfo& param) {
  const std::string name = OptionName(param);
  const std::string own = "--" + KebabCase(param.name);
  return name == own ? name : name + "," + own;
}

// Names are tried before numbers. A number must already sit in the field's bit position: with mask
// 0x30, 0x20 is accepted, but 2 is refused because it sets a bit outside the mask.
std::optional<uint32_t> ParseFieldValue(const PxFlagField& field, const std::string& text) {
  for (int32_t i = 0; i < field.valueCount; ++i)
    if (text == field.values[i].name) return field.values[i].value;
  const std::optional<int64_t> v = ParseInteger(text);
  if (v && *v >= 0 && *v <= 0xFFFFFFFFLL && (static_cast<uint32_t>(*v) & ~field.mask) == 0)
    return static_cast<uint32_t>(*v);
  return std::nullopt;
}

std::string FieldValueNames(const PxFlagField& field) {
  std::string out;
  for (int32_t i = 0; i < field.valueCount; ++i) {
    if (i) out += '|';
    out += field.values[i].name;
  }
  return out;
}

// Bits of other fields are masked off before the lookup: flags 0x35 with mask 0x30 look up 0x30,
// and if no value has that number the result is "0x30".
std::string FieldValueName(const PxFlagField& field, uint32_t flags) {
  const uint32_t v = flags & field.mask;
  for (int32_t i = 0; i < field.valueCount; ++i)
    if (field.values[i].value == v) return field.values[i].name;
  return FormatScalar(PX_PARAM_FLAGS, v);
}

// Empty text is quoted too, or the shell would drop the word. Inside single quotes nothing can be
// escaped, so an apostrophe closes the quotes, adds an escaped one and reopens them: it's becomes
// 'it'\''s'.
std::string ShellQuote(const std::string& text) {
  bool safe = !text.empty();
  for (char c : text)
    safe = safe && (std::isalnum(static_cast<unsigned char>(c)) || std::strchr(",._+:/=-%", c));
  if (safe) return text;
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string KebabCase(const std::string& name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (IsUpper(c)) {
      // Digits count as the end of a word here, so "top10Count" becomes "top10-count". Without the
      // digit test the two words would run together.
      const bool afterWord = i > 0 && (IsLower(name[i - 1]) || IsDigit(name[i - 1]));
      // The last capital of a run starts the next word: "maxRGBValue" -> "max-rgb-value".
      const bool endsRun =
          i > 0 && IsUpper(name[i - 1]) && i + 1 < name.size() && IsLower(name[i + 1]);
      if (afterWord || endsRun) out += '-';
      out += static_cast<char>(c - 'A' + 'a');
    } else if (c == '_' || c == ' ') {
      out += '-';
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<int64_t> ParseInteger(const std::string& text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t base = 10;
  if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Catches empty text, a lone sign and a bare "0x", none of which has a digit to read.
  if (i == text.size()) return std::nullopt;
  // Accumulated as a magnitude in unsigned arithmetic so that the most negative value still fits.
  uint64_t magnitude = 0;
  // The negative side reaches one further than the positive one, so the limit depends on the sign.
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  for (; i < text.size(); ++i) {
    const int64_t digit = base == 16 ? HexDigit(text[i]) : (IsDigit(text[i]) ? text[i] - '0' : -1);
    if (digit < 0) return std::nullopt;
    // Tests before multiplying, so the magnitude can't pass the limit or wrap. For positive
    // decimal text the prefix 922337203685477580 may be followed by 7, where the quotient equals
    // it, but not by 8, where the quotient drops to 922337203685477579.
    if (magnitude > (limit - static_cast<uint64_t>(digit)) / static_cast<uint64_t>(base))
      return std::nullopt;
    magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
  }
  if (!negative) return static_cast<int64_t>(magnitude);
  // A magnitude of 2^63 has no positive int64_t counterpart to negate, so the minimum is returned
  // directly.
  return magnitude == uint64_t{1} << 63 ? INT64_MIN : -static_cast<int64_t>(magnitude);
}

// Accepts the same sign, prefix and digits as ParseInteger but computes no value. The two must
// change together, since callers read "true here, nullopt there" as a number that is too large.
bool IsIntegerText(const std::string& text) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  const bool hex =
      i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X');
  if (hex) i += 2;
  if (i == text.size()) return false;
  for (; i < text.size(); ++i)
    if (hex ? HexDigit(text[i]) < 0 : !IsDigit(text[i])) return false;
  return true;
}

// Parsing uses the trimmed copy, while refusals mostly quote the raw text. The result's fields for
// other types keep their defaults, and a percentage is left for EffectValues::Resolve.
ParamValue ParseParamValue(const PxParamInfo& param, const std::string& rawText) {
  const std::string text = Trim(rawText);
  ParamValue result;
  switch (param.type) {
    case PX_PARAM_INT:
    case PX_PARAM_UINT:
    case PX_PARAM_FLAGS: {
      // A percentage returns before the range check, because its pixel size depends on the
      // picture; Resolve checks it later. For other units the sign stays in the text and the
      // integer parse refuses it.
      if (TakesPercent(param) && !text.empty() && text.back() == '%') {
        result.percent = ParsePercent(param, rawText, text.substr(0, text.size() - 1));
        break;
      }
      const std::optional<int64_t> v = ParseInteger(text);
      if (!v && IsIntegerText(text))
        Refuse(param, rawText,
               "is out of range: the hard range is " +
                   FormatRange(param.type, param.hardMin, param.hardMax));
      if (!v) Refuse(param, rawText, "is not an integer (decimal or 0x hex)");
      CheckRange(param, text, *v);
      result.value = *v;
      break;
    }
    case PX_PARAM_COLOR: {
      if (const std::optional<uint32_t> color = ParseColorText(text)) {
        result.value = *color;
      } else {
        const std::optional<int64_t> v = ParseInteger(text);
        if (!v)
          Refuse(param, rawText,
                 "is not a colour (#rgb, #rrggbb, a CSS name, rgb(r,g,b) or an integer "
                 "COLORREF)");
        result.value = *v;
      }
      // Placed after both branches so that a colour given by name or in hex digits obeys the hard
      // range as a plain integer does.
      CheckRange(param, text, result.value);
      break;
    }
    case PX_PARAM_POINT: {
      std::vector<std::string> parts = Split(text, ',');
      if (parts.size() != 2) Refuse(param, rawText, "is not a point (x,y)");
      // Either coordinate may be a percentage of the processed rectangle's width or height.
      for (int c = 0; c < 2; ++c) {
        std::string part = Trim(parts[c]);
        if (part.empty() || part.back() != '%') continue;
        (c == 0 ? result.percentX : result.percentY) =
            ParsePercent(param, rawText, part.substr(0, part.size() - 1));
        // The zero lets the integer parsing below succeed for this coordinate; Resolve later
        // replaces it. "50%,20" thus gives percentX 50 and the point 0,20.
        parts[c].assign(1, '0');
      }
      const std::optional<int64_t> x = ParseInteger(Trim(parts[0]));
      const std::optional<int64_t> y = ParseInteger(Trim(parts[1]));
      // Comes before the general refusal so that a well-formed but huge coordinate is reported as
      // out of range.
      if ((!x && IsIntegerText(Trim(parts[0]))) || (!y && IsIntegerText(Trim(parts[1]))))
        Refuse(param, rawText,
               "has a coordinate out of range: the hard range is " +
                   FormatRange(PX_PARAM_INT, param.hardMin, param.hardMax));
      if (!x || !y) Refuse(param, rawText, "is not a point (x,y)");
      CheckRange(param, text, *x);
      CheckRange(param, text, *y);
      if (*x < INT32_MIN || *x > INT32_MAX || *y < INT32_MIN || *y > INT32_MAX)
        Refuse(param, rawText, "has a coordinate beyond 32 bits");
      result.point = POINT{static_cast<int32_t>(*x), static_cast<int32_t>(*y)};
      break;
    }
    case PX_PARAM_LIST: {
      // Needed because Split would return one empty part, which ParseCoordinate refuses as no
      // integer.
      if (text.empty()) break;
      if (param.listGroup > 0) {
        // Records end up flattened into one list: with three values per record, the lines "1,2,3"
        // and "4,5,6" give six integers in that order. The size check keeps the list a whole
        // number of records. A trailing newline does no harm, as the text was trimmed beforehand.
        for (const std::string& record : Split(text, '\n')) {
          const std::vector<std::string> parts = Split(Trim(record), ',');
          if (parts.size() != static_cast<size_t>(param.listGroup))
            Refuse(param, record,
                   "is not one record of " + std::to_string(param.listGroup) + " values (" +
                       (param.listFields ? param.listFields : "") + ")");
          for (const std::string& part : parts)
            result.list.push_back(ParseCoordinate(param, record, part));
        }
        break;
      }
      for (const std::string& part : Split(text, ','))
        result.list.push_back(ParseCoordinate(param, rawText, part));
      break;
    }
    case PX_PARAM_BITMAP: {
      if (text.empty()) Refuse(param, rawText, "is not a picture file");
      // The file is read during parsing, so a picture that can't be read fails here and not when
      // the effect runs. The name has already lost any surrounding spaces.
      result.picture = std::make_shared<Bitmap>(ReadImage(text));
      break;
    }
    default:
      Refuse(param, rawText, "is for a parameter type this tool does not know");
  }
  return result;
}

// Limits are inclusive, and a list passes when each of its elements does, so an empty list passes.
// A picture has no number to compare.
bool WithinHardRange(const PxParamInfo& param, const PxParamValue& value) {
  switch (param.type) {
    case PX_PARAM_POINT:
      return value.point.x >= param.hardMin && value.point.x <= param.hardMax &&
             value.point.y >= param.hardMin && value.point.y <= param.hardMax;
    case PX_PARAM_BITMAP:
      return true;
    case PX_PARAM_LIST:
      for (int32_t i = 0; i < value.listCount; ++i)
        if (value.list[i] < param.hardMin || value.list[i] > param.hardMax) return false;
      return true;
    default:
      return value.value >= param.hardMin && value.value <= param.hardMax;
  }
}

const char* ParamTypeName(PxParamType type) {
  switch (type) {
    case PX_PARAM_INT:
      return "INT";
    case PX_PARAM_UINT:
      return "UINT";
    case PX_PARAM_FLAGS:
      return "FLAGS";
    case PX_PARAM_COLOR:
      return "COLOR";
    case PX_PARAM_POINT:
      return "POINT";
    case PX_PARAM_LIST:
      return "LIST";
    case PX_PARAM_BITMAP:
      return "BITMAP";
  }
  return "?";
}

// Non-negative flags print in hex and a colour of up to 24 bits as #RRGGBB with the bytes swapped
// back, so 33023 prints as #FF8000. A larger colour prints all its bits in hex, since the # form
// would lose the high byte. Negative values fall through to decimal.
std::string FormatScalar(PxParamType type, int64_t value) {
  char text[32];
  if (type == PX_PARAM_FLAGS && value >= 0) {
    std::snprintf(text, sizeof text, "0x%" PRIX64, value);
  } else if (type == PX_PARAM_COLOR && value >= 0 && value <= 0xFFFFFF) {
    std::snprintf(text, sizeof text, "#%02X%02X%02X", static_cast<unsigned>(value & 0xFF),
                  static_cast<unsigned>((value >> 8) & 0xFF),
                  static_cast<unsigned>((value >> 16) & 0xFF));
  } else if (type == PX_PARAM_COLOR && value >= 0) {
    std::snprintf(text, sizeof text, "0x%08" PRIX64, value);
  } else {
    std::snprintf(text, sizeof text, "%" PRId64, value);
  }
  return text;
}

std::string FormatValue(const PxParamInfo& param, const PxParamValue& value) {
  switch (param.type) {
    case PX_PARAM_BITMAP:
      return value.bitmap ? "(picture " + std::to_string(value.bitmap->Width) + "x" +
                                std::to_string(value.bitmap->Height) + ")"
                          : "(default)";
    case PX_PARAM_POINT:
      return std::to_string(value.point.x) + "," + std::to_string(value.point.y);
    case PX_PARAM_LIST: {
      std::string out;
      for (int32_t i = 0; i < value.listCount; ++i) {
        // A semicolon marks the start of each record after the first: six values in groups of
        // three read 1,2,3;4,5,6. This is display text; ParseParamValue separates records by
        // newlines.
        if (i) out += param.listGroup > 0 && i % param.listGroup == 0 ? ';' : ',';
        out += std::to_string(value.list[i]);
      }
      return out;
    }
    default:
      return FormatScalar(param.type, value.value);
  }
}

// Both ends take the type's own notation, so FLAGS 0 and 255 give "0x0..0xFF". Words such as "the
// hard range is" are up to the caller.
std::string FormatRange(PxParamType type, int64_t low, int64_t high) {
  return FormatScalar(type, low) + ".." + FormatScalar(type, high);
}

// Works from the catalog entry alone, without a picture, which is why a point stays in thousandths
// and a picture default is described in words.
std::string FormatDefault(const PxParamInfo& param) {
  switch (param.type) {
    case PX_PARAM_BITMAP:
      return "derived from the input (see the description)";
    case PX_PARAM_POINT: {
      char text[64];
      std::snprintf(text, sizeof text, "%d,%d thousandths of the width and height", param.defaultX,
                    param.defaultY);
      return text;
    }
    case PX_PARAM_LIST: {
      std::string out;
      for (int32_t i = 0; i < param.defaultListCount; ++i) {
        if (i) out += param.listGroup > 0 && i % param.listGroup == 0 ? ';' : ',';
        out += std::to_string(param.defaultList[i]);
      }
      return out.empty() ? "(empty)" : out;
    }
    default:
      return FormatScalar(param.type, param.defaultValue);
  }
}

// Both arrays get their full size here and are never resized, which keeps the addresses from
// data() and the list pointers made by Set valid. Without a bitmap the processed rectangle stays
// empty, so percentages resolve to offsets of 0.
EffectValues::EffectValues(const PxEffectInfo* effect, const BitmapRecord* bitmap)
    : effect_(effect),
      values_(static_cast<size_t>(effect->paramCount)),
      lists_(static_cast<size_t>(effect->paramCount)) {
  if (bitmap) processed_ = RECT{0, 0, bitmap->Width, bitmap->Height};
  if (effect->paramCount > 0) PxDefaultValues(effect, bitmap, values_.data());
}

EffectValues::EffectValues(const PxEffectInfo* effect, const BitmapRecord* bitmap,
                           const RECT& processed)
    : EffectValues(effect, bitmap) {
  processed_ = processed;
  // Widths are widened to 64 bits so the product with the thousandths can't overflow. With left
  // 100, right 500 and a default of 500 thousandths, x becomes 100 + 400 * 500 / 1000 = 300.
  const int64_t w = processed.right - processed.left, h = processed.bottom - processed.top;
  for (int32_t i = 0; i < effect->paramCount; ++i) {
    const PxParamInfo& p = effect->params[i];
    if (p.type != PX_PARAM_POINT) continue;
    values_[i].point.x = static_cast<int32_t>(processed.left + w * p.defaultX / 1000);
    values_[i].point.y = static_cast<int32_t>(processed.top + h * p.defaultY / 1000);
  }
}

// Returns a copy in which percentages have become pixels; values given as plain numbers pass
// unchanged. It changes nothing in this object, so Set must still be called with the result.
ParamValue EffectValues::Resolve(int32_t index, const ParamValue& value) const {
  ParamValue out = value;
  const PxParamInfo& p = effect_->params[index];
  const double w = processed_.right - processed_.left, h = processed_.bottom - processed_.top;
  const auto place = [&](double percent, double size) {
    // Rounds to the nearest pixel, halves away from zero: 12.5% of 100 pixels is 12.5 and becomes
    // 13. The range check happens while the number is still a double, before it is narrowed.
    const double v = std::round(percent * size / 100);
    if (v < p.hardMin || v > p.hardMax)
      throw ToolError(OptionName(p) + ": " + FormatScalar(PX_PARAM_INT, static_cast<int64_t>(v)) +
                          " (the percentage of " + std::to_string(static_cast<int64_t>(size)) +
                          " pixels) is outside the hard range " +
                          FormatRange(p.type, p.hardMin, p.hardMax),
                      kExitUsage);
    return static_cast<int64_t>(v);
  };
  // A size is measured against the smaller side, so 50% of a 400 by 100 rectangle is 50. Point
  // coordinates below use their own side and are then shifted by the rectangle's origin.
  if (value.percent) out.value = place(*value.percent, std::min(w, h));
  if (value.percentX)
    out.point.x = static_cast<int32_t>(processed_.left + place(*value.percentX, w));
  if (value.percentY)
    out.point.y = static_cast<int32_t>(processed_.top + place(*value.percentY, h));
  return out;
}

// Ignores any percentages still in the value, so an unresolved one would be stored as its
// placeholder number.
void EffectValues::Set(int32_t index, const ParamValue& value) {
  PxParamValue& v = values_[static_cast<size_t>(index)];
  v.value = value.value;
  v.point = value.point;
  // The list is copied into this object before its address is taken, so the stored pointer
  // outlives the caller's ParamValue. Setting the same index again replaces that storage.
  lists_[static_cast<size_t>(index)] = value.list;
  v.list = lists_[static_cast<size_t>(index)].data();
  v.listCount = static_cast<int32_t>(value.list.size());
  if (effect_->params[index].type == PX_PARAM_BITMAP) {
    // Holding the shared pointer keeps the picture alive for as long as the raw pointer below may
    // be used. Setting the parameter again adds another entry and leaves the earlier one in place.
    pictures_.push_back(value.picture);
    v.bitmap = value.picture ? value.picture->get() : nullptr;
  }
}

// Shows the values currently stored, defaults included, under plain kebab-case names, so a fill
// colour appears as color= and not under its preferred option name.
std::string EffectValues::Describe() const {
  std::string out;
  for (int32_t i = 0; i < effect_->paramCount; ++i) {
    if (i) out += ", ";
    out += KebabCase(effect_->params[i].name) + "=" + FormatValue(effect_->params[i], values_[i]);
  }
  return out;
}

}  // namespace pxfx::cli
