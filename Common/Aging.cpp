// Aging: the old-film look. Every pixel of the processed rectangle gets random grain and loses a
// quarter of its contrast; optional defects (vertical and horizontal scratches, dust specks,
// pits drawn as short random walks) are first marked in a byte mask the size of the rectangle
// and then either invert the pixel or paint it with the defect's colour. Lengths are in pixels,
// densities in defects per thousand pixels. The rows are taken in the bitmap's own orientation.
// The generator is seeded from the calendar clock whenever a mask is needed, so two calls differ;
// without defects the grain continues the generator's sequence.
// Marking can take long (a million pits walking thousands of steps each): it tells the host 0 %
// every kMarkingReport steps, so that the host can stop it, and the pits walk at most
// kPitStepsPerByte steps per mask byte in all, after which no further pit is drawn.
#include <cstdint>

#include "framework/framework.h"
#include "pxfx/effects.h"

namespace {

using namespace pxfx;

constexpr const char* kFile = "Common/Aging";

constexpr uint32_t kVerticalScratches = 0x01;
constexpr uint32_t kHorizontalScratches = 0x02;
constexpr uint32_t kDust = 0x04;
constexpr uint32_t kPits = 0x08;
constexpr uint32_t kPaintScratches = 0x10;
constexpr uint32_t kPaintDust = 0x20;
constexpr uint32_t kPaintPits = 0x40;
constexpr uint32_t kDefectFlags = kVerticalScratches | kHorizontalScratches | kDust | kPits;

constexpr uint8_t kScratchMark = 1;
constexpr uint8_t kDustMark = 2;
constexpr uint8_t kPitMark = 4;

// rand() gives 0..32767, so rows and columns beyond that can never start a scratch.
constexpr int32_t kRandRange = 32768;

// Steps of the marking (bytes marked, start draws, pit steps) between two reports to the host.
constexpr int64_t kMarkingReport = int64_t{1} << 18;
// The pits' total walk, in steps per byte of the mask: far beyond what covers the mask (a full
// walk of every suggested size and density takes about 50), yet a bound however large the
// density and the size.
constexpr int64_t kPitStepsPerByte = 64;

struct AgingParams {
  uint32_t hScratchCount, vScratchCount, maxScratchLength;
  uint32_t dustDensity, pitDensity, maxPitSize;
  Rgb scratch, dust, pit;
  uint32_t flags;
};

// The defect mask: h rows of w bytes, mask coordinates (row r, column c).
class DefectMask {
 public:
  DefectMask(uint8_t** rows, int32_t w, int32_t h) : rows_(rows), w_(w), h_(h) {
    reachableRows_ = h < kRandRange ? h : kRandRange;
    reachableColumns_ = w < kRandRange ? w : kRandRange;
    pitSteps_ = kPitStepsPerByte * w * h;
    BeginProgress(progress_);
  }

  // STATUS_OK, or the host's answer that stopped the marking.
  int32_t status() const { return status_; }

  void MarkScratches(const AgingParams& p) {
    const uint32_t L = p.maxScratchLength;
    if (p.flags & kVerticalScratches) {
      for (uint32_t i = 0; i < p.vScratchCount; ++i) {
        int32_t r, c;
        if (!FindScratchStart(&r, &c)) return;
        const uint32_t len = L - (static_cast<uint32_t>(Rand()) % (L / 2));
        for (uint32_t k = 0; k < len && r + static_cast<int64_t>(k) < h_; ++k)
          MarkScratch(r + static_cast<int32_t>(k), c);
        if (!Going(len)) return;
      }
    }
    if (p.flags & kHorizontalScratches) {
      for (uint32_t i = 0; i < p.hScratchCount; ++i) {
        int32_t r, c;
        if (!FindScratchStart(&r, &c)) return;
        const uint32_t len = L - (static_cast<uint32_t>(Rand()) % (L / 2));
        for (uint32_t k = 0; k < len && c + static_cast<int64_t>(k) < w_; ++k)
          MarkScratch(r, c + static_cast<int32_t>(k));
        if (!Going(len)) return;
      }
    }
  }

  void MarkDust(uint32_t density) {
    if (density == 1000) {
      SetAll(kDustMark);
      return;
    }
    const uint32_t n = density * static_cast<uint32_t>(w_) * static_cast<uint32_t>(h_) / 1000;
    for (uint32_t i = 0; i < n; ++i) {
      const int32_t r = Rand() % h_;
      const int32_t c = Rand() % w_;
      rows_[r][c] |= kDustMark;
      if (!Going(1)) return;
    }
  }

  void MarkPits(uint32_t density, uint32_t maxPitSize) {
    if (density == 1000) {
      SetAll(kPitMark);
      return;
    }
    const uint32_t n = density * static_cast<uint32_t>(w_) * static_cast<uint32_t>(h_) / 1000;
    for (uint32_t i = 0; i < n; ++i) {
      int32_t r = Rand() % h_;
      int32_t c = Rand() % w_;
      const uint32_t len = static_cast<uint32_t>(Rand()) % maxPitSize;
      uint32_t k = 0;
      for (; k < len && r >= 0 && r < h_ && c >= 0 && c < w_ && k < pitSteps_; ++k) {
        rows_[r][c] |= kPitMark;
        if (Rand() & 1)
          c += Rand() % 3 - 1;
        else
          r += Rand() % 3 - 1;
      }
      pitSteps_ -= k;
      if (!Going(k + 1) || pitSteps_ == 0) return;
    }
  }

 private:
  // Scratches start on unmarked bytes only. When every byte the generator can reach is marked
  // (more scratches than free pixels) there is no start left, and the remaining scratches are
  // given up instead of searching for ever.
  bool FindScratchStart(int32_t* r, int32_t* c) {
    const int64_t reachable = static_cast<int64_t>(reachableRows_) * reachableColumns_;
    if (reachedMarked_ >= reachable) return false;
    // One search draws its row and column from every other state of the generator, and on masks
    // more than 16384 bytes both ways some bytes lie on none of those pairs: a search that has
    // drawn far more often than there are bytes gives up as well. On smaller masks every byte is
    // drawn at least once per few `reachable` draws, so this does not end a search that can end.
    const int64_t limit = 256 * reachable;
    for (int64_t draws = 0; draws < limit; ++draws) {
      *r = Rand() % h_;
      *c = Rand() % w_;
      if (rows_[*r][*c] == 0) return true;
      if ((draws & 0xFFF) == 0xFFF && !Going(0x1000)) return false;
    }
    return false;
  }

  // Counts `steps` steps of the marking; at every kMarkingReport steps the host hears 0 % (the
  // pass that follows reports its own percentages as before) and may stop the marking.
  bool Going(int64_t steps) {
    work_ += steps;
    if (work_ < nextReport_) return true;
    nextReport_ = work_ + kMarkingReport;
    const int32_t answer = ReportPercent(progress_, 0);
    if (answer != STATUS_OK) status_ = answer;
    return status_ == STATUS_OK;
  }

  void MarkScratch(int32_t r, int32_t c) {
    if (rows_[r][c] == 0 && r < reachableRows_ && c < reachableColumns_) ++reachedMarked_;
    rows_[r][c] |= kScratchMark;
  }

  void SetAll(uint8_t value) {
    for (int32_t r = 0; r < h_; ++r) FillBytes(rows_[r], value, static_cast<size_t>(w_));
  }

  uint8_t** rows_;
  int32_t w_, h_;
  int32_t reachableRows_, reachableColumns_;
  int64_t reachedMarked_ = 0;
  int64_t pitSteps_;
  int64_t work_ = 0, nextReport_ = kMarkingReport;
  int32_t status_ = STATUS_OK;
  alignas(8) unsigned char progress_[kProgressRecordBytes];
};

template <class Sample>
void PaintOrInvert(Sample* px, int32_t channels, bool paint, const Rgb& color) {
  constexpr uint32_t kMax = sizeof(Sample) == 1 ? 255u : 65535u;
  if (paint) {
    // A gray pixel takes the blue slot, which holds the gray level.
    PaintWorkingPixel(px, channels, color.b, color);
  } else {
    for (int32_t s = 0; s < channels; ++s) px[s] = static_cast<Sample>(kMax - px[s]);
  }
}

template <class Sample>
void AgeRow(Sample* row, int32_t channels, int32_t left, int32_t right, const uint8_t* mask,
            const AgingParams& p) {
  constexpr uint32_t kFirstMask = sizeof(Sample) == 1 ? 24u : 0x1818u;
  constexpr uint32_t kSecondMask = sizeof(Sample) == 1 ? 16u : 0x1010u;
  for (int32_t x = left; x < right; ++x) {
    Sample* px = row + static_cast<ptrdiff_t>(x) * channels;
    for (int32_t s = 0; s < channels; ++s) {
      const uint32_t first = static_cast<uint32_t>(Rand());
      const uint32_t second = static_cast<uint32_t>(Rand());
      const uint32_t v = px[s];
      px[s] = static_cast<Sample>(v - (v >> 2) + (first & kFirstMask) + (second & kSecondMask));
    }
    if (!mask) continue;
    const uint8_t m = mask[x - left];
    if (m & kScratchMark) PaintOrInvert(px, channels, p.flags & kPaintScratches, p.scratch);
    if (m & kDustMark) PaintOrInvert(px, channels, p.flags & kPaintDust, p.dust);
    if (m & kPitMark) PaintOrInvert(px, channels, p.flags & kPaintPits, p.pit);
  }
}

int32_t AgingWorker(BitmapRecord* bitmap, const AgingParams& p) {
  RowAccessGuard ctx;
  int32_t status = ctx.Open(bitmap, 2);
  if (status != STATUS_OK) return status;
  const int32_t channels = RowChannels(ctx);
  const int32_t bits = RowBitsPerChannel(ctx);
  Tracked<uint8_t> row(kFile);
  if (!row.Adopt(AllocRowBuffer(ctx), __LINE__)) return STATUS_NO_MEMORY;
  const RECT rect = RegionRect(bitmap);
  const int32_t w = rect.right - rect.left;
  const int32_t h = rect.bottom - rect.top;

  TrackedRows mask(kFile);
  if (p.flags & kDefectFlags) {
    if (!mask.Alloc(static_cast<size_t>(h), static_cast<size_t>(w), __LINE__))
      return STATUS_NO_MEMORY;
    Srand(CalendarSeconds());
    // An empty rectangle has no byte to mark (and no row or column to draw).
    if (w > 0 && h > 0) {
      DefectMask marks(mask.get(), w, h);
      if ((p.flags & kPits) && p.pitDensity == 1000) {
        marks.MarkPits(p.pitDensity, p.maxPitSize);
      } else if ((p.flags & kDust) && p.dustDensity == 1000) {
        marks.MarkDust(p.dustDensity);
      } else {
        if (p.flags & (kVerticalScratches | kHorizontalScratches)) marks.MarkScratches(p);
        if ((p.flags & kDust) && marks.status() == STATUS_OK) marks.MarkDust(p.dustDensity);
        if ((p.flags & kPits) && marks.status() == STATUS_OK)
          marks.MarkPits(p.pitDensity, p.maxPitSize);
      }
      if (marks.status() != STATUS_OK) return marks.status();
    }
  }

  status = BitmapHasRegion(bitmap) ? BeginRegionPass(ctx) : BeginPass(ctx);
  if (status != STATUS_OK) return status;
  for (int32_t y = rect.top; y < rect.bottom;) {
    status = ReadRow(ctx, row, y, 0, 0);
    if (status != STATUS_OK) return status;
    const uint8_t* maskRow = mask.get() ? mask[static_cast<size_t>(y - rect.top)] : nullptr;
    if (bits == 16)
      AgeRow(reinterpret_cast<uint16_t*>(row.get()), channels, rect.left, rect.right, maskRow, p);
    else
      AgeRow(row.get(), channels, rect.left, rect.right, maskRow, p);
    status = WriteRow(ctx, row, y, 0, 0);
    if (status != STATUS_OK) return status;
    y += status;
  }
  return STATUS_OK;
}

}  // namespace

extern "C" PXFX_API int32_t PXFX_CALL Px_AgingBitmap(BitmapRecord* bitmap, uint32_t hScratchCount,
                                                     uint32_t vScratchCount,
                                                     uint32_t maxScratchLength,
                                                     uint32_t dustDensity, uint32_t pitDensity,
                                                     uint32_t maxPitSize, COLORREF scratchColor,
                                                     COLORREF dustColor, COLORREF pitColor,
                                                     uint32_t flags) {
  if (!bitmap) return STATUS_NULL_BITMAP;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  if (HasRefusedStorage(bitmap)) return STATUS_UNSUPPORTED_STORAGE;
  if (!IsAllocated(bitmap)) return STATUS_BAD_BITMAP;
  if (flags & 0xFF80) return STATUS_BAD_PARAMETER;

  // All three defect colours follow the working depth: every bitmap with 16-bit working rows
  // (12, 16, 48 and 64 bits per pixel) takes them scaled by 256.
  AgingParams p{hScratchCount, vScratchCount, maxScratchLength, dustDensity, pitDensity,
                maxPitSize, {}, {}, {}, flags};
  if (flags & kPaintScratches) p.scratch = ColorRuleA(bitmap, scratchColor);
  if (flags & kPaintDust) p.dust = ColorRuleA(bitmap, dustColor);
  if (flags & kPaintPits) p.pit = ColorRuleA(bitmap, pitColor);

  if ((flags & (kVerticalScratches | kHorizontalScratches)) && maxScratchLength < 2)
    return STATUS_BAD_PARAMETER;
  if ((flags & kDust) && dustDensity > 1000) return STATUS_BAD_PARAMETER;
  if ((flags & kPits) && (pitDensity > 1000 || maxPitSize == 0)) return STATUS_BAD_PARAMETER;

  return AgingWorker(bitmap, p);
}
