// Working rows over long rows: every stored format, every access flag and every orientation,
// with and without a region, against the conversion worked out pixel by pixel here. The row
// layer converts whole rows at a time by format; this holds each of those routines to the
// per-pixel rules (sample order, depth scaling, the gray level, 12-bit levels, kept alpha,
// masked pixels).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "imageutil/imageutil.h"
#include "kernel/kernel.h"
#include "pxfx/host.h"
#include "support/bitmaps.h"

namespace {

struct RowFormat {
  int32_t bpp, order;
  const char* name;
};
constexpr RowFormat kRowFormats[] = {
    {8, PX_ORDER_RGB, "gray8"},   {12, PX_ORDER_GRAY, "gray12"}, {16, PX_ORDER_GRAY, "gray16"},
    {24, PX_ORDER_RGB, "rgb24"},  {24, PX_ORDER_BGR, "bgr24"},   {32, PX_ORDER_RGB, "rgba32"},
    {32, PX_ORDER_BGR, "bgra32"}, {48, PX_ORDER_RGB, "rgb48"},   {48, PX_ORDER_BGR, "bgr48"},
    {64, PX_ORDER_RGB, "rgba64"}, {64, PX_ORDER_BGR, "bgra64"},
};

uint32_t Get16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }
void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// A host pixel as blue, green, red (or gray in all three) at its own depth: 8 or 16 bits.
struct Pixel {
  uint32_t b, g, r;
  int bits;
  bool gray;
};

Pixel FromHost(const RowFormat& f, const uint8_t* p) {
  if (f.bpp == 8) return {p[0], p[0], p[0], 8, true};
  if (f.bpp == 12 || f.bpp == 16) {
    uint32_t v = Get16(p);
    if (f.bpp == 12) v = (v > 4095 ? 4095 : v) * 16;
    return {v, v, v, 16, true};
  }
  const bool rgb = f.order == PX_ORDER_RGB;
  uint32_t s[3];
  for (int i = 0; i < 3; ++i) s[i] = f.bpp <= 32 ? p[i] : Get16(p + 2 * i);
  return {rgb ? s[2] : s[0], s[1], rgb ? s[0] : s[2], f.bpp <= 32 ? 8 : 16, false};
}

uint32_t Rescale(uint32_t v, int from, int to) {
  if (from == to) return v;
  return from == 8 ? v * 257 : v >> 8;
}

uint32_t GrayLevel(uint32_t b, uint32_t g, uint32_t r) { return (2 * r + 5 * g + b + 4) / 8; }

// Writes working samples (`channels` at `bits`) into a host pixel; alpha stays.
void ToHost(const RowFormat& f, const uint32_t* w, int32_t channels, int32_t bits, uint8_t* p) {
  uint32_t b = w[0], g = channels == 3 ? w[1] : w[0], r = channels == 3 ? w[2] : w[0];
  if (f.bpp <= 16) {
    const uint32_t level = channels == 3 ? GrayLevel(b, g, r) : w[0];
    if (f.bpp == 8)
      p[0] = static_cast<uint8_t>(Rescale(level, bits, 8));
    else
      Put16(p, Rescale(level, bits, 16) >> (f.bpp == 12 ? 4 : 0));
    return;
  }
  const int depth = f.bpp <= 32 ? 8 : 16;
  b = Rescale(b, bits, depth);
  g = Rescale(g, bits, depth);
  r = Rescale(r, bits, depth);
  const bool rgb = f.order == PX_ORDER_RGB;
  const uint32_t s[3] = {rgb ? r : b, g, rgb ? b : r};
  for (int i = 0; i < 3; ++i) {
    if (depth == 8)
      p[i] = static_cast<uint8_t>(s[i]);
    else
      Put16(p + 2 * i, s[i]);
  }
}

TEST(Rows, LongRowsOfEveryFormatFlagAndOrientation) {
  constexpr int32_t kW = 37, kH = 11;  // odd sizes, so no row is a whole number of vectors
  for (const RowFormat& f : kRowFormats) {
    for (uint32_t flags : {2u, 18u, 258u}) {
      // Rows stored in one orientation and viewed in each of the eight: the view steps through
      // memory forwards, backwards and down the stored columns.
      for (int32_t stored : {1, 6}) {
        for (int32_t vp = 1; vp <= 8; ++vp) {
          for (int masked = 0; masked < 2; ++masked) {
            SCOPED_TRACE(std::string(f.name) + " flags " + std::to_string(flags) + " stored " +
                         std::to_string(stored) + " vp " + std::to_string(vp) +
                         (masked ? " masked" : ""));
            BitmapRecord b;
            std::memset(&b, 0, sizeof b);
            ASSERT_EQ(PxBitmapCreate(&b, kW, kH, f.bpp, f.order, stored), STATUS_OK);
            ASSERT_EQ(PxSetViewPerspective(&b, vp), STATUS_OK);
            const int32_t w = b.Width, h = b.Height;
            const int32_t hostBytes = PxBitmapRowBytes(&b) / w;
            std::vector<uint8_t> host(static_cast<size_t>(PxBitmapRowBytes(&b)));
            std::vector<std::vector<uint8_t>> before;
            for (int32_t y = 0; y < h; ++y) {
              for (size_t i = 0; i < host.size(); ++i)
                host[i] =
                    static_cast<uint8_t>(pxtest::Hash(static_cast<uint32_t>(y * 4099 + i + f.bpp)));
              // Some 12-bit values above 4095 too: they read as the top level.
              ASSERT_EQ(PxBitmapSetRow(&b, y, host.data()), STATUS_OK);
              ASSERT_EQ(PxBitmapGetRow(&b, y, host.data()), STATUS_OK);
              before.push_back(host);
            }
            std::vector<uint8_t> mask(static_cast<size_t>(w) * h, 1);
            if (masked) {
              for (size_t i = 0; i < mask.size(); ++i)
                mask[i] = (pxtest::Hash(static_cast<uint32_t>(i)) & 3) != 0;
              ASSERT_EQ(PxSetRegionMask(&b, mask.data(), w), STATUS_OK);
            }
            RowAccess* ctx = nullptr;
            ASSERT_EQ(OpenRowAccess(&b, &ctx, flags), STATUS_OK);
            const int32_t channels = RowChannels(ctx), bits = RowBitsPerChannel(ctx);
            ASSERT_EQ(BeginPass(ctx), STATUS_OK);
            void* buffer = AllocRowBuffer(ctx);
            ASSERT_NE(buffer, nullptr);
            auto* row = static_cast<uint8_t*>(buffer);
            for (int32_t y = 0; y < h; ++y) {
              ASSERT_EQ(ReadRow(ctx, buffer, y, 0, 0), STATUS_OK);
              std::vector<uint8_t> expected = before[static_cast<size_t>(y)];
              for (int32_t x = 0; x < w; ++x) {
                const Pixel px = FromHost(
                    f, &before[static_cast<size_t>(y)][static_cast<size_t>(x) * hostBytes]);
                uint32_t want[3];
                if (channels == 1) {
                  want[0] = Rescale(px.gray ? px.b : GrayLevel(px.b, px.g, px.r), px.bits, bits);
                } else {
                  want[0] = Rescale(px.b, px.bits, bits);
                  want[1] = Rescale(px.g, px.bits, bits);
                  want[2] = Rescale(px.r, px.bits, bits);
                }
                uint32_t written[3];
                for (int32_t c = 0; c < channels; ++c) {
                  const size_t at = static_cast<size_t>(x * channels + c) * (bits / 8);
                  const uint32_t got = bits == 8 ? row[at] : Get16(row + at);
                  ASSERT_EQ(got, want[c]) << "x " << x << " y " << y << " sample " << c;
                  written[c] = pxtest::Hash(static_cast<uint32_t>(x * 131 + y * 7 + c)) &
                               (bits == 8 ? 0xFF : 0xFFFF);
                  if (bits == 8)
                    row[at] = static_cast<uint8_t>(written[c]);
                  else
                    Put16(row + at, written[c]);
                }
                if (mask[static_cast<size_t>(y) * w + x])
                  ToHost(f, written, channels, bits, &expected[static_cast<size_t>(x) * hostBytes]);
              }
              ASSERT_EQ(WriteRow(ctx, buffer, y, 0, 0), STATUS_OK);
              ASSERT_EQ(PxBitmapGetRow(&b, y, host.data()), STATUS_OK);
              ASSERT_EQ(host, expected) << "row " << y;
            }
            FreeTracked(buffer, __LINE__, "test");
            CloseRowAccess(ctx);
            PxBitmapFree(&b);
          }
        }
      }
    }
  }
}

}  // namespace
