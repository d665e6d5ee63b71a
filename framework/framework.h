// The frame every effect stands on: the common bitmap checks, colour rules, processed rectangle,
// centre test, scope guards, the Windows rectangle helpers, the random generator and the clocks.
// Each export still writes its own check sequence, in its own order, with these small pieces.
#pragma once

#include <cstddef>
#include <cstdint>

#include "display/display.h"
#include "imageutil/imageutil.h"
#include "kernel/drawing.h"
#include "kernel/kernel.h"
#include "pxfx/types.h"

namespace pxfx {

// ---- common checks -------------------------------------------------------------------------

inline bool IsAllocated(const BitmapRecord* b) { return (b->Flags & PX_BITMAP_ALLOCATED) != 0; }
inline bool HasBadStructSize(const BitmapRecord* b) {
  return b->StructSize != PX_BITMAP_RECORD_SIZE;
}
inline bool IsGray32(const BitmapRecord* b) {
  return b->ColorOrder == PX_ORDER_GRAY && b->BitsPerPixel == 32;
}
inline bool HasRefusedStorage(const BitmapRecord* b) {
  return (b->Flags & PX_BITMAP_REFUSED_STORAGE) != 0;
}
// Depths whose colour arguments are scaled by 256 (Rule A, Rule A2).
inline bool IsDeepBitmap(const BitmapRecord* b) {
  return b->BitsPerPixel == 12 || b->BitsPerPixel == 16 || b->BitsPerPixel == 48 ||
         b->BitsPerPixel == 64;
}

// ---- colours -------------------------------------------------------------------------------

struct Rgb {
  uint32_t r, g, b;
};

inline uint32_t RedOf(COLORREF c) { return c & 0xFF; }
inline uint32_t GreenOf(COLORREF c) { return (c >> 8) & 0xFF; }
inline uint32_t BlueOf(COLORREF c) { return (c >> 16) & 0xFF; }

// How Rule A ends on a gray bitmap.
enum class GrayStep {
  Grayscale,       // when IsGrayscaleBitmap: (2R + 5G + B) / 8
  ColorOrderGray,  // when ColorOrder is 2: (2R + 5G + B) / 8
  Rounded,         // when IsGrayscaleBitmap: (2R + 5G + B + 4) >> 3
};
// Rule A: scaled by 256 on deep bitmaps, bit 26 a direct 16-bit gray level on 12/16-bit gray.
Rgb ColorRuleA(const BitmapRecord* bitmap, COLORREF color, GrayStep step = GrayStep::Grayscale);
// Rule A2: bit 26 a direct gray level at any depth; the gray step decided by ColorOrder 2.
Rgb ColorRuleA2(const BitmapRecord* bitmap, COLORREF color);
// Paints one working pixel with a colour already at the row's depth: blue, green, red on a colour
// row, `gray` on a one-channel row (each effect says which component holds its gray level). A
// fourth sample is left alone.
template <class T>
inline void PaintWorkingPixel(T* px, int32_t channels, uint32_t gray, const Rgb& color) {
  if (channels == 1) {
    px[0] = static_cast<T>(gray);
  } else {
    px[0] = static_cast<T>(color.b);
    px[1] = static_cast<T>(color.g);
    px[2] = static_cast<T>(color.r);
  }
}

// Rule B: a working pixel (samples[0] gray, or blue, green, red) for the given working format.
void ColorRuleB(COLORREF color, int32_t channels, int32_t bits, uint32_t samples[3]);

// ---- rectangles ----------------------------------------------------------------------------

// Windows semantics: right and bottom exclusive.
void SetRect(RECT* rect, int32_t left, int32_t top, int32_t right, int32_t bottom);
void CopyRect(RECT* destination, const RECT* source);
void OffsetRect(RECT* rect, int32_t dx, int32_t dy);
void InflateRect(RECT* rect, int32_t dx, int32_t dy);
// The overlap, or an all-zero rectangle and false when there is none.
bool IntersectRect(RECT* destination, const RECT* a, const RECT* b);
bool PtInRect(const RECT* rect, POINT point);
bool IsRectEmpty(const RECT& rect);

// The processed rectangle of the region-bounds family: the region's bounds, or the whole bitmap.
RECT RegionRect(const BitmapRecord* bitmap);
// The processed rectangle of the effect-bounds family.
RECT EffectRect(const BitmapRecord* bitmap);
// The centre may lie one pixel outside the rectangle on any side.
bool CenterInRect(const RECT& rect, POINT center);

// ---- numbers -------------------------------------------------------------------------------

// Truncation toward zero that stays defined for any double: NaN gives 0, values beyond the int
// range give its nearest end.
int32_t TruncToInt(double value);

// ---- random numbers and clocks -------------------------------------------------------------

// The generator the effects draw from: 0..32767, per thread, seed 1 until seeded.
int32_t Rand();
void Srand(uint32_t seed);
// The same draws as Rand(), in the same order, with the thread's state held in a local for a
// tight loop and put back when the run ends. Nothing else may draw while a run is alive, so keep
// it inside one loop (no host callback, no other effect).
class RandomRun {
 public:
  RandomRun();
  ~RandomRun();
  RandomRun(const RandomRun&) = delete;
  RandomRun& operator=(const RandomRun&) = delete;
  int32_t Next() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int32_t>((state_ >> 16) & 0x7FFF);
  }

 private:
  uint32_t state_;
};
// Calendar time in seconds (low 32 bits) and a millisecond tick count.
uint32_t CalendarSeconds();
uint32_t TickCount();
// Tests pin the calendar clock of the calling thread; `enabled` false returns to the real one.
void OverrideCalendarSeconds(bool enabled, uint32_t seconds);

// ---- scope guards --------------------------------------------------------------------------

// Saves the caller's ViewPerspective and forces `forced`; the saved value comes back when the
// guard ends, on every path. `onlyWhenNotOne` is the effect-bounds habit: nothing is changed or
// restored when the caller's value is already 1.
class PerspectiveGuard {
 public:
  PerspectiveGuard(BitmapRecord* bitmap, int32_t forced, uint32_t size = PX_BITMAP_RECORD_SIZE,
                   bool onlyWhenNotOne = false);
  ~PerspectiveGuard();
  PerspectiveGuard(const PerspectiveGuard&) = delete;
  PerspectiveGuard& operator=(const PerspectiveGuard&) = delete;
  // Changes to another orientation (a vertical variant's 5, then back to 1); the guard still
  // restores the caller's value at the end.
  void Switch(int32_t perspective);
  int32_t Saved() const { return saved_; }

 private:
  BitmapRecord* bitmap_;
  int32_t saved_;
  uint32_t size_;
  bool active_;
};

// Clears the host's status callback; reinstalls it when the guard ends.
class CallbackGuard {
 public:
  CallbackGuard();
  ~CallbackGuard();
  CallbackGuard(const CallbackGuard&) = delete;
  CallbackGuard& operator=(const CallbackGuard&) = delete;
  // Puts the host's callback back early (and clears it again with Clear()).
  void Restore();
  void Clear();

 private:
  PxStatusCallback callback_;
  void* userData_;
  bool cleared_;
};

// Owns an open row access; closes it when the guard ends.
class RowAccessGuard {
 public:
  RowAccessGuard() = default;
  ~RowAccessGuard() { Close(); }
  RowAccessGuard(const RowAccessGuard&) = delete;
  RowAccessGuard& operator=(const RowAccessGuard&) = delete;
  int32_t Open(BitmapRecord* bitmap, uint32_t flags) { return OpenRowAccess(bitmap, &ctx_, flags); }
  void Close() {
    if (ctx_) CloseRowAccess(ctx_);
    ctx_ = nullptr;
  }
  RowAccess* get() const { return ctx_; }
  operator RowAccess*() const { return ctx_; }

 private:
  RowAccess* ctx_ = nullptr;
};

// A tracked block owned by the scope: FreeTracked when the guard ends.
template <class T>
class Tracked {
 public:
  explicit Tracked(const char* file) : file_(file) {}
  ~Tracked() { Reset(); }
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;
  // count elements of T; null on failure.
  T* Alloc(size_t count, int line) {
    Reset();
    line_ = line;
    p_ = static_cast<T*>(AllocTracked(count, sizeof(T), line, file_));
    return p_;
  }
  // Takes a block allocated elsewhere (AllocRowBuffer).
  T* Adopt(void* block, int line) {
    Reset();
    line_ = line;
    p_ = static_cast<T*>(block);
    return p_;
  }
  void Reset() {
    if (p_) FreeTracked(p_, line_, file_);
    p_ = nullptr;
  }
  T* get() const { return p_; }
  operator T*() const { return p_; }
  T& operator[](size_t i) const { return p_[i]; }

 private:
  const char* file_;
  T* p_ = nullptr;
  int line_ = 0;
};

// An array of n row buffers of `bytes` bytes each, all cleared; every buffer and the array are
// released when the guard ends (null slots are skipped).
class TrackedRows {
 public:
  explicit TrackedRows(const char* file) : file_(file) {}
  ~TrackedRows() { Reset(); }
  TrackedRows(const TrackedRows&) = delete;
  TrackedRows& operator=(const TrackedRows&) = delete;
  // false on any failed allocation (what was allocated is still released by the guard).
  bool Alloc(size_t n, size_t bytes, int line);
  void Reset();
  uint8_t** get() const { return rows_; }
  uint8_t* operator[](size_t i) const { return rows_[i]; }
  size_t size() const { return n_; }

 private:
  const char* file_;
  uint8_t** rows_ = nullptr;
  size_t n_ = 0;
  int line_ = 0;
};

// A scratch bitmap record of the effect's own (176 bytes from the tracked allocator, cleared):
// when the guard ends its pixels go first, when it got any, then the record.
class ScratchBitmap {
 public:
  explicit ScratchBitmap(const char* file) : file_(file) {}
  ~ScratchBitmap() { Reset(); }
  ScratchBitmap(const ScratchBitmap&) = delete;
  ScratchBitmap& operator=(const ScratchBitmap&) = delete;
  // null on failure.
  BitmapRecord* Alloc(int line);
  void Reset();
  BitmapRecord* get() const { return record_; }
  operator BitmapRecord*() const { return record_; }
  BitmapRecord* operator->() const { return record_; }

 private:
  const char* file_;
  BitmapRecord* record_ = nullptr;
  int line_ = 0;
};

// A device context on a bitmap, released when the guard ends.
class DeviceContextGuard {
 public:
  DeviceContextGuard() = default;
  ~DeviceContextGuard() { Release(); }
  DeviceContextGuard(const DeviceContextGuard&) = delete;
  DeviceContextGuard& operator=(const DeviceContextGuard&) = delete;
  DrawContext* Open(BitmapRecord* bitmap) { return dc_ = GetBitmapDC(bitmap); }
  void Release() {
    if (dc_) ReleaseBitmapDC(dc_);
    dc_ = nullptr;
  }
  operator DrawContext*() const { return dc_; }

 private:
  DrawContext* dc_ = nullptr;
};

// A pen or brush of the effect's own, selected into a context: when the guard ends the object
// selected before goes back and this one is deleted.
class SelectedObject {
 public:
  SelectedObject(DrawContext* dc, DrawObject* object, int line, const char* file)
      : dc_(dc), object_(object), line_(line), file_(file) {
    if (dc_ && object_) previous_ = SelectObject(dc_, object_);
  }
  ~SelectedObject() {
    if (previous_) SelectObject(dc_, previous_);
    if (object_) DeleteTrackedObject(object_, line_, file_);
  }
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;
  bool ok() const { return object_ != nullptr; }

 private:
  DrawContext* dc_;
  DrawObject* object_;
  DrawObject* previous_ = nullptr;
  int line_;
  const char* file_;
};

}  // namespace pxfx
