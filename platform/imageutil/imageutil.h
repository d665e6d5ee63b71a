// Image-utility layer: working-row access to a bitmap, write passes limited to its region, and
// progress reported to the host's status callback.
//
// Working rows: 1 channel (gray) or 3 channels stored blue, green, red, of 8 bits (uint8_t) or
// 16 bits (uint16_t). Formats: 8 gray -> 1 x 8; 12 gray -> 1 x 16 (a level v works as v x 16);
// 16 gray -> 1 x 16; 24 and 32 -> 3 x 8 (alpha kept as stored); 48 and 64 -> 3 x 16 (alpha
// kept). Access flag +16 delivers one 8-bit gray sample per pixel, +256 one 16-bit gray sample
// (gray = (2R + 5G + B + 4) >> 3; a gray write sets every channel); +128 changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pxfx/types.h"

struct RowAccess;

int32_t OpenRowAccess(BitmapRecord* bitmap, RowAccess** context, uint32_t flags);
int32_t RowChannels(const RowAccess* context);
int32_t RowBitsPerChannel(const RowAccess* context);
int32_t RowBytes(const RowAccess* context);
// One working row plus 4 pixels of slack, or null; release with FreeTracked.
void* AllocRowBuffer(RowAccess* context);
// The bytes AllocRowBuffer gives: RowBytes and the 4 pixels of slack.
size_t RowBufferBytes(const RowAccess* context);

// Row y of the current view into `buffer` in working format; 1, or STATUS_OUT_OF_RANGE for a row
// outside the bitmap.
int32_t ReadRow(RowAccess* context, void* buffer, int32_t y, int32_t reserved1, int32_t reserved2);
// Stores the buffer as row y (only region pixels during a region pass) and advances the pass by
// one row: the result is the host callback's answer, 1 when there is none or no pass runs.
int32_t WriteRow(RowAccess* context, const void* buffer, int32_t y, int32_t reserved1,
                 int32_t reserved2);
// WriteRow without the pass's step: stores row y (only region pixels during a region pass) and
// gives 1 or the row's error. It changes nothing in the context, so threads may store different
// rows through one context at once while the calling thread advances the pass for them.
int32_t StoreRow(const RowAccess* context, const void* buffer, int32_t y);

// Every pass counts progress and, on a bitmap with a region, changes only the region's pixels:
// whole passes count the bitmap's rows, region passes the rows of the region's bounds.
int32_t BeginPass(RowAccess* context);
int32_t BeginRegionPass(RowAccess* context);
int32_t BeginPassRange(RowAccess* context, int32_t firstPercent, int32_t lastPercent);
int32_t BeginRegionPassRange(RowAccess* context, int32_t firstPercent, int32_t lastPercent);
// Progress over the rows of `rect` (top to bottom); the rectangle never limits the writes.
int32_t BeginRowRangePass(RowAccess* context, int32_t firstPercent, int32_t lastPercent,
                          const RECT* rect);
int32_t BeginRectPass(RowAccess* context, const RECT* rect);
// A step of the current pass as if k rows had been written; the callback's answer.
int32_t AdvancePassProgress(RowAccess* context, uint32_t k);

int32_t CloseRowAccess(RowAccess* context);

// Stands for a pass when the parameters leave the image unchanged: reports 100 percent and gives
// the callback's answer (1 without a callback).
int32_t CompleteUnchanged();

// A 32-byte progress record for effects that report percentages themselves.
struct ProgressRecord;
constexpr int kProgressRecordBytes = 32;
int32_t BeginProgress(void* record);
// Reports `percent` to the status callback installed at the time of the call, every time, and
// gives its answer (1 without a callback).
int32_t ReportPercent(void* record, int32_t percent);

// ---- combining bitmaps -----------------------------------------------------------------------

// Operation codes of CombineBitmaps.
constexpr uint32_t kCombineScreen = 0x1611;  // the source's light screened over the target
constexpr uint32_t kCombineCopy = 800;       // the source's pixels replace the target's
constexpr uint32_t kCombineRegionCopy = 48;  // the same, only where the source has its region
constexpr uint32_t kCombineLighten = 0x300;        // the brighter of the two samples
constexpr uint32_t kCombineDarkenByLight = 0x601;  // the target darkened by the source's light
constexpr uint32_t kCombineMix = 0x900;            // half of each

// Merges the source into the target: target pixel (x + i, y + j) meets source pixel
// (sourceX + i, sourceY + j) for 0 <= i < width, 0 <= j < height wherever both lie inside their
// bitmaps (the rest is clipped away). Formats may differ: the source is converted to the target's
// working rows. A region on the target limits the change to its pixels. No progress is reported.
// Operations: kCombineScreen, t + (MAX - t) x s / MAX rounded, so a black source changes nothing;
// kCombineCopy, s; kCombineRegionCopy, s for source pixels inside the source's region (all of
// them when it has none), the others leave the target as it is; kCombineLighten, max(t, s);
// kCombineDarkenByLight, t x (MAX - s) / MAX rounded; kCombineMix, (t + s + 1) / 2.
int32_t CombineBitmaps(BitmapRecord* target, int32_t x, int32_t y, int32_t width, int32_t height,
                       BitmapRecord* source, int32_t sourceX, int32_t sourceY, uint32_t operation);

// ---- surface roughening -----------------------------------------------------------------------

// Roughens a whole bitmap (a scratch plate; no pass, so neither masked nor counted): every pixel
// moves all its samples by one amount, a hash of its position spread evenly over
// -amount / 2 .. amount / 2 levels of 255 (times 257 on 16-bit rows), as grain in a surface of
// that colour. `distribution` 0 is the even spread, the only one there is. 1 or a row status.
int32_t AddBitmapNoise(BitmapRecord* bitmap, uint32_t amount, int32_t distribution);
// Softens a whole bitmap in place with a box of 2 radius + 1 pixels, rows then columns, edges
// repeated (radius 0 does nothing). 1, STATUS_NO_MEMORY or a row status.
int32_t SmoothBitmap(BitmapRecord* bitmap, uint32_t radius);
// Stands for writing `rows` rows that keep their content: the pass advances as if they had been
// written, and the host's answer comes back.
int32_t SkipRows(RowAccess* context, int32_t rows);

// ---- the functional light's lighting functions ----------------------------------------------

// Each lights the processed rectangle in one write pass; platform/imageutil/lighting.cpp tells
// what they compute and how they read the record.
struct FunctionalLightParams;
int32_t FunctionalLightA(BitmapRecord* bitmap, const FunctionalLightParams* params);  // point
int32_t FunctionalLightB(BitmapRecord* bitmap, const FunctionalLightParams* params);  // linear
int32_t FunctionalLightC(BitmapRecord* bitmap, const FunctionalLightParams* params);  // band

// ---- the wave machinery ----------------------------------------------------------------------

// destination[i] = source[(c - n/2 + i) mod n] for a ring of n row pointers: source[c] lands in
// the middle slot n/2 and every ring row appears once, for odd and even n. Only pointers move.
void CenterRowPointers(uint8_t* const* source, uint8_t** destination, int32_t n, int32_t c);

// Four bilinear weights (top-left, top-right, bottom-left, bottom-right) for the fractional
// offsets tx/100 and ty/100; they sum to 10000.
struct BilinearWeights {
  uint32_t w[4];
};
constexpr int32_t kBilinearSteps = 101;
// table[tx][ty] for tx, ty = 0..100: table is 101 pointers to 101 entries each.
void FillBilinearWeights(BilinearWeights* const* table);

// destination[i] = the profile source[0..n] at position i / 10, for count = 10 n entries; the
// two neighbours are weighted by tenths truncated, as the wave's own across profile is.
// windowRows is accepted for the callers' sake and not needed.
void UpsampleProfile(double* destination, const double* source, int64_t count, int64_t windowRows);

// One working pixel of three samples (uint8_t, or uint16_t at 16 bits) in working channel order:
// blue, green, red, or the gray level (2R + 5G + B + 4) >> 3 in all three on a one-channel row;
// 16-bit samples are scaled by 257 so that 255 becomes 65535.
void ColorToWorkingPixel(void* pixel, COLORREF color, int32_t bitsPerChannel, int32_t channels);

// ---- neighbourhood and blur machinery --------------------------------------------------------

// The same view as CenterRowPointers (ring[c] in the middle slot n / 2), under the name the
// neighbourhood filters use.
void ArrangeRowView(uint8_t* const* ring, uint8_t** view, int32_t n, int32_t c);

// Sets all 256 entries of `table` to the number of samples of one channel of 8-bit working rows
// in the n view rows at the columns col - h .. col + afterCount - 1, col being the pixel of the
// sample index `first` (= col x channels + channel); columns are held to 0 .. width - 1, so an
// edge column counts once for every column beyond it. `rowWeights`, when given, says how many
// times each view row counts (a row standing for repeated edge rows), so that windows far larger
// than the picture cost no more than the rows it has. `total` (the number of samples the window
// holds) is accepted for the callers' sake. Result 1.
int32_t FillWindowHistogram(uint8_t* const* view, int64_t first, uint64_t* table, int64_t h,
                            int64_t afterCount, int32_t n, uint64_t total, int32_t width,
                            int32_t channel, int32_t channels,
                            const uint64_t* rowWeights = nullptr);

// ---- window extremes of the dry brush ---------------------------------------------------------

// On an 8-bit count table (256 counts, as FillWindowHistogram leaves it): the largest and the
// smallest value whose count is not 0 (0 for a table without any count).
uint32_t WindowHighest8(const uint64_t* table);
uint32_t WindowLowest8(const uint64_t* table);
// After the window slid: the largest value not above `previousHighest` that is still counted
// (called when a sample equal to it left and no larger one came in).
uint32_t NextHighest8(const uint64_t* table, uint32_t previousHighest);
// The smallest counted value, from the previous one, the smallest value that came in and whether
// a sample equal to the previous one left.
uint32_t NextLowest8(const uint64_t* table, uint32_t previousLowest, uint32_t smallestAdded,
                     bool removed);

// 16-bit counts in two levels: 256 tables, one per high byte (bucket), each of
// kLevelTableEntries counts: 256 by low byte, then the bucket's total. The tables must start
// cleared; FillWindowHistogram16 clears the buckets it finds in use before counting afresh.
constexpr int32_t kLevelTableEntries = 257;
inline void AddWindowSample16(uint64_t* const* tables, uint32_t v, uint64_t times) {
  tables[v >> 8][v & 255] += times;
  tables[v >> 8][256] += times;
}
inline void RemoveWindowSample16(uint64_t* const* tables, uint32_t v, uint64_t times) {
  tables[v >> 8][v & 255] -= times;
  tables[v >> 8][256] -= times;
}
// As FillWindowHistogram, over 16-bit working rows.
int32_t FillWindowHistogram16(uint8_t* const* view, int64_t first, uint64_t* const* tables,
                              int64_t h, int64_t afterCount, int32_t n, int32_t width,
                              int32_t channel, int32_t channels,
                              const uint64_t* rowWeights = nullptr);
// The extremes as bucket (high byte) and low byte; the Next forms as their 8-bit counterparts.
void WindowHighest16(uint64_t* const* tables, uint32_t* bucket, uint32_t* low);
void WindowLowest16(uint64_t* const* tables, uint32_t* bucket, uint32_t* low);
void NextHighest16(uint64_t* const* tables, uint32_t previousBucket, uint32_t previousLow,
                   bool removed, uint32_t* bucket, uint32_t* low);
void NextLowest16(uint64_t* const* tables, uint32_t previousBucket, uint32_t previousLow,
                  uint32_t smallestAdded, bool removed, uint32_t* bucket, uint32_t* low);

// Calls visit(column, count) for the columns lo .. hi held to 0 .. width - 1 (width >= 1): the
// columns beyond an edge come as one visit of the edge column with their count.
template <class Visit>
inline void ForEachHeldColumn(int64_t lo, int64_t hi, int32_t width, Visit visit) {
  if (hi < lo) return;
  const int64_t last = static_cast<int64_t>(width) - 1;
  if (hi < 0) return visit(int64_t{0}, static_cast<uint64_t>(hi - lo + 1));
  if (lo > last) return visit(last, static_cast<uint64_t>(hi - lo + 1));
  if (lo < 0) visit(int64_t{0}, static_cast<uint64_t>(-lo));
  const int64_t a = lo < 0 ? 0 : lo, b = hi > last ? last : hi;
  for (int64_t c = a; c <= b; ++c) visit(c, uint64_t{1});
  if (hi > last) visit(last, static_cast<uint64_t>(hi - last));
}

// A bell-shaped blur kernel: 2r + 1 weights (r = trunc(3s)) of a Gaussian with standard
// deviation s, symmetric about entry r; the sum of the weights is returned. The weights are
// scaled so that the peak is as large as 16 bits allow while a sum of 8-bit samples times the
// weights still fits 32 bits. 4294967295 for an s that is not a positive finite number or whose
// kernel would not fit (r above 1 << 20). `weights` must hold 2r + 1 entries.
uint32_t FillBlurKernel(uint16_t* weights, double s);
// The radius FillBlurKernel uses for s: trunc(3s), or -1 for an s it refuses.
int64_t BlurKernelRadius(double s);

// ---- whole-bitmap filters ---------------------------------------------------------------------

// The colored pencil's reference: every sample becomes the largest of its channel over the
// square of radius 1 + level / 50 around it, one 8-bit level brighter (white stays white).
// level 0..100; the bitmap is changed in place with no pass (nothing is reported, no region
// masks it).
int32_t ApplyPencilFilterA(BitmapRecord* bitmap, int32_t level);
// The colored pencil's hatching: every sample becomes the rounded mean of the 2L + 1 samples of
// its channel on the 45-degree diagonal through it, L = 2 + level / 8.
int32_t ApplyPencilFilterB(BitmapRecord* bitmap, int32_t level);
// Tests put their own transforms in place of the two pencil filters (null puts the library's
// back), so that the pencil's arithmetic can be checked on copies of known content.
using PencilFilter = int32_t (*)(BitmapRecord* bitmap, int32_t level);
void OverridePencilFilters(PencilFilter a, PencilFilter b);

// The extended pencil's filters. Both change the bitmap in place with no pass; on a bitmap with a
// region only the region's pixels change.
// Sharpening: o + amount x (o - the mean of its 3 x 3 square) / 250, amount 0..1000.
int32_t ApplyAmountFilter(BitmapRecord* bitmap, uint32_t amount, int32_t reserved);
// A stroke along `angle` (hundredths of a degree, counter-clockwise from the right): each sample
// becomes the rounded mean of the amount + 1 (amount rounded down to even) nearest samples on the
// line through it.
int32_t ApplyDirectionalFilter(BitmapRecord* bitmap, uint32_t amount, int32_t angle, int32_t mode);
