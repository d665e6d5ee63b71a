// Tracked memory: every block the effects and the platform layer hand out is recorded with its
// size and call site, so tests can name a leak, cap the live total and fail any one allocation.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <unordered_map>

#include "kernel/kernel.h"

namespace {

struct BlockInfo {
  size_t size;
  int line;
  const char* file;
};

struct Tracker {
  std::mutex lock;
  std::unordered_map<const void*, BlockInfo> live;
  size_t liveBytes = 0;
  size_t peakBytes = 0;
  size_t limit = 0;
  // Allocations left until the injected failure; 0 when none is pending.
  unsigned failCountdown = 0;
};

// Never destroyed: blocks may still be released from static destructors after main returns.
Tracker& TheTracker() {
  static Tracker* tracker = new Tracker;
  return *tracker;
}

}  // namespace

void* AllocTracked(size_t count, size_t size, int line, const char* file) {
  Tracker& t = TheTracker();
  std::lock_guard<std::mutex> guard(t.lock);
  // An injected failure counts every request, whatever would have become of it, so a test that
  // steps k through a call's allocations meets each one in turn.
  if (t.failCountdown != 0 && --t.failCountdown == 0) return nullptr;
  if (size != 0 && count > std::numeric_limits<size_t>::max() / size) return nullptr;
  const size_t bytes = count * size;
  if (t.limit != 0 && (bytes > t.limit || t.liveBytes > t.limit - bytes)) return nullptr;
  // A zero-byte request still gets a block of its own, so every success is a distinct pointer
  // that FreeTracked accepts.
  void* block = std::malloc(bytes == 0 ? 1 : bytes);
  if (!block) return nullptr;
  t.live.emplace(block, BlockInfo{bytes, line, file});
  t.liveBytes += bytes;
  if (t.liveBytes > t.peakBytes) t.peakBytes = t.liveBytes;
  return block;
}

void* AllocTrackedBlock(size_t size, size_t count, int line, const char* file) {
  return AllocTracked(count, size, line, file);
}

void FreeTracked(void* block, int /*line*/, const char* /*file*/) {
  if (!block) return;
  Tracker& t = TheTracker();
  {
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.live.find(block);
    // A pointer the table does not know was never ours (or is already gone): releasing it
    // would corrupt the heap, so it is left alone.
    if (it == t.live.end()) return;
    t.liveBytes -= it->second.size;
    t.live.erase(it);
  }
  std::free(block);
}

void FillBytes(void* destination, int value, size_t size) {
  if (destination && size) std::memset(destination, value, size);
}

void CopyBytes(void* destination, const void* source, size_t size) {
  if (destination && source && size) std::memcpy(destination, source, size);
}

size_t TrackedLiveCount() {
  Tracker& t = TheTracker();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.live.size();
}

size_t TrackedLiveBytes() {
  Tracker& t = TheTracker();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.liveBytes;
}

size_t TrackedPeakBytes() {
  Tracker& t = TheTracker();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.peakBytes;
}

void TrackedResetPeak() {
  Tracker& t = TheTracker();
  std::lock_guard<std::mutex> guard(t.lock);
  t.peakBytes = t.liveBytes;
}

std::vector<TrackedBlockInfo> TrackedLiveBlocks() {
  Tracker& t = TheTracker();
  std::lock_guard<std::mutex> guard(t.lock);
  std::vector<TrackedBlockInfo> blocks;
  blocks.reserve(t.live.size());
  for (const auto& [block, info] : t.live) blocks.push_back({block, info.size, info.line, info.file});
  return blocks;
}

void TrackedSetLimit(size_t bytes) {
  Tracker& t = TheTracker();
  std::lock_guard<std::mutex> guard(t.lock);
  t.limit = bytes;
}

void TrackedFailAllocation(unsigned k) {
  Tracker& t = TheTracker();
  std::lock_guard<std::mutex> guard(t.lock);
  t.failCountdown = k;
}

bool TrackedFailurePending() {
  Tracker& t = TheTracker();
  std::lock_guard<std::mutex> guard(t.lock);
  return t.failCountdown != 0;
}
