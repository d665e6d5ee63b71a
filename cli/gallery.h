// The gallery: every catalog effect with its defaults on one picture, as PNG files and a page.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "bitmap.h"

namespace pxfx::cli {

struct GalleryOptions {
  std::string directory;  // created when missing
  std::string source;     // what the page says the picture is
  uint32_t seed = 1;      // generator seed and pinned clock before every effect
  FILE* progressStream = nullptr;
  bool progress = false;
};

struct GalleryTile {
  std::string name;
  std::string family;
  std::string description;
  std::string file;    // relative to the directory; empty when the effect failed
  std::string values;  // the parameters used, as command-line flags
  int32_t status = STATUS_OK;
};

// Writes DIRECTORY/original.png, DIRECTORY/<effect>.png for each effect that succeeds and
// DIRECTORY/index.html. Effects that fail are reported on `err` and get a tile saying so.
// Returns the tiles in catalog order.
std::vector<GalleryTile> WriteGallery(const Bitmap& picture, const GalleryOptions& options,
                                      std::ostream& err);

// The page, with relative links only and nothing loaded from elsewhere.
std::string GalleryPage(const std::vector<GalleryTile>& tiles, const GalleryOptions& options,
                        int32_t width, int32_t height, int32_t bitsPerPixel);

// Lower-case letters, digits, '-' and '_' kept; anything else becomes '_'.
std::string SafeFileStem(const std::string& name);

}  // namespace pxfx::cli
