#!/usr/bin/env python3
"""Times pxfx.swirl on a 1920x1080 array from Python (in place: no copy) and four threads running
effects on four arrays at once against one, for comparison with pxfx_bench's C figures.

    PXFX_LIBRARY=build/release/libpxfx.so PYTHONPATH=python python3 bench/python_bench.py
"""
import os
import statistics
import threading
import time

import numpy as np

import pxfx


def best_of(runs, work):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        work()
        times.append(time.perf_counter() - start)
    return min(times), statistics.median(times)


def main():
    rng = np.random.default_rng(1)
    img = rng.integers(0, 255, (1080, 1920, 3), dtype=np.uint8)
    pxfx.swirl(img)  # warm-up
    low, median = best_of(9, lambda: pxfx.swirl(img))
    print(f"pxfx.swirl 1920x1080 in place, main thread: min {low * 1e3:.1f} ms, median {median * 1e3:.1f} ms, "
          f"{2.0736 / low:.1f} MP/s")
    arrays = [img.copy() for _ in range(4)]

    def four_at_once():
        threads = [threading.Thread(target=pxfx.swirl, args=(a,)) for a in arrays]
        for t in threads:
            t.start()
        for t in threads:
            t.join()

    one, _ = best_of(5, lambda: [pxfx.swirl(a) for a in arrays])
    four, _ = best_of(5, four_at_once)
    cores = os.cpu_count() or 1
    print(f"four arrays one after another {one * 1e3:.1f} ms, on four threads {four * 1e3:.1f} ms: "
          f"{one / four:.2f}x (bar: {0.75 * min(4, cores):.2f}x on {cores} cores)")


if __name__ == "__main__":
    main()
