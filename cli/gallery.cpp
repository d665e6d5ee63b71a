/*
 * Runs each catalog effect with its default values on a fresh copy of one picture, saves the
 * results as PNG files and ties them together in an HTML page. The loop that runs the effects
 * collects one tile per effect, and the page is built from those tiles alone plus the picture's
 * size and the options. An empty file name in a tile is the sign of a failed effect that passes
 * from the one step to the other. The page is written last, after the images it links to.
 */
#include "gallery.h"

#include <filesystem>
#include <system_error>

#include "image_io.h"
#include "params.h"
#include "progress.h"
#include "pxfx/catalog.h"

namespace pxfx::cli {
namespace {

// Both kinds of quote are escaped too, so the result fits inside attributes such as href and alt
// as well as between tags. Going character by character keeps the & of an added entity from being
// escaped again.
std::string Html(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string FlagList(const PxEffectInfo* effect, const EffectValues& values) {
  std::string out;
  for (int32_t i = 0; i < effect->paramCount; ++i) {
    if (i) out += ' ';
    // Printed as it pastes into a shell: --fill-color '#000000'.
    out +=
        OptionName(effect->params[i]) + " " + ShellQuote(FormatValue(effect->params[i], values[i]));
  }
  return out;
}

// The class names grid and failed are the ones GalleryPage writes into its markup; rename them in
// both places.
const char* kStyle = R"(
body { font-family: sans-serif; margin: 1.5em; background: #f4f4f2; color: #222; }
h1 { margin-bottom: 0.2em; }
h2 { margin-top: 1.6em; border-bottom: 1px solid #ccc; }
.grid { display: grid; grid-template-columns: repeat(auto-fill, minmax(300px, 1fr)); gap: 1em; }
figure { margin: 0; background: #fff; border: 1px solid #ddd; border-radius: 4px; padding: 0.6em; }
figure img { width: 100%; height: auto; display: block; image-rendering: auto; }
figcaption h3 { margin: 0.4em 0 0.2em; font-size: 1.05em; }
figcaption p { margin: 0.2em 0; font-size: 0.9em; }
code { font-size: 0.8em; color: #444; word-break: break-word; }
.failed { color: #a00; font-weight: bold; }
)";

}  // namespace

// Upper-case ASCII letters are lowered and other bytes replaced one for one, so "Oil Paint" gives
// "oil_paint" and a two-byte UTF-8 letter gives two underscores. An empty name gives "_", so there
// is always something to put before the extension.
std::string SafeFileStem(const std::string& name) {
  std::string out;
  for (char c : name) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    out += keep ? c : (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : '_');
  }
  return out.empty() ? "_" : out;
}

std::vector<GalleryTile> WriteGallery(const Bitmap& picture, const GalleryOptions& options,
                                      std::ostream& err) {
  if (options.directory.empty())
    throw ToolError("the gallery needs an output directory", kExitUsage);
  std::error_code error;
  std::filesystem::create_directories(options.directory, error);
  if (error) throw ToolError("cannot create " + options.directory + ": " + error.message());
  // The directory is known not to be empty here, which back() needs. A slash is added only when
  // missing: "out" and "out/" both give "out/".
  const std::string dir = options.directory + (options.directory.back() == '/' ? "" : "/");
  WriteImage(picture.get(), dir + "original.png");

  std::vector<GalleryTile> tiles;
  const int32_t count = PxEffectCount();
  ProgressBar bar(options.progressStream, options.progress && options.progressStream != nullptr);
  for (int32_t i = 0; i < count; ++i) {
    // Checked between effects, so a running one is finished first. Images written so far stay in
    // the directory, but no index.html is made for them.
    if (Interrupted()) throw ToolError("gallery interrupted");
    const PxEffectInfo* effect = PxEffectAt(i);
    GalleryTile tile;
    tile.name = effect->name;
    tile.family = effect->family;
    tile.description = effect->description;

    // The effect works in place on the bitmap it gets, so it gets a clone; otherwise each effect
    // would build on the result of the one before.
    Bitmap copy = picture.Clone();
    EffectValues values(effect, copy.get());
    tile.values = FlagList(effect, values);
    // Every tile starts from the same generator state, so the page is the same on every run.
    PxSeedRandom(options.seed);
    PxPinCalendarClock(1, options.seed);
    bar.SetLabel("[" + std::to_string(i + 1) + "/" + std::to_string(count) + "] " + effect->name);
    tile.status = effect->invoke(copy.get(), values.data());
    // The pin is undone right after the call and before the status is looked at, so the success
    // and failure paths both leave the clock unpinned.
    PxPinCalendarClock(0, 0);
    if (tile.status == STATUS_OK) {
      tile.file = SafeFileStem(effect->name) + ".png";
      WriteImage(copy.get(), dir + tile.file);
    } else {
      // The progress line is wiped first so that the message does not land in the middle of it.
      // The loop then goes on: one failing effect does not end the gallery.
      bar.Clear();
      err << "pxfx: gallery: " << effect->name << " failed: " << PxStatusName(tile.status) << " ("
          << tile.status << ") with " << values.Describe() << "\n";
    }
    tiles.push_back(tile);
  }
  bar.Clear();
  WriteTextFile(dir + "index.html", GalleryPage(tiles, options, picture.width(), picture.height(),
                                                picture.bitsPerPixel()));
  return tiles;
}

std::string GalleryPage(const std::vector<GalleryTile>& tiles, const GalleryOptions& options,
                        int32_t width, int32_t height, int32_t bitsPerPixel) {
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>pxfx gallery</title>\n<style>" +
      std::string(kStyle) + "</style>\n</head>\n<body>\n<h1>pxfx gallery</h1>\n";
  page += "<p>" + std::to_string(tiles.size()) + " effects with their default parameters on " +
          Html(options.source) + " (" + size + ", " + std::to_string(bitsPerPixel) +
          " bits per pixel); random generator and clock seeded with " +
          std::to_string(options.seed) + " before each effect.</p>\n";
  page +=
      "<div class=\"grid\">\n<figure><a href=\"original.png\"><img src=\"original.png\" "
      "alt=\"original\" width=\"" +
      std::to_string(width) + "\" height=\"" + std::to_string(height) +
      "\"></a><figcaption><h3>original</h3><p>The picture every effect starts "
      "from.</p></figcaption></figure>\n</div>\n";

  std::string family;
  for (const GalleryTile& tile : tiles) {
    // A change of family closes the open grid and starts the next. The empty start value means no
    // grid is open yet, and the same test after the loop closes the last one. Tiles of one family
    // must be adjacent to share a heading.
    if (tile.family != family) {
      if (!family.empty()) page += "</div>\n";
      family = tile.family;
      page += "<h2>" + Html(family) + "</h2>\n<div class=\"grid\">\n";
    }
    page += "<figure id=\"" + Html(SafeFileStem(tile.name)) + "\">";
    if (!tile.file.empty()) {
      // Width and height are those of the source picture. They let the browser keep room for an
      // image that is loaded only when scrolled into view.
      page += "<a href=\"" + Html(tile.file) + "\"><img src=\"" + Html(tile.file) + "\" alt=\"" +
              Html(tile.name) + "\" width=\"" + std::to_string(width) + "\" height=\"" +
              std::to_string(height) + "\" loading=\"lazy\"></a>";
    } else {
      page += "<p class=\"failed\">failed: " + Html(PxStatusName(tile.status)) + " (" +
              std::to_string(tile.status) + ")</p>";
    }
    page += "<figcaption><h3>" + Html(tile.name) + "</h3><p>" + Html(tile.description) +
            "</p><code>pxfx " + Html(tile.name) + (tile.values.empty() ? "" : " ") +
            Html(tile.values) + " IN OUT</code></figcaption></figure>\n";
  }
  if (!family.empty()) page += "</div>\n";
  page += "</body>\n</html>\n";
  return page;
}

}  // namespace pxfx::cli
