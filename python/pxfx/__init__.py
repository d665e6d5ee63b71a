"""pxfx: image special effects on numpy arrays and Pillow images.

Every effect of the library is a function of this module, made from the library's own catalog::

    import numpy as np, pxfx
    img = np.zeros((480, 640, 3), np.uint8)
    pxfx.swirl(img, angle=3000, center=(320, 240))      # changes img in place and returns it
    out = pxfx.wave(img, amplitude=8, copy=True)         # leaves img alone

Arrays are uint8 or uint16, gray (H, W) or (H, W, 1), RGB (H, W, 3) or RGBA (H, W, 4). An array
whose rows lie in memory as the library reads them (any row stride, pixels packed within a row) is
worked on where it is, with no copy; any other layout is copied and the result copied back.
Pillow images come back as new images of the same mode.

Keyword arguments are the effect's parameters in snake_case (``fill_color``); ``help(pxfx.swirl)``
lists them with their units, ranges and defaults. Every effect also takes ``region=(x, y, w, h)``
or a boolean mask array of the picture's shape, ``ellipse=(x, y, w, h)``, ``progress=`` (called
with the percentage; return False to stop), ``seed=`` (seeds the generator the effect draws from)
and ``copy=``. Ctrl-C stops the running effect cleanly and raises KeyboardInterrupt. The
interpreter lock is released while an effect runs, so threads run effects in parallel.
"""
import ctypes
import inspect
import re
import threading

import numpy as np

from . import _native as _n

__all__ = ["Error", "Cancelled", "EffectInfo", "ParamInfo", "effects", "apply", "library_path"]

library_path = _n.library_path


class Error(RuntimeError):
    """An effect refused its arguments or failed; ``status`` is the library's code."""

    def __init__(self, status, message):
        super().__init__(f"{_n.status_name(status)}: {message}")
        self.status = status
        self.status_name = _n.status_name(status)


class Cancelled(Error):
    """The progress callback asked the effect to stop."""


_TYPE_NAMES = {_n.PX_PARAM_INT: "int", _n.PX_PARAM_UINT: "int", _n.PX_PARAM_FLAGS: "flags",
               _n.PX_PARAM_COLOR: "color", _n.PX_PARAM_POINT: "point", _n.PX_PARAM_LIST: "list",
               _n.PX_PARAM_BITMAP: "image"}


def _snake(name):
    return re.sub(r"(?<=[a-z0-9])([A-Z])", r"_\1", name).lower()


class ParamInfo:
    """One parameter as the catalog describes it."""

    def __init__(self, index, raw):
        self.index = index
        self.name = raw.name.decode()
        self.keyword = _snake(self.name)
        self.type = raw.type
        self.type_name = _TYPE_NAMES.get(raw.type, f"type {raw.type}")
        self.unit = (raw.unit or b"").decode()
        self.description = (raw.description or b"").decode()
        self.hard_range = (raw.hardMin, raw.hardMax)
        self.suggested_range = (raw.suggestedMin, raw.suggestedMax)
        if raw.type in (_n.PX_PARAM_POINT, _n.PX_PARAM_BITMAP):
            self.default = None  # placed on, or derived from, the picture at hand
        elif raw.type == _n.PX_PARAM_LIST:
            self.default = tuple(raw.defaultList[i] for i in range(raw.defaultListCount))
        else:
            self.default = raw.defaultValue

    def describe(self):
        unit = f" ({self.unit})" if self.unit else ""
        if self.type == _n.PX_PARAM_POINT:
            rng = "(x, y); default: placed on the picture"
        elif self.type == _n.PX_PARAM_BITMAP:
            rng = "an array or Pillow image; default: made from the picture"
        elif self.type == _n.PX_PARAM_LIST:
            rng = f"sequence of ints; default {list(self.default)}"
        else:
            lo, hi = self.hard_range
            shown = hex if self.type in (_n.PX_PARAM_FLAGS, _n.PX_PARAM_COLOR) else str
            rng = f"{shown(lo)}..{shown(hi)}, default {shown(self.default)}"
        return f"{self.keyword} : {self.type_name}{unit}\n    {self.description}; {rng}"


class EffectInfo:
    """One effect as the catalog describes it."""

    def __init__(self, raw_ptr):
        raw = raw_ptr.contents
        self._ptr = raw_ptr
        self.name = raw.name.decode()
        self.function_name = self.name.replace("-", "_")
        self.export_name = raw.exportName.decode()
        self.family = raw.family.decode()
        self.description = raw.description.decode()
        self.params = [ParamInfo(i, _n.PxEffectParam(raw_ptr, i).contents) for i in range(raw.paramCount)]
        self.by_keyword = {p.keyword: p for p in self.params}
        self.by_keyword.update({p.name: p for p in self.params})

    def __repr__(self):
        return f"<pxfx effect {self.name}: {self.description}>"


effects = {}
for _i in range(_n.PxEffectCount()):
    _e = EffectInfo(_n.PxEffectAt(_i))
    effects[_e.name] = _e

_FORMATS = {  # (dtype, channels) -> (bitsPerPixel, ColorOrder)
    (np.dtype(np.uint8), 1): (8, _n.PX_ORDER_RGB),
    (np.dtype(np.uint8), 3): (24, _n.PX_ORDER_RGB),
    (np.dtype(np.uint8), 4): (32, _n.PX_ORDER_RGB),
    (np.dtype(np.uint16), 1): (16, _n.PX_ORDER_GRAY),
    (np.dtype(np.uint16), 3): (48, _n.PX_ORDER_RGB),
    (np.dtype(np.uint16), 4): (64, _n.PX_ORDER_RGB),
}


def _format_of(arr):
    if arr.ndim == 2:
        channels = 1
    elif arr.ndim == 3 and arr.shape[2] in (1, 3, 4):
        channels = arr.shape[2]
    else:
        raise ValueError(f"pxfx: an image is (H, W) or (H, W, 1|3|4), not {arr.shape}")
    key = (np.dtype(arr.dtype.type), channels)
    if key not in _FORMATS or not arr.dtype.isnative:
        raise ValueError(f"pxfx: images are uint8 or uint16 in native byte order, not {arr.dtype}")
    return _FORMATS[key], channels


def _wrappable(arr, channels):
    """Whether the library can read the array's rows where they are."""
    item = arr.dtype.itemsize
    if not arr.flags.writeable or not arr.flags.aligned:
        return False
    if arr.shape[0] > 1 and arr.strides[0] < arr.shape[1] * channels * item:
        return False
    if arr.shape[1] > 1 and arr.strides[1] != channels * item:
        return False
    return arr.ndim == 2 or arr.shape[2] == 1 or arr.strides[2] == item


def _wrap(arr, what):
    """A record over the array's rows; returns it with the array the library works on (the same
    one, or a contiguous copy when the rows cannot be read where they are)."""
    (bpp, order), channels = _format_of(arr)
    work = arr if _wrappable(arr, channels) else np.ascontiguousarray(arr)
    if work is not arr and not work.flags.writeable:
        work = work.copy()
    height, width = work.shape[0], work.shape[1]
    record = _n.BitmapRecord()
    stride = work.strides[0] if height > 1 else width * channels * work.dtype.itemsize
    status = _n.PxBitmapWrap(ctypes.byref(record), work.ctypes.data, width, height, stride, bpp, order)
    if status != _n.STATUS_OK:
        raise Error(status, f"{what}: the array could not be wrapped")
    return record, work


def _as_array(image):
    if isinstance(image, np.ndarray):
        return image
    if hasattr(image, "mode") and hasattr(image, "size"):
        if image.mode not in ("L", "RGB", "RGBA", "I;16"):
            image = image.convert("RGBA" if "A" in image.mode else "RGB")
        return np.array(image)
    raise TypeError("pxfx: images are numpy arrays or Pillow images")


def _color(value, keyword):
    if isinstance(value, str):
        text = value.lstrip("#")
        if len(text) == 3:
            text = "".join(c * 2 for c in text)
        if not re.fullmatch(r"[0-9a-fA-F]{6}", text):
            raise ValueError(f"pxfx: {keyword}: a colour is '#rrggbb', (r, g, b) or 0xBBGGRR, not {value!r}")
        r, g, b = int(text[0:2], 16), int(text[2:4], 16), int(text[4:6], 16)
        return r | (g << 8) | (b << 16)
    if isinstance(value, (tuple, list)):
        if len(value) != 3 or any(not 0 <= int(c) <= 255 for c in value):
            raise ValueError(f"pxfx: {keyword}: (r, g, b) takes three values 0..255, not {value!r}")
        r, g, b = (int(c) for c in value)
        return r | (g << 8) | (b << 16)
    return int(value)


def _rect(value, keyword):
    try:
        x, y, w, h = (int(v) for v in value)
    except (TypeError, ValueError):
        raise ValueError(f"pxfx: {keyword} is (x, y, w, h), not {value!r}") from None
    return _n.RECT(x, y, x + w, y + h)


class _Listener:
    """The calling thread's progress callback for one call: it hears the percentages, turns a False
    answer or an exception (Ctrl-C's KeyboardInterrupt among them) into a stop, and keeps the
    exception to raise once the library has let go of everything."""

    def __init__(self, progress):
        self.progress = progress
        self.error = None
        self.c_callback = _n.STATUS_CALLBACK(self._call)

    def _call(self, percent, _user):
        try:
            if self.progress is not None and self.progress(percent) is False:
                return _n.STATUS_USER_ABORT
            return 1
        except BaseException as e:  # noqa: B902 - a KeyboardInterrupt must stop the effect too
            self.error = e
            return _n.STATUS_USER_ABORT


def _apply_array(effect, arr, region, ellipse, progress, seed, params):
    record, work = _wrap(arr, effect.name)
    height, width = work.shape[0], work.shape[1]
    keep = []  # ctypes objects the call reads, alive until it returns
    others = []  # records of second pictures, freed with the call
    try:
        status = _n.STATUS_OK
        if region is not None and ellipse is not None:
            raise ValueError("pxfx: give region= or ellipse=, not both")
        if isinstance(region, np.ndarray):
            if region.shape[:2] != (height, width):
                raise ValueError(f"pxfx: region mask is {region.shape}, the picture {(height, width)}")
            mask = np.ascontiguousarray(region[..., 0] if region.ndim == 3 else region).astype(np.uint8)
            keep.append(mask)
            status = _n.PxSetRegionMask(ctypes.byref(record), mask.ctypes.data, mask.strides[0])
        elif region is not None:
            status = _n.PxSetRegionRect(ctypes.byref(record), ctypes.byref(_rect(region, "region")))
        elif ellipse is not None:
            status = _n.PxSetRegionEllipse(ctypes.byref(record), ctypes.byref(_rect(ellipse, "ellipse")))
        if status != _n.STATUS_OK:
            raise Error(status, f"{effect.name}: the region was refused")

        count = max(len(effect.params), 1)
        values = (ctypes.c_uint8 * (_n.PARAM_VALUE_SIZE * count))()
        _n.PxDefaultValues(effect._ptr, ctypes.byref(record), values)
        for keyword, given in params.items():
            p = effect.by_keyword[keyword]
            v = _n.ParamValue.from_buffer(values, p.index * _n.PARAM_VALUE_SIZE)
            if p.type == _n.PX_PARAM_POINT:
                try:
                    v.point.x, v.point.y = (int(c) for c in given)
                except (TypeError, ValueError):
                    raise ValueError(f"pxfx: {effect.name}: {keyword} is a point (x, y), not {given!r}") from None
            elif p.type == _n.PX_PARAM_BITMAP:
                if given is not None:
                    other, other_work = _wrap(_as_array(given), f"{effect.name}: {keyword}")
                    others.append(other)
                    keep.append(other_work)
                    v.bitmap = ctypes.addressof(other)
            elif p.type == _n.PX_PARAM_LIST:
                items = [int(c) for c in given]
                array = (ctypes.c_int32 * max(len(items), 1))(*items)
                keep.append(array)
                v.list = ctypes.cast(array, ctypes.POINTER(ctypes.c_int32))
                v.listCount = len(items)
            else:
                number = _color(given, keyword) if p.type == _n.PX_PARAM_COLOR else int(given)
                lo, hi = p.hard_range
                if not lo <= number <= hi:
                    raise ValueError(f"pxfx: {effect.name}: {keyword} must be in {lo}..{hi}, not {number}")
                v.value = number

        on_main = threading.current_thread() is threading.main_thread()
        listener = _Listener(progress) if progress is not None or on_main else None
        if listener:
            _n.PxSetThreadStatusCallback(ctypes.cast(listener.c_callback, ctypes.c_void_p), None)
        try:
            if seed is not None:
                _n.PxSeedRandom(int(seed) & 0xFFFFFFFF)
            status = _n.PxInvokeEffect(effect._ptr, ctypes.byref(record), values)
        finally:
            if listener:
                _n.PxSetThreadStatusCallback(None, None)
        if listener and listener.error is not None:
            raise listener.error
        if status == _n.STATUS_OK:
            pass
        elif status > 0:
            raise Cancelled(status, f"{effect.name}: stopped by the progress callback")
        else:
            raise Error(status, f"{effect.name}: refused or failed")
    finally:
        _n.PxBitmapFree(ctypes.byref(record))
        for other in others:
            _n.PxBitmapFree(ctypes.byref(other))
    if work is not arr:
        arr[...] = work
    return arr


def apply(effect, image, *, region=None, ellipse=None, progress=None, seed=None, copy=False, **params):
    """Applies the effect named ``effect`` (``"swirl"``) to ``image``; see the module's help."""
    info = effects.get(effect) or effects.get(str(effect).replace("_", "-"))
    if info is None:
        raise ValueError(f"pxfx: no effect named {effect!r}")
    if seed is not None and "seed" in info.by_keyword:
        params["seed"], seed = seed, None  # the effect's own seed parameter
    for keyword in params:
        if keyword not in info.by_keyword:
            raise TypeError(f"pxfx.{info.function_name}() got an unexpected keyword argument {keyword!r}")
    pil_mode = None
    if not isinstance(image, np.ndarray) and hasattr(image, "mode") and hasattr(image, "size"):
        pil_mode = image.mode
        if pil_mode not in ("L", "RGB", "RGBA", "I;16"):
            image = image.convert("RGBA" if "A" in pil_mode else "RGB")
            pil_mode = image.mode
        arr = np.array(image)
    elif isinstance(image, np.ndarray):
        arr = image.copy() if copy else image
    else:
        raise TypeError("pxfx: images are numpy arrays or Pillow images")
    out = _apply_array(info, arr, region, ellipse, progress, seed, params)
    if pil_mode is not None:
        from PIL import Image

        return Image.fromarray(out, mode=pil_mode) if pil_mode != "I;16" else Image.fromarray(out)
    return out


def _make(info):
    def effect_function(image, **kwargs):
        return apply(info.name, image, **kwargs)

    parameters = [inspect.Parameter("image", inspect.Parameter.POSITIONAL_ONLY)]
    for p in info.params:
        parameters.append(inspect.Parameter(p.keyword, inspect.Parameter.KEYWORD_ONLY, default=p.default))
    for extra in ("region", "ellipse", "progress", "seed"):
        if extra in info.by_keyword:
            continue
        parameters.append(inspect.Parameter(extra, inspect.Parameter.KEYWORD_ONLY, default=None))
    parameters.append(inspect.Parameter("copy", inspect.Parameter.KEYWORD_ONLY, default=False))
    effect_function.__signature__ = inspect.Signature(parameters)
    effect_function.__name__ = effect_function.__qualname__ = info.function_name
    effect_function.__doc__ = (f"{info.description}\n\n{info.family}; the library's {info.export_name}.\n\n"
                               "Parameters\n----------\n" + "\n".join(p.describe() for p in info.params))
    return effect_function


for _e in effects.values():
    globals()[_e.function_name] = _make(_e)
    __all__.append(_e.function_name)
del _i, _e
