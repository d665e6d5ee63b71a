// Kernel layer: bitmap records and their storage, the row orientation, the host's status
// callback and the whole-bitmap operations.
//
// Orientation never moves pixels. The stored rows keep the layout they were made in
// (StoredPerspective); ViewPerspective only says how rows are presented, and MakeViewMap turns a
// view position into a stored one. Forcing an orientation and restoring it is therefore exact
// and cannot fail.
#include "kernel/kernel.h"

#include <cstring>
#include <limits>
#include <mutex>
#include <utility>

#include "display/display.h"

namespace {

constexpr const char* kFile = "platform/kernel";

bool IsValidPerspective(int32_t p) { return p >= 1 && p <= 8; }
// Layouts 5..8 run their rows along the picture's columns.
bool IsTransposed(int32_t p) { return p >= 5 && p <= 8; }

struct Point {
  int32_t x, y;
};

// Picture position of column c, row r of a layout p over a pw x ph picture.
Point LayoutToPicture(int32_t p, int32_t pw, int32_t ph, int32_t c, int32_t r) {
  switch (p) {
    case 2: return {pw - 1 - c, r};
    case 3: return {pw - 1 - c, ph - 1 - r};
    case 4: return {c, ph - 1 - r};
    case 5: return {r, c};
    case 6: return {pw - 1 - r, c};
    case 7: return {pw - 1 - r, ph - 1 - c};
    case 8: return {r, ph - 1 - c};
    default: return {c, r};
  }
}

// The inverse: layout column and row (as x, y) of picture position (x, y).
Point PictureToLayout(int32_t p, int32_t pw, int32_t ph, int32_t x, int32_t y) {
  switch (p) {
    case 2: return {pw - 1 - x, y};
    case 3: return {pw - 1 - x, ph - 1 - y};
    case 4: return {x, ph - 1 - y};
    case 5: return {y, x};
    case 6: return {y, pw - 1 - x};
    case 7: return {ph - 1 - y, pw - 1 - x};
    case 8: return {ph - 1 - y, x};
    default: return {x, y};
  }
}

// Stride of a stored row, kept a multiple of 4; -1 when it does not fit the record's field.
int64_t StrideFor(int32_t width, int32_t bitsPerPixel) {
  const int64_t bytes = static_cast<int64_t>(width) * BytesPerStoredPixel(bitsPerPixel);
  const int64_t stride = (bytes + 3) & ~int64_t{3};
  return stride > std::numeric_limits<int32_t>::max() ? -1 : stride;
}

// Whether a ColorOrder belongs with a depth the kernel can create.
bool IsCreatableFormat(int32_t bitsPerPixel, int32_t colorOrder) {
  switch (bitsPerPixel) {
    case 8: return colorOrder != PX_ORDER_GRAY;
    case 12:
    case 16: return colorOrder == PX_ORDER_GRAY;
    case 24:
    case 32:
    case 48:
    case 64: return colorOrder == PX_ORDER_RGB || colorOrder == PX_ORDER_BGR;
    default: return false;
  }
}

int32_t DefaultColorOrder(int32_t bitsPerPixel) {
  switch (bitsPerPixel) {
    case 8: return PX_ORDER_RGB;
    case 12:
    case 16: return PX_ORDER_GRAY;
    case 0: return PX_ORDER_RGB;
    default: return PX_ORDER_BGR;
  }
}

// Lays out an empty record: no pixels, no region, rows presented as stored.
int32_t LayOut(BitmapRecord* bitmap, int32_t width, int32_t height, int32_t bitsPerPixel,
               int32_t colorOrder, int32_t perspective) {
  const int64_t stride = StrideFor(width, bitsPerPixel);
  if (stride < 0) return STATUS_BAD_PARAMETER;
  std::memset(bitmap, 0, sizeof(BitmapRecord));
  bitmap->StructSize = PX_BITMAP_RECORD_SIZE;
  bitmap->Width = width;
  bitmap->Height = height;
  bitmap->BitsPerPixel = bitsPerPixel;
  bitmap->Flags = 0;
  bitmap->ViewPerspective = perspective;
  bitmap->ColorOrder = colorOrder;
  bitmap->BytesPerLine = static_cast<int32_t>(stride);
  bitmap->StoredWidth = width;
  bitmap->StoredHeight = height;
  bitmap->StoredPerspective = perspective;
  bitmap->Pixels = nullptr;
  bitmap->Region = nullptr;
  bitmap->Palette = nullptr;
  return STATUS_OK;
}

// Reserved0 bit 0: the pixels belong to the host (a wrapped buffer), so the kernel never frees them.
constexpr int32_t kBorrowedPixels = 0x1;

bool BorrowsPixels(const BitmapRecord* bitmap) { return (bitmap->Reserved0 & kBorrowedPixels) != 0; }

// Lets go of the pixel rows: frees them when the kernel allocated them, forgets them otherwise.
void ReleasePixels(BitmapRecord* bitmap) {
  if (!BorrowsPixels(bitmap)) FreeTracked(bitmap->Pixels, __LINE__, kFile);
  bitmap->Pixels = nullptr;
  bitmap->Reserved0 &= ~kBorrowedPixels;
}

// A record that describes `source` but owns nothing yet.
BitmapRecord UnallocatedCopyOf(const BitmapRecord& source) {
  BitmapRecord copy;
  std::memcpy(&copy, &source, sizeof(BitmapRecord));
  copy.Flags &= ~PX_BITMAP_ALLOCATED;
  copy.Reserved0 &= ~kBorrowedPixels;
  copy.Pixels = nullptr;
  copy.Region = nullptr;
  copy.Palette = nullptr;
  return copy;
}

// The destination becomes an independent allocated copy; on failure it describes the source
// but owns nothing, so a caller that frees "when allocated" frees nothing.
int32_t CopyInto(BitmapRecord* destination, const BitmapRecord* source) {
  // A record is already an independent copy of itself; copying over it would orphan its pixels.
  if (destination == source)
    return (source->Flags & PX_BITMAP_ALLOCATED) && source->Pixels ? STATUS_OK : STATUS_BAD_BITMAP;
  BitmapRecord copy = UnallocatedCopyOf(*source);
  if (!(source->Flags & PX_BITMAP_ALLOCATED) || !source->Pixels || source->BytesPerLine < 0 ||
      source->StoredHeight < 0) {
    *destination = copy;
    return STATUS_BAD_BITMAP;
  }
  // A host's buffer may end right after the last row's pixels and its stride may be anything, so
  // a wrapped bitmap is copied row by row into the kernel's own layout.
  const bool borrowed = BorrowsPixels(source);
  const int64_t stride = borrowed ? StrideFor(source->StoredWidth, source->BitsPerPixel) : source->BytesPerLine;
  if (stride < 0) {
    *destination = copy;
    return STATUS_BAD_BITMAP;
  }
  const size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(source->StoredHeight);
  auto* pixels = static_cast<uint8_t*>(AllocTracked(bytes, 1, __LINE__, kFile));
  if (!pixels) {
    *destination = copy;
    return STATUS_NO_MEMORY;
  }
  if (borrowed) {
    const size_t rowBytes = static_cast<size_t>(source->StoredWidth) * BytesPerStoredPixel(source->BitsPerPixel);
    FillBytes(pixels, 0, bytes);
    for (int32_t row = 0; row < source->StoredHeight; ++row)
      CopyBytes(pixels + static_cast<size_t>(row) * static_cast<size_t>(stride),
                source->Pixels + static_cast<size_t>(row) * static_cast<size_t>(source->BytesPerLine), rowBytes);
    copy.BytesPerLine = static_cast<int32_t>(stride);
  } else {
    CopyBytes(pixels, source->Pixels, bytes);
  }
  PxRegion* region = nullptr;
  if (source->Region) {
    region = DuplicateRegion(source->Region);
    if (!region) {
      FreeTracked(pixels, __LINE__, kFile);
      *destination = copy;
      return STATUS_NO_MEMORY;
    }
  }
  copy.Pixels = pixels;
  copy.Region = region;
  copy.Flags |= PX_BITMAP_ALLOCATED;
  *destination = copy;
  return STATUS_OK;
}

void PresentIn(BitmapRecord* bitmap, int32_t perspective) {
  if (IsTransposed(bitmap->ViewPerspective) != IsTransposed(perspective))
    std::swap(bitmap->Width, bitmap->Height);
  bitmap->ViewPerspective = perspective;
}

void StoreSample16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

std::mutex callbackLock;
PxStatusCallback installedCallback = nullptr;
void* installedUserData = nullptr;

// A thread that installs a callback of its own reports there instead of the process-wide one, so a
// host running effects on several threads hears each call's progress on the thread that made it.
struct ThreadCallback {
  bool active = false;
  PxStatusCallback callback = nullptr;
  void* userData = nullptr;
};
thread_local ThreadCallback threadCallback;


}  // namespace

// ---- layout --------------------------------------------------------------------------------

int BytesPerStoredPixel(int32_t bitsPerPixel) {
  switch (bitsPerPixel) {
    case 8: return 1;
    case 12:
    case 16: return 2;
    case 24: return 3;
    case 32: return 4;
    case 48: return 6;
    case 64: return 8;
    default: return 0;
  }
}

ViewMap MakeViewMap(const BitmapRecord* bitmap) {
  const int32_t n = IsValidPerspective(bitmap->StoredPerspective) ? bitmap->StoredPerspective : 1;
  const int32_t v = IsValidPerspective(bitmap->ViewPerspective) ? bitmap->ViewPerspective : 1;
  const int32_t pw = IsTransposed(n) ? bitmap->StoredHeight : bitmap->StoredWidth;
  const int32_t ph = IsTransposed(n) ? bitmap->StoredWidth : bitmap->StoredHeight;
  auto stored = [&](int32_t x, int32_t y) {
    const Point picture = LayoutToPicture(v, pw, ph, x, y);
    return PictureToLayout(n, pw, ph, picture.x, picture.y);
  };
  // The composition of two signed permutations plus offsets is affine, so three points fix it.
  const Point o = stored(0, 0), ax = stored(1, 0), ay = stored(0, 1);
  ViewMap map;
  map.cx = o.x;
  map.cy = o.y;
  map.xx = ax.x - o.x;
  map.yx = ax.y - o.y;
  map.xy = ay.x - o.x;
  map.yy = ay.y - o.y;
  return map;
}

uint8_t* ViewPixel(const BitmapRecord* bitmap, const ViewMap& map, int32_t x, int32_t y) {
  const int64_t column = map.StoredColumn(x, y);
  const int64_t row = map.StoredRow(x, y);
  return bitmap->Pixels + row * bitmap->BytesPerLine + column * BytesPerStoredPixel(bitmap->BitsPerPixel);
}

ptrdiff_t ViewPixelStep(const BitmapRecord* bitmap, const ViewMap& map) {
  return static_cast<ptrdiff_t>(map.xx) * BytesPerStoredPixel(bitmap->BitsPerPixel) +
         static_cast<ptrdiff_t>(map.yx) * bitmap->BytesPerLine;
}

// ---- orientation ---------------------------------------------------------------------------

int32_t ChangeViewPerspective(BitmapRecord* destination, BitmapRecord* bitmap, uint32_t /*size*/,
                              int32_t perspective, uint32_t /*flags*/) {
  if (!bitmap) {
    if (destination) {
      std::memset(destination, 0, sizeof(BitmapRecord));
      destination->StructSize = PX_BITMAP_RECORD_SIZE;
    }
    return STATUS_NULL_BITMAP;
  }
  // Any value is taken, so that whatever orientation a caller's record holds comes back exactly
  // when an effect restores it; a value outside 1..8 presents the rows as 1 does.
  if (destination) {
    const int32_t status = CopyInto(destination, bitmap);
    if (status != STATUS_OK) return status;
    PresentIn(destination, perspective);
    return STATUS_OK;
  }
  PresentIn(bitmap, perspective);
  return STATUS_OK;
}

int32_t IsGrayscaleBitmap(const BitmapRecord* bitmap) {
  if (!bitmap) return 0;
  const int32_t bpp = bitmap->BitsPerPixel;
  return (bpp == 8 || bpp == 12 || bpp == 16) ? 1 : 0;
}

// ---- status callback -----------------------------------------------------------------------

void SwapStatusCallback(PxStatusCallback callback, void* userData, PxStatusCallback* oldCallback,
                        void** oldUserData) {
  // Swaps the pair in effect on the calling thread: the thread's own when it has one, so an
  // effect that silences the callback around a nested call touches no other thread's progress.
  if (threadCallback.active) {
    if (oldCallback) *oldCallback = threadCallback.callback;
    if (oldUserData) *oldUserData = threadCallback.userData;
    threadCallback.callback = callback;
    threadCallback.userData = userData;
    return;
  }
  std::lock_guard<std::mutex> guard(callbackLock);
  if (oldCallback) *oldCallback = installedCallback;
  if (oldUserData) *oldUserData = installedUserData;
  installedCallback = callback;
  installedUserData = userData;
}

void CurrentStatusCallback(PxStatusCallback* callback, void** userData) {
  if (threadCallback.active) {
    if (callback) *callback = threadCallback.callback;
    if (userData) *userData = threadCallback.userData;
    return;
  }
  std::lock_guard<std::mutex> guard(callbackLock);
  if (callback) *callback = installedCallback;
  if (userData) *userData = installedUserData;
}

void SetThreadStatusCallback(PxStatusCallback callback, void* userData) {
  threadCallback.active = callback != nullptr;
  threadCallback.callback = callback;
  threadCallback.userData = callback ? userData : nullptr;
}

// ---- bitmaps -------------------------------------------------------------------------------

int32_t NotifyBitmapChanged(BitmapRecord* /*bitmap*/) { return STATUS_OK; }

int32_t CopyBitmap(BitmapRecord* destination, const BitmapRecord* source, uint32_t size) {
  if (!destination) return STATUS_NULL_BITMAP;
  if (!source) {
    std::memset(destination, 0, sizeof(BitmapRecord));
    destination->StructSize = PX_BITMAP_RECORD_SIZE;
    return STATUS_NULL_BITMAP;
  }
  if (size != PX_BITMAP_RECORD_SIZE) {
    if (destination != source) *destination = UnallocatedCopyOf(*source);
    return STATUS_BAD_STRUCT_SIZE;
  }
  return CopyInto(destination, source);
}

int32_t CopyBitmapRect(BitmapRecord* destination, const BitmapRecord* source, uint32_t size,
                       int32_t left, int32_t top, int32_t width, int32_t height) {
  if (!destination || !source) return STATUS_NULL_BITMAP;
  if (size != PX_BITMAP_RECORD_SIZE) return STATUS_BAD_STRUCT_SIZE;
  if (!(source->Flags & PX_BITMAP_ALLOCATED) || !source->Pixels) return STATUS_BAD_BITMAP;
  const int bytes = BytesPerStoredPixel(source->BitsPerPixel);
  if (bytes == 0) return STATUS_UNSUPPORTED_FORMAT;
  if (width < 0 || height < 0 || left < 0 || top < 0 ||
      static_cast<int64_t>(left) + width > source->Width ||
      static_cast<int64_t>(top) + height > source->Height)
    return STATUS_BAD_PARAMETER;
  BitmapRecord copy;
  int32_t status = LayOut(&copy, width, height, source->BitsPerPixel, source->ColorOrder, 1);
  if (status != STATUS_OK) return status;
  status = AllocBitmapData(&copy, 1);
  if (status != STATUS_OK) return status;
  const ViewMap map = MakeViewMap(source);
  const ptrdiff_t step = ViewPixelStep(source, map);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* from = ViewPixel(source, map, left, top + y);
    uint8_t* to = copy.Pixels + static_cast<ptrdiff_t>(y) * copy.BytesPerLine;
    for (int32_t x = 0; x < width; ++x)
      std::memcpy(to + x * bytes, from + x * step, static_cast<size_t>(bytes));
  }
  status = CopyRegionPart(&copy, source, left, top);
  if (status != STATUS_OK) {
    FreeBitmap(&copy);
    return status;
  }
  *destination = copy;
  return STATUS_OK;
}

int32_t FreeBitmap(BitmapRecord* bitmap) {
  if (!bitmap) return STATUS_NULL_BITMAP;
  ReleasePixels(bitmap);
  ReleaseRegion(bitmap->Region);
  bitmap->Region = nullptr;
  bitmap->Flags &= ~PX_BITMAP_ALLOCATED;
  return STATUS_OK;
}

int32_t InitBitmap(BitmapRecord* bitmap, uint32_t size, int32_t width, int32_t height,
                   int32_t bitsPerPixel) {
  if (!bitmap) return STATUS_NULL_BITMAP;
  if (size != PX_BITMAP_RECORD_SIZE) return STATUS_BAD_STRUCT_SIZE;
  if (width < 0 || height < 0) return STATUS_BAD_PARAMETER;
  // Depth 0 is an emptied record with no format yet, which a rectangle copy fills in later.
  if (bitsPerPixel != 0 && BytesPerStoredPixel(bitsPerPixel) == 0) return STATUS_BAD_PARAMETER;
  return LayOut(bitmap, width, height, bitsPerPixel, DefaultColorOrder(bitsPerPixel), 1);
}

int32_t AllocBitmapData(BitmapRecord* bitmap, int32_t /*kind*/) {
  if (!bitmap) return STATUS_NULL_BITMAP;
  if (!IsCreatableFormat(bitmap->BitsPerPixel, bitmap->ColorOrder)) return STATUS_BAD_PARAMETER;
  if (bitmap->StoredWidth < 0 || bitmap->StoredHeight < 0) return STATUS_BAD_PARAMETER;
  const int64_t stride = StrideFor(bitmap->StoredWidth, bitmap->BitsPerPixel);
  if (stride < 0) return STATUS_BAD_PARAMETER;
  // Pixels already held would otherwise be orphaned.
  ReleasePixels(bitmap);
  bitmap->Flags &= ~PX_BITMAP_ALLOCATED;
  bitmap->BytesPerLine = static_cast<int32_t>(stride);
  const size_t height = static_cast<size_t>(bitmap->StoredHeight);
  auto* pixels = static_cast<uint8_t*>(AllocTracked(height, static_cast<size_t>(stride), __LINE__, kFile));
  if (!pixels) return STATUS_NO_MEMORY;
  FillBytes(pixels, 0, height * static_cast<size_t>(stride));
  bitmap->Pixels = pixels;
  bitmap->Flags |= PX_BITMAP_ALLOCATED;
  return STATUS_OK;
}

int32_t FillBitmap(BitmapRecord* bitmap, COLORREF color) {
  if (!bitmap) return STATUS_NULL_BITMAP;
  if (!(bitmap->Flags & PX_BITMAP_ALLOCATED) || !bitmap->Pixels) return STATUS_BAD_BITMAP;
  const int bytes = BytesPerStoredPixel(bitmap->BitsPerPixel);
  if (bytes == 0) return STATUS_UNSUPPORTED_FORMAT;
  const uint32_t r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
  const uint32_t gray8 = (2 * r + 5 * g + b + 4) >> 3;
  const bool rgb = bitmap->ColorOrder == PX_ORDER_RGB;
  uint8_t pixel[8] = {};
  switch (bitmap->BitsPerPixel) {
    case 8: pixel[0] = static_cast<uint8_t>(gray8); break;
    case 12: StoreSample16(pixel, static_cast<uint16_t>((gray8 * 257) >> 4)); break;
    case 16: StoreSample16(pixel, static_cast<uint16_t>(gray8 * 257)); break;
    case 24:
    case 32:
      pixel[0] = static_cast<uint8_t>(rgb ? r : b);
      pixel[1] = static_cast<uint8_t>(g);
      pixel[2] = static_cast<uint8_t>(rgb ? b : r);
      pixel[3] = 255;
      break;
    case 48:
    case 64:
      StoreSample16(pixel + 0, static_cast<uint16_t>((rgb ? r : b) * 257));
      StoreSample16(pixel + 2, static_cast<uint16_t>(g * 257));
      StoreSample16(pixel + 4, static_cast<uint16_t>((rgb ? b : r) * 257));
      StoreSample16(pixel + 6, 65535);
      break;
  }
  for (int32_t row = 0; row < bitmap->StoredHeight; ++row) {
    uint8_t* p = bitmap->Pixels + static_cast<ptrdiff_t>(row) * bitmap->BytesPerLine;
    for (int32_t x = 0; x < bitmap->StoredWidth; ++x, p += bytes) std::memcpy(p, pixel, static_cast<size_t>(bytes));
  }
  return STATUS_OK;
}

int32_t CreateBitmap(BitmapRecord* bitmap, uint32_t size, int32_t kind, int32_t width,
                     int32_t height, int32_t bitsPerPixel, int32_t colorOrder,
                     const void* /*palette*/, int32_t viewPerspective, int32_t /*reserved1*/,
                     int32_t /*reserved2*/) {
  if (!bitmap) return STATUS_NULL_BITMAP;
  if (size != PX_BITMAP_RECORD_SIZE) return STATUS_BAD_STRUCT_SIZE;
  if (width < 0 || height < 0) return STATUS_BAD_PARAMETER;
  if (!IsCreatableFormat(bitsPerPixel, colorOrder)) return STATUS_BAD_PARAMETER;
  if (!IsValidPerspective(viewPerspective)) return STATUS_BAD_PARAMETER;
  // Stored in the orientation it is presented in, so the stored layout is width x height.
  const int32_t status = LayOut(bitmap, width, height, bitsPerPixel, colorOrder, viewPerspective);
  if (status != STATUS_OK) return status;
  return AllocBitmapData(bitmap, kind);
}

int32_t WrapBitmap(BitmapRecord* bitmap, void* pixels, int32_t width, int32_t height, int32_t stride,
                   int32_t bitsPerPixel, int32_t colorOrder) {
  if (!bitmap) return STATUS_NULL_BITMAP;
  if (!pixels || width < 0 || height < 0) return STATUS_BAD_PARAMETER;
  if (!IsCreatableFormat(bitsPerPixel, colorOrder)) return STATUS_BAD_PARAMETER;
  // Rows may carry any padding, but may not overlap.
  const int64_t rowBytes = static_cast<int64_t>(width) * BytesPerStoredPixel(bitsPerPixel);
  if (stride < rowBytes || StrideFor(width, bitsPerPixel) < 0) return STATUS_BAD_PARAMETER;
  const int32_t status = LayOut(bitmap, width, height, bitsPerPixel, colorOrder, 1);
  if (status != STATUS_OK) return status;
  bitmap->BytesPerLine = stride;
  bitmap->Pixels = static_cast<uint8_t*>(pixels);
  bitmap->Reserved0 |= kBorrowedPixels;
  bitmap->Flags |= PX_BITMAP_ALLOCATED;
  return STATUS_OK;
}
