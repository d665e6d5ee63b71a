// Helpers of the tool tests: a scratch directory and bitmaps with known samples.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "bitmap.h"
#include "tool.h"

namespace pxfx::cli::clitest {

// A fresh directory under the system's temporary one, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pxfx-cli-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // Names of the files in the directory, sorted.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string path_;
};

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Sample values that reach both ends of the range and differ between neighbours and channels.
inline uint32_t PatternSample(int32_t x, int32_t y, int channel, int depth) {
  const uint32_t v =
      static_cast<uint32_t>(x * 7919 + y * 104729 + channel * 31337) ^ static_cast<uint32_t>(x * y);
  if (x == 0 && y == 0) return 0;
  if (x == 1 && y == 0) return depth == 16 ? 0xFFFF : 0xFF;
  return depth == 16 ? (v * 2654435761u) >> 16 : (v * 2654435761u) >> 24;
}

// A bitmap whose rows (in the host API's format) hold PatternSample values.
inline Bitmap PatternBitmap(int32_t width, int32_t height, int32_t bits, int32_t order) {
  Bitmap bitmap = Bitmap::Create(width, height, bits, order);
  const int depth = (bits == 16 || bits == 48 || bits == 64) ? 16 : 8;
  const int channels = bits == 8 || bits == 16 ? 1 : (bits == 24 || bits == 48 ? 3 : 4);
  std::vector<uint8_t> row(bitmap.rowBytes());
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) {
        const uint32_t v = PatternSample(x, y, c, depth);
        const size_t i = static_cast<size_t>(x) * channels + c;
        if (depth == 16) {
          const uint16_t s = static_cast<uint16_t>(v);
          std::memcpy(&row[i * 2], &s, 2);
        } else {
          row[i] = static_cast<uint8_t>(v);
        }
      }
    }
    bitmap.SetRow(y, row.data());
  }
  return bitmap;
}

struct ToolRun {
  int code;
  std::string out;
  std::string err;
};

inline ToolRun RunCli(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const ToolIo io{out, err, nullptr, false};
  const int code = RunTool(args, io);
  return {code, out.str(), err.str()};
}

}  // namespace pxfx::cli::clitest
