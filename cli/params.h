// Effect parameters on the command line: flag names from the catalog's names, values from text,
// the hard-range check, and the text the help, the messages and the gallery show.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bitmap.h"
#include "pxfx/catalog.h"

namespace pxfx::cli {

// "maxScratchLength" -> "max-scratch-length"; "hScratchCount" -> "h-scratch-count".
std::string KebabCase(const std::string& name);

// The option that sets a parameter: its kebab-case name, except that every effect's fill colour
// is --fill-color (the old --color stays as an alias, see OptionAliases).
std::string OptionName(const PxParamInfo& param);
// CLI11's list of names: "--fill-color,--color" or "--angle".
std::string OptionNames(const PxParamInfo& param);

// A flags field's value by name (or as an integer lying within the field's mask); nullopt when
// it is neither.
std::optional<uint32_t> ParseFieldValue(const PxFlagField& field, const std::string& text);
// "sine|cosine|square|triangle"
std::string FieldValueNames(const PxFlagField& field);
// The name of the field's value in `flags`, or the value in hex when it has none.
std::string FieldValueName(const PxFlagField& field, uint32_t flags);

// Text as one shell word: unchanged when it holds only safe characters, else in single quotes.
std::string ShellQuote(const std::string& text);

// Decimal or 0x hexadecimal, with an optional sign; nullopt for anything else, or beyond the
// 64-bit range.
std::optional<int64_t> ParseInteger(const std::string& text);
// Whether `text` is written as an integer ParseInteger would take, whatever its size: such text
// that ParseInteger refuses lies beyond 64 bits and is "out of range", not "not an integer".
bool IsIntegerText(const std::string& text);

// One parameter's value, owning its list so a PxParamValue can point into it.
struct ParamValue {
  int64_t value = 0;
  POINT point{0, 0};
  std::vector<int32_t> list;
  // Given as percentages of the processed rectangle; EffectValues::Resolve makes them pixels.
  std::optional<double> percent, percentX, percentY;
  std::shared_ptr<Bitmap> picture;  // BITMAP: the picture read from the file named
};

// The text of a value as `type` takes it: INT, UINT and FLAGS integers (FLAGS usually in hex);
// COLOR `#rrggbb` or a plain integer for the whole 32-bit COLORREF; POINT `x,y`; LIST
// `v1,v2,...` (empty text: an empty list); a list of records takes one record per line, each of
// exactly the record's number of values, which may be written #rrggbb as well; BITMAP the name
// of a picture file, which is read. Throws ToolError (usage) on text that is no such
// value and on a value outside the parameter's hard range, naming the flag, the range and the
// value.
ParamValue ParseParamValue(const PxParamInfo& param, const std::string& text);

// Whether a resolved value lies within the parameter's hard range.
bool WithinHardRange(const PxParamInfo& param, const PxParamValue& value);

const char* ParamTypeName(PxParamType type);
// A value as the command line would take it back: 0x for flags, #rrggbb for colours that fit.
std::string FormatScalar(PxParamType type, int64_t value);
std::string FormatValue(const PxParamInfo& param, const PxParamValue& value);
// "hard 0..4294967295, suggested 2..2000"
std::string FormatRange(PxParamType type, int64_t low, int64_t high);
// The default as the catalog gives it; points in thousandths of the bitmap's size.
std::string FormatDefault(const PxParamInfo& param);

// A set of values for one effect: the catalog defaults placed on a bitmap, with some replaced.
class EffectValues {
 public:
  EffectValues(const PxEffectInfo* effect, const BitmapRecord* bitmap);
  // Points not given default to their place in the processed rectangle rather than in the
  // whole bitmap, so a region alone centres the effect on itself.
  EffectValues(const PxEffectInfo* effect, const BitmapRecord* bitmap, const RECT& processed);
  // A parsed value made concrete for this picture (percentages of the processed rectangle).
  ParamValue Resolve(int32_t index, const ParamValue& value) const;
  void Set(int32_t index, const ParamValue& value);
  const PxParamValue* data() const { return values_.data(); }
  const PxParamValue& operator[](int32_t index) const { return values_[index]; }
  // "name=value" for every parameter, comma separated.
  std::string Describe() const;

 private:
  const PxEffectInfo* effect_;
  RECT processed_{0, 0, 0, 0};
  std::vector<PxParamValue> values_;
  std::vector<std::vector<int32_t>> lists_;
  std::vector<std::shared_ptr<Bitmap>> pictures_;
};

}  // namespace pxfx::cli
