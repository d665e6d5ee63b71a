// The shared frame of the effects: colour rules, rectangles, guards, the generator and clocks.
#include "framework/framework.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>

namespace pxfx {

// ---- colours -------------------------------------------------------------------------------

Rgb ColorRuleA(const BitmapRecord* bitmap, COLORREF color, GrayStep step) {
  Rgb c{RedOf(color), GreenOf(color), BlueOf(color)};
  const int32_t bpp = bitmap->BitsPerPixel;
  if (IsDeepBitmap(bitmap)) {
    // Widens 8-bit channels to the 16-bit scale; 255 becomes 65280, not 65535.
    c = {c.r * 256, c.g * 256, c.b * 256};
    // Bit 26 marks a colour whose low 16 bits are already a gray level, which replaces the scaled
    // channels.
    if ((bpp == 12 || bpp == 16) && IsGrayscaleBitmap(bitmap) && (color & (1u << 26))) {
      const uint32_t level = color & 0xFFFF;
      c = {level, level, level};
    }
  }
  bool gray = false;
  switch (step) {
    case GrayStep::Grayscale:
    case GrayStep::Rounded:
      gray = IsGrayscaleBitmap(bitmap) != 0;
      break;
    case GrayStep::ColorOrderGray:
      gray = bitmap->ColorOrder == PX_ORDER_GRAY;
      break;
  }
  if (gray) {
    // The weights add up to 8, so equal channels keep their value. Rounding matters for a colour
    // like (1, 1, 0): 7 / 8 gives 0, while (7 + 4) >> 3 gives 1.
    const uint32_t level = step == GrayStep::Rounded ? (2 * c.r + 5 * c.g + c.b + 4) >> 3
                                                     : (2 * c.r + 5 * c.g + c.b) / 8;
    c = {level, level, level};
  }
  return c;
}

// Unlike ColorRuleA, this honours bit 26 at every depth: deep bitmaps take the low 16 bits as the
// level, others take bits 8 to 15. The gray step at the end leaves such a level unchanged.
Rgb ColorRuleA2(const BitmapRecord* bitmap, COLORREF color) {
  Rgb c;
  if (color & (1u << 26)) {
    const uint32_t level = IsDeepBitmap(bitmap) ? (color & 0xFFFF) : ((color >> 8) & 0xFF);
    c = {level, level, level};
  } else {
    c = {RedOf(color), GreenOf(color), BlueOf(color)};
    if (IsDeepBitmap(bitmap)) c = {c.r * 256, c.g * 256, c.b * 256};
  }
  if (bitmap->ColorOrder == PX_ORDER_GRAY) {
    const uint32_t level = (2 * c.r + 5 * c.g + c.b) >> 3;
    c = {level, level, level};
  }
  return c;
}

// The pixel buffer's element type has to match the sample width, so 16 bits gets its own branch;
// both widen into the same 32-bit samples.
void ColorRuleB(COLORREF color, int32_t channels, int32_t bits, uint32_t samples[3]) {
  if (bits == 16) {
    uint16_t px[3];
    ColorToWorkingPixel(px, color, bits, channels);
    for (int i = 0; i < 3; ++i) samples[i] = px[i];
  } else {
    uint8_t px[3];
    ColorToWorkingPixel(px, color, bits, channels);
    for (int i = 0; i < 3; ++i) samples[i] = px[i];
  }
}

// ---- rectangles ----------------------------------------------------------------------------

void SetRect(RECT* rect, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  *rect = RECT{left, top, right, bottom};
}

void CopyRect(RECT* destination, const RECT* source) { *destination = *source; }

void OffsetRect(RECT* rect, int32_t dx, int32_t dy) {
  rect->left += dx;
  rect->right += dx;
  rect->top += dy;
  rect->bottom += dy;
}

void InflateRect(RECT* rect, int32_t dx, int32_t dy) {
  rect->left -= dx;
  rect->right += dx;
  rect->top -= dy;
  rect->bottom += dy;
}

bool IsRectEmpty(const RECT& rect) { return rect.left >= rect.right || rect.top >= rect.bottom; }

// The result is built in a local, so destination may be a or b. Rectangles that only share an edge
// count as disjoint, and destination then becomes all zeros.
bool IntersectRect(RECT* destination, const RECT* a, const RECT* b) {
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(r)) {
    *destination = RECT{0, 0, 0, 0};
    return false;
  }
  *destination = r;
  return true;
}

bool PtInRect(const RECT* rect, POINT point) {
  return point.x >= rect->left && point.x < rect->right && point.y >= rect->top &&
         point.y < rect->bottom;
}

RECT RegionRect(const BitmapRecord* bitmap) {
  RECT r{0, 0, bitmap->Width, bitmap->Height};
  if (BitmapHasRegion(bitmap)) GetRegionBounds(bitmap, nullptr, &r);
  return r;
}

RECT EffectRect(const BitmapRecord* bitmap) {
  RECT r{0, 0, bitmap->Width, bitmap->Height};
  GetEffectBounds(bitmap, nullptr, &r);
  return r;
}

// Allows a center one pixel outside: for 0,0,10,10 the accepted coordinates run from -1 to 10 on
// both axes.
bool CenterInRect(const RECT& rect, POINT center) {
  RECT grown = rect;
  InflateRect(&grown, 1, 1);
  return PtInRect(&grown, center);
}

// ---- numbers -------------------------------------------------------------------------------

int32_t TruncToInt(double value) {
  // NaN fails both range comparisons below, and casting it or an out-of-range double to int32_t is
  // undefined, so these cases are settled before the cast.
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// ---- random numbers and clocks -------------------------------------------------------------

namespace {
thread_local uint32_t randomState = 1;
// Per thread like the generator, so that threads pinning different times each get their own.
thread_local bool clockPinned = false;
thread_local uint32_t pinnedSeconds = 0;
}  // namespace

// Relies on unsigned wraparound and returns 0 to 32767. From the initial state 1 the next state is
// 2745024, whose upper half gives 41.
int32_t Rand() {
  randomState = randomState * 214013u + 2531011u;
  return static_cast<int32_t>((randomState >> 16) & 0x7FFF);
}

void Srand(uint32_t seed) { randomState = seed; }

// Loads this thread's generator state and stores state_ back on destruction, so whatever Rand or
// Srand did to the shared state in between is overwritten.
RandomRun::RandomRun() : state_(randomState) {}
RandomRun::~RandomRun() { randomState = state_; }

uint32_t CalendarSeconds() {
  if (clockPinned) return pinnedSeconds;
  return static_cast<uint32_t>(static_cast<uint64_t>(std::time(nullptr)));
}

// Wraps after 2^32 milliseconds, about 49.7 days, so compare ticks by unsigned subtraction.
uint32_t TickCount() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

// Affects the calling thread only; the seconds are ignored while enabled is false.
void OverrideCalendarSeconds(bool enabled, uint32_t seconds) {
  pinnedSeconds = seconds;
  clockPinned = enabled;
}

// ---- scope guards --------------------------------------------------------------------------

PerspectiveGuard::PerspectiveGuard(BitmapRecord* bitmap, int32_t forced, uint32_t size,
                                   bool onlyWhenNotOne)
    : bitmap_(bitmap), saved_(bitmap->ViewPerspective), size_(size) {
  // When a perspective of 1 may stay, nothing is changed and the destructor has nothing to undo.
  active_ = !(onlyWhenNotOne && saved_ == 1);
  if (active_) ChangeViewPerspective(nullptr, bitmap_, size_, forced, 0);
}

PerspectiveGuard::~PerspectiveGuard() {
  if (active_) ChangeViewPerspective(nullptr, bitmap_, size_, saved_, 0);
}

// Marks the guard active even if the constructor skipped its change, so the destructor still
// returns to the perspective saved at construction.
void PerspectiveGuard::Switch(int32_t perspective) {
  active_ = true;
  ChangeViewPerspective(nullptr, bitmap_, size_, perspective, 0);
}

CallbackGuard::CallbackGuard() : callback_(nullptr), userData_(nullptr), cleared_(false) {
  Clear();
}

CallbackGuard::~CallbackGuard() { Restore(); }

// A second Clear without a Restore would swap out the null callback and lose the saved one, hence
// the early return.
void CallbackGuard::Clear() {
  if (cleared_) return;
  SwapStatusCallback(nullptr, nullptr, &callback_, &userData_);
  cleared_ = true;
}

void CallbackGuard::Restore() {
  if (!cleared_) return;
  SwapStatusCallback(callback_, userData_, nullptr, nullptr);
  cleared_ = false;
}

bool TrackedRows::Alloc(size_t n, size_t bytes, int line) {
  Reset();
  line_ = line;
  rows_ = static_cast<uint8_t**>(AllocTracked(n, sizeof(uint8_t*), line, file_));
  if (!rows_) return false;
  n_ = n;
  // The table is zeroed and n_ set before any row is allocated, so if a row fails, Reset can free
  // the earlier rows and skip the null entries.
  FillBytes(rows_, 0, n * sizeof(uint8_t*));
  for (size_t i = 0; i < n; ++i) {
    rows_[i] = static_cast<uint8_t*>(AllocTracked(bytes, 1, line, file_));
    if (!rows_[i]) return false;
    FillBytes(rows_[i], 0, bytes);
  }
  return true;
}

void TrackedRows::Reset() {
  if (!rows_) return;
  for (size_t i = 0; i < n_; ++i) {
    if (rows_[i]) FreeTracked(rows_[i], line_, file_);
  }
  FreeTracked(rows_, line_, file_);
  rows_ = nullptr;
  n_ = 0;
}

BitmapRecord* ScratchBitmap::Alloc(int line) {
  Reset();
  line_ = line;
  record_ = static_cast<BitmapRecord*>(AllocTracked(1, sizeof(BitmapRecord), line, file_));
  // Zeroed so that Reset can query the record with IsAllocated even if no bitmap was ever created
  // in it.
  if (record_) FillBytes(record_, 0, sizeof(BitmapRecord));
  return record_;
}

void ScratchBitmap::Reset() {
  if (!record_) return;
  // The bitmap's own storage goes first, because the record describing it is freed next.
  if (IsAllocated(record_)) FreeBitmap(record_);
  FreeTracked(record_, line_, file_);
  record_ = nullptr;
}

}  // namespace pxfx
