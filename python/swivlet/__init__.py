"""Swivlet: tilted square regions of pictures, cut out and straightened.

The same arithmetic as the swivlet-rotate command-line tool, over numpy
arrays and picture files. Every heavy call releases the GIL.

    straighten(picture, edge, *, fill=None, channel_order="rgb", interpolation="nearest",
               box_format="edge", margin=0, warp=None, angle_convention="opencv",
               return_geometry=False) -> numpy.ndarray
    straighten_many(picture, edges, *, fill=None, threads=None, channel_order="rgb",
                    interpolation="nearest", box_format="edge", margin=0, warp=None,
                    angle_convention="opencv", return_geometry=False) -> list
    read_blocks(source, edges, *, fill=None, threads=None, on_error="raise", channel_order="rgb",
                max_megapixels=None, page=0, level=None, mpp=None, magnification=None,
                orientation="apply", return_profile=False, interpolation="nearest",
                box_format="edge", margin=0, warp=None, angle_convention="opencv",
                return_geometry=False) -> list
    write_blocks(source, edges, outputs, *, threads=None, quality=None, max_megapixels=None,
                 page=0, level=None, mpp=None, magnification=None, orientation="apply",
                 interpolation="nearest", fill=None, box_format="edge", margin=0, warp=None,
                 angle_convention="opencv")
        -> WrittenBlocks
    block_info(width, height, edge, *, page=0, interpolation="nearest", fill=None,
               box_format="edge", margin=0, warp=None, angle_convention="opencv") -> dict
    save(block, path, *, quality=None, threads=None, icc_profile=None) -> None
    PictureBytes(data)
    Slide(path, *, backend="auto")
    to_picture(points, info) -> numpy.ndarray
    to_block(points, info) -> numpy.ndarray

An edge is four numbers (x1, y1, x2, y2): two presses in the picture's
pixels, column and row counted from the top-left, as swivlet-rotate X1 Y1 X2 Y2
takes them. The functions that make blocks take the same sampling arguments:
fill= (what samples off the picture show) and interpolation= ("nearest",
"bilinear" or "bicubic"), and those that return arrays channel_order= ("rgb"
or "bgr"). A path is a str, bytes or os.PathLike; a picture held in memory
is given as PictureBytes(data). Each function's own docstring says the rest;
_swivlet.pyi beside this file gives every argument's type.

straighten, straighten_many, read_blocks, write_blocks and block_info also
cut boxes (box_format="edge-depth", "quad" or "rect", with margin=, warp= and
angle_convention=); read_blocks and write_blocks read a pyramid's level
(level=, mpp= or magnification=), and Slide holds a pyramid's path, levels
and resolution for many such reads; straighten, straighten_many and read_blocks give each
block's geometry with return_geometry=True, and to_picture and to_block map
points between a block and its picture.

The extension is built for Debian's own Python 3 (/usr/bin/python3).
"""
from __future__ import annotations

import os
import threading

from typing import TYPE_CHECKING, Any, Mapping, NamedTuple, Optional, Sequence

import numpy as _np
import numpy.typing as _npt

from ._swivlet import (PictureBytes, __version__, _slide_levels, _write_blocks, block_info,
                       read_blocks, save, straighten, straighten_many)

if TYPE_CHECKING:
    from ._swivlet import (_AngleConvention, _BoxFormat, _Boxes, _FileFill, _Interpolation,
                           _Orientation, _Path, _Source, _Warp)

__all__ = ["straighten", "straighten_many", "read_blocks", "write_blocks", "WrittenBlocks",
           "block_info", "save", "PictureBytes", "Slide", "to_picture", "to_block",
           "__version__"]

# The window's radians per degree, a single, as the edge block's turn uses it.
_DEG_TO_RAD = _np.float32(0.01745329238474369049072265625)


def _matrix(info: Mapping[str, Any]) -> _npt.NDArray[_np.float64]:
    """The 3 x 3 map from block to picture coordinates that `info` describes:
    a geometry dict of return_geometry=True, a box's block_info dict or --info
    line (its "box" "matrix"), or an edge block's ("centre", "N", "angle" and
    "picture")."""
    if "matrix" in info:
        return _np.asarray(info["matrix"], dtype=_np.float64).reshape(3, 3)
    if "box" in info:
        return _np.asarray(info["box"]["matrix"], dtype=_np.float64).reshape(3, 3)
    angle = _np.float32(info["angle"]["value"])
    radians = _np.float64(angle) * _np.float64(_DEG_TO_RAD)
    c = _np.float64(_np.float32(_np.cos(radians)))
    s = _np.float64(_np.float32(_np.sin(radians)))
    half = info["N"] + 0.5
    cx, cy = _np.float32(info["centre"]["x"]), _np.float32(info["centre"]["y"])
    height = info["picture"]["height"]
    # Block pixel (X, Y) samples centre + (X - N) (c, s) + (N - Y) (-s, c),
    # y up; its centre is (X + 0.5, Y + 0.5).
    return _np.array([[c, s, cx - half * (c + s)],
                      [-s, c, height - cy + half * (s - c)],
                      [0.0, 0.0, 1.0]])


def _apply(matrix: _npt.NDArray[_np.float64], points: _npt.ArrayLike) -> _npt.NDArray[_np.float64]:
    points = _np.asarray(points, dtype=_np.float64)
    if points.shape[-1:] != (2,):
        raise ValueError("points must have shape (..., 2), not %r" % (points.shape,))
    mapped = points @ matrix[:, :2].T + matrix[:, 2]
    return mapped[..., :2] / mapped[..., 2:]


def to_picture(points: _npt.ArrayLike, info: Mapping[str, Any]) -> _npt.NDArray[_np.float64]:
    """to_picture(points, info) -> numpy.ndarray

Maps points on a block to the picture, the result of the same shape in
picture pixels (y down).

points: an array of shape (..., 2), x and y counted from the block's top-left
  corner (margins included).
info: block_info's dict or a parsed swivlet-rotate --info line, for an edge
  block or a box, or a geometry dict of return_geometry=True."""
    return _apply(_matrix(info), points)


def to_block(points: _npt.ArrayLike, info: Mapping[str, Any]) -> _npt.NDArray[_np.float64]:
    """to_block(points, info) -> numpy.ndarray

The inverse of to_picture: picture points to block coordinates counted from
its top-left corner (margins included).

points: an array of shape (..., 2) in picture pixels, y down.
info: as to_picture takes it."""
    return _apply(_np.linalg.inv(_matrix(info)), points)


class WrittenBlocks(list[dict[str, Any]]):
    """write_blocks's per-edge dicts, in the edges' order, with the picture's
    shown width and height (in pixels) and the Exif orientation applied (1 to
    8) as attributes."""

    def __init__(self, results: list[dict[str, Any]], width: int, height: int,
                 orientation: int = 1) -> None:
        super().__init__(results)
        self.width = width
        self.height = height
        self.orientation = orientation


def write_blocks(source: _Source, edges: _Boxes, outputs: Sequence[_Path], *,
                 threads: Optional[int] = None, quality: Optional[int] = None,
                 max_megapixels: Optional[float] = None, page: int = 0,
                 level: Optional[int] = None, mpp: Optional[float] = None,
                 magnification: Optional[float] = None, orientation: _Orientation = "apply", interpolation: _Interpolation = "nearest",
                 fill: _FileFill = None, box_format: _BoxFormat = "edge", margin: int = 0,
                 warp: _Warp = None, angle_convention: _AngleConvention = "opencv"
                 ) -> WrittenBlocks:
    """Writes the block of each edge of a JPEG, PNG, TIFF, WebP, HEIF or JPEG XL picture
straight to its file,
as swivlet-rotate --picture P --edges LIST -o PATTERN does: the picture read
once (only the rows the blocks need are decoded), each block painted and
written on one thread, the same bytes as the tool's file, whole or not at all.
No pixels come back.

source: a path (str, bytes or os.PathLike) or a PictureBytes holding the
  picture's bytes.
edges: a (K, 4) array of numbers or any sequence of four-number rows.
outputs: K paths (str, bytes or os.PathLike), the format by each one's
  extension (.png, .ppm, .jpg, .jpeg or .webp); their folders must exist.
threads: how many blocks are made at once, 1 to 2147483647, never more than
  there are edges; None: one per processor.
quality: the JPEG quality, 1 to 100 (None: 90); for a .webp output, the
  quality that makes it lossy (None: lossless).
max_megapixels: the limit on the pixels decoded, as swivlet-rotate
  --max-megapixels (None: the tool's default).
page: a TIFF's page, counted from 0; other pictures have page 0 only.
level, mpp, magnification: a pyramid's level, as read_blocks takes them;
  each dict then has "level", "downsample" and "mpp" (the blocks'), its
  "picture" is level 0's size and its points are on the level read.
orientation: "apply" (the picture as viewers show it, its Exif orientation
  applied) or "ignore" (the stored pixel grid, as --ignore-orientation).
interpolation: "nearest", "bilinear" or "bicubic", as swivlet-rotate
  --interpolation takes it.
fill: what samples off the picture show, as read_blocks takes it: None
  (red), a number (every channel), three values (red, green, blue),
  "transparent" (PNG outputs only, with alpha), or a colour as swivlet-rotate
  --fill takes it, "#RRGGBB" or "RRGGBB".

box_format, margin, warp, angle_convention: boxes instead of edges, as
  straighten takes them, each written as swivlet-rotate --boxes writes it;
  each dict then has "page", "box" (as block_info's; None for a box that
  cannot be cut, whose "error" says why) and "inside".

Returns a list (WrittenBlocks, with the picture's .width and .height) of one
dict per edge: "output" as given and the fields of swivlet-rotate --info
("interpolation", "fill", "orientation", "picture", "page", "first", "second",
"centre", "N", "angle", "inside"), plus "error" with the
tool's one-line message for an edge that failed (a block over the limit, whose
"inside" is None, or a file that could not be written); the other edges are
still done. A file that cannot be opened raises OSError; a picture that is not
a JPEG or PNG, or is damaged, raises ValueError with the tool's message.
"""
    return WrittenBlocks(*_write_blocks(source, edges, outputs, threads=threads, quality=quality,
                                        max_megapixels=max_megapixels, page=page,
                                        level=level, mpp=mpp, magnification=magnification,
                                        orientation=orientation, interpolation=interpolation,
                                        fill=fill, box_format=box_format, margin=margin,
                                        warp=warp, angle_convention=angle_convention))


# A Slide's pictures are read by swivlet's own readers.
_BACKENDS = ("auto", "tiff")


class SlideLevel(NamedTuple):
    """One level of a Slide: its (width, height), its downsample (level 0's
    size over its own, measured from the sizes) and the (width, height) of its
    tiles (of its strips, for a picture stored in strips)."""
    size: tuple[int, int]
    downsample: float
    tile: tuple[int, int]


class Slide:
    """Slide(path, *, backend="auto")

A pyramid picture (a whole-slide TIFF or SVS; any other picture is a pyramid
of one level), for many read_blocks at a resolution. It is held as its path
and options: its levels and resolution are read on first use, and it
pickles as its path and options alone, read again lazily in whichever
process unpickles it (Dask tasks and PyTorch DataLoader workers take it as
it is). Its reads release the GIL, so several threads may read one Slide at
once.

path: a str, bytes or os.PathLike naming the file.
backend: "auto" or "tiff": the picture read by swivlet's own readers (a
  TIFF's pyramid by its pages or SubIFDs).

.levels: the SlideLevel of each level, full resolution first.
.mpp: level 0's (x, y) microns per pixel, or None when the file does not say.
.objective_power: the scanner's objective power (20 for 20x), or None.
"""

    def __init__(self, path: Any, *, backend: str = "auto") -> None:
        if backend not in _BACKENDS:
            raise ValueError('backend must be "auto" or "tiff", not %r' % (backend,))
        self._path: Any = os.fspath(path)
        self._backend: str = backend
        self._lock: threading.Lock = threading.Lock()
        self._info: Optional[dict[str, Any]] = None

    @property
    def path(self) -> Any:
        return self._path

    @property
    def backend(self) -> str:
        return self._backend

    def _read(self) -> dict[str, Any]:
        with self._lock:
            if self._info is None:
                self._info = _slide_levels(self._path)
            return self._info

    @property
    def levels(self) -> tuple[SlideLevel, ...]:
        return tuple(SlideLevel((l["size"][0], l["size"][1]), l["downsample"],
                                (l["tile"][0], l["tile"][1])) for l in self._read()["levels"])

    @property
    def mpp(self) -> Optional[tuple[Optional[float], Optional[float]]]:
        return self._read()["mpp"]

    @property
    def objective_power(self) -> Optional[float]:
        return self._read()["objective_power"]

    def read_blocks(self, boxes: Any, *, level: Optional[int] = None, mpp: Optional[float] = None,
                    magnification: Optional[float] = None, **kwargs: Any) -> Any:
        """read_blocks(boxes, *, level=None, mpp=None, magnification=None, **kwargs)

swivlet.read_blocks of this slide's path: the blocks of the edges or boxes
(counted in level 0's pixels) at level K, or at the level within 1 % of the
asked microns per pixel or magnification; every other keyword as
read_blocks takes it."""
        return read_blocks(self._path, boxes, level=level, mpp=mpp, magnification=magnification,
                           **kwargs)

    def __reduce__(self) -> Any:
        # The path and options alone: the file is read again where unpickled.
        return (_rebuild, (self._path, self._backend))


def _rebuild(path: Any, backend: str) -> Slide:
    return Slide(path, backend=backend)
