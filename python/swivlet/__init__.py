"""Swivlet: tilted square regions of pictures, cut out and straightened.

The same arithmetic as the swivlet-rotate command-line tool, over numpy
arrays and picture files. Every heavy call releases the GIL.

    straighten(picture, edge, *, fill=None, channel_order="rgb") -> numpy.ndarray
    straighten_many(picture, edges, *, fill=None, threads=None, channel_order="rgb") -> list
    read_blocks(source, edges, *, threads=None, on_error="raise", channel_order="rgb") -> list
    block_info(width, height, edge) -> dict
    save(block, path, *, quality=90)

An edge is four numbers (x1, y1, x2, y2): two presses in the picture's
pixels, column and row counted from the top-left, as swivlet-rotate X1 Y1 X2 Y2
takes them. Each function's own docstring says the rest.

The extension is built for Debian's own Python 3 (/usr/bin/python3).
"""
from ._swivlet import __version__, block_info, read_blocks, save, straighten, straighten_many

__all__ = ["straighten", "straighten_many", "read_blocks", "block_info", "save", "__version__"]
