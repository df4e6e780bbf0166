"""RandomRotatedPatches, the iterable dataset of random rotated patches. Item i
of the sequence is decided by the seed and i alone, through a generator of its
own, so the patches do not depend on which process makes them: each worker of
a DataLoader makes its own share, whole batches in turn, and the loader hands
them out in the sequence's order whatever the number of workers. A batch's
patches from one picture are cut together, the picture read once for them."""
from __future__ import annotations

import itertools
import numbers
from typing import Any, Iterator, Optional

import numpy as np
import torch

from .patches import check_dtype, cut_items, naming, pictures_of, split_keywords
from .pictures import LEVEL_KEYWORDS, PictureCache

# Set by the dataset: each patch is a rotated rectangle, its angle in degrees
# counter-clockwise, as torchvision's RandomRotation turns.
_BOX = dict(box_format="rect", angle_convention="ccw-degrees")
# What would make a patch other than its rotated rectangle at out_size.
_SHAPE = {"margin", "warp", "corners", "out_height", "out_width", "out_max_width", "pad_to"}


def _pair(value: Any, name: str) -> tuple[float, float]:
    if isinstance(value, numbers.Real):
        return float(value), float(value)
    low, high = (float(v) for v in value)
    if not low <= high:
        raise ValueError("%s must be a number or a range (low, high), not %r" % (name, value))
    return low, high


def _out_size(out_size: Any) -> tuple[int, int]:
    height, width = (out_size, out_size) if isinstance(out_size, numbers.Integral) else out_size
    if not (isinstance(height, numbers.Integral) and isinstance(width, numbers.Integral)
            and height >= 1 and width >= 1):
        raise ValueError("out_size must be a side or (height, width), whole numbers of at least "
                         "1, not %r" % (out_size,))
    return int(height), int(width)


def _one_within(within: Any) -> Any:
    """None, a region (x0, y0, x1, y1) in picture pixels, or a mask (a 2-D
    bool array laid over the whole picture); anything else raises."""
    if within is None:
        return None
    array = np.asarray(within)
    if array.dtype == bool and array.ndim == 2:
        if not array.any():
            raise ValueError("a mask within= holds no True cell")
        return array
    if array.shape == (4,) and array.dtype.kind in "iuf":
        x0, y0, x1, y1 = (float(v) for v in array)
        if not (x0 < x1 and y0 < y1):
            raise ValueError("a region within= is (x0, y0, x1, y1) with x0 < x1 and y0 < y1, "
                             "not %r" % (tuple(array),))
        return (x0, y0, x1, y1)
    raise ValueError("within= takes a region (x0, y0, x1, y1), a 2-D bool mask or one of "
                     "those for each source")


def _withins(within: Any, count: int) -> list[Any]:
    try:
        return [_one_within(within)] * count
    except ValueError:
        if isinstance(within, np.ndarray) or len(within) != count:
            raise
    return [_one_within(w) for w in within]


def _centre(within: Any, rng: np.random.Generator, width: int, height: int
            ) -> tuple[float, float]:
    if within is None:
        return rng.uniform(0, width), rng.uniform(0, height)
    if isinstance(within, tuple):
        x0, y0, x1, y1 = within
        return rng.uniform(x0, x1), rng.uniform(y0, y1)
    rows, columns = within.shape
    cell = np.flatnonzero(within)[rng.integers(np.count_nonzero(within))]
    row, column = divmod(int(cell), columns)
    return ((column + rng.uniform()) * width / columns, (row + rng.uniform()) * height / rows)


class RandomRotatedPatches(torch.utils.data.IterableDataset):  # type: ignore[type-arg]
    """RandomRotatedPatches(sources, *, out_size, angles=(-180, 180), scale=1,
    within=None, seed=0, length=None, batch_size=1, dtype=torch.uint8,
    max_pictures=4, max_bytes=1 << 30, **keywords)

An iterable dataset of random rotated patches, each (patch, geometry) as
RotatedPatches gives them, geometry also holding "box": the patch's rotated
rectangle (cx, cy, width, height, angle) as read_blocks takes it with
box_format="rect" and angle_convention="ccw-degrees". A patch is cut from the
picture around it, so its corners show the picture's own pixels; the fill
shows only where the patch leaves the picture.

sources: picture paths (str, bytes or os.PathLike) or swivlet.Slides, or
  one of those; each patch is from one of them, drawn evenly.
out_size: the patch's side, or (height, width).
angles: the range of the angle in degrees, counter-clockwise, drawn evenly
  (or one angle).
scale: how many picture pixels (at the level or resolution asked) a patch
  pixel spans, or a range (low, high) drawn evenly: each patch a rectangle
  of out_size times its scale, resampled and antialiased to out_size
  (read_blocks's out_size=). At 1 (the default) the patch's pixels are the
  picture's own samples (the level's, on a level read as it stands).
within: where the patch's centre is drawn, evenly: None (the whole
  picture), a region (x0, y0, x1, y1) in picture pixels, a 2-D bool mask
  laid over the whole picture (the centre in its True cells), or a list of
  those, one for each source; on a pyramid, in level 0's pixels, as the
  boxes are.
seed: the sequence's seed: item i depends on the seed and i alone.
length: the patches in an epoch; None: no end.
batch_size: the DataLoader's, so that each worker's share is whole batches
  and the loader's batches come in the sequence's order for any number of
  workers.
keywords: read_blocks's page=, orientation=, max_megapixels=, backend=,
  interpolation= and fill=, and level=, mpp= or magnification= for sources
  that are pyramids (Slides or their paths): each patch is out_size at that
  level or resolution, read by read_blocks, which picks the level and
  resamples it; its geometry's "matrix" and "mask" are then the level's.
dtype, max_pictures, max_bytes: as RotatedPatches takes them."""

    def __init__(self, sources: Any, *, out_size: Any, angles: Any = (-180.0, 180.0),
                 scale: Any = 1.0, within: Any = None, seed: int = 0,
                 length: Optional[int] = None, batch_size: int = 1,
                 dtype: torch.dtype = torch.uint8, max_pictures: int = 4,
                 max_bytes: int = 1 << 30, **keywords: Any) -> None:
        set_here = sorted(set(keywords) & (set(_BOX) | _SHAPE))
        if set_here:
            raise TypeError("unexpected keyword %s: random patches are rotated rectangles"
                            % ", ".join(set_here))
        read, self.sampling = split_keywords(keywords)
        self.sampling.update(_BOX)
        self.pictures = pictures_of(sources, read)
        self.height, self.width = _out_size(out_size)
        self.angles = _pair(angles, "angles")
        self.scale = _pair(scale, "scale")
        if not self.scale[0] > 0:
            raise ValueError("scale must be above 0, not %r" % (scale,))
        if self.scale != (1.0, 1.0) or any(read.get(k) is not None for k in LEVEL_KEYWORDS):
            # Each patch a rectangle of out_size times its scale, in the
            # pixels of the level or resolution asked, resampled (and
            # antialiased) to out_size. At a scale of 1 on a level read as it
            # stands, the rectangle on the level is out_size itself, and the
            # samples the level's own.
            self.sampling["out_size"] = (self.width, self.height)
        self.within = _withins(within, len(self.pictures))
        if not isinstance(seed, numbers.Integral) or seed < 0:
            raise ValueError("seed must be a whole number of at least 0, not %r" % (seed,))
        self.seed = int(seed)
        if length is not None and length < 0:
            raise ValueError("length must be at least 0 or None, not %r" % (length,))
        self.length = length
        if batch_size < 1:
            raise ValueError("batch_size must be at least 1, not %r" % (batch_size,))
        self.batch_size = batch_size
        self.dtype = check_dtype(dtype)
        self.cache = PictureCache(max_pictures, max_bytes)

    def __len__(self) -> int:
        if self.length is None:
            raise TypeError("a RandomRotatedPatches without length= has no end")
        return self.length

    def box(self, i: int) -> tuple[int, tuple[float, float, float, float, float]]:
        """Item i's source (its number) and rotated rectangle."""
        rng = np.random.default_rng([self.seed, i])
        source = int(rng.integers(len(self.pictures)))
        angle = rng.uniform(*self.angles)
        scale = 1.0 if self.scale == (1.0, 1.0) else float(rng.uniform(*self.scale))
        opened = self.cache.open(self.pictures[source])
        cx, cy = _centre(self.within[source], rng, opened.width, opened.height)
        side = scale * opened.pixel
        return source, (float(cx), float(cy), self.width * side, self.height * side,
                        float(angle))

    def item(self, i: int) -> tuple[torch.Tensor, dict[str, Any]]:
        """Item i of the sequence."""
        return self.items(i, i + 1)[0]

    def items(self, first: int, end: int) -> list[tuple[torch.Tensor, dict[str, Any]]]:
        """Items first to end - 1, each picture read once for all its patches
        among them."""
        drawn = []
        for i in range(first, end):
            with naming(i):
                drawn.append(self.box(i))
        made = cut_items(self.cache, [(i, self.pictures[source], box)
                                      for i, (source, box) in enumerate(drawn, first)],
                         self.sampling, self.dtype)
        for (_, geometry), (_, box) in zip(made, drawn):
            geometry["box"] = torch.tensor(box, dtype=torch.float64)
        return made

    def __iter__(self) -> Iterator[tuple[torch.Tensor, dict[str, Any]]]:
        info = torch.utils.data.get_worker_info()
        workers, worker = (1, 0) if info is None else (info.num_workers, info.id)
        for batch in itertools.count(worker, workers):
            first = batch * self.batch_size
            end = first + self.batch_size
            if self.length is not None:
                if first >= self.length:
                    return
                end = min(end, self.length)
            yield from self.items(first, end)
