/*
 * Builds three texts from the effect catalog: a roff manual page, a bash completion script and a
 * zsh completion script. Each is put together front to back in one string while the catalog is
 * walked by index. Both scripts take their option lists from one helper, which joins an effect's
 * own options with those of the tool. Text bound for roff and names bound for a shell pass through
 * separate helpers, and no state is kept between calls.
 */
#include "docs.h"

#include <set>
#include <string>
#include <vector>

#include "params.h"
#include "pxfx/catalog.h"
#include "pxfx/version.h"

namespace pxfx::cli {
namespace {

// The options every effect command takes besides its parameters.
const char* const kToolOptions[] = {"--region",     "--ellipse",       "--mask",    "--seed",
                                    "--quiet",      "--format",        "--quality", "--compression",
                                    "--max-pixels", "--no-autorotate", "--strip",   "--out-dir",
                                    "--jobs",       "--threads",       "--alpha",   "--help"};

// Text safe inside roff: backslashes and leading dots or quotes escaped, hyphens as \-.
std::string Roff(const std::string& text) {
  std::string out;
  for (char c : text) {
    // Characters are escaped one by one as they are copied, so a backslash added here is not
    // escaped again: a-b\c becomes a\-b\ec.
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
  }
  // roff takes a line that begins with a dot or an apostrophe as a request and would not print it.
  // The zero-width \& in front makes it ordinary text.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
  return out;
}

// Every option of one effect: its parameters, their aliases and named fields.
std::vector<std::string> EffectOptions(const PxEffectInfo* effect) {
  // The vector keeps the order in which options are found; the set only tells whether one is
  // already there. A name shared by two parameters is thus offered once, at its first place.
  std::vector<std::string> options;
  std::set<std::string> seen;
  const auto add = [&](const std::string& o) {
    if (seen.insert(o).second) options.push_back(o);
  };
  for (int32_t i = 0; i < effect->paramCount; ++i) {
    const PxParamInfo& p = effect->params[i];
    std::string names = OptionNames(p);
    // Splits the names at commas. For "--a,--b" the comma is at 3, so the first piece is 3
    // characters from 0 and the next search starts at 4. No comma is found there, so substr takes
    // the rest and the loop ends.
    for (size_t start = 0;;) {
      const size_t comma = names.find(',', start);
      add(names.substr(start, comma == std::string::npos ? comma : comma - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    for (int32_t f = 0; p.type == PX_PARAM_FLAGS && f < p.fieldCount; ++f)
      add(std::string("--") + p.fields[f].name);
  }
  // These come with each effect, so the list is never empty and the callers may cut its leading
  // space with substr(1).
  for (const char* o : kToolOptions) add(o);
  return options;
}

// Reduces a word to characters without special meaning to bash or zsh, so it can stand bare in a
// case pattern or a word list. Others are left out, not quoted: "a b$" becomes "ab".
std::string ShellWord(const std::string& text) {
  // Names from the catalog are letters, digits and hyphens; anything else is dropped.
  std::string out;
  for (char c : text)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') out += c;
  return out;
}

}  // namespace

// The literals are roff already and must not go through Roff. Names, defaults and descriptions
// from the catalog do, or their hyphens and backslashes would be read as markup.
std::string ManPage() {
  std::string out = ".TH PXFX 1 \"\" \"pxfx " + std::string(PxVersion()) +
                    "\" \"User Commands\"\n.SH NAME\npxfx \\- image special effects\n"
                    ".SH SYNOPSIS\n.B pxfx\n.I EFFECT\n[\\fIparameters\\fR] \\fIINPUT OUTPUT\\fR\n"
                    ".br\n.B pxfx\n.I EFFECT\n[\\fIparameters\\fR] \\fIINPUT\\fR... "
                    "\\fB\\-\\-out\\-dir\\fR \\fIDIR\\fR\n.br\n.B pxfx\n.I EFFECT\n"
                    "[\\fIparameters\\fR] \\fBthen\\fR \\fIEFFECT\\fR [\\fIparameters\\fR] ... "
                    "\\fIFILES\\fR\n.br\n.B pxfx list\n[\\fB\\-\\-json\\fR]\n.br\n"
                    ".B pxfx help\n\\fIEFFECT\\fR [\\fB\\-\\-json\\fR]\n.br\n.B pxfx gallery\n"
                    "[\\fIINPUT\\fR] \\fB\\-\\-out\\fR \\fIDIR\\fR\n"
                    ".SH DESCRIPTION\nApplies one effect, or a chain of effects joined by "
                    "\\fBthen\\fR, to image files. Files are read by content (whatever libvips "
                    "reads) and written by extension or \\fB\\-\\-format\\fR; \\- is standard "
                    "input or output. Gray, gray+alpha, RGB and RGBA at 8 and 16 bits are kept, "
                    "and so are the ICC profile, EXIF, XMP and resolution. The EXIF orientation "
                    "turns the picture upright first. Outputs are written whole or not at all.\n"
                    ".SH OPTIONS\n"
                    ".TP\n\\fB\\-\\-region\\fR X,Y,W,H, \\fB\\-\\-ellipse\\fR X,Y,W,H, "
                    "\\fB\\-\\-mask\\fR FILE\nLimit the effect to part of the picture; points "
                    "left out sit in that part.\n"
                    ".TP\n\\fB\\-\\-seed\\fR N\nSeed the generator and pin the clock.\n"
                    ".TP\n\\fB\\-\\-format\\fR NAME, \\fB\\-\\-quality\\fR N, "
                    "\\fB\\-\\-compression\\fR N\nOutput format, JPEG/WebP quality, PNG level "
                    "(default 1, fast; 9 the smallest file).\n"
                    ".TP\n\\fB\\-\\-max\\-pixels\\fR N\nRefuse larger inputs (default "
                    "268435456).\n"
                    ".TP\n\\fB\\-\\-no\\-autorotate\\fR, \\fB\\-\\-strip\\fR\nKeep the stored "
                    "layout; write no metadata.\n"
                    ".TP\n\\fB\\-\\-out\\-dir\\fR DIR, \\fB\\-\\-jobs\\fR N\nWrite several inputs "
                    "into DIR, N files at once (default: every core).\n"
                    ".TP\n\\fB\\-\\-threads\\fR N\nThreads for each effect (default: the "
                    "cores shared among the files processed at once).\n"
                    ".TP\n\\fB\\-\\-alpha\\fR warp|keep\nWhether the remapping effects move the "
                    "alpha channel with the picture (default warp).\n"
                    ".SH EFFECTS\n";
  std::string family;
  for (int32_t e = 0; e < PxEffectCount(); ++e) {
    const PxEffectInfo* effect = PxEffectAt(e);
    // A heading is written when the family differs from that of the effect before. Effects of one
    // family must stand together in the catalog, or the family gets a second heading.
    if (family != effect->family) {
      family = effect->family;
      out += ".SS " + Roff(family) + "\n";
    }
    out += ".TP\n.B " + Roff(effect->name) + "\n" + Roff(effect->description) + "\n";
    for (int32_t i = 0; i < effect->paramCount; ++i) {
      const PxParamInfo& p = effect->params[i];
      // The .br puts each parameter on a line of its own, where roff would otherwise fill it into
      // the text before. A null description becomes an empty one, since a std::string cannot be
      // built from a null pointer.
      out += ".br\n\\fB" + Roff(OptionName(p)) + "\\fR " + Roff(FormatDefault(p)) + ": " +
             Roff(p.description ? p.description : "") + "\n";
      for (int32_t f = 0; p.type == PX_PARAM_FLAGS && f < p.fieldCount; ++f)
        out += ".br\n\\fB\\-\\-" + Roff(p.fields[f].name) + "\\fR " +
               Roff(FieldValueNames(p.fields[f])) + "\n";
    }
  }
  out +=
      ".SH EXIT STATUS\n0 success, 1 a failure on the way (files, the effect, some files of a "
      "batch), 2 a command line the tool cannot act on, 128 + N when signal N stopped it.\n"
      ".SH SEE ALSO\n\\fBpxfx help\\fR \\fIEFFECT\\fR, \\fBpxfx list \\-\\-json\\fR\n";
  return out;
}

// Emits one shell function that finds the effect the cursor belongs to, sets that effect's
// options, then completes by the previous word or by what is typed. The dollar signs are for bash
// to expand at completion time, not for this code.
std::string BashCompletion() {
  std::string effects;
  for (int32_t e = 0; e < PxEffectCount(); ++e) {
    effects += ' ';
    effects += ShellWord(PxEffectAt(e)->name);
  }
  // Each name was added behind a space, and substr(1) drops the first; it throws on an empty
  // string, so the catalog needs at least one effect. The script looks for words with a space on
  // both sides, so a name is not found inside a longer one. A word counts as the effect only in
  // first place or after then, so the last link of a chain decides.
  std::string out =
      "# bash completion for pxfx, made from its catalog\n"
      "_pxfx() {\n"
      "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} effect= i\n"
      "  local effects=\"" +
      effects.substr(1) +
      "\"\n"
      "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
      "    case \" $effects list help gallery demo \" in *\" ${COMP_WORDS[i]} \"*)\n"
      "      if [[ $i -eq 1 || ${COMP_WORDS[i-1]} == then ]]; then effect=${COMP_WORDS[i]}; fi;;\n"
      "    esac\n"
      "  done\n"
      "  if [[ -z $effect || $prev == then ]]; then\n"
      "    COMPREPLY=($(compgen -W \"$effects list help gallery demo\" -- \"$cur\")); return\n"
      "  fi\n"
      "  local options=\n"
      "  case $effect in\n";
  for (int32_t e = 0; e < PxEffectCount(); ++e) {
    const PxEffectInfo* effect = PxEffectAt(e);
    std::string options;
    for (const std::string& o : EffectOptions(effect)) {
      options += ' ';
      options += ShellWord(o);
    }
    out += "    ";
    out += ShellWord(effect->name);
    out += ") options=\"" + options.substr(1) + "\";;\n";
  }
  out +=
      "    help) COMPREPLY=($(compgen -W \"$effects --json\" -- \"$cur\")); return;;\n"
      "    list) COMPREPLY=($(compgen -W \"--json\" -- \"$cur\")); return;;\n"
      "  esac\n"
      "  case $prev in\n";
  std::set<std::string> fieldCases;
  for (int32_t e = 0; e < PxEffectCount(); ++e) {
    const PxEffectInfo* effect = PxEffectAt(e);
    for (int32_t i = 0; i < effect->paramCount; ++i) {
      const PxParamInfo& p = effect->params[i];
      for (int32_t f = 0; p.type == PX_PARAM_FLAGS && f < p.fieldCount; ++f) {
        std::string values = FieldValueNames(p.fields[f]);
        // compgen -W splits its list at blanks, so a|b has to become a b.
        for (char& c : values)
          if (c == '|') c = ' ';
        const std::string key = ShellWord(effect->name) + ":" + ShellWord(p.fields[f].name);
        if (!fieldCases.insert(key).second) continue;
        out += "    --" + ShellWord(p.fields[f].name) +
               ") [[ $effect == " + ShellWord(effect->name) +
               " ]] && { COMPREPLY=($(compgen -W \"" + values + "\" -- \"$cur\")); return; };;\n";
      }
    }
  }
  out +=
      "    --alpha) COMPREPLY=($(compgen -W \"warp keep\" -- \"$cur\")); return;;\n"
      "    --out-dir) COMPREPLY=($(compgen -d -- \"$cur\")); return;;\n"
      "  esac\n"
      "  if [[ $cur == -* ]]; then\n"
      "    COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
      "  else\n"
      "    COMPREPLY=($(compgen -f -W then -- \"$cur\"))\n"
      "  fi\n"
      "}\n"
      "complete -o filenames -F _pxfx pxfx\n";
  return out;
}

// Follows the plan of the bash script but shows a description beside each effect. The script's
// loop starts at 2 because zsh counts words from 1 and the first is the command itself; bash
// counts from 0 and starts at 1.
std::string ZshCompletion() {
  std::string out =
      "#compdef pxfx\n# zsh completion for pxfx, made from its catalog\n"
      "_pxfx() {\n"
      "  local -a effects\n"
      "  effects=(\n";
  for (int32_t e = 0; e < PxEffectCount(); ++e) {
    const PxEffectInfo* effect = PxEffectAt(e);
    std::string description = effect->description;
    std::string quoted;
    for (char c : description) {
      // Single quotes have no escape inside them in zsh. The quoted part is closed, an escaped
      // quote added and the quoting opened again: don't becomes don'\''t.
      if (c == '\'')
        quoted += "'\\''";
      else
        quoted += c;
    }
    // _describe parts name and description at a colon, so colons in the text become commas and
    // only the separator added below remains.
    for (char& c : quoted)
      if (c == ':') c = ',';
    out += "    '";
    out += ShellWord(effect->name);
    out += ":" + quoted + "'\n";
  }
  out +=
      "    'list:list the effects' 'help:describe an effect' 'gallery:every effect on one "
      "picture' 'demo:write the built-in picture'\n"
      "  )\n"
      "  local effect= i\n"
      "  for ((i = 2; i < CURRENT; i++)); do\n"
      "    if [[ $i -eq 2 || ${words[i-1]} == then ]]; then effect=${words[i]}; fi\n"
      "  done\n"
      "  if [[ -z $effect || ${words[CURRENT-1]} == then ]]; then\n"
      "    _describe 'effect' effects; return\n"
      "  fi\n"
      "  local -a options\n"
      "  case $effect in\n";
  for (int32_t e = 0; e < PxEffectCount(); ++e) {
    const PxEffectInfo* effect = PxEffectAt(e);
    std::string options;
    for (const std::string& o : EffectOptions(effect)) {
      options += ' ';
      options += ShellWord(o);
    }
    out += "    ";
    out += ShellWord(effect->name);
    out += ") options=(" + options.substr(1) + ");;\n";
  }
  out +=
      "  esac\n"
      "  if [[ $PREFIX == -* ]]; then compadd -a options; else _files; compadd then; fi\n"
      "}\n"
      "_pxfx \"$@\"\n";
  return out;
}

}  // namespace pxfx::cli
