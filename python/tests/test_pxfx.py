"""The Python layer: every catalog effect on arrays and Pillow images, layouts worked in place or
copied, parameters checked, regions, progress, stops, Ctrl-C and threads."""
import os
import signal
import threading

import numpy as np
import pytest

import pxfx
from pxfx import _native


def picture(shape, dtype=np.uint8, seed=1):
    rng = np.random.default_rng(seed)
    top = 256 if dtype == np.uint8 else 65536
    ramp = (np.add.outer(np.arange(shape[0]) * 7, np.arange(shape[1]) * 3) % top).astype(dtype)
    if len(shape) == 3:
        ramp = np.stack([ramp] * shape[2], axis=2)
    return (ramp ^ rng.integers(0, 32, shape).astype(dtype)).astype(dtype)


@pytest.fixture(autouse=True)
def nothing_left_behind():
    before = _native.PxLiveAllocationCount()
    yield
    assert _native.PxLiveAllocationCount() == before


@pytest.mark.parametrize("name", sorted(pxfx.effects))
def test_every_effect_same_bytes_in_place_strided_and_through_pillow(name):
    from PIL import Image

    function = getattr(pxfx, name.replace("-", "_"))
    base = picture((37, 53, 3))
    in_place = base.copy()
    address = in_place.ctypes.data
    assert function(in_place, seed=7) is in_place
    assert in_place.ctypes.data == address
    # Columns two apart cannot be read where they are: copied, worked on, copied back.
    wide = np.zeros((37, 106, 3), np.uint8)
    wide[:, ::2] = base
    function(wide[:, ::2], seed=7)
    assert np.array_equal(wide[:, ::2], in_place)
    assert not wide[:, 1::2].any()
    # A window of a larger array has a longer row stride and is worked on where it is.
    frame = np.full((41, 60, 3), 9, np.uint8)
    frame[2:39, 3:56] = base
    function(frame[2:39, 3:56], seed=7)
    assert np.array_equal(frame[2:39, 3:56], in_place)
    assert (frame[:2] == 9).all() and (frame[:, 56:] == 9).all()
    pil = function(Image.fromarray(base), seed=7)
    assert pil.mode == "RGB" and np.array_equal(np.asarray(pil), in_place)
    untouched = base.copy()
    out = function(untouched, seed=7, copy=True)
    assert np.array_equal(untouched, base) and np.array_equal(out, in_place)


@pytest.mark.parametrize("shape,dtype", [((30, 40), np.uint8), ((30, 40, 1), np.uint8), ((30, 40), np.uint16),
                                         ((30, 40, 3), np.uint16), ((30, 40, 4), np.uint8),
                                         ((30, 40, 4), np.uint16)])
def test_formats_and_alpha(shape, dtype):
    img = picture(shape, dtype)
    out = pxfx.swirl(img, angle=5000, copy=True)
    assert out.dtype == dtype and out.shape == shape
    assert not np.array_equal(out, img)
    if len(shape) == 3 and shape[2] == 4:
        assert np.array_equal(out[..., 3], img[..., 3]), "alpha is kept as stored"


def test_gray_sixteen_bits_through_pillow():
    from PIL import Image

    img = picture((20, 30), np.uint16)
    out = pxfx.ripple(Image.fromarray(img))
    assert out.mode == "I;16"
    assert np.array_equal(np.asarray(out), pxfx.ripple(img.copy()))


def test_parameters_checked_before_the_call():
    img = picture((10, 10, 3))
    with pytest.raises(ValueError, match=r"angle must be in -2147483648\.\.2147483647"):
        pxfx.swirl(img, angle=1 << 40)
    with pytest.raises(TypeError, match="no_such"):
        pxfx.swirl(img, no_such=1)
    with pytest.raises(ValueError, match="center is a point"):
        pxfx.swirl(img, center=3)
    with pytest.raises(ValueError, match="uint8 or uint16"):
        pxfx.swirl(img.astype(np.float32))
    with pytest.raises(ValueError, match="color"):
        pxfx.polar(img, color="#12345")
    with pytest.raises(pxfx.Error) as refused:
        pxfx.swirl(img, center=(500, 500))
    assert refused.value.status < 0 and refused.value.status_name.startswith("STATUS_")


def test_colours_in_every_spelling():
    img = picture((20, 30, 3))
    reference = pxfx.polar(img, color=0x336699, copy=True)
    for spelling in ("#996633", (0x99, 0x66, 0x33)):
        assert np.array_equal(pxfx.polar(img, color=spelling, copy=True), reference)


def test_regions_limit_the_change():
    img = picture((40, 50, 3))
    rect = pxfx.swirl(img, angle=9000, region=(10, 5, 20, 25), copy=True)
    changed = np.any(rect != img, axis=2)
    assert changed[5:30, 10:30].any() and not changed[:5].any() and not changed[:, 30:].any()
    mask = np.zeros((40, 50), bool)
    mask[::2] = True
    masked = pxfx.swirl(img, angle=9000, region=mask, copy=True)
    assert np.array_equal(masked[1::2], img[1::2]) and not np.array_equal(masked[::2], img[::2])
    ellipse = pxfx.swirl(img, angle=9000, ellipse=(0, 0, 50, 40), copy=True)
    assert np.array_equal(ellipse[0, 0], img[0, 0])


def test_progress_and_stops():
    img = picture((60, 80, 3))
    seen = []
    pxfx.wave(img, progress=seen.append, copy=True)
    assert seen == sorted(seen) and seen[-1] == 100
    calls = []
    with pytest.raises(pxfx.Cancelled) as stopped:
        pxfx.wave(img, progress=lambda p: calls.append(p) or len(calls) < 3)
    assert stopped.value.status == 2 and len(calls) == 3

    def broken(percent):
        raise RuntimeError("host failure")

    with pytest.raises(RuntimeError, match="host failure"):
        pxfx.wave(img, progress=broken)


def test_ctrl_c_stops_the_effect():
    img = picture((400, 400, 3))
    seen = []

    def interrupt(percent):
        seen.append(percent)
        if len(seen) == 2:
            signal.raise_signal(signal.SIGINT)  # Ctrl-C, delivered to this thread

    # The interpreter's own Ctrl-C handler, whatever an earlier test (a Dask cluster) left.
    previous = signal.signal(signal.SIGINT, signal.default_int_handler)
    try:
        with pytest.raises(KeyboardInterrupt):
            pxfx.swirl(img, progress=interrupt)
    finally:
        signal.signal(signal.SIGINT, previous)
    assert 2 <= len(seen) < 100


def test_threads_run_effects_apart():
    names = ["swirl", "wave", "ripple", "tunnel"]
    base = picture((120, 160, 3))
    alone = {n: getattr(pxfx, n)(base, copy=True) for n in names}
    results, progress = {}, {n: [] for n in names}

    def run(n):
        results[n] = getattr(pxfx, n)(base, copy=True, progress=progress[n].append)

    threads = [threading.Thread(target=run, args=(n,)) for n in names]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for n in names:
        assert np.array_equal(results[n], alone[n])
        assert progress[n] == sorted(progress[n]) and progress[n][-1] == 100


def test_the_interpreter_runs_while_an_effect_does():
    img = picture((1500, 1500, 3))
    started, ticks = threading.Event(), [0]

    def run():
        started.set()
        pxfx.swirl(img, angle=9000)

    worker = threading.Thread(target=run)
    worker.start()
    started.wait()
    while worker.is_alive():
        ticks[0] += 1
    worker.join()
    assert ticks[0] > 100


def test_docstrings_and_signatures_come_from_the_catalog():
    import inspect

    sig = inspect.signature(pxfx.swirl)
    assert "angle" in sig.parameters and sig.parameters["angle"].default == 400
    assert "1/100 degree" in pxfx.swirl.__doc__
    assert set(pxfx.effects) >= {"swirl", "wave", "aging"}


def test_pip_installs_the_package_offline(tmp_path):
    import subprocess
    import sys

    venv = tmp_path / "venv"
    if subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", str(venv)]).returncode != 0:
        pytest.skip("no venv module")
    source = os.path.join(os.path.dirname(__file__), "..")
    subprocess.run([str(venv / "bin" / "pip"), "install", "-q", "--no-index", source], check=True)
    env = dict(os.environ, PYTHONPATH="")
    out = subprocess.run([str(venv / "bin" / "python"), "-c", "import pxfx; print(pxfx.__file__, len(pxfx.effects))"],
                         check=True, capture_output=True, text=True, env=env, cwd=str(tmp_path)).stdout
    assert str(venv) in out


def test_a_second_picture_as_an_array_or_an_image():
    from PIL import Image

    img = picture((40, 60, 3))
    weave = picture((16, 16), seed=3)
    own = pxfx.canvas(img, copy=True)
    given = pxfx.canvas(img, texture=weave, copy=True)
    assert not np.array_equal(own, given)
    assert np.array_equal(pxfx.canvas(img, texture=Image.fromarray(weave), copy=True), given)
    assert np.array_equal(pxfx.canvas(img, texture=np.asfortranarray(weave), copy=True), given)
