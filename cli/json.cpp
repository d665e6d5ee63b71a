/*
 * Builds the catalog's JSON by appending to strings, with no JSON library behind it. CatalogJson
 * walks the catalog by index and calls EffectJson for an effect, which in turn calls ParamJson for
 * its parameters; Quote and Number turn the leaves into JSON strings and integers. Option names,
 * default texts and flag value names come from the helpers in params.h, so a change there changes
 * this output too. No state is kept between calls.
 */
#include "json.h"

#include <cinttypes>
#include <cstdio>

#include "params.h"

namespace pxfx::cli {
namespace {

std::string Quote(const char* text) {
  std::string out = "\"";
  for (const char* p = text ? text : ""; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}
std::string Quote(const std::string& text) { return Quote(text.c_str()); }

std::string Number(int64_t v) { return std::to_string(v); }

// Readers of the JSON see these lower-case names, so they are kept apart from the upper-case ones
// of ParamTypeName, which is the fallback for a type not listed here.
const char* TypeName(PxParamType type) {
  switch (type) {
    case PX_PARAM_INT:
      return "int";
    case PX_PARAM_UINT:
      return "uint";
    case PX_PARAM_FLAGS:
      return "flags";
    case PX_PARAM_COLOR:
      return "color";
    case PX_PARAM_POINT:
      return "point";
    case PX_PARAM_LIST:
      return "list";
    case PX_PARAM_BITMAP:
      return "bitmap";
    default:
      break;
  }
  return ParamTypeName(type);
}

std::string ParamJson(const PxParamInfo& p) {
  std::string out = "{\"name\": " + Quote(p.name) + ", \"option\": " + Quote(OptionName(p));
  const std::string names = OptionNames(p);
  out += ", \"aliases\": [";
  // OptionNames gives at most two names joined by a comma, so what follows the comma is the single
  // alias: "--fill-color,--color" yields "--color". When there is one name the array stays empty.
  if (names != OptionName(p)) out += Quote(names.substr(names.find(',') + 1));
  out += "], \"type\": " + Quote(TypeName(p.type)) + ", \"unit\": " + Quote(p.unit) +
         ", \"description\": " + Quote(p.description);
  // Each case starts its text with a comma, so a type without a case, such as BITMAP, still ends
  // as a valid object, just without range or default.
  switch (p.type) {
    case PX_PARAM_POINT:
      out += ", \"min\": " + Number(p.hardMin) + ", \"max\": " + Number(p.hardMax) +
             ", \"default\": {\"x\": " + Number(p.defaultX) + ", \"y\": " + Number(p.defaultY) +
             ", \"unit\": \"thousandths of the processed rectangle\"}";
      break;
    case PX_PARAM_LIST: {
      out += ", \"min\": " + Number(p.hardMin) + ", \"max\": " + Number(p.hardMax) +
             ", \"suggestedMin\": " + Number(p.listMin) +
             ", \"suggestedMax\": " + Number(p.listMax) + ", \"default\": [";
      for (int32_t i = 0; i < p.defaultListCount; ++i)
        out += (i ? ", " : "") + Number(p.defaultList[i]);
      out += "]";
      if (p.listGroup > 0)
        out += ", \"recordSize\": " + Number(p.listGroup) +
               ", \"recordFields\": " + Quote(p.listFields);
      break;
    }
    case PX_PARAM_INT:
    case PX_PARAM_UINT:
    case PX_PARAM_FLAGS:
    case PX_PARAM_COLOR:
      // The default appears twice, as a number for programs and as command-line text: a COLOR
      // default of 255 gives 255 and "#FF0000", since red is the low byte.
      out += ", \"min\": " + Number(p.hardMin) + ", \"max\": " + Number(p.hardMax) +
             ", \"suggestedMin\": " + Number(p.suggestedMin) +
             ", \"suggestedMax\": " + Number(p.suggestedMax) +
             ", \"default\": " + Number(p.defaultValue) +
             ", \"defaultText\": " + Quote(FormatDefault(p));
      if (p.refusesZero) out += ", \"refusesZero\": true";
      break;
    default:
      break;
  }
  if (p.type == PX_PARAM_FLAGS && p.fieldCount > 0) {
    out += ", \"fields\": [";
    for (int32_t f = 0; f < p.fieldCount; ++f) {
      const PxFlagField& field = p.fields[f];
      // Masks and values are written as they sit in the whole flags word, not shifted down, so a
      // reader can OR the chosen values together.
      out +=
          std::string(f ? ", " : "") + "{\"name\": " + Quote(field.name) +
          ", \"option\": " + Quote(std::string("--") + field.name) +
          ", \"mask\": " + Number(field.mask) + ", \"description\": " + Quote(field.description) +
          ", \"default\": " + Quote(FieldValueName(field, static_cast<uint32_t>(p.defaultValue))) +
          ", \"values\": [";
      for (int32_t v = 0; v < field.valueCount; ++v)
        out += std::string(v ? ", " : "") + "{\"name\": " + Quote(field.values[v].name) +
               ", \"value\": " + Number(field.values[v].value) + "}";
      out += "]}";
    }
    out += "]";
  }
  return out + "}";
}

}  // namespace

std::string EffectJson(const PxEffectInfo* effect) {
  std::string out = "{\"name\": " + Quote(effect->name) +
                    ", \"export\": " + Quote(effect->exportName) +
                    ", \"family\": " + Quote(effect->family) +
                    ", \"description\": " + Quote(effect->description) + ", \"traits\": [";
  const std::pair<uint32_t, const char*> traits[] = {{PX_TRAIT_TESTS_STORAGE, "tests-storage"},
                                                     {PX_TRAIT_EFFECT_BOUNDS, "effect-bounds"},
                                                     {PX_TRAIT_TIME_SEEDED, "time-seeded"},
                                                     {PX_TRAIT_DRAWS_RANDOM, "draws-random"},
                                                     {PX_TRAIT_REMAPS, "remaps"}};
  // Traits whose bit is clear are skipped, so the loop position can't tell whether a comma is due;
  // this flag can.
  bool first = true;
  for (const auto& [bit, name] : traits) {
    if (!(effect->traits & bit)) continue;
    out += std::string(first ? "" : ", ") + Quote(name);
    first = false;
  }
  out += "], \"params\": [";
  for (int32_t i = 0; i < effect->paramCount; ++i)
    out += std::string(i ? ",\n    " : "\n    ") + ParamJson(effect->params[i]);
  return out + "]}";
}

std::string CatalogJson(const std::string& version) {
  std::string out = "{\"version\": " + Quote(version) + ", \"effects\": [\n";
  for (int32_t i = 0, n = PxEffectCount(); i < n; ++i)
    out += std::string(i ? ",\n" : "") + "  " + EffectJson(PxEffectAt(i));
  return out + "\n]}\n";
}

}  // namespace pxfx::cli
