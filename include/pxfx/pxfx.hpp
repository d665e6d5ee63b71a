// pxfx for C++: owning bitmaps and views over host memory, effects called by their catalog names,
// errors as exceptions, progress as a functor and cancellation. Header-only, over the C API.
//
//   pxfx::Bitmap picture(640, 480, 24);
//   pxfx::apply(picture, "swirl", {{"angle", 300}, {"center", pxfx::Point{320, 200}}});
//
// Parameters take the catalog's names (`angle`, `fillColor`) or the tool's (`fill-color`); those
// not given keep their catalog defaults, placed on the bitmap at hand.
#ifndef PXFX_PXFX_HPP
#define PXFX_PXFX_HPP

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "pxfx/catalog.h"
#include "pxfx/effects.h"
#include "pxfx/host.h"

namespace pxfx {

// A status other than STATUS_OK, with its name ("STATUS_OUT_OF_RANGE: swirl: ...").
class Error : public std::runtime_error {
 public:
  Error(int32_t status, const std::string& what)
      : std::runtime_error(std::string(PxStatusName(status)) + (what.empty() ? "" : ": " + what)),
        status_(status) {}
  explicit Error(int32_t status) : Error(status, "") {}
  int32_t status() const noexcept { return status_; }
  const char* statusName() const noexcept { return PxStatusName(status_); }

 private:
  int32_t status_;
};

// The effect stopped because the progress functor or a cancel token asked it to; status() is the
// answer it gave (STATUS_USER_ABORT).
class Cancelled : public Error {
 public:
  explicit Cancelled(int32_t status) : Error(status, "stopped by the host") {}
};

inline void check(int32_t status, const std::string& what = "") {
  if (status != STATUS_OK) throw Error(status, what);
}

struct Point {
  int32_t x, y;
};

// Anything that presents a BitmapRecord: Bitmap and View.
class BitmapBase {
 public:
  BitmapRecord* record() noexcept { return &record_; }
  const BitmapRecord* record() const noexcept { return &record_; }
  int32_t width() const noexcept { return record_.Width; }
  int32_t height() const noexcept { return record_.Height; }
  int32_t bitsPerPixel() const noexcept { return record_.BitsPerPixel; }
  int32_t rowBytes() const noexcept { return PxBitmapRowBytes(&record_); }

  // Rows in the host layout PxBitmapRowBytes describes.
  void getRow(int32_t y, void* pixels) const {
    check(PxBitmapGetRow(&record_, y, pixels), "getRow");
  }
  void setRow(int32_t y, const void* pixels) {
    check(PxBitmapSetRow(&record_, y, pixels), "setRow");
  }

  void setRegion(const RECT& rect) { check(PxSetRegionRect(&record_, &rect), "setRegion"); }
  void setEllipse(const RECT& bounds) {
    check(PxSetRegionEllipse(&record_, &bounds), "setEllipse");
  }
  void setMask(const uint8_t* mask, int32_t stride) {
    check(PxSetRegionMask(&record_, mask, stride), "setMask");
  }
  void removeRegion() noexcept { PxRemoveRegion(&record_); }

 protected:
  BitmapBase() noexcept : record_{} {}
  ~BitmapBase() { PxBitmapFree(&record_); }
  BitmapBase(const BitmapBase&) = delete;
  BitmapBase& operator=(const BitmapBase&) = delete;
  void take(BitmapBase& other) noexcept {
    PxBitmapFree(&record_);
    record_ = other.record_;
    other.record_ = BitmapRecord{};
  }
  BitmapRecord record_;
};

// A bitmap whose pixels the library allocated; move-only, freed with it.
class Bitmap : public BitmapBase {
 public:
  Bitmap(int32_t width, int32_t height, int32_t bitsPerPixel = 24,
         int32_t colorOrder = PX_ORDER_RGB) {
    if (bitsPerPixel == 12 || bitsPerPixel == 16) colorOrder = PX_ORDER_GRAY;
    check(PxBitmapCreate(&record_, width, height, bitsPerPixel, colorOrder, 1), "Bitmap");
  }
  Bitmap(Bitmap&& other) noexcept { take(other); }
  Bitmap& operator=(Bitmap&& other) noexcept {
    if (this != &other) take(other);
    return *this;
  }
};

// A bitmap over the host's own rows: effects change them in place; nothing of the host's is freed.
class View : public BitmapBase {
 public:
  View(void* pixels, int32_t width, int32_t height, int32_t stride, int32_t bitsPerPixel,
       int32_t colorOrder = PX_ORDER_RGB) {
    check(PxBitmapWrap(&record_, pixels, width, height, stride, bitsPerPixel, colorOrder), "View");
  }
  View(View&& other) noexcept { take(other); }
  View& operator=(View&& other) noexcept {
    if (this != &other) take(other);
    return *this;
  }
};

// Set from any thread; the running effect stops at its next progress step.
class CancelToken {
 public:
  void cancel() noexcept { cancelled_.store(true); }
  void reset() noexcept { cancelled_.store(false); }
  bool cancelled() const noexcept { return cancelled_.load(); }

 private:
  std::atomic<bool> cancelled_{false};
};

// Percent 0..100; answer false to stop.
using Progress = std::function<bool(int32_t percent)>;

using Value = std::variant<int64_t, Point, std::vector<int32_t>>;

struct Arg {
  Arg(std::string_view n, int v) : name(n), value(int64_t{v}) {}
  Arg(std::string_view n, unsigned v) : name(n), value(int64_t{v}) {}
  Arg(std::string_view n, long v) : name(n), value(int64_t{v}) {}
  Arg(std::string_view n, unsigned long v) : name(n), value(static_cast<int64_t>(v)) {}
  Arg(std::string_view n, long long v) : name(n), value(int64_t{v}) {}
  Arg(std::string_view n, Point v) : name(n), value(v) {}
  Arg(std::string_view n, std::vector<int32_t> v) : name(n), value(std::move(v)) {}
  std::string_view name;
  Value value;
};

namespace detail {

// "fill-color" and "fillColor" name the same parameter.
inline bool SameName(std::string_view catalogName, std::string_view given) {
  size_t i = 0;
  for (size_t j = 0; j < given.size(); ++j) {
    char c = given[j];
    if (c == '-' || c == '_') {
      if (++j >= given.size()) return false;
      c = given[j];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (i >= catalogName.size() || catalogName[i] != c) return false;
    ++i;
  }
  return i == catalogName.size();
}

struct CallbackState {
  const Progress* progress;
  const CancelToken* cancel;
  static int32_t PXFX_CALL Call(int32_t percent, void* userData) {
    auto* self = static_cast<CallbackState*>(userData);
    if (self->cancel && self->cancel->cancelled()) return STATUS_USER_ABORT;
    if (self->progress && *self->progress) {
      try {
        if (!(*self->progress)(percent)) return STATUS_USER_ABORT;
      } catch (...) {
        return STATUS_USER_ABORT;
      }
    }
    return 1;
  }
};

}  // namespace detail

// One catalog entry, looked up once and called as often as wanted.
class Effect {
 public:
  explicit Effect(std::string_view name) : info_(PxFindEffect(std::string(name).c_str())) {
    if (!info_) throw Error(STATUS_BAD_PARAMETER, "no effect named \"" + std::string(name) + "\"");
  }
  const PxEffectInfo& info() const noexcept { return *info_; }
  const char* name() const noexcept { return info_->name; }

  void operator()(BitmapBase& bitmap, std::initializer_list<Arg> args = {},
                  const Progress& progress = {}, const CancelToken* cancel = nullptr) const {
    std::vector<PxParamValue> values(static_cast<size_t>(info_->paramCount) + 1);
    PxDefaultValues(info_, bitmap.record(), values.data());
    for (const Arg& arg : args) set(values, arg);
    detail::CallbackState state{&progress, cancel};
    const bool listen = progress || cancel;
    if (listen) PxSetThreadStatusCallback(&detail::CallbackState::Call, &state);
    const int32_t status = PxInvokeEffect(info_, bitmap.record(), values.data());
    if (listen) PxSetThreadStatusCallback(nullptr, nullptr);
    if (listen && status != STATUS_OK && status > 0) throw Cancelled(status);
    check(status, info_->name);
  }

 private:
  void set(std::vector<PxParamValue>& values, const Arg& arg) const {
    for (int32_t i = 0; i < info_->paramCount; ++i) {
      const PxParamInfo& p = info_->params[i];
      if (!detail::SameName(p.name, arg.name)) continue;
      PxParamValue& v = values[static_cast<size_t>(i)];
      const std::string where = std::string(info_->name) + ": " + p.name;
      if (p.type == PX_PARAM_POINT) {
        const Point* point = std::get_if<Point>(&arg.value);
        if (!point) throw Error(STATUS_BAD_PARAMETER, where + " is a point");
        v.point.x = point->x;
        v.point.y = point->y;
      } else if (p.type == PX_PARAM_LIST) {
        const auto* list = std::get_if<std::vector<int32_t>>(&arg.value);
        if (!list) throw Error(STATUS_BAD_PARAMETER, where + " is a list");
        v.list = list->data();
        v.listCount = static_cast<int32_t>(list->size());
      } else {
        const int64_t* n = std::get_if<int64_t>(&arg.value);
        if (!n) throw Error(STATUS_BAD_PARAMETER, where + " is a number");
        if (*n < p.hardMin || *n > p.hardMax)
          throw Error(STATUS_OUT_OF_RANGE, where + " must be in " + std::to_string(p.hardMin) +
                                               ".." + std::to_string(p.hardMax));
        v.value = *n;
      }
      return;
    }
    throw Error(STATUS_BAD_PARAMETER,
                std::string(info_->name) + " has no parameter \"" + std::string(arg.name) + "\"");
  }
  const PxEffectInfo* info_;
};

// Applies the effect named `effect` (catalog name such as "swirl", or its export name).
inline void apply(BitmapBase& bitmap, std::string_view effect, std::initializer_list<Arg> args = {},
                  const Progress& progress = {}, const CancelToken* cancel = nullptr) {
  const Effect named{effect};
  named(bitmap, args, progress, cancel);
}

}  // namespace pxfx

#endif
