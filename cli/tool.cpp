/*
 * Turns a command line into finished pictures, list and help texts, or a gallery. Run cuts the
 * arguments at "then", and ParseCommand builds a CLI11 parser from the effect catalog for each
 * piece, either carrying out a plain command at once or copying an effect's texts into
 * StepOptions. RunSteps has Prepare check those texts before any picture is read, then ProcessFile
 * reads a file, passes its bitmap through ApplyStep for each effect and writes it. Several files
 * are shared out among threads, so the thread count and the pinned clock, which are process-wide,
 * are set before the threads start. Failures travel as ToolError up to RunTool, which prints them
 * and gives the exit code.
 */
#include "tool.h"

#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "bitmap.h"
#include "demo_picture.h"
#include "docs.h"
#include "gallery.h"
#include "image_io.h"
#include "json.h"
#include "params.h"
#include "progress.h"
#include "pxfx/host.h"
#include "pxfx/version.h"

namespace pxfx::cli {
namespace {

// Shown in three places: the footer of the main help, the footer of each effect command and the
// end of EffectHelp. A change in how files are read or written has to be reflected here.
constexpr const char* kFileNote =
    "Images: whatever libvips reads (PNG, JPEG, TIFF, WebP, GIF, ...), found by content; the "
    "output's format comes from its extension or --format. '-' is standard input or output. "
    "8- and 16-bit gray, gray+alpha, RGB and RGBA are kept as they are; formats that hold only 8 "
    "bits get 16-bit samples rounded, a JPEG drops alpha. ICC profile, EXIF, XMP and resolution "
    "are kept; the EXIF orientation turns the picture upright first (--no-autorotate keeps the "
    "stored layout).";

// Gives the word that follows an option in help texts. A list made of records shows its field
// names instead, so listFields "x,y" reads as X,Y; a record list without field names falls through
// to the plain V1,V2,... form.
std::string Placeholder(const PxParamInfo& p) {
  if (p.type == PX_PARAM_LIST && p.listGroup > 0 && p.listFields) {
    std::string fields = p.listFields;
    // toupper is defined for unsigned char values and EOF, so the cast keeps a negative char from
    // being passed to it.
    for (char& c : fields) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return fields;
  }
  switch (p.type) {
    case PX_PARAM_BITMAP:
      return "FILE";
    case PX_PARAM_FLAGS:
      return "BITS";
    case PX_PARAM_COLOR:
      return "#RRGGBB";
    case PX_PARAM_POINT:
      return "X,Y";
    case PX_PARAM_LIST:
      return "V1,V2,...";
    default:
      return "N";
  }
}

// Words the limits for AddEffectCommand, EffectHelp and thereby the parser's help. Bitmaps and
// record lists have no single range and return early; plain lists take their suggestion from
// listMin and listMax, other types from suggestedMin and suggestedMax.
std::string RangeText(const PxParamInfo& p) {
  if (p.type == PX_PARAM_BITMAP) return "a picture file (PNG or JPEG)";
  if (p.type == PX_PARAM_LIST && p.listGroup > 0)
    return "one option per record of " + std::to_string(p.listGroup) +
           " values (colours may be written #rrggbb)";
  if (p.type == PX_PARAM_LIST)
    return "each value hard " + FormatRange(PX_PARAM_INT, p.hardMin, p.hardMax) + ", suggested " +
           FormatRange(PX_PARAM_INT, p.listMin, p.listMax);
  const std::string each = p.type == PX_PARAM_POINT ? "each coordinate " : "";
  std::string text = each + "hard " + FormatRange(p.type, p.hardMin, p.hardMax);
  // The suggestion is left out when it equals the hard range, where it would tell the reader
  // nothing new.
  if (p.suggestedMin != p.hardMin || p.suggestedMax != p.hardMax)
    text += ", suggested " + FormatRange(p.type, p.suggestedMin, p.suggestedMax);
  return text;
}

// A missing or empty unit adds nothing. Otherwise the separator comes with it, so "pixels" gives
// ", pixels" and can be put straight after the type name.
std::string Unit(const PxParamInfo& p) {
  return p.unit && *p.unit ? std::string(", ") + p.unit : "";
}

// CLI11 loses an empty value written as --name= on a subcommand; the tool hands it over as this
// stand-in and turns it back into the empty text after parsing.
constexpr const char* kEmptyValue = "\x1f";

// Only a text that is the marker and nothing else is emptied. This has to run after parsing and
// before any test for an empty value, such as the one in Given.
void RestoreEmpty(std::string& text) {
  if (text == kEmptyValue) text.clear();
}

constexpr const char* kUsage =
    "usage: pxfx EFFECT [--param value ...] INPUT OUTPUT (pxfx --help for more)";

// Compares against the option spelling of the parameter names, not the names as the catalog holds
// them, because flag arrives with its leading dashes.
bool FlagTaken(const PxEffectInfo* effect, const std::string& flag) {
  for (int32_t i = 0; i < effect->paramCount; ++i)
    if ("--" + KebabCase(effect->params[i].name) == flag) return true;
  return false;
}

// The names of one of the tool's own options on an effect command. A parameter of the effect
// with the same flag keeps it (clouds' own seed is --seed), and the tool's option then answers
// to its longer name only.
std::string ToolFlag(const PxEffectInfo* effect, const std::string& flag,
                     const std::string& longer) {
  // For an effect without a seed parameter, "--seed" and "--random-seed" give
  // "--seed,--random-seed", which CLI11 takes as two names of one option. With such a parameter
  // the result is "--random-seed" alone; registering --seed twice on one subcommand would make
  // CLI11 throw.
  return FlagTaken(effect, flag) ? longer : flag + "," + longer;
}

// The first name ToolFlag gives, for help texts.
std::string ToolFlagName(const PxEffectInfo* effect, const std::string& flag,
                         const std::string& longer) {
  return FlagTaken(effect, flag) ? longer : flag;
}

// Storage behind one effect's subcommand. CLI11 keeps references to these strings and flags and
// writes into them while parsing, so an EffectCommand must stay at one address from
// AddEffectCommand until its values are read; ParseCommand therefore holds them through
// unique_ptr.
struct EffectCommand {
  const PxEffectInfo* effect = nullptr;
  CLI::App* app = nullptr;
  // One text for each parameter, in catalog order; options runs in the same order, so text[i] and
  // options[i] belong to effect->params[i].
  std::vector<std::string> text;
  std::vector<CLI::Option*> options;
  std::string region, ellipse, mask, seed;
  // Numbers are kept as text here too, so that RunSteps can check the ranges and word the refusals
  // itself instead of leaving both to the parser.
  std::string format, quality, compression, maxPixels, outDir, jobs, alpha, threads;
  std::vector<std::string> files;
  std::vector<std::pair<CLI::Option*, const std::string*>> valued;  // the tool's own options
  // Named fields of the flags words: --shape triangle sets the shape bits of --flags.
  struct FieldOption {
    // Index into effect->params of the flags word this field is part of; Prepare uses it to find
    // the value to change.
    int32_t param;
    const PxFlagField* field;
    CLI::Option* option;
    std::string text;
  };
  // A deque, because push_back leaves references to its elements valid. CLI11 holds a reference to
  // the text of the earlier entries while later ones are added, and a vector could move them.
  std::deque<FieldOption> fields;
  bool quiet = false;
  bool noAutorotate = false;
  bool stripMetadata = false;
};

// Builds the subcommand for one effect out of its catalog entry: first the parameters, then the
// named fields of flags words, then the tool's own options. The order matters, since a field gives
// way to names already registered on the subcommand. The caller must have set command.effect.
void AddEffectCommand(CLI::App& app, EffectCommand& command) {
  const PxEffectInfo* effect = command.effect;
  CLI::App* sub = app.add_subcommand(effect->name, effect->description);
  sub->group(effect->family);
  command.app = sub;
  // Sized once, before any option is bound. Growing the vector later could move its strings and
  // leave CLI11 with references to freed memory.
  command.text.resize(static_cast<size_t>(effect->paramCount));
  for (int32_t i = 0; i < effect->paramCount; ++i) {
    const PxParamInfo& p = effect->params[i];
    const std::string help = std::string(ParamTypeName(p.type)) + Unit(p) + "; " + RangeText(p) +
                             "; default " + FormatDefault(p) + ". " + p.description;
    CLI::Option* option = sub->add_option(OptionNames(p), command.text[i], help);
    option->type_name(Placeholder(p));
    // A list of records takes one option per record; the records reach the parser one a line.
    if (p.type == PX_PARAM_LIST && p.listGroup > 0)
      option->multi_option_policy(CLI::MultiOptionPolicy::Join);
    command.options.push_back(option);
  }
  for (int32_t i = 0; i < effect->paramCount; ++i) {
    const PxParamInfo& p = effect->params[i];
    // The type test sits in the loop condition, so parameters that are not flags words skip the
    // loop without a further branch.
    for (int32_t f = 0; p.type == PX_PARAM_FLAGS && f < p.fieldCount; ++f) {
      const PxFlagField& field = p.fields[f];
      const std::string flag = std::string("--") + field.name;
      // A parameter of the same name keeps its option; the field is then set through --flags.
      if (FlagTaken(effect, flag) || sub->get_option_no_throw(flag)) continue;
      // The entry goes into the deque before its option exists, because add_option needs the final
      // address of entry.text. The nullptr is replaced just below.
      command.fields.push_back({i, &field, nullptr, {}});
      auto& entry = command.fields.back();
      entry.option =
          sub->add_option(flag, entry.text,
                          std::string(field.description) + "; sets the bits " +
                              FormatScalar(PX_PARAM_FLAGS, field.mask) + " of " + OptionName(p))
              ->type_name(FieldValueNames(field));
    }
  }
  CLI::Option* region =
      sub->add_option(ToolFlag(effect, "--region", "--tool-region"), command.region,
                      "limit the effect to the rectangle x,y,w,h");
  CLI::Option* ellipse =
      sub->add_option(ToolFlag(effect, "--ellipse", "--tool-ellipse"), command.ellipse,
                      "limit the effect to the ellipse inside x,y,w,h");
  CLI::Option* mask = sub->add_option(
      ToolFlag(effect, "--mask", "--tool-mask"), command.mask,
      "limit the effect to a mask image of the input's size: pixels neither black nor transparent "
      "are inside");
  // CLI11 records an exclusion on both options, so these calls cover the three pairs region and
  // ellipse, region and mask, ellipse and mask, whichever comes first on the command line.
  region->type_name("X,Y,W,H")->excludes(ellipse)->excludes(mask);
  ellipse->type_name("X,Y,W,H")->excludes(mask);
  mask->type_name("FILE");
  CLI::Option* seed =
      sub->add_option(
             ToolFlag(effect, "--seed", "--random-seed"), command.seed,
             "seed the random generator (and pin the clock of effects that read it) so the "
             "result can be reproduced")
          ->type_name("N");
  // The short -q is kept even when a parameter of the effect takes --quiet; the long name is then
  // --tool-quiet.
  sub->add_flag("-q," + ToolFlag(effect, "--quiet", "--tool-quiet"), command.quiet,
                "no progress bar");
  CLI::Option* format =
      sub->add_option(ToolFlag(effect, "--format", "--output-format"), command.format,
                      "output format (png, jpeg, tiff, webp, ...) when the name does not say it or "
                      "the output is '-'")
          ->type_name("NAME");
  CLI::Option* quality =
      sub->add_option(ToolFlag(effect, "--quality", "--output-quality"), command.quality,
                      "JPEG, WebP, HEIF or AVIF quality 1..100 (default 92 for JPEG, 90 otherwise)")
          ->type_name("N");
  CLI::Option* compression =
      sub->add_option(ToolFlag(effect, "--compression", "--png-compression"), command.compression,
                      "PNG compression 0..9 (default 1: fast; 9 the smallest file)")
          ->type_name("N");
  CLI::Option* maxPixels =
      sub->add_option(ToolFlag(effect, "--max-pixels", "--tool-max-pixels"), command.maxPixels,
                      "refuse inputs with more pixels than this (default 268435456)")
          ->type_name("N");
  sub->add_flag(ToolFlag(effect, "--no-autorotate", "--tool-no-autorotate"), command.noAutorotate,
                "keep the stored layout and the EXIF orientation tag instead of turning the "
                "picture upright");
  sub->add_flag(ToolFlag(effect, "--strip", "--strip-metadata"), command.stripMetadata,
                "write no ICC profile, EXIF or XMP");
  CLI::Option* outDir =
      sub->add_option(ToolFlag(effect, "--out-dir", "--output-dir"), command.outDir,
                      "write every input into this directory under its own name (the "
                      "extension from --format when given); all FILES are then inputs")
          ->type_name("DIR");
  CLI::Option* jobs = sub->add_option(ToolFlag(effect, "--jobs", "--tool-jobs"), command.jobs,
                                      "files processed at once (default: every core)")
                          ->type_name("N");
  CLI::Option* threads =
      sub->add_option(ToolFlag(effect, "--threads", "--tool-threads"), command.threads,
                      "threads for each effect, 0 for every core (default: the cores shared "
                      "among the files processed at once); the picture is the same at every count")
          ->type_name("N");
  CLI::Option* alpha =
      sub->add_option(ToolFlag(effect, "--alpha", "--tool-alpha"), command.alpha,
                      "warp: the remapping effects move the alpha channel with the picture "
                      "(default); keep: alpha stays as the effect leaves it")
          ->type_name("warp|keep");
  // A positional argument that takes any number of names. Whether the last one is an output
  // depends on --out-dir, so the count is checked in RunSteps and not here.
  sub->add_option("FILES", command.files,
                  "INPUT OUTPUT, or several inputs with --out-dir; '-' is standard input or "
                  "output; the input is never changed and the output may be the input");
  sub->footer(std::string(kFileNote) + "\n");
  // Every option of the tool that takes a value, to refuse an empty one.
  command.valued = {{region, &command.region},
                    {ellipse, &command.ellipse},
                    {mask, &command.mask},
                    {seed, &command.seed},
                    {format, &command.format},
                    {quality, &command.quality},
                    {compression, &command.compression},
                    {maxPixels, &command.maxPixels},
                    {outDir, &command.outDir},
                    {jobs, &command.jobs},
                    {alpha, &command.alpha},
                    {threads, &command.threads}};
}

// Splits bad input into two messages: 4294967296 or -1 is an integer but out of range, while abc
// is no seed at all. The seed is unsigned 32-bit, so the final cast keeps the value it was given.
uint32_t ParseSeed(const std::string& option, const std::string& text) {
  const std::optional<int64_t> v = ParseInteger(text);
  if (IsIntegerText(text) && (!v || *v < 0 || *v > 0xFFFFFFFFLL))
    throw ToolError(option + ": '" + text + "' is out of range: a seed is 0..4294967295",
                    kExitUsage);
  if (!v) throw ToolError(option + ": '" + text + "' is not a seed (0..4294967295)", kExitUsage);
  return static_cast<uint32_t>(*v);
}

// An integer option within low..high, or a usage error naming both.
int64_t ParseBounded(const std::string& option, const std::string& text, int64_t low,
                     int64_t high) {
  // The text goes through a 64-bit parse, and an integer too large even for that has no value but
  // still counts as integer text. It therefore gets the range message, as 101 does for a quality
  // of 1..100, and text that is no integer gets the other one.
  const std::optional<int64_t> v = ParseInteger(text);
  if (IsIntegerText(text) && (!v || *v < low || *v > high))
    throw ToolError(option + ": '" + text + "' is out of range " + std::to_string(low) + ".." +
                        std::to_string(high),
                    kExitUsage);
  if (!v)
    throw ToolError(option + ": '" + text + "' is not an integer in " + std::to_string(low) + ".." +
                        std::to_string(high),
                    kExitUsage);
  return *v;
}

// The output's format must be known before anything is read.
void CheckOutputName(const std::string& output, const WriteOptions& options) {
  if (output.empty()) throw ToolError("an empty output file name was given", kExitUsage);
  // Standard output has no extension to judge by. A format that was given must be known, while a
  // missing one is not refused at this point.
  if (output == "-") {
    if (!options.format.empty() && SaveSuffix("", options.format).empty())
      throw ToolError("--format: unknown image type '" + options.format + "'", kExitUsage);
    return;
  }
  if (SaveSuffix(output, options.format).empty())
    throw ToolError(
        output + ": unknown image type" +
            (options.format.empty()
                 ? std::string(" (name it .png, .jpg, .tif, .webp ... or give --format)")
                 : " '" + options.format + "'"),
        kExitUsage);
}

// Fails early, before the effect runs, when the output cannot be created where it is named.
void CheckOutputDirectory(const std::string& output) {
  if (output == "-") return;
  // The directory is what stands before the last slash: "a/b/c.png" gives "a/b" and "c.png" gives
  // ".". For "/c.png" the slash is at 0 and one character is kept, so the root is tested and not
  // an empty path.
  const size_t slash = output.find_last_of('/');
  const std::string directory =
      slash == std::string::npos ? "." : output.substr(0, slash == 0 ? 1 : slash);
  // Creating a file needs both write and search permission on the directory that holds it, hence
  // the two bits. errno is read straight after the failed call, before anything else can change
  // it.
  if (access(directory.c_str(), W_OK | X_OK) != 0)
    throw ToolError("cannot write " + output + ": " + std::strerror(errno));
}

// Returns the calendar clock to real time whatever way the command ends.
struct RunScope {
  // A destructor runs on a return as well as while an exception unwinds, so no exit path of
  // RunSteps needs its own call to release the pin.
  ~RunScope() { PxPinCalendarClock(0, 0); }
};

// Sets the mask as the bitmap's region; returns the rectangle around its inside pixels.
RECT ApplyMask(Bitmap& bitmap, const std::string& path) {
  // The mask is read again for each picture it is applied to, and a stream can be read once.
  if (path == "-") throw ToolError("--mask: standard input cannot hold the mask", kExitUsage);
  const RawImage mask = ReadRawImage(path);
  // The mask is matched to the picture pixel by pixel and is not scaled, so the sizes must agree
  // exactly. With several inputs the test is made for each of them.
  if (mask.width != bitmap.width() || mask.height != bitmap.height()) {
    throw ToolError("--mask: " + path + " is " + std::to_string(mask.width) + " x " +
                        std::to_string(mask.height) + ", the input " +
                        std::to_string(bitmap.width()) + " x " + std::to_string(bitmap.height()),
                    kExitUsage);
  }
  const int colorChannels = mask.channels >= 3 ? 3 : 1;
  // Two channels mean gray with alpha and four mean RGB with alpha; in both layouts alpha is the
  // last channel.
  const bool alpha = mask.channels == 2 || mask.channels == 4;
  std::vector<uint8_t> inside(static_cast<size_t>(mask.width) * mask.height);
  // Starts inside out, left and top at their largest and right and bottom at 0, so the first
  // inside pixel sets the four sides. Right and bottom are exclusive: a single inside pixel at 3,5
  // gives 3,5,4,6.
  RECT bounds{mask.width, mask.height, 0, 0};
  for (int32_t y = 0; y < mask.height; ++y) {
    for (int32_t x = 0; x < mask.width; ++x) {
      bool lit = false;
      // One colour sample other than 0 is enough to put the pixel inside, however dark it is. Full
      // transparency then overrules the colour, but partial transparency does not.
      for (int c = 0; c < colorChannels; ++c) lit = lit || mask.Sample(x, y, c) != 0;
      if (alpha && mask.Sample(x, y, mask.channels - 1) == 0) lit = false;
      inside[static_cast<size_t>(y) * mask.width + x] = lit ? 255 : 0;
      if (lit) {
        bounds.left = std::min(bounds.left, x), bounds.right = std::max(bounds.right, x + 1);
        bounds.top = std::min(bounds.top, y), bounds.bottom = std::max(bounds.bottom, y + 1);
      }
    }
  }
  // The bytes are packed without padding, so the distance from one row to the next is the mask's
  // width.
  const int32_t status = PxSetRegionMask(bitmap.get(), inside.data(), mask.width);
  if (status != STATUS_OK)
    throw ToolError(std::string("--mask: the region was refused: ") + PxStatusName(status),
                    kExitUsage);
  // A mask with nothing inside leaves the bounds inside out. The whole picture is returned then,
  // so that default values and percentages are worked out from a real rectangle.
  if (bounds.left >= bounds.right) return RECT{0, 0, bitmap.width(), bitmap.height()};
  return bounds;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// One effect of a command line, copied out of the parser: the given texts and the tool's options.
struct StepOptions {
  // Points into the effect catalog, not into the parser. The texts below are copies, because the
  // parser and its EffectCommands are gone once ParseCommand returns.
  const PxEffectInfo* effect = nullptr;
  // No value means the option was absent, which is different from a given but empty text; that one
  // is still handed to the parameter's own parser.
  std::vector<std::optional<std::string>> params;  // the text of each given parameter
  // Filled for parameters that were not given too, so it shares its index with params and the
  // catalog.
  std::vector<std::string> flags;                  // each parameter's option name
  std::optional<std::string> region, ellipse, mask, seed;
  std::optional<std::string> format, quality, compression, maxPixels, outDir, jobs, alpha, threads;
  bool quiet = false, noAutorotate = false, strip = false;
  std::vector<std::string> files;
  struct FieldText {
    int32_t param;
    const PxFlagField* field;
    std::string flag, text;
  };
  std::vector<FieldText> fields;

  // Options that belong to the files rather than to one effect of a chain.
  bool HasFileOptions() const {
    return format || quality || compression || maxPixels || outDir || jobs || alpha || threads ||
           noAutorotate || strip || !files.empty();
  }
};

// Tells an absent option from an empty one by the parser's count: count 0 gives no value, while
// --region= is refused. It relies on RestoreEmpty having run, since the marker would otherwise
// pass as text.
std::optional<std::string> Given(const CLI::Option* option, const std::string& text) {
  if (option->count() == 0) return std::nullopt;
  if (text.empty()) throw ToolError(option->get_name() + ": an empty value was given", kExitUsage);
  return text;
}

// Copies what the parser holds for one effect so that it can outlive the parser. Parameters keep
// an empty text, whereas the tool's own options and the named fields go through Given, which
// refuses it.
StepOptions Snapshot(const EffectCommand& command) {
  StepOptions options;
  options.effect = command.effect;
  for (size_t i = 0; i < command.options.size(); ++i) {
    options.flags.push_back(command.options[i]->get_name());
    options.params.push_back(command.options[i]->count() > 0 ? std::optional(command.text[i])
                                                             : std::nullopt);
  }
  // Same order as command.valued in AddEffectCommand, since entry i of one is stored through entry
  // i of the other. A mismatch would compile and put, say, a quality into the compression.
  std::optional<std::string>* targets[] = {
      &options.region, &options.ellipse, &options.mask,        &options.seed,
      &options.format, &options.quality, &options.compression, &options.maxPixels,
      &options.outDir, &options.jobs,    &options.alpha,       &options.threads};
  for (size_t i = 0; i < command.valued.size(); ++i)
    *targets[i] = Given(command.valued[i].first, *command.valued[i].second);
  options.quiet = command.quiet;
  options.noAutorotate = command.noAutorotate;
  options.strip = command.stripMetadata;
  options.files = command.files;
  for (const auto& f : command.fields)
    if (const auto text = Given(f.option, f.text))
      options.fields.push_back({f.param, f.field, f.option->get_name(), *text});
  return options;
}

// A step with every value checked, ready to run on any picture.
struct Step {
  // Not owned. The StepOptions live in Run's specs vector, which has to stay alive and unresized
  // as long as the steps are in use.
  const StepOptions* options;
  // Indexed like the effect's parameters; an entry without a value leaves the parameter at the
  // default that EffectValues works out for the picture.
  std::vector<std::optional<ParamValue>> given;
  std::optional<RECT> region, ellipse;
  std::optional<uint32_t> seed;
};

// Does the checks that need no picture, so that a mistyped value in the third effect is reported
// before the first one has run. Values that depend on the picture's size, such as percentages, are
// parsed here and resolved in ApplyStep.
Step Prepare(const StepOptions& options) {
  Step step{&options, {}, {}, {}, {}};
  const PxEffectInfo* effect = options.effect;
  step.given.resize(static_cast<size_t>(effect->paramCount));
  for (int32_t i = 0; i < effect->paramCount; ++i)
    if (options.params[i]) step.given[i] = ParseParamValue(effect->params[i], *options.params[i]);
  // Named fields change their bits of the word --flags gives (or of its default).
  for (const auto& f : options.fields) {
    const PxParamInfo& p = effect->params[f.param];
    const std::optional<uint32_t> v = ParseFieldValue(*f.field, f.text);
    if (!v)
      throw ToolError(f.flag + ": '" + f.text + "' is none of " + FieldValueNames(*f.field),
                      kExitUsage);
    // A field given without the flags word starts from the word's default, so the bits outside the
    // field keep their default setting.
    if (!step.given[f.param]) step.given[f.param].emplace().value = p.defaultValue;
    ParamValue& flags = *step.given[f.param];
    // Clears the field's bits, then sets the new ones: with flags 0x13, mask 0x0F and value 0x04,
    // 0x10 is left and the result is 0x14. The mask is widened to 64 bits before the complement so
    // that the high half of the value is not cleared along with it.
    flags.value = (flags.value & ~int64_t{f.field->mask}) | *v;
  }
  if (options.region) step.region = ParseRect("--region", *options.region);
  if (options.ellipse) step.ellipse = ParseRect("--ellipse", *options.ellipse);
  // SetRegion looks at the region first, then the ellipse, then the mask, and uses one of them.
  // Two at once would leave one silently without effect, so they are refused here.
  if (options.region && (options.ellipse || options.mask))
    throw ToolError("--region excludes --ellipse and --mask", kExitUsage);
  if (options.ellipse && options.mask) throw ToolError("--ellipse excludes --mask", kExitUsage);
  if (options.seed) step.seed = ParseSeed("--seed", *options.seed);
  return step;
}

// What the command line gave besides the files, for messages about a failed call.
std::string GivenParameters(const StepOptions& options) {
  std::string out;
  for (size_t i = 0; i < options.params.size(); ++i) {
    if (!options.params[i]) continue;
    // A list of records holds one record a line, each given as an option of its own.
    std::string text = options.params[i]->empty() ? "''" : *options.params[i];
    std::string joined;
    // Turns the joined records back into repeated options: a text of "a", newline, "b" under
    // --list becomes "--list a --list b".
    for (const char c : text)
      joined += c == '\n' ? " " + options.flags[i] + ' ' : std::string(1, c);
    out += (out.empty() ? "" : " ") + options.flags[i] + " " + joined;
  }
  const std::pair<const char*, const std::optional<std::string>*> tool[] = {
      {"--region", &options.region},
      {"--ellipse", &options.ellipse},
      {"--mask", &options.mask},
      {"--seed", &options.seed}};
  for (const auto& [flag, text] : tool)
    if (*text) out += (out.empty() ? "" : " ") + std::string(flag) + " " + **text;
  return out;
}

// Why an effect refused its call, with the given values that lie outside their useful range.
std::string FailureText(const Step& step, const EffectValues& values, int32_t status) {
  const PxEffectInfo* effect = step.options->effect;
  const std::string givenText = GivenParameters(*step.options);
  std::string text = std::string(effect->name) + " failed: " + PxStatusName(status) + " (" +
                     std::to_string(status) + ")" +
                     (givenText.empty() ? " with the default parameters" : " with " + givenText);
  // The effect does not say which value it refused; a given value outside the range where the
  // parameter is useful is the likeliest culprit, so point at it.
  for (int32_t i = 0; i < effect->paramCount; ++i) {
    // Points, lists and bitmaps hold no single number to compare with the range, and a parameter
    // that was not given cannot be the caller's mistake.
    const PxParamInfo& p = effect->params[i];
    if (!step.given[i] || p.type == PX_PARAM_POINT || p.type == PX_PARAM_LIST ||
        p.type == PX_PARAM_BITMAP)
      continue;
    // Takes the resolved number and not the typed one, so a percentage is judged by the pixels it
    // came to on this picture.
    const int64_t v = values.data()[i].value;
    if (v < p.suggestedMin || v > p.suggestedMax)
      text += "\n" + step.options->flags[i] + " " + *step.options->params[i] +
              " lies outside the useful range " +
              FormatRange(p.type, p.suggestedMin, p.suggestedMax);
  }
  return text;
}

// Made once in RunSteps and then read by all workers through a const reference, so it must not
// change once they have started.
struct RunSettings {
  ReadOptions read;
  WriteOptions write;
  bool warpAlpha = true;
  bool pinClockPerStep = true;  // false while files run in parallel: the pin is process-wide
};

// Sets the step's region on the bitmap; returns the processed rectangle (the whole picture
// without a region).
RECT SetRegion(const Step& step, Bitmap& bitmap) {
  RECT whole{0, 0, bitmap.width(), bitmap.height()};
  if (step.region || step.ellipse) {
    // The bitmap gets the rectangle as it was given, even where it reaches past the edge, so an
    // ellipse keeps its shape instead of being squeezed into the visible part. Only the returned
    // rectangle is clipped.
    const RECT rect = step.region ? *step.region : *step.ellipse;
    const int32_t status = step.region ? PxSetRegionRect(bitmap.get(), &rect)
                                       : PxSetRegionEllipse(bitmap.get(), &rect);
    if (status != STATUS_OK)
      throw ToolError(std::string(step.region ? "--region" : "--ellipse") +
                          ": the region was refused: " + PxStatusName(status),
                      kExitUsage);
    // On a 100 x 80 picture, --region -10,20,50,100 is the rectangle -10,20,40,120 and is clipped
    // to 0,20,40,80. Values given as percentages then refer to the part that exists.
    RECT clipped{std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, whole.right),
                 std::min(rect.bottom, whole.bottom)};
    // A region wholly outside the picture, or one of zero width or height, has no usable
    // rectangle. The whole picture is returned for working out parameters, while the region set on
    // the bitmap stays as given.
    if (clipped.left < clipped.right && clipped.top < clipped.bottom) return clipped;
    return whole;
  }
  if (step.options->mask) return ApplyMask(bitmap, *step.options->mask);
  return whole;
}

// The remapping effects move pixels; the alpha channel moves with them: the same call on the
// alpha plane as a gray bitmap, with the fill colours transparent and the other colours (fades)
// opaque, and the result put back as the picture's alpha.
void WarpAlpha(const Step& step, Bitmap& bitmap, const EffectValues& values) {
  const PxEffectInfo* effect = step.options->effect;
  const int32_t bits = bitmap.bitsPerPixel();
  // Only effects marked as remapping are repeated, and only on pixels of four samples: 32 bits are
  // four of 8 and 64 are four of 16. Other depths have no alpha here to move.
  if (!(effect->traits & PX_TRAIT_REMAPS) || (bits != 32 && bits != 64)) return;
  const bool deep = bits == 64;
  // The plane has the picture's sample depth, so alpha is copied in and out byte for byte without
  // rounding.
  Bitmap plane = Bitmap::Create(bitmap.width(), bitmap.height(), deep ? 16 : 8,
                                deep ? PX_ORDER_GRAY : PX_ORDER_RGB);
  const size_t sample = deep ? 2 : 1;
  std::vector<uint8_t> alphaRow(plane.rowBytes());
  for (int32_t y = 0; y < bitmap.height(); ++y) {
    const std::vector<uint8_t> row = bitmap.Row(y);
    // Alpha is the last of four samples. For x = 2 with 16-bit samples it starts at byte (2 * 4 +
    // 3) * 2 = 22 of the picture's row and goes to byte 4 of the plane's row.
    for (int32_t x = 0; x < bitmap.width(); ++x)
      std::memcpy(&alphaRow[x * sample], &row[(size_t(x) * 4 + 3) * sample], sample);
    plane.SetRow(y, alphaRow.data());
  }
  // The plane is a separate bitmap without a region, so the step's region is set again; otherwise
  // alpha would move in places where the colours stayed.
  SetRegion(step, plane);
  // A copy, since the colours are replaced for this call. The remaining values are the ones
  // already resolved for the picture, which keeps the movement the same.
  std::vector<PxParamValue> planeValues(values.data(), values.data() + effect->paramCount);
  for (int32_t i = 0; i < effect->paramCount; ++i) {
    const PxParamInfo& p = effect->params[i];
    if (p.type != PX_PARAM_COLOR) continue;
    const std::string name = p.name;
    // On a gray plane black means transparent and white opaque. Parameters called color or
    // fillColor become 0, so areas uncovered by the movement turn transparent; a new remapping
    // effect whose fill colour has another name would need it added here.
    planeValues[i].value = name == "color" || name == "fillColor" ? 0 : 0xFFFFFF;
  }
  // The colour pass has already used up random numbers. Starting again from the same seed gives
  // the alpha pass the same sequence, so both are displaced alike.
  if (step.seed) PxSeedRandom(*step.seed);
  const int32_t status = effect->invoke(plane.get(), planeValues.data());
  if (status != STATUS_OK)
    throw ToolError(std::string(effect->name) + " failed on the alpha channel: " +
                    PxStatusName(status) + " (--alpha keep leaves alpha alone)");
  PxRemoveRegion(bitmap.get());
  for (int32_t y = 0; y < bitmap.height(); ++y) {
    // The row is read back from the processed picture and only its alpha samples are replaced,
    // which leaves the effect's colours as they are.
    std::vector<uint8_t> row = bitmap.Row(y);
    const std::vector<uint8_t> warped = plane.Row(y);
    for (int32_t x = 0; x < bitmap.width(); ++x)
      std::memcpy(&row[(size_t(x) * 4 + 3) * sample], &warped[x * sample], sample);
    bitmap.SetRow(y, row.data());
  }
}

// Runs one step on the bitmap. Throws ToolError with the message for a refused call.
void ApplyStep(const Step& step, Bitmap& bitmap, const RunSettings& settings) {
  const PxEffectInfo* effect = step.options->effect;
  // The region comes first because the rectangle it returns is what defaults and percentages are
  // worked out from in the next lines.
  const RECT processed = SetRegion(step, bitmap);
  EffectValues values(effect, bitmap.get(), processed);
  // EffectValues starts out with defaults for this bitmap and rectangle; given values replace them
  // one by one, after Resolve has turned relative ones into numbers for this picture.
  for (int32_t i = 0; i < effect->paramCount; ++i)
    if (step.given[i]) values.Set(i, values.Resolve(i, *step.given[i]));
  // Seeded just before the call, so each seeded step starts from its own seed whatever the steps
  // before it drew. While files run in parallel the clock is left alone, because a change here
  // would reach the other threads.
  if (step.seed) {
    PxSeedRandom(*step.seed);
    if (settings.pinClockPerStep) PxPinCalendarClock(1, *step.seed);
  }
  const int32_t status = effect->invoke(bitmap.get(), values.data());
  // Throwing leaves the region on the bitmap. That does no harm, as the exception also ends
  // ProcessFile, which owns the picture and drops it unwritten.
  if (status != STATUS_OK) throw ToolError(FailureText(step, values, status));
  // Has to follow the effect, since it takes alpha as the effect left it, and to come before the
  // region is removed below.
  if (settings.warpAlpha) WarpAlpha(step, bitmap, values);
  // The next step of a chain gets the same bitmap, and without this it would inherit the region.
  PxRemoveRegion(bitmap.get());
}

// Reads, runs every step and writes one file. Throws ToolError.
void ProcessFile(const std::vector<Step>& steps, const std::string& input,
                 const std::string& output, const RunSettings& settings) {
  // The picture stays in memory from the first step to the last and is written once, so a step
  // that fails leaves the output file untouched. This is also what lets the output be the input.
  Image image = ReadImageFile(input, settings.read);
  for (const Step& step : steps) ApplyStep(step, image.bitmap, settings);
  // Catches a stop that came too late for an effect to report it, before the output is opened.
  if (Interrupted()) throw ToolError("interrupted; " + output + " not written");
  WriteImageFile(image.bitmap.get(), image.meta, output, settings.write);
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// DIR/NAME, with NAME's extension replaced by the format's when one is given.
std::string OutputInDirectory(const std::string& directory, const std::string& input,
                              const std::string& format) {
  // With directory "out" and format "WEBP", "in/a.b.png" becomes "out/a.b.webp": just the last
  // extension is replaced. A name whose only dot comes first, such as ".photo", is kept whole and
  // becomes ".photo.webp".
  std::string name = BaseName(input);
  if (!format.empty()) {
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    name += "." + Lower(format);
  }
  // back() needs a directory that is not empty; Given has already refused an empty --out-dir.
  return directory + (directory.back() == '/' ? "" : "/") + name;
}

// Checks the whole chain, works out pairs of input and output, then processes them. A single file
// runs on the calling thread with a progress bar and lets its error pass to the caller; several
// files run in workers that report their own errors, so one bad file does not stop the rest.
int RunSteps(const std::vector<StepOptions>& specs, const ToolIo& io) {
  const StepOptions& last = specs.back();
  for (size_t i = 0; i + 1 < specs.size(); ++i)
    if (specs[i].HasFileOptions())
      throw ToolError(std::string("the files and their options (--format, --out-dir, ...) go "
                                  "after the last effect, not after ") +
                          specs[i].effect->name,
                      kExitUsage);
  // Everything the command line can get wrong is refused before any file is touched.
  std::vector<Step> steps;
  // The steps hold pointers into specs, which is passed by const reference and so cannot be
  // resized while they are in use.
  for (const StepOptions& options : specs) steps.push_back(Prepare(options));
  RunSettings settings;
  settings.write.format = last.format.value_or("");
  settings.write.keepMetadata = !last.strip;
  if (last.quality)
    settings.write.quality = static_cast<int>(ParseBounded("--quality", *last.quality, 1, 100));
  if (last.compression)
    settings.write.compression =
        static_cast<int>(ParseBounded("--compression", *last.compression, 0, 9));
  settings.read.autorotate = !last.noAutorotate;
  if (last.maxPixels)
    settings.read.maxPixels =
        static_cast<uint64_t>(ParseBounded("--max-pixels", *last.maxPixels, 1, int64_t{1} << 40));
  if (last.alpha && *last.alpha != "warp" && *last.alpha != "keep")
    throw ToolError("--alpha: '" + *last.alpha + "' is neither warp nor keep", kExitUsage);
  settings.warpAlpha = !last.alpha || *last.alpha == "warp";
  // hardware_concurrency may return 0 when the number of cores is unknown; at least one job is
  // needed for the work to be done.
  int jobCount = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  if (last.jobs) jobCount = static_cast<int>(ParseBounded("--jobs", *last.jobs, 1, 1024));

  std::vector<std::pair<std::string, std::string>> files;  // input, output
  if (last.outDir) {
    if (last.files.empty()) throw ToolError("--out-dir needs at least one input", kExitUsage);
    struct stat info {};
    if (stat(last.outDir->c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
      throw ToolError("--out-dir: " + *last.outDir + " is not a directory", kExitUsage);
    for (const std::string& input : last.files) {
      if (input.empty()) throw ToolError("an empty input file name was given", kExitUsage);
      if (input == "-") throw ToolError("--out-dir takes files, not standard input", kExitUsage);
      files.push_back({input, OutputInDirectory(*last.outDir, input, settings.write.format)});
    }
  } else {
    // Without --out-dir exactly two names are accepted. Fewer and more get different messages,
    // because three names usually mean that --out-dir was forgotten.
    if (last.files.size() < 2)
      throw ToolError(std::string(last.effect->name) +
                          " needs INPUT and OUTPUT (or several inputs and --out-dir DIR)",
                      kExitUsage);
    if (last.files.size() > 2)
      throw ToolError("several inputs need --out-dir DIR for their outputs", kExitUsage);
    if (last.files[0].empty()) throw ToolError("an empty input file name was given", kExitUsage);
    files.push_back({last.files[0], last.files[1]});
  }
  // With --out-dir and no --format the extension comes from each input's name, so an input without
  // a writable extension is refused here, before the first file is processed.
  for (const auto& [input, output] : files) CheckOutputName(output, settings.write);
  // Every core by default (0: the cores this process may run on), shared among the files
  // processed at once.
  const int busy = std::max(1, std::min(jobCount, static_cast<int>(files.size())));
  // With 8 cores and 3 files, busy is 3 and each effect gets 8 / 3 = 2 threads. With --jobs 16, 20
  // files and 8 cores the division gives 0, which is raised to 1 because 0 would mean every core
  // for each file.
  PxSetThreadCount(
      last.threads ? static_cast<int32_t>(ParseBounded("--threads", *last.threads, 0, 256))
      : busy == 1  ? 0
                   : std::max(1, static_cast<int>(std::thread::hardware_concurrency()) / busy));
  if (!last.outDir) CheckOutputDirectory(files[0].second);

  // Declared before the first call that can pin the clock, so that its destructor covers both the
  // single file and the parallel run.
  RunScope scope;
  const bool quiet = std::any_of(specs.begin(), specs.end(), [](auto& s) { return s.quiet; });
  if (files.size() == 1) {
    ProgressBar bar(io.progressStream, io.progressAllowed && !quiet && io.progressStream);
    bar.SetLabel(specs.size() == 1 ? std::string(last.effect->name) : "pxfx");
    try {
      ProcessFile(steps, files[0].first, files[0].second, settings);
    } catch (const ToolError&) {
      // The bar goes before the error does, so that the message printed further up does not land
      // on the same line.
      bar.Clear();
      throw;
    }
    return kExitOk;
  }

  // Files in parallel: each worker reports to its own progress callback (which only listens
  // for a stop), and one pinned clock serves every file.
  settings.pinClockPerStep = false;
  for (const Step& step : steps)
    if (step.seed) {
      PxPinCalendarClock(1, *step.seed);
      break;
    }
  std::atomic<size_t> next{0};
  std::atomic<int> failed{0};
  std::mutex messages;
  // Body shared by the pool and the calling thread. It takes files until none are left and keeps
  // failures to itself.
  const auto worker = [&] {
    // Set inside the worker, since the callback belongs to the thread that registers it. Returning
    // the abort status is how an interrupt reaches an effect that is still running.
    PxSetThreadStatusCallback(
        [](int32_t, void*) -> int32_t { return Interrupted() ? STATUS_USER_ABORT : STATUS_OK; },
        nullptr);
    // The atomic increment hands each index to one worker alone, so no file is processed twice and
    // a thread with quick files simply takes more of them.
    for (size_t i = next++; i < files.size(); i = next++) {
      std::string error;
      // An exception that left a thread's function would end the whole program through
      // std::terminate, so everything expected is caught here and turned into text.
      try {
        ProcessFile(steps, files[i].first, files[i].second, settings);
      } catch (const ToolError& e) {
        error = e.what();
      } catch (const std::bad_alloc&) {
        error = "out of memory";
      } catch (const std::exception& e) {
        error = e.what();
      }
      if (!error.empty()) {
        ++failed;
        // Held until the message is printed, so that the lines of two failing files do not mix on
        // the shared stream.
        const std::lock_guard<std::mutex> lock(messages);
        // Messages that name no file get the input's name in front.
        if (error.find(files[i].first) == std::string::npos) error = files[i].first + ": " + error;
        // A failure text may have several lines, one for each suspicious value. Each line break
        // gets the program's name after it, and the search goes on at at + 1, past the break just
        // handled, so the loop ends.
        for (size_t at = error.find('\n'); at != std::string::npos; at = error.find('\n', at + 1))
          error.replace(at, 1, "\npxfx: ");
        io.err << "pxfx: " << error << "\n";
      }
    }
    // The calling thread runs this worker too and lives on afterwards, so its callback is removed
    // again.
    PxSetThreadStatusCallback(nullptr, nullptr);
  };
  const int threads = std::min<int>(jobCount, static_cast<int>(files.size()));
  // Files are already spread over threads here; one thread in the image library keeps the two
  // levels from multiplying.
  if (threads > 1) SetImageLibraryThreads(1);
  std::vector<std::thread> pool;
  // Starts at 1 because the calling thread is a worker as well: 4 threads mean 3 in the pool.
  for (int t = 1; t < threads; ++t) pool.emplace_back(worker);
  worker();
  for (std::thread& t : pool) t.join();
  // Read after the joins, when no worker can change it any more. One failed file is enough for a
  // failing exit code, even though the others were written.
  if (failed > 0) {
    io.err << "pxfx: " << failed << " of " << files.size() << " files failed\n";
    return kExitFailure;
  }
  return kExitOk;
}
// An empty input selects the built-in picture, and only that one can be given a size. A failing
// effect does not end the gallery; it is counted from the tiles' status and turns the exit code
// into a failure.
int RunGallery(const std::string& input, const std::string& directory, const std::string& size,
               const std::string& seed, bool quiet, const ToolIo& io) {
  int32_t width = kDemoWidth, height = kDemoHeight;
  if (!size.empty()) {
    if (!input.empty()) throw ToolError("--size applies to the built-in picture only", kExitUsage);
    ParseSize("--size", size, &width, &height);
  }
  GalleryOptions options;
  options.directory = directory;
  if (!seed.empty()) options.seed = ParseSeed("--seed", seed);
  options.progressStream = io.progressStream;
  options.progress = io.progressAllowed && !quiet;
  Bitmap picture;
  if (input.empty()) {
    picture = MakeDemoPicture(width, height);
    options.source = "the built-in picture";
  } else {
    picture = ReadImage(input);
    const size_t slash = input.find_last_of('/');
    options.source = slash == std::string::npos ? input : input.substr(slash + 1);
  }
  const std::vector<GalleryTile> tiles = WriteGallery(picture, options, io.err);
  const auto failed = std::count_if(tiles.begin(), tiles.end(),
                                    [](const GalleryTile& t) { return t.status != STATUS_OK; });
  // Quiet silences the summary on standard output, while the count of failed effects below is
  // still printed.
  if (!quiet)
    io.out << "pxfx: gallery of " << tiles.size() - failed << " effects written to " << directory
           << "/index.html\n";
  if (failed) {
    io.err << "pxfx: gallery: " << failed << " of " << tiles.size() << " effects failed\n";
    return kExitFailure;
  }
  return kExitOk;
}

// Parses one command; runs list, help, gallery and demo at once. An effect command is returned
// in `step` with kParsedEffect.
constexpr int kParsedEffect = -1;

// Works in four stages: register the commands, look over the raw arguments for mistakes that
// deserve a clearer message, let CLI11 parse, then act on the subcommand that was parsed. The
// parser is built anew on each call, so nothing carries over from one effect of a chain to the
// next.
int ParseCommand(const std::vector<std::string>& args, const ToolIo& io, StepOptions* step) {
  CLI::App app("pxfx: image special effects", "pxfx");
  app.set_version_flag("--version", VersionText());
  app.require_subcommand(1, 1);
  app.footer(
      "Run 'pxfx list' for the effects and 'pxfx help EFFECT' for one effect's parameters.\n" +
      std::string(kFileNote) + "\n");

  bool listJson = false, helpJson = false;
  CLI::App* list = app.add_subcommand("list", "list the effects by family");
  list->group("Commands");
  list->add_flag("--json", listJson, "the whole catalog as JSON");
  std::string helpEffect;
  CLI::App* help = app.add_subcommand("help", "describe one effect and its parameters");
  help->group("Commands");
  help->add_option("EFFECT", helpEffect, "effect name");
  help->add_flag("--json", helpJson, "the effect as JSON");

  std::string galleryInput, galleryDir, gallerySize, gallerySeed;
  bool galleryQuiet = false;
  CLI::App* gallery =
      app.add_subcommand("gallery", "every effect with its defaults: PNGs and index.html");
  gallery->group("Commands");
  gallery->add_option("INPUT", galleryInput,
                      "picture to start from (default: the built-in picture)");
  gallery->add_option("-o,--out", galleryDir, "directory to write (created when missing)")
      ->required()
      ->type_name("DIR");
  gallery->add_option("--size", gallerySize, "size of the built-in picture (default 640x426)")
      ->type_name("WxH");
  gallery
      ->add_option("--seed", gallerySeed,
                   "generator seed and pinned clock for every effect (default 1)")
      ->type_name("N");
  gallery->add_flag("-q,--quiet", galleryQuiet, "no progress bar and no summary");

  // The man page and the completions, for the build; not listed in the help.
  std::string generateWhat;
  CLI::App* generate = app.add_subcommand("generate", "");
  generate->group("");
  generate->add_option("WHAT", generateWhat, "man, bash or zsh")->required();

  std::string demoOutput, demoSize;
  CLI::App* demo = app.add_subcommand("demo", "write the built-in picture");
  demo->group("Commands");
  demo->add_option("OUTPUT", demoOutput, "image to write")->required();
  demo->add_option("--size", demoSize, "picture size (default 640x426)")->type_name("WxH");

  // Held by pointer because CLI11 keeps references into each EffectCommand. The objects must not
  // move while the vector grows, and they must live until their values are copied out.
  std::vector<std::unique_ptr<EffectCommand>> commands;
  for (int32_t i = 0, n = PxEffectCount(); i < n; ++i) {
    commands.push_back(std::make_unique<EffectCommand>());
    commands.back()->effect = PxEffectAt(i);
    AddEffectCommand(app, *commands.back());
  }

  if (args.empty()) {
    io.err << "pxfx: no command given; " << kUsage << "\n";
    return kExitUsage;
  }
  // CLI11 would take an unknown effect or flag for a stray argument; these messages say what
  // is actually wrong.
  if (args[0].empty() || args[0][0] != '-') {
    CLI::App* chosen = nullptr;
    // With a filter CLI11 returns registered subcommands; without one it would list those already
    // parsed, and nothing has been parsed yet.
    for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; }))
      if (sub->get_name() == args[0]) chosen = sub;
    if (!chosen) {
      io.err << "pxfx: unknown effect '" << args[0] << "' (pxfx list shows the effects)\n";
      return kExitUsage;
    }
    // Remembers options and not spellings, so giving one option under its short and its longer
    // name also counts as twice.
    std::vector<const CLI::Option*> seen;
    // Stops at "--", after which arguments are file names even when they begin with dashes.
    for (size_t i = 1; i < args.size() && args[i] != "--"; ++i) {
      const std::string& a = args[i];
      if (a.size() < 3 || a.compare(0, 2, "--") != 0) continue;
      const std::string name = a.substr(0, a.find('='));
      const CLI::Option* option = chosen->get_option_no_throw(name);
      // Lists of records take one option per record.
      if (option && option->get_items_expected_max() > 0 &&
          option->get_multi_option_policy() != CLI::MultiOptionPolicy::Join) {
        if (std::find(seen.begin(), seen.end(), option) != seen.end()) {
          io.err << "pxfx: " << args[0] << ": " << name << " was given twice\n";
          return kExitUsage;
        }
        seen.push_back(option);
        // The value that follows a separate option is not an option itself.
        if (a.find('=') == std::string::npos) ++i;
      }
      if (!option) {
        // Words the message only: an effect has parameters and a help page to point to, the tool's
        // own commands have options.
        const bool isEffect = chosen != list && chosen != help && chosen != gallery &&
                              chosen != demo && chosen != generate;
        io.err << "pxfx: " << args[0] << " has no " << (isEffect ? "parameter " : "option ") << name
               << (isEffect ? " (pxfx help " + args[0] + " lists them)" : "") << "\n";
        return kExitUsage;
      }
    }
  }

  std::vector<std::string> prepared;
  bool positionalOnly = false;
  for (const std::string& a : args) {
    // Stays true from "--" onward, so a file name that ends in "=" is passed on unchanged.
    positionalOnly = positionalOnly || a == "--";
    // "--name=" is split into "--name" and the marker, and an argument that is empty by itself
    // becomes the marker too. Both come back as empty text through RestoreEmpty after the parse.
    if (a.empty()) {
      prepared.push_back(kEmptyValue);
    } else if (!positionalOnly && a.size() > 3 && a.compare(0, 2, "--") == 0 && a.back() == '=' &&
               a.find('=') == a.size() - 1) {
      prepared.push_back(a.substr(0, a.size() - 1));
      prepared.push_back(kEmptyValue);
    } else {
      prepared.push_back(a);
    }
  }
  // CLI11's parse of a vector takes arguments from the back, so they have to be handed over in
  // reverse.
  std::vector<std::string> reversed(prepared.rbegin(), prepared.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    // CLI11 reports --help and --version as exceptions as well, with exit code 0. They are printed
    // to standard output and end in success; other codes are real mistakes.
    if (e.get_exit_code() == 0) {
      app.exit(e, io.out, io.err);
      return kExitOk;
    }
    io.err << "pxfx: " << e.what() << "\n";
    return kExitUsage;
  }

  // Done before any command looks at its values, because the tests below, such as
  // helpEffect.empty(), would otherwise see the marker.
  for (std::string* text : {&helpEffect, &galleryInput, &galleryDir, &gallerySize, &gallerySeed,
                            &demoOutput, &demoSize})
    RestoreEmpty(*text);
  for (const auto& command : commands) {
    for (std::string& text : command->text) RestoreEmpty(text);
    for (std::string* text :
         {&command->region, &command->ellipse, &command->mask, &command->seed, &command->format,
          &command->quality, &command->compression, &command->maxPixels, &command->outDir,
          &command->jobs, &command->alpha, &command->threads})
      RestoreEmpty(*text);
    for (std::string& text : command->files) RestoreEmpty(text);
  }

  if (list->parsed()) {
    io.out << (listJson ? CatalogJson(PXFX_VERSION_STRING) : EffectList());
    return kExitOk;
  }
  if (help->parsed()) {
    if (helpEffect.empty()) {
      io.out << app.help();
      return kExitOk;
    }
    const PxEffectInfo* effect = PxFindEffect(helpEffect.c_str());
    if (!effect) {
      io.err << "pxfx: unknown effect '" << helpEffect << "' (pxfx list shows the effects)\n";
      return kExitUsage;
    }
    io.out << (helpJson ? EffectJson(effect) + "\n" : EffectHelp(effect));
    return kExitOk;
  }
  if (generate->parsed()) {
    if (generateWhat == "man")
      io.out << ManPage();
    else if (generateWhat == "bash")
      io.out << BashCompletion();
    else if (generateWhat == "zsh")
      io.out << ZshCompletion();
    else
      throw ToolError("generate: '" + generateWhat + "' is none of man, bash, zsh", kExitUsage);
    return kExitOk;
  }
  if (gallery->parsed())
    return RunGallery(galleryInput, galleryDir, gallerySize, gallerySeed, galleryQuiet, io);
  if (demo->parsed()) {
    int32_t width = kDemoWidth, height = kDemoHeight;
    if (!demoSize.empty()) ParseSize("--size", demoSize, &width, &height);
    // Refuses an unknown extension before the picture is drawn. No format option exists for this
    // command, so the name alone decides.
    CheckOutputName(demoOutput, WriteOptions{});
    const Bitmap picture = MakeDemoPicture(width, height);
    WriteImage(picture.get(), demoOutput);
    return kExitOk;
  }
  // At most one command can have been parsed, as the parser demands exactly one subcommand. Its
  // values are copied out before commands and the parser are destroyed at the end of this
  // function.
  for (const auto& command : commands) {
    if (!command->app->parsed()) continue;
    if (!step) {
      io.err << "pxfx: " << command->effect->name << " cannot follow 'then' here\n";
      return kExitUsage;
    }
    *step = Snapshot(*command);
    return kParsedEffect;
  }
  io.err << "pxfx: " << kUsage << "\n";
  return kExitUsage;
}

// Effects chained with "then" run one after the other on each picture; the files and their
// options follow the last one.
int Run(const std::vector<std::string>& args, const ToolIo& io) {
  // Begins with one empty segment, so an empty command line still reaches ParseCommand, which
  // prints the usage.
  std::vector<std::vector<std::string>> segments(1);
  bool positionalOnly = false;
  for (const std::string& a : args) {
    positionalOnly = positionalOnly || a == "--";
    // "A then B in.png out.png" becomes the segments A and B in.png out.png. A "then" at the start
    // of a segment is kept as an ordinary argument, so a closed segment is never empty; after "--"
    // the word can be a file name.
    if (a == "then" && !positionalOnly && !segments.back().empty()) {
      segments.emplace_back();
      continue;
    }
    segments.back().push_back(a);
  }
  if (segments.size() > 1 && segments.back().empty())
    throw ToolError("'then' must be followed by an effect", kExitUsage);
  // Given its full size at once, since the steps built later point to its elements.
  std::vector<StepOptions> specs(segments.size());
  for (size_t i = 0; i < segments.size(); ++i) {
    // Reading [0] is valid because earlier segments are not empty and the last one was checked
    // above. The test keeps list, help and the other plain commands out of chains, where they
    // would run at once in the middle of parsing.
    if (segments.size() > 1 && !PxFindEffect(segments[i][0].c_str()))
      throw ToolError(
          "'" + segments[i][0] + "' is not an effect; only effects are chained with then",
          kExitUsage);
    // Any other code means the command is finished, with success or an error, and there is nothing
    // left to run.
    const int code = ParseCommand(segments[i], io, &specs[i]);
    if (code != kParsedEffect) return code;
  }
  return RunSteps(specs, io);
}

}  // namespace

std::string VersionText() {
  return std::string("pxfx ") + PxVersion() + " (" + std::to_string(PxEffectCount()) + " effects)";
}

// Lists families in the order in which they first appear in the catalog, and the effects of a
// family in catalog order, even if the catalog does not keep a family together.
std::string EffectList() {
  std::vector<std::string> families;
  for (int32_t i = 0, n = PxEffectCount(); i < n; ++i) {
    const std::string family = PxEffectAt(i)->family;
    if (std::find(families.begin(), families.end(), family) == families.end())
      families.push_back(family);
  }
  // The longest effect name sets the column, and shorter names are filled up with spaces so that
  // the descriptions line up.
  size_t width = 0;
  for (int32_t i = 0, n = PxEffectCount(); i < n; ++i)
    width = std::max(width, std::strlen(PxEffectAt(i)->name));
  std::string out;
  for (const std::string& family : families) {
    out += (out.empty() ? "" : "\n") + family + "\n";
    for (int32_t i = 0, n = PxEffectCount(); i < n; ++i) {
      const PxEffectInfo* e = PxEffectAt(i);
      if (family != e->family) continue;
      std::string name = e->name;
      name.resize(width, ' ');
      out += "  " + name + "  " + e->description + "\n";
    }
  }
  return out;
}

// Text of "pxfx help EFFECT", written from the catalog and independent of the parser. Option names
// come from ToolFlagName, so an effect that claims --seed or --region for itself is shown with the
// tool's longer name.
std::string EffectHelp(const PxEffectInfo* effect) {
  std::ostringstream out;
  out << effect->name << ": " << effect->description << "\n";
  out << "  " << effect->exportName << ", " << effect->family << "\n";
  const std::string seedFlag = ToolFlagName(effect, "--seed", "--random-seed");
  // The clock is tested first because an effect may have both traits, and the advice about
  // repeatable results is then the more useful one.
  if (effect->traits & PX_TRAIT_TIME_SEEDED)
    out << "  seeds itself from the clock: give " << seedFlag
        << " N to get the same result every time\n";
  else if (effect->traits & PX_TRAIT_DRAWS_RANDOM)
    out << "  draws random numbers: " << seedFlag << " N sets where they start\n";
  out << "\nusage: pxfx " << effect->name << " [parameters] ["
      << ToolFlagName(effect, "--region", "--tool-region") << " X,Y,W,H | "
      << ToolFlagName(effect, "--ellipse", "--tool-ellipse") << " X,Y,W,H | "
      << ToolFlagName(effect, "--mask", "--tool-mask") << " FILE]\n"
      << "       " << std::string(std::strlen(effect->name) + 5, ' ') << "["
      << ToolFlagName(effect, "--seed", "--random-seed")
      << " N] [-q] INPUT OUTPUT | INPUT... --out-dir DIR\n"
      << "       pxfx " << effect->name << " [parameters] then EFFECT [parameters] ... FILES\n";
  out << "\nparameters:\n";
  if (effect->paramCount == 0) out << "  (none)\n";
  for (int32_t i = 0; i < effect->paramCount; ++i) {
    const PxParamInfo& p = effect->params[i];
    // A comma-separated list that starts with the main name. When there is more than that, the
    // part after the first comma is shown as "also".
    const std::string names = OptionNames(p);
    out << "  " << OptionName(p) << " " << Placeholder(p) << "  (" << ParamTypeName(p.type)
        << Unit(p) << (names != OptionName(p) ? ", also " + names.substr(names.find(',') + 1) : "")
        << ")\n";
    if (p.description && *p.description) out << "      " << p.description << "\n";
    out << "      " << RangeText(p) << "; default " << FormatDefault(p) << "\n";
    if (p.type == PX_PARAM_FLAGS && p.fieldCount > 0)
      out << "      or by field (each sets its bits of " << OptionName(p) << "):\n";
    for (int32_t f = 0; p.type == PX_PARAM_FLAGS && f < p.fieldCount; ++f) {
      const PxFlagField& field = p.fields[f];
      out << "        --" << field.name << " " << FieldValueNames(field) << "  ("
          << FormatScalar(PX_PARAM_FLAGS, field.mask) << ", default "
          << FieldValueName(field, static_cast<uint32_t>(p.defaultValue)) << ") "
          << field.description << "\n";
    }
    // Percentages are mentioned for whole-number parameters measured in pixels, as those are
    // lengths that a share of the rectangle makes sense for.
    if ((p.type == PX_PARAM_INT || p.type == PX_PARAM_UINT) && p.unit &&
        std::strcmp(p.unit, "pixels") == 0)
      out << "      may be given as a percentage of the processed rectangle's smaller side (2%)\n";
  }
  out << "\nValues: integers in decimal or 0x hex; colours #rgb, #rrggbb, a CSS name, "
         "rgb(r,g,b) or an integer COLORREF (0x00bbggrr, higher bits included); points x,y in "
         "pixels or percentages of the processed rectangle (50%,50%); lists v1,v2,...\n"
         "Points left out sit in the processed rectangle: a region alone centres the effect on "
         "it.\n";
  out << kFileNote << "\n";
  return out.str();
}

// Turns x,y,w,h into a rectangle with exclusive right and bottom edges: 10,20,30,40 gives
// 10,20,40,60. Negative positions and a width or height of 0 are accepted; fitting the result to a
// picture is left to SetRegion.
RECT ParseRect(const std::string& option, const std::string& text) {
  int64_t v[4];
  size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    const size_t end = text.find(',', start);
    // A comma must follow the first three numbers and none may follow the fourth. "1,2,3" fails at
    // i = 2, where the comma is missing, and "1,2,3,4,5" fails at i = 3, where there is one too
    // many.
    if ((end == std::string::npos) != (i == 3))
      throw ToolError(option + ": '" + text + "' is not x,y,w,h", kExitUsage);
    const std::string part = text.substr(start, end == std::string::npos ? end : end - start);
    const std::optional<int64_t> n = ParseInteger(part);
    if (IsIntegerText(part) && (!n || *n < INT32_MIN || *n > INT32_MAX))
      throw ToolError(
          option + ": '" + text + "' holds a value out of range -2147483648..2147483647",
          kExitUsage);
    if (!n) throw ToolError(option + ": '" + text + "' is not x,y,w,h", kExitUsage);
    v[i] = *n;
    start = end + 1;
  }
  if (v[2] < 0 || v[3] < 0)
    throw ToolError(option + ": width and height must not be negative in '" + text + "'",
                    kExitUsage);
  // The sums are made in 64 bits, so they cannot overflow before the test: 2147483647 plus 1 is
  // seen as too large. The lower end needs no test, because a width that is not negative cannot
  // take the sum below x.
  if (v[0] + v[2] > INT32_MAX || v[1] + v[3] > INT32_MAX)
    throw ToolError(option + ": '" + text + "' reaches beyond 32-bit coordinates", kExitUsage);
  return RECT{static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]),
              static_cast<int32_t>(v[0] + v[2]), static_cast<int32_t>(v[1] + v[3])};
}

void ParseSize(const std::string& option, const std::string& text, int32_t* width,
               int32_t* height) {
  // Splits at the first x of either case, so 640x426 gives 640 and 426. Without an x both halves
  // stay empty and fail the shared test below, and the caller's width and height are written only
  // after that test.
  const size_t x = text.find_first_of("xX");
  const std::optional<int64_t> w =
      x == std::string::npos ? std::nullopt : ParseInteger(text.substr(0, x));
  const std::optional<int64_t> h =
      x == std::string::npos ? std::nullopt : ParseInteger(text.substr(x + 1));
  if (!w || !h || *w < 1 || *h < 1 || *w > 65535 || *h > 65535)
    throw ToolError(option + ": '" + text + "' is not WxH (1 to 65535 each)", kExitUsage);
  *width = static_cast<int32_t>(*w);
  *height = static_cast<int32_t>(*h);
}

// The outermost layer: what the code below throws as a standard exception or ToolError ends here
// as a message and an exit code. A ToolError brings its own code, which is how usage mistakes
// differ from failures.
int RunTool(const std::vector<std::string>& args, const ToolIo& io) {
  try {
    return Run(args, io);
  } catch (const ToolError& e) {
    io.err << "pxfx: " << e.what() << "\n";
    // bad_alloc has to be caught before std::exception, its base class, or its own message would
    // never be reached.
    return e.exitCode();
  } catch (const std::bad_alloc&) {
    io.err << "pxfx: out of memory\n";
    return kExitFailure;
  } catch (const std::exception& e) {
    io.err << "pxfx: " << e.what() << "\n";
    return kExitFailure;
  }
}

}  // namespace pxfx::cli
