"""The per-picture options a manifest record may carry, each passed to
swivlet.write_blocks as the keyword argument of its name, and what each takes.
A value write_blocks would refuse is refused here, before any work: on a worker
it would fail the record's picture, and a wrong type the whole task's."""
import inspect
import json
import math
import re

import swivlet

_FILL = re.compile(r"#?[0-9A-Fa-f]{6}")
_MOST_INT = 2**31 - 1  # write_blocks's whole numbers are C ints
_MOST_MEGAPIXELS = 1e9


def _whole(value, low, high):
    return isinstance(value, int) and not isinstance(value, bool) and low <= value <= high


def _megapixels(value):
    # As the module rounds a limit to the pixel: it must come to one pixel at least.
    return value is None or (isinstance(value, (int, float)) and not isinstance(value, bool)
                             and math.isfinite(value) and 0 < value <= _MOST_MEGAPIXELS
                             and value * 1e6 >= 0.5)


def _above_zero(value):
    return value is None or (isinstance(value, (int, float)) and not isinstance(value, bool)
                             and math.isfinite(value) and value > 0)


# A pyramid's level is asked for by one of these at most.
_LEVEL_KEYS = ("level", "mpp", "magnification")

# Each option: whether a value is taken, and what it takes, in write_blocks's words.
CHECKS = {
    "quality": (lambda v: _whole(v, 1, 100), "a whole number from 1 to 100"),
    "interpolation": (lambda v: v in ("nearest", "bilinear", "bicubic"),
                      '"nearest", "bilinear" or "bicubic"'),
    "fill": (lambda v: isinstance(v, str) and (v == "transparent" or _FILL.fullmatch(v)),
             'a colour as "#RRGGBB" or "RRGGBB", or "transparent"'),
    "orientation": (lambda v: v in ("apply", "ignore"), '"apply" or "ignore"'),
    "page": (lambda v: _whole(v, 0, _MOST_INT), "a whole number from 0"),
    "max_megapixels": (_megapixels, "a number above 0 and at most 1e+09, or null"),
    "level": (lambda v: v is None or _whole(v, 0, _MOST_INT), "a whole number from 0, or null"),
    "mpp": (_above_zero, "a number above 0, or null"),
    "magnification": (_above_zero, "a number above 0, or null"),
    # A boxes record's: its format is checked with its boxes, the rest here.
    "box_format": (lambda v: v in ("edge-depth", "quad", "rect"), '"edge-depth", "quad" or "rect"'),
    "margin": (lambda v: _whole(v, 0, _MOST_INT), "a whole number from 0"),
    "warp": (lambda v: v is None or v in ("affine", "perspective"),
             '"affine" or "perspective", or null'),
    "angle_convention": (lambda v: v in ("opencv", "ccw-degrees", "cw-radians"),
                         '"opencv", "ccw-degrees" or "cw-radians"'),
}
# The options of boxes only: an edge record's blocks have no margin or warp.
BOX_OPTIONS = ("margin", "warp", "angle_convention")
RECORD_OPTIONS = tuple(CHECKS)


def check_options(options, pattern):
    """ValueError at the first of the options (each one of RECORD_OPTIONS) that
    this build's write_blocks does not take (refused, not dropped: the blocks
    would not be the ones asked for), or whose value it would refuse for blocks
    named by `pattern`."""
    taken = inspect.signature(swivlet.write_blocks).parameters
    for key, value in options.items():
        if key not in taken:
            raise ValueError(f"option {json.dumps(key)} is not taken by this swivlet.write_blocks")
        good, words = CHECKS[key]
        if not good(value):
            raise ValueError(f"{json.dumps(key)} takes {words}, not {json.dumps(value)}")
    asked = [key for key in _LEVEL_KEYS if options.get(key) is not None]
    if len(asked) > 1:
        raise ValueError(" and ".join(json.dumps(k) for k in asked) +
                         " each ask for a level; give one")
    if options.get("fill") == "transparent" and not pattern.lower().endswith(".png"):
        raise ValueError('a transparent "fill" needs PNG output, the one format with alpha')
