// Colored pencil: turns the picture into a colored-pencil drawing. Two copies of the bitmap are
// transformed whole by the pencil filters of the image-utility layer at filterLevel (0..100):
// copy A becomes each sample's reference (its brightest neighbour), copy B the picture smeared
// along the diagonal. Every sample o at most its reference a is then redrawn from
// d = max(|a - o|, |b - o|): little difference pushes it towards the white of the paper, a large
// one darkens it into a stroke; `amount` (0..100) is the share of that change applied. A sample
// above its reference, or with no difference at all, keeps its value. Rows are taken in the
// bitmap's own orientation and from their first pixel up to the processed rectangle's right edge;
// a region pass keeps the pixels outside the region.
#include <cmath>
#include <cstdint>

#include "framework/framework.h"
#include "pxfx/effects.h"

namespace {

using namespace pxfx;

constexpr const char* kFile = "Common/ColoredPencil";

// A scratch record of our own: its pixels (when it got any), then the record, on every path.
class CopyRecord {
 public:
  ~CopyRecord() {
    if (!record_) return;
    if (IsAllocated(record_)) FreeBitmap(record_);
    FreeTracked(record_, line_, kFile);
  }
  BitmapRecord* Alloc(int line) {
    line_ = line;
    record_ = static_cast<BitmapRecord*>(AllocTracked(1, sizeof(BitmapRecord), line, kFile));
    if (record_) FillBytes(record_, 0, sizeof(BitmapRecord));
    return record_;
  }
  operator BitmapRecord*() const { return record_; }

 private:
  BitmapRecord* record_ = nullptr;
  int line_ = 0;
};

template <class S, uint32_t M>
void CombineRow(S* target, const S* copyA, const S* copyB, size_t samples, double share, double K) {
  for (size_t i = 0; i < samples; ++i) {
    const uint32_t o = target[i], a = copyA[i], b = copyB[i];
    if (o > a) continue;
    const uint32_t da = a - o, db = b > o ? b - o : o - b;
    const uint32_t d = da > db ? da : db;
    if (d == 0) continue;
    const double f = 1.0 / (d / std::sqrt(o + 1.0) / K + 1.0);
    // o x d reaches 2^32 for 16-bit samples: formed in 64 bits, divided as a real number.
    const double od = static_cast<double>(static_cast<uint64_t>(o) * d);
    const double v = (f * (M - o) - od / M) * share + o;
    target[i] = static_cast<S>(v < 0.0 ? 0.0 : v > M ? M : v);
  }
}

int32_t PencilEffect(BitmapRecord* bitmap, uint32_t amount, uint32_t filterLevel) {
  CopyRecord copyA, copyB;
  if (!copyA.Alloc(__LINE__) || !copyB.Alloc(__LINE__)) return STATUS_NO_MEMORY;
  int32_t status = CopyBitmap(copyA, bitmap, PX_BITMAP_RECORD_SIZE);
  if (status != STATUS_OK) return status;
  status = CopyBitmap(copyB, bitmap, PX_BITMAP_RECORD_SIZE);
  if (status != STATUS_OK) return status;

  RECT rect{0, 0, bitmap->Width, bitmap->Height};
  GetRegionBounds(bitmap, nullptr, &rect);

  // Declared in reverse of the release order: buffers go before their contexts, the contexts
  // (target, A, B) before the copies.
  RowAccessGuard accessB, accessA, target;
  if ((status = accessB.Open(copyB, 2)) != STATUS_OK) return status;
  if ((status = accessA.Open(copyA, 2)) != STATUS_OK) return status;
  if ((status = target.Open(bitmap, 2)) != STATUS_OK) return status;
  const int32_t bits = RowBitsPerChannel(target);
  const int32_t channels = RowChannels(target);
  Tracked<uint8_t> rowB(kFile), rowA(kFile), rowT(kFile);
  if (!rowT.Adopt(AllocRowBuffer(target), __LINE__)) return STATUS_NO_MEMORY;
  if (!rowA.Adopt(AllocRowBuffer(accessA), __LINE__)) return STATUS_NO_MEMORY;
  if (!rowB.Adopt(AllocRowBuffer(accessB), __LINE__)) return STATUS_NO_MEMORY;

  status = BitmapHasRegion(bitmap) ? BeginRegionPass(target) : BeginPass(target);
  if (status != STATUS_OK) return status;
  {
    CallbackGuard quiet;
    status = ApplyPencilFilterB(copyB, static_cast<int32_t>(filterLevel));
  }
  if (status != STATUS_OK) return status;
  {
    CallbackGuard quiet;
    status = ApplyPencilFilterA(copyA, static_cast<int32_t>(filterLevel));
  }
  if (status != STATUS_OK) return status;

  const double share = amount / 100.0;
  // Samples from the row's first pixel up to the rectangle's right edge; never past the row.
  const int64_t right = rect.right < bitmap->Width ? rect.right : bitmap->Width;
  const size_t samples = right > 0 ? static_cast<size_t>(right) * static_cast<size_t>(channels) : 0;
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    if ((status = ReadRow(target, rowT, y, 0, 0)) != STATUS_OK) return status;
    if ((status = ReadRow(accessB, rowB, y, 0, 0)) != STATUS_OK) return status;
    if ((status = ReadRow(accessA, rowA, y, 0, 0)) != STATUS_OK) return status;
    if (bits == 16)
      CombineRow<uint16_t, 65535>(
          reinterpret_cast<uint16_t*>(rowT.get()), reinterpret_cast<const uint16_t*>(rowA.get()),
          reinterpret_cast<const uint16_t*>(rowB.get()), samples, share, 48.0);
    else
      CombineRow<uint8_t, 255>(rowT, rowA, rowB, samples, share, 3.0);
    if ((status = WriteRow(target, rowT, y, 0, 0)) != STATUS_OK) return status;
  }
  NotifyBitmapChanged(bitmap);
  return STATUS_OK;
}

}  // namespace

extern "C" PXFX_API int32_t PXFX_CALL Px_ColoredPencilBitmap(BitmapRecord* bitmap, uint32_t amount,
                                                             uint32_t filterLevel, uint32_t flags) {
  if (!bitmap) return STATUS_NULL_BITMAP;
  if (HasBadStructSize(bitmap)) return STATUS_BAD_STRUCT_SIZE;
  if (IsGray32(bitmap)) return STATUS_UNSUPPORTED_FORMAT;
  if (flags != 0) return STATUS_BAD_PARAMETER;
  if (amount == 0) {
    CompleteUnchanged();
    return STATUS_OK;
  }
  if (HasRefusedStorage(bitmap)) return STATUS_UNSUPPORTED_STORAGE;
  if (filterLevel > 100) return STATUS_BAD_PARAMETER;
  if (amount > 100) return STATUS_BAD_PARAMETER;
  return PencilEffect(bitmap, amount, filterLevel);
}
