// The tool's bitmap handle and its error type.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "pxfx/host.h"

namespace pxfx::cli {

// Exit codes: 2 for a command line the tool cannot act on, 1 for anything that fails on the way.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// What every failing step throws; the message is one line, without the "pxfx: " prefix.
class ToolError : public std::runtime_error {
 public:
  ToolError(const std::string& message, int exitCode = kExitFailure)
      : std::runtime_error(message), exitCode_(exitCode) {}
  int exitCode() const { return exitCode_; }

 private:
  int exitCode_;
};

// Owns one allocated BitmapRecord; PxBitmapFree runs on every path. The record lives on the heap
// so that moving the handle never moves a record the kernel may have pointers to.
class Bitmap {
 public:
  Bitmap() = default;
  ~Bitmap() { Reset(); }
  Bitmap(Bitmap&&) noexcept = default;
  Bitmap& operator=(Bitmap&& other) noexcept {
    if (this != &other) {
      Reset();
      record_ = std::move(other.record_);
    }
    return *this;
  }
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;

  // A zeroed bitmap, rows top-down; throws ToolError when the kernel refuses.
  static Bitmap Create(int32_t width, int32_t height, int32_t bitsPerPixel, int32_t colorOrder);
  // An independent copy of the pixels (not the region), in the same format.
  Bitmap Clone() const;

  void Reset();
  explicit operator bool() const { return record_ != nullptr; }
  BitmapRecord* get() const { return record_.get(); }
  BitmapRecord* operator->() const { return record_.get(); }

  int32_t width() const { return record_->Width; }
  int32_t height() const { return record_->Height; }
  int32_t bitsPerPixel() const { return record_->BitsPerPixel; }
  int32_t colorOrder() const { return record_->ColorOrder; }
  size_t rowBytes() const { return static_cast<size_t>(PxBitmapRowBytes(record_.get())); }

  // One row in the host API's format (pxfx/host.h); throws on a refused row.
  std::vector<uint8_t> Row(int32_t y) const;
  void SetRow(int32_t y, const void* pixels);

 private:
  std::unique_ptr<BitmapRecord> record_;
};

}  // namespace pxfx::cli
