"""Swivlet: tilted square regions of pictures, cut out and straightened.

The same arithmetic as the swivlet-rotate command-line tool, over numpy
arrays and picture files. Every heavy call releases the GIL.

    straighten(picture, edge, *, fill=None, channel_order="rgb", interpolation="nearest")
        -> numpy.ndarray
    straighten_many(picture, edges, *, fill=None, threads=None, channel_order="rgb",
                    interpolation="nearest") -> list
    read_blocks(source, edges, *, fill=None, threads=None, on_error="raise", channel_order="rgb",
                max_megapixels=None, page=0, orientation="apply", return_profile=False,
                interpolation="nearest") -> list
    write_blocks(source, edges, outputs, *, threads=None, quality=None, max_megapixels=None,
                 page=0, orientation="apply", interpolation="nearest", fill=None)
        -> WrittenBlocks
    block_info(width, height, edge, *, page=0, interpolation="nearest", fill=None) -> dict
    save(block, path, *, quality=None, threads=None, icc_profile=None) -> None
    PictureBytes(data)

An edge is four numbers (x1, y1, x2, y2): two presses in the picture's
pixels, column and row counted from the top-left, as swivlet-rotate X1 Y1 X2 Y2
takes them. The functions that make blocks take the same sampling arguments:
fill= (what samples off the picture show) and interpolation= ("nearest",
"bilinear" or "bicubic"), and those that return arrays channel_order= ("rgb"
or "bgr"). A path is a str, bytes or os.PathLike; a picture held in memory
is given as PictureBytes(data). Each function's own docstring says the rest;
_swivlet.pyi beside this file gives every argument's type.

The extension is built for Debian's own Python 3 (/usr/bin/python3).
"""
from __future__ import annotations

from typing import TYPE_CHECKING, Any, Optional, Sequence

from ._swivlet import (PictureBytes, __version__, _write_blocks, block_info, read_blocks, save,
                       straighten, straighten_many)

if TYPE_CHECKING:
    from ._swivlet import _Edges, _FileFill, _Interpolation, _Orientation, _Path, _Source

__all__ = ["straighten", "straighten_many", "read_blocks", "write_blocks", "WrittenBlocks",
           "block_info", "save", "PictureBytes", "__version__"]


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


def write_blocks(source: _Source, edges: _Edges, outputs: Sequence[_Path], *,
                 threads: Optional[int] = None, quality: Optional[int] = None,
                 max_megapixels: Optional[float] = None, page: int = 0,
                 orientation: _Orientation = "apply", interpolation: _Interpolation = "nearest",
                 fill: _FileFill = None) -> WrittenBlocks:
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
orientation: "apply" (the picture as viewers show it, its Exif orientation
  applied) or "ignore" (the stored pixel grid, as --ignore-orientation).
interpolation: "nearest", "bilinear" or "bicubic", as swivlet-rotate
  --interpolation takes it.
fill: what samples off the picture show, as read_blocks takes it: None
  (red), a number (every channel), three values (red, green, blue),
  "transparent" (PNG outputs only, with alpha), or a colour as swivlet-rotate
  --fill takes it, "#RRGGBB" or "RRGGBB".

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
                                        orientation=orientation, interpolation=interpolation,
                                        fill=fill))
