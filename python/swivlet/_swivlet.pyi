"""The types of the extension module behind the package swivlet, for editors
and type checkers: every function's arguments and what it returns. The names,
kinds and defaults are the module's own, as inspect.signature reads them from
its docstrings; tests/python/test_stubs.py holds the two together, and
docs/python.md is made from this file by scripts/python-signatures."""
import os
from typing import Any, Literal, Optional, Sequence, SupportsFloat, TypeVar, Union, overload

import numpy as np
import numpy.typing as npt

__version__: str

# A file's name, as Python's own file functions take it.
_Path = Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]
# Four numbers (x1, y1, x2, y2): two presses in the picture's pixels.
_Edge = Union[Sequence[SupportsFloat], npt.NDArray[Any]]
# A (K, 4) array or any sequence of edges.
_Edges = Union[Sequence[_Edge], npt.NDArray[Any]]
# The sample type of a picture held as an array, and so of its blocks.
_Sample = TypeVar("_Sample", bound=np.generic)
# What samples off the picture show in a block of an array: a number for
# every channel, one value per channel, or "transparent".
_ArrayFill = Union[None, SupportsFloat, Sequence[SupportsFloat], Literal["transparent"]]
# The same for the 8-bit RGB blocks of picture files, and the colour names
# of swivlet-rotate --fill ("#RRGGBB" or "RRGGBB").
_FileFill = Union[None, SupportsFloat, Sequence[SupportsFloat], str]
_ChannelOrder = Literal["rgb", "bgr"]
_Interpolation = Literal["nearest", "bilinear", "bicubic"]
_Orientation = Literal["apply", "ignore"]
_Backend = Literal["auto", "tiff", "openslide"]
_Bytes = Union[bytes, bytearray, memoryview]
_Block = npt.NDArray[np.uint8]
# Boxes instead of edges: box_format= and the options that go with it. A box
# is its format's numbers, or a quad's four (x, y) corners.
_BoxFormat = Literal["edge", "edge-depth", "quad", "rect"]
_Warp = Optional[Literal["affine", "perspective"]]
_AngleConvention = Literal["opencv", "ccw-degrees", "cw-radians"]
_Box = Union[_Edge, Sequence[Sequence[SupportsFloat]]]
_Boxes = Union[Sequence[_Box], npt.NDArray[Any]]
# return_geometry=True: each block's {"matrix", "mask"} beside it.
_Geometry = dict[str, Any]
# The size keywords: antialias None is "auto" whenever a size is given.
_Antialias = Optional[Literal["auto", "off"]]
_Corners = Optional[Literal["opencv"]]


class PictureBytes:
    def __init__(self, data: _Bytes) -> None: ...
    @property
    def data(self) -> bytes: ...


_Source = Union[_Path, PictureBytes]


# return_geometry=True gives (block, geometry), or (blocks, geometries).
@overload
def straighten(picture: npt.NDArray[_Sample], edge: _Box, *, fill: _ArrayFill = None,
               channel_order: _ChannelOrder = "rgb", interpolation: _Interpolation = "nearest",
               box_format: _BoxFormat = "edge", margin: int = 0, warp: _Warp = None,
               angle_convention: _AngleConvention = "opencv",
               return_geometry: Literal[False] = False, out_size: Optional[tuple[int, int]] = None,
    out_height: Optional[int] = None, out_width: Optional[int] = None,
    scale: Optional[float] = None, out_max_width: Optional[int] = None,
    antialias: _Antialias = None, corners: _Corners = None) -> npt.NDArray[_Sample]: ...
@overload
def straighten(picture: npt.NDArray[_Sample], edge: _Box, *, fill: _ArrayFill = None,
               channel_order: _ChannelOrder = "rgb", interpolation: _Interpolation = "nearest",
               box_format: _BoxFormat = "edge", margin: int = 0, warp: _Warp = None,
               angle_convention: _AngleConvention = "opencv",
               return_geometry: Literal[True], out_size: Optional[tuple[int, int]] = None,
    out_height: Optional[int] = None, out_width: Optional[int] = None,
    scale: Optional[float] = None, out_max_width: Optional[int] = None,
    antialias: _Antialias = None, corners: _Corners = None) -> tuple[npt.NDArray[_Sample], _Geometry]: ...


@overload
def straighten_many(picture: npt.NDArray[_Sample], edges: _Boxes, *, fill: _ArrayFill = None,
                    threads: Optional[int] = None, channel_order: _ChannelOrder = "rgb",
                    interpolation: _Interpolation = "nearest", box_format: _BoxFormat = "edge",
                    margin: int = 0, warp: _Warp = None,
                    angle_convention: _AngleConvention = "opencv",
                    return_geometry: Literal[False] = False, out_size: Optional[tuple[int, int]] = None,
    out_height: Optional[int] = None, out_width: Optional[int] = None,
    scale: Optional[float] = None, out_max_width: Optional[int] = None,
    antialias: _Antialias = None, corners: _Corners = None, pad_to: None = None) -> list[npt.NDArray[_Sample]]: ...
@overload
def straighten_many(picture: npt.NDArray[_Sample], edges: _Boxes, *, fill: _ArrayFill = None,
                    threads: Optional[int] = None, channel_order: _ChannelOrder = "rgb",
                    interpolation: _Interpolation = "nearest", box_format: _BoxFormat = "edge",
                    margin: int = 0, warp: _Warp = None,
                    angle_convention: _AngleConvention = "opencv",
                    return_geometry: Literal[True], out_size: Optional[tuple[int, int]] = None,
    out_height: Optional[int] = None, out_width: Optional[int] = None,
    scale: Optional[float] = None, out_max_width: Optional[int] = None,
    antialias: _Antialias = None, corners: _Corners = None, pad_to: None = None) -> tuple[list[npt.NDArray[_Sample]],
                                                             list[_Geometry]]: ...
# pad_to= (with out_height=) gives (batch, widths), or (batch, widths, geometries).
@overload
def straighten_many(picture: npt.NDArray[_Sample], edges: _Boxes, *, fill: _ArrayFill = None,
                    threads: Optional[int] = None, channel_order: _ChannelOrder = "rgb",
                    interpolation: _Interpolation = "nearest", box_format: _BoxFormat = "edge",
                    margin: int = 0, warp: _Warp = None,
                    angle_convention: _AngleConvention = "opencv", return_geometry: bool = False, out_size: Optional[tuple[int, int]] = None,
    out_height: Optional[int] = None, out_width: Optional[int] = None,
    scale: Optional[float] = None, out_max_width: Optional[int] = None,
    antialias: _Antialias = None, corners: _Corners = None,
    pad_to: Union[int, Literal["max"]]) -> tuple[Any, ...]: ...


# on_error="raise" gives every block; "skip" gives None for an edge that failed.
# return_profile=True gives (blocks, profile).
@overload
def read_blocks(source: _Source, edges: _Boxes, *, fill: _FileFill = None,
                threads: Optional[int] = None, on_error: Literal["raise"] = "raise",
                channel_order: _ChannelOrder = "rgb", max_megapixels: Optional[float] = None,
                page: int = 0, backend: _Backend = "auto", level: Optional[int] = None,
                mpp: Optional[float] = None, magnification: Optional[float] = None,
                orientation: _Orientation = "apply",
                return_profile: Literal[False] = False,
                interpolation: _Interpolation = "nearest", box_format: _BoxFormat = "edge",
                margin: int = 0, warp: _Warp = None, angle_convention: _AngleConvention = "opencv",
                return_geometry: Literal[False] = False, out_size: Optional[tuple[int, int]] = None,
    out_height: Optional[int] = None, out_width: Optional[int] = None,
    scale: Optional[float] = None, out_max_width: Optional[int] = None,
    antialias: _Antialias = None, corners: _Corners = None, pad_to: None = None) -> list[_Block]: ...
@overload
def read_blocks(source: _Source, edges: _Boxes, *, fill: _FileFill = None,
                threads: Optional[int] = None, on_error: Literal["skip"],
                channel_order: _ChannelOrder = "rgb", max_megapixels: Optional[float] = None,
                page: int = 0, backend: _Backend = "auto", level: Optional[int] = None,
                mpp: Optional[float] = None, magnification: Optional[float] = None,
                orientation: _Orientation = "apply",
                return_profile: Literal[False] = False,
                interpolation: _Interpolation = "nearest", box_format: _BoxFormat = "edge",
                margin: int = 0, warp: _Warp = None, angle_convention: _AngleConvention = "opencv",
                return_geometry: Literal[False] = False, out_size: Optional[tuple[int, int]] = None,
    out_height: Optional[int] = None, out_width: Optional[int] = None,
    scale: Optional[float] = None, out_max_width: Optional[int] = None,
    antialias: _Antialias = None, corners: _Corners = None, pad_to: None = None) -> list[Optional[_Block]]: ...
@overload
def read_blocks(source: _Source, edges: _Boxes, *, fill: _FileFill = None,
                threads: Optional[int] = None, on_error: Literal["raise"] = "raise",
                channel_order: _ChannelOrder = "rgb", max_megapixels: Optional[float] = None,
                page: int = 0, backend: _Backend = "auto", level: Optional[int] = None,
                mpp: Optional[float] = None, magnification: Optional[float] = None,
                orientation: _Orientation = "apply",
                return_profile: Literal[True],
                interpolation: _Interpolation = "nearest", box_format: _BoxFormat = "edge",
                margin: int = 0, warp: _Warp = None, angle_convention: _AngleConvention = "opencv",
                return_geometry: Literal[False] = False, out_size: Optional[tuple[int, int]] = None,
    out_height: Optional[int] = None, out_width: Optional[int] = None,
    scale: Optional[float] = None, out_max_width: Optional[int] = None,
    antialias: _Antialias = None, corners: _Corners = None, pad_to: None = None) -> tuple[list[_Block],
                                                                  Optional[bytes]]: ...
@overload
def read_blocks(source: _Source, edges: _Boxes, *, fill: _FileFill = None,
                threads: Optional[int] = None, on_error: Literal["skip"],
                channel_order: _ChannelOrder = "rgb", max_megapixels: Optional[float] = None,
                page: int = 0, backend: _Backend = "auto", level: Optional[int] = None,
                mpp: Optional[float] = None, magnification: Optional[float] = None,
                orientation: _Orientation = "apply",
                return_profile: Literal[True],
                interpolation: _Interpolation = "nearest", box_format: _BoxFormat = "edge",
                margin: int = 0, warp: _Warp = None, angle_convention: _AngleConvention = "opencv",
                return_geometry: Literal[False] = False, out_size: Optional[tuple[int, int]] = None,
    out_height: Optional[int] = None, out_width: Optional[int] = None,
    scale: Optional[float] = None, out_max_width: Optional[int] = None,
    antialias: _Antialias = None, corners: _Corners = None, pad_to: None = None) -> tuple[list[Optional[_Block]],
                                                                  Optional[bytes]]: ...
# return_geometry=True puts each block's geometry (None where the block is None)
# second: (blocks, geometries), or (blocks, geometries, profile).
@overload
def read_blocks(source: _Source, edges: _Boxes, *, fill: _FileFill = None,
                threads: Optional[int] = None, on_error: Literal["raise", "skip"] = "raise",
                channel_order: _ChannelOrder = "rgb", max_megapixels: Optional[float] = None,
                page: int = 0, backend: _Backend = "auto", level: Optional[int] = None,
                mpp: Optional[float] = None, magnification: Optional[float] = None,
                orientation: _Orientation = "apply", return_profile: bool = False,
                interpolation: _Interpolation = "nearest", box_format: _BoxFormat = "edge",
                margin: int = 0, warp: _Warp = None, angle_convention: _AngleConvention = "opencv",
                return_geometry: Literal[True], out_size: Optional[tuple[int, int]] = None,
    out_height: Optional[int] = None, out_width: Optional[int] = None,
    scale: Optional[float] = None, out_max_width: Optional[int] = None,
    antialias: _Antialias = None, corners: _Corners = None, pad_to: None = None) -> tuple[Any, ...]: ...
# pad_to= (with out_height=) puts (batch, widths) first instead of the blocks.
@overload
def read_blocks(source: _Source, edges: _Boxes, *, fill: _FileFill = None,
                threads: Optional[int] = None, on_error: Literal["raise", "skip"] = "raise",
                channel_order: _ChannelOrder = "rgb", max_megapixels: Optional[float] = None,
                page: int = 0, backend: _Backend = "auto", level: Optional[int] = None,
                mpp: Optional[float] = None, magnification: Optional[float] = None,
                orientation: _Orientation = "apply", return_profile: bool = False,
                interpolation: _Interpolation = "nearest", box_format: _BoxFormat = "edge",
                margin: int = 0, warp: _Warp = None, angle_convention: _AngleConvention = "opencv",
                return_geometry: bool = False, out_size: Optional[tuple[int, int]] = None,
                out_height: Optional[int] = None, out_width: Optional[int] = None,
                scale: Optional[float] = None, out_max_width: Optional[int] = None,
                antialias: _Antialias = None, corners: _Corners = None,
                pad_to: Union[int, Literal["max"]]) -> tuple[Any, ...]: ...


def block_info(width: int, height: int, edge: _Box, *, page: int = 0,
               interpolation: _Interpolation = "nearest", fill: _FileFill = None,
               box_format: _BoxFormat = "edge", margin: int = 0, warp: _Warp = None,
               angle_convention: _AngleConvention = "opencv", out_size: Optional[tuple[int, int]] = None,
    out_height: Optional[int] = None, out_width: Optional[int] = None,
    scale: Optional[float] = None, out_max_width: Optional[int] = None,
    antialias: _Antialias = None, corners: _Corners = None) -> dict[str, Any]: ...


def save(block: _Block, path: _Path, *, quality: Optional[int] = None, threads: Optional[int] = None,
         icc_profile: Optional[_Bytes] = None) -> None: ...


# Behind swivlet.write_blocks: (per-edge dicts, width, height, orientation).
def _write_blocks(source: _Source, edges: _Boxes, outputs: Sequence[_Path], *,
                  threads: Optional[int] = None, quality: Optional[int] = None,
                  max_megapixels: Optional[float] = None, page: int = 0,
                  backend: _Backend = "auto", level: Optional[int] = None,
                  mpp: Optional[float] = None, magnification: Optional[float] = None,
                  orientation: _Orientation = "apply", interpolation: _Interpolation = "nearest",
                  fill: _FileFill = None, box_format: _BoxFormat = "edge", margin: int = 0,
                  warp: _Warp = None, angle_convention: _AngleConvention = "opencv", out_size: Optional[tuple[int, int]] = None,
    out_height: Optional[int] = None, out_width: Optional[int] = None,
    scale: Optional[float] = None, out_max_width: Optional[int] = None,
    antialias: _Antialias = None, corners: _Corners = None
                  ) -> tuple[list[dict[str, Any]], int, int, int]: ...


# For swivlet.cluster: an output name by swivlet-rotate -o's pattern rules,
# and a single as the tool prints it in JSON.
def _output_name(pattern: str, number: int) -> str: ...
def _json_number(value: float) -> str: ...
def _slide_levels(source: _Source, *, backend: _Backend = "auto") -> dict[str, Any]: ...


# For swivlet.torch: where read_blocks reads the picture at a level or
# resolution ({"size", "scale", and "level", "level_size", "downsample", "mpp"
# with one asked for}).
def _picture_level(source: _Source, *, page: int = 0, backend: _Backend = "auto",
                   level: Optional[int] = None, mpp: Optional[float] = None,
                   magnification: Optional[float] = None, orientation: _Orientation = "apply",
                   max_megapixels: Optional[float] = None) -> dict[str, Any]: ...


# For swivlet.torch: (width, height, pixels), the pixels None when over
# max_bytes or over the pixel limit as a whole read.
def _read_picture(source: _Source, *, page: int = 0, orientation: _Orientation = "apply",
                  max_megapixels: Optional[float] = None, max_bytes: int
                  ) -> tuple[int, int, Optional[npt.NDArray[np.uint8]]]: ...
