/*
 * Creates, copies and frees bitmap records and moves their rows, turning a refused create, read or
 * write into a ToolError. Clone builds on Create and then carries the pixels over one row at a
 * time. Copying and row access need a handle that holds a record, since they do not test for an
 * empty one.
 */
#include "bitmap.h"

#include <cstring>

namespace pxfx::cli {

Bitmap Bitmap::Create(int32_t width, int32_t height, int32_t bitsPerPixel, int32_t colorOrder) {
  auto record = std::make_unique<BitmapRecord>();
  std::memset(record.get(), 0, sizeof(BitmapRecord));
  const int32_t status = PxBitmapCreate(record.get(), width, height, bitsPerPixel, colorOrder, 1);
  if (status != STATUS_OK) {
    // A refused record owns nothing: it is dropped without PxBitmapFree.
    throw ToolError("cannot create a " + std::to_string(width) + " x " + std::to_string(height) +
                    " bitmap of " + std::to_string(bitsPerPixel) +
                    " bits per pixel: " + PxStatusName(status));
  }
  Bitmap bitmap;
  // Ownership moves only after success, so the destructor never frees a refused record.
  bitmap.record_ = std::move(record);
  return bitmap;
}

Bitmap Bitmap::Clone() const {
  Bitmap copy = Create(width(), height(), bitsPerPixel(), colorOrder());
  // One buffer serves all rows; if a row fails, copy is freed as the exception leaves.
  std::vector<uint8_t> row(rowBytes());
  for (int32_t y = 0; y < height(); ++y) {
    if (PxBitmapGetRow(get(), y, row.data()) != STATUS_OK)
      throw ToolError("cannot read row " + std::to_string(y) + " of a bitmap");
    copy.SetRow(y, row.data());
  }
  return copy;
}

void Bitmap::Reset() {
  // PxBitmapFree needs the struct, so it runs before the heap block goes; a second Reset finds
  // null and does nothing.
  if (record_) PxBitmapFree(record_.get());
  record_.reset();
}

std::vector<uint8_t> Bitmap::Row(int32_t y) const {
  std::vector<uint8_t> row(rowBytes());
  const int32_t status = PxBitmapGetRow(get(), y, row.data());
  if (status != STATUS_OK)
    throw ToolError("cannot read row " + std::to_string(y) + ": " + PxStatusName(status));
  return row;
}

void Bitmap::SetRow(int32_t y, const void* pixels) {
  const int32_t status = PxBitmapSetRow(get(), y, pixels);
  if (status != STATUS_OK)
    throw ToolError("cannot write row " + std::to_string(y) + ": " + PxStatusName(status));
}

}  // namespace pxfx::cli
