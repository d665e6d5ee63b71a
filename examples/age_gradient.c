/* Ages a generated gradient and prints a few pixels: the smallest useful pxfx host. */
#include <pxfx/effects.h>
#include <pxfx/host.h>
#include <stdio.h>

/* Fills a 64x48 bitmap with a gradient one row at a time, ages it and prints the start of row 24.
   The calendar clock is pinned before the effect runs, and the live block count is read after the
   bitmap is freed. */
int main(void) {
  BitmapRecord bmp;
  unsigned char row[64 * 3];
  int32_t status;
  int x, y;

  if (PxBitmapCreate(&bmp, 64, 48, 24, PX_ORDER_RGB, 1) != STATUS_OK) return 1;
  for (y = 0; y < 48; ++y) {
    for (x = 0; x < 64; ++x) {
      /* The largest values are 63 * 4 = 252 and 47 * 5 = 235, so neither ramp wraps. */
      row[x * 3 + 0] = (unsigned char)(x * 4);
      row[x * 3 + 1] = (unsigned char)(y * 5);
      row[x * 3 + 2] = 128;
    }
    PxBitmapSetRow(&bmp, y, row);
  }
  PxPinCalendarClock(1, 2026);
  status = Px_AgingBitmap(&bmp, 2, 4, 30, 10, 2, 6, 0xE8E8E8, 0x202020, 0x101010, 0x3F);
  printf("aging: %s\n", PxStatusName(status));
  PxBitmapGetRow(&bmp, 24, row);
  printf("row 24 starts with %u %u %u\n", row[0], row[1], row[2]);
  PxBitmapFree(&bmp);
  printf("live tracked blocks: %zu\n", PxLiveAllocationCount());
  return status == STATUS_OK ? 0 : 1;
}
