"""ctypes bindings to the pxfx shared library: nothing to compile.

The library is found, in order, at $PXFX_LIBRARY, at the path the installed package was configured
with, beside the package, in the source tree's build folders, then by the system's library search.
"""
import ctypes
import ctypes.util
import os

_HERE = os.path.dirname(os.path.abspath(__file__))


def _candidates():
    env = os.environ.get("PXFX_LIBRARY")
    if env:
        yield env
    try:
        from . import _config  # written by `cmake --install`

        yield _config.LIBRARY
    except ImportError:
        pass
    yield os.path.join(_HERE, "libpxfx.so")
    root = os.path.dirname(os.path.dirname(_HERE))
    for build in ("release", "debug"):
        yield os.path.join(root, "build", build, "libpxfx.so")
    found = ctypes.util.find_library("pxfx")
    if found:
        yield found
    yield "libpxfx.so.0"


def _load():
    errors = []
    for path in _candidates():
        if os.path.sep in path and not os.path.exists(path):
            continue
        try:
            return ctypes.CDLL(path), path
        except OSError as e:
            errors.append(f"{path}: {e}")
    raise OSError("pxfx: the shared library was not found; set PXFX_LIBRARY to libpxfx.so"
                  + ("".join("\n  " + e for e in errors)))


lib, library_path = _load()

STATUS_OK = 1
STATUS_NO_MEMORY = -1
STATUS_BAD_PARAMETER = -13
STATUS_USER_ABORT = 2

PX_PARAM_INT, PX_PARAM_UINT, PX_PARAM_FLAGS, PX_PARAM_COLOR, PX_PARAM_POINT, PX_PARAM_LIST, PX_PARAM_BITMAP = range(7)
PX_ORDER_RGB, PX_ORDER_BGR, PX_ORDER_GRAY = 0, 1, 2


class BitmapRecord(ctypes.Structure):
    """The record's leading fields; the rest belongs to the library."""

    _fields_ = [
        ("StructSize", ctypes.c_uint32),
        ("Width", ctypes.c_int32),
        ("Height", ctypes.c_int32),
        ("BitsPerPixel", ctypes.c_int32),
        ("Flags", ctypes.c_uint32),
        ("ViewPerspective", ctypes.c_int32),
        ("ColorOrder", ctypes.c_int32),
        ("_kernel", ctypes.c_uint8 * (176 - 28)),
    ]


class RECT(ctypes.Structure):
    _fields_ = [("left", ctypes.c_int32), ("top", ctypes.c_int32),
                ("right", ctypes.c_int32), ("bottom", ctypes.c_int32)]


class POINT(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int32), ("y", ctypes.c_int32)]


class ParamInfo(ctypes.Structure):
    """Leading fields of PxParamInfo; read only through PxEffectParam, never indexed."""

    _fields_ = [
        ("name", ctypes.c_char_p),
        ("type", ctypes.c_int),
        ("unit", ctypes.c_char_p),
        ("description", ctypes.c_char_p),
        ("hardMin", ctypes.c_int64),
        ("hardMax", ctypes.c_int64),
        ("suggestedMin", ctypes.c_int64),
        ("suggestedMax", ctypes.c_int64),
        ("defaultValue", ctypes.c_int64),
        ("defaultX", ctypes.c_int32),
        ("defaultY", ctypes.c_int32),
        ("defaultList", ctypes.POINTER(ctypes.c_int32)),
        ("defaultListCount", ctypes.c_int32),
        ("listMin", ctypes.c_int32),
        ("listMax", ctypes.c_int32),
    ]


class EffectInfo(ctypes.Structure):
    """Leading fields of PxEffectInfo; read only through PxEffectAt."""

    _fields_ = [
        ("name", ctypes.c_char_p),
        ("exportName", ctypes.c_char_p),
        ("family", ctypes.c_char_p),
        ("description", ctypes.c_char_p),
        ("paramCount", ctypes.c_int32),
        ("params", ctypes.c_void_p),
        ("nullBitmapStatus", ctypes.c_int32),
        ("traits", ctypes.c_uint32),
    ]


class ParamValue(ctypes.Structure):
    """Leading fields of PxParamValue; arrays of them are laid out PxParamValueSize() apart."""

    _fields_ = [
        ("value", ctypes.c_int64),
        ("point", POINT),
        ("list", ctypes.POINTER(ctypes.c_int32)),
        ("listCount", ctypes.c_int32),
        ("bitmap", ctypes.c_void_p),
    ]


STATUS_CALLBACK = ctypes.CFUNCTYPE(ctypes.c_int32, ctypes.c_int32, ctypes.c_void_p)


def _fn(name, restype, *argtypes):
    f = getattr(lib, name)
    f.restype = restype
    f.argtypes = list(argtypes)
    return f


_rec = ctypes.POINTER(BitmapRecord)
_effect = ctypes.POINTER(EffectInfo)
PxEffectCount = _fn("PxEffectCount", ctypes.c_int32)
PxEffectAt = _fn("PxEffectAt", _effect, ctypes.c_int32)
PxEffectParam = _fn("PxEffectParam", ctypes.POINTER(ParamInfo), _effect, ctypes.c_int32)
PxParamValueSize = _fn("PxParamValueSize", ctypes.c_int32)
PxDefaultValues = _fn("PxDefaultValues", None, _effect, _rec, ctypes.c_void_p)
PxInvokeEffect = _fn("PxInvokeEffect", ctypes.c_int32, _effect, _rec, ctypes.c_void_p)
PxBitmapWrap = _fn("PxBitmapWrap", ctypes.c_int32, _rec, ctypes.c_void_p, ctypes.c_int32,
                   ctypes.c_int32, ctypes.c_int32, ctypes.c_int32, ctypes.c_int32)
PxBitmapFree = _fn("PxBitmapFree", None, _rec)
PxSetRegionRect = _fn("PxSetRegionRect", ctypes.c_int32, _rec, ctypes.POINTER(RECT))
PxSetRegionEllipse = _fn("PxSetRegionEllipse", ctypes.c_int32, _rec, ctypes.POINTER(RECT))
PxSetRegionMask = _fn("PxSetRegionMask", ctypes.c_int32, _rec, ctypes.c_void_p, ctypes.c_int32)
PxSetThreadStatusCallback = _fn("PxSetThreadStatusCallback", None, ctypes.c_void_p, ctypes.c_void_p)
PxSeedRandom = _fn("PxSeedRandom", None, ctypes.c_uint32)
PxStatusName = _fn("PxStatusName", ctypes.c_char_p, ctypes.c_int32)
PxLiveAllocationCount = _fn("PxLiveAllocationCount", ctypes.c_size_t)

PARAM_VALUE_SIZE = PxParamValueSize()
assert PARAM_VALUE_SIZE >= ctypes.sizeof(ParamValue), "pxfx: library and bindings disagree"


def status_name(status):
    return PxStatusName(status).decode()
