"""The pictures a dataset cuts its patches from, read lazily where the patches
are made: a Picture is its path and read options, and pickles as just that,
so a DataLoader's workers, forked or spawned, each open their own; a
PictureCache keeps the pictures a process has opened, within a count and a
number of bytes, the least recently used let go first.

A picture's first cuts (a patch, or a batch's patches from it) are read by
swivlet.read_blocks, which decodes only the rows (or, for a TIFF, the tiles)
they need; a picture still held after two cuts, whose pixels fit the cache's
bytes, is decoded once, whole, and its next patches are cut from the array
by swivlet.straighten_many. Both give read_blocks's patches, bit for bit,
and both release the GIL while they decode and sample."""
from __future__ import annotations

import collections
import os
import re
import threading
from typing import Any, NamedTuple, Optional, Sequence

import numpy as np

import swivlet
from swivlet import _swivlet

# The keywords that say how a picture is read, as read_blocks takes them; the
# others a dataset is given say how patches are sampled from it. A pyramid's
# level, or a resolution, is read by read_blocks for each cut, as is a
# picture read through another backend than the module's own.
READ_KEYWORDS = ("page", "orientation", "max_megapixels", "backend", "level", "mpp",
                 "magnification")
LEVEL_KEYWORDS = ("level", "mpp", "magnification")
# A picture is decoded whole once it has been cut from this many times while
# held. A read of a patch's rows costs about half a decoding on average, so
# decoding pays once the picture is cut from twice more before it is let go;
# a picture cut from twice in a row is likely to be again, one cut from once
# in a while among many (random patches from more pictures than are held) is
# not, and stays read a cut at a time.
CUTS_BEFORE_DECODING = 2
# How read_blocks and straighten_many name the box of a failure.
_BOX_NUMBER = re.compile(r"^(box|edge) (\d+): ")


def is_path(source: Any) -> bool:
    return isinstance(source, (str, bytes, os.PathLike, swivlet.Slide))


class Picture:
    """A picture file, given as a path or a swivlet.Slide, and how it is read
    (read_blocks's page=, orientation=, max_megapixels=, backend=, level=,
    mpp= and magnification=; a Slide is read by its own backend); nothing is
    opened until a patch is cut from it."""

    def __init__(self, path: Any, **options: Any) -> None:
        if not is_path(path):
            raise TypeError("a source must be a path (str, bytes or os.PathLike) or a "
                            "swivlet.Slide, not " + type(path).__name__)
        if isinstance(path, swivlet.Slide):
            options["backend"] = path.backend
            path = path.path
        self.path = path if isinstance(path, (str, bytes)) else os.fspath(path)
        self.options = {k: options.get(k) for k in READ_KEYWORDS if options.get(k) is not None}
        if self.options.get("backend") == "auto":
            del self.options["backend"]  # the default, so that both name one picture

    def key(self) -> tuple[Any, ...]:
        return (self.path, tuple(sorted(self.options.items())))

    def read_options(self) -> dict[str, Any]:
        """read_blocks's keywords for the picture."""
        return dict(self.options)

    def whole_options(self) -> Optional[dict[str, Any]]:
        """_read_picture's, or None for a level or resolution of a pyramid, or
        a picture read through another backend, which are never decoded
        whole."""
        if any(k in self.options for k in LEVEL_KEYWORDS + ("backend",)):
            return None
        return dict(self.options)

    def __repr__(self) -> str:
        return "Picture(%r%s)" % (self.path, "".join(", %s=%r" % o for o in self.options.items()))


class OpenPicture(NamedTuple):
    width: Optional[int]  # None: not read yet
    height: Optional[int]
    pixels: Optional[np.ndarray]  # the decoded picture, or None: read for each patch
    cuts: int = 0  # the times it was cut from while held
    # The side of a patch's pixel in level 0's pixels (in which width, height
    # and boxes count): the level's downsample over the scale it is read at.
    pixel: float = 1.0

    @property
    def nbytes(self) -> int:
        return 0 if self.pixels is None else self.pixels.nbytes


def array_fill(fill: Any) -> Any:
    """The fill as straighten takes it: read_blocks's colour names ("#RRGGBB"
    or "RRGGBB") as their three values; anything else as given, for the
    module to judge."""
    if isinstance(fill, str) and fill != "transparent":
        digits = fill[1:] if fill.startswith("#") else fill
        if len(digits) == 6 and all(c in "0123456789abcdefABCDEF" for c in digits):
            return tuple(int(digits[k:k + 2], 16) for k in (0, 2, 4))
    return fill


class PictureCache:
    """The pictures one process has open, at most `max_pictures` of them and
    `max_bytes` of decoded pixels, the least recently used let go first. Safe
    to share between threads.

    A picture's first cuts are read from its file; once it has been cut from
    CUTS_BEFORE_DECODING times while held, it is decoded whole, if its pixels
    fit max_bytes, and cut from. A picture seen now and then costs a read of
    the rows each cut needs; one seen often costs one decoding."""

    def __init__(self, max_pictures: int = 4, max_bytes: int = 1 << 30) -> None:
        if max_pictures < 1:
            raise ValueError("max_pictures must be at least 1, not %r" % (max_pictures,))
        if max_bytes < 0:
            raise ValueError("max_bytes must be at least 0, not %r" % (max_bytes,))
        self.max_pictures = max_pictures
        self.max_bytes = max_bytes
        self._open: collections.OrderedDict[tuple[Any, ...], OpenPicture] = (
            collections.OrderedDict())
        self._lock = threading.Lock()

    @property
    def nbytes(self) -> int:
        with self._lock:
            return sum(p.nbytes for p in self._open.values())

    def __len__(self) -> int:
        with self._lock:
            return len(self._open)

    def held(self) -> list[tuple[tuple[Any, ...], OpenPicture]]:
        """The pictures held, the least recently used first."""
        with self._lock:
            return list(self._open.items())

    def _keep(self, key: tuple[Any, ...], opened: OpenPicture) -> OpenPicture:
        with self._lock:
            self._open[key] = opened
            self._open.move_to_end(key)
            while (len(self._open) > self.max_pictures
                   or sum(p.nbytes for p in self._open.values()) > self.max_bytes):
                self._open.popitem(last=False)
        return opened

    def open(self, picture: Picture, cutting: bool = False) -> OpenPicture:
        """The picture as held, its size read when it is not known. With
        `cutting`, for a cut: a picture's first cuts are read from its file
        (its size left unread), the next decodes it if it fits."""
        key = picture.key()
        with self._lock:
            held = self._open.get(key)
            if held is not None:
                self._open.move_to_end(key)
        if held is None:
            if cutting:
                return self._keep(key, OpenPicture(None, None, None, cuts=1))
            return self._read(picture, 0, cuts=0)
        if not cutting:
            return held if held.width is not None else self._read(picture, 0, held.cuts)
        if held.pixels is not None:
            return held
        if held.cuts < CUTS_BEFORE_DECODING or picture.whole_options() is None or (
                held.width is not None and 3 * held.width * held.height > self.max_bytes):
            return self._keep(key, held._replace(cuts=held.cuts + 1))
        return self._read(picture, self.max_bytes, held.cuts + 1)

    def _read(self, picture: Picture, max_bytes: int, cuts: int) -> OpenPicture:
        options = picture.whole_options()
        if options is None:
            # Level 0's size, and the level read_blocks reads, without pixels.
            level = _swivlet._picture_level(picture.path, **picture.read_options())
            width, height = level["size"]
            return self._keep(picture.key(), OpenPicture(
                width, height, None, cuts, level.get("downsample", 1.0) / level["scale"]))
        # Opened and decoded with the lock let go (and the GIL released), so
        # other threads cut patches meanwhile; two may decode one picture.
        width, height, pixels = _swivlet._read_picture(picture.path, max_bytes=max_bytes,
                                                       **options)
        return self._keep(picture.key(), OpenPicture(width, height, pixels, cuts))

    def cut(self, picture: Picture, boxes: Sequence[Any], sampling: dict[str, Any]
            ) -> tuple[list[np.ndarray], list[dict[str, Any]]]:
        """The patches of `boxes` and their geometry ({"matrix", "mask"}), as
        read_blocks(picture, boxes, return_geometry=True, **sampling) gives
        them: one cut, the picture read at most once. A box that cannot be
        cut raises a ValueError whose .box is its number."""
        opened = self.open(picture, cutting=True)
        try:
            if opened.pixels is not None:
                given = dict(sampling, fill=array_fill(sampling.get("fill")))
                return swivlet.straighten_many(opened.pixels, boxes, threads=1,
                                               return_geometry=True, **given)
            return swivlet.read_blocks(picture.path, boxes, threads=1, return_geometry=True,
                                       **picture.read_options(), **sampling)
        except ValueError as e:
            # The box's number in the list it was cut in is told apart from
            # the words, which are then the same whichever way it was cut.
            named = _BOX_NUMBER.match(str(e))
            fault = ValueError(str(e)[named.end():] if named else str(e))
            fault.box = int(named.group(2)) if named else None  # type: ignore[attr-defined]
            raise fault from None

    def __getstate__(self) -> dict[str, Any]:
        # A process's open pictures stay in it: a copy starts empty.
        return {"max_pictures": self.max_pictures, "max_bytes": self.max_bytes}

    def __setstate__(self, state: dict[str, Any]) -> None:
        self.__init__(**state)
