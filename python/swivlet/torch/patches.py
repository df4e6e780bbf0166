"""RotatedPatches, the map-style dataset of given boxes, and what both datasets
share: the keywords they pass on to the module, a patch made a tensor with its
geometry, and a failure put behind the item it is for."""
from __future__ import annotations

import contextlib
import inspect
from typing import Any, Iterator, Optional, Sequence

import numpy as np
import torch

import swivlet

from .pictures import READ_KEYWORDS, Picture, PictureCache, is_path

# What straighten and read_blocks both take to sample a patch, and what a
# dataset sets itself.
_OWN = ("return_geometry", "channel_order")
SAMPLING_KEYWORDS = tuple(
    name for name, p in inspect.signature(swivlet.straighten).parameters.items()
    if p.kind is inspect.Parameter.KEYWORD_ONLY and name not in _OWN
    and name in inspect.signature(swivlet.read_blocks).parameters)


def split_keywords(options: dict[str, Any]) -> tuple[dict[str, Any], dict[str, Any]]:
    """(read options, sampling options) of a dataset's keywords; a TypeError
    naming any other."""
    unknown = sorted(set(options) - set(READ_KEYWORDS) - set(SAMPLING_KEYWORDS))
    if unknown:
        raise TypeError("unexpected keyword %s: the keywords are %s" % (
            ", ".join(unknown), ", ".join(READ_KEYWORDS + SAMPLING_KEYWORDS)))
    read = {k: v for k, v in options.items() if k in READ_KEYWORDS}
    return read, {k: v for k, v in options.items() if k not in READ_KEYWORDS}


def pictures_of(sources: Any, read: dict[str, Any]) -> list[Picture]:
    """The pictures of one source or a sequence of them."""
    listed = [sources] if is_path(sources) else list(sources)
    pictures = []
    for k, source in enumerate(listed):
        try:
            pictures.append(Picture(source, **read))
        except TypeError as e:
            raise TypeError("source %d: %s" % (k, e)) from None
    if not pictures:
        raise ValueError("there are no sources")
    return pictures


def check_dtype(dtype: torch.dtype) -> torch.dtype:
    if dtype not in (torch.uint8, torch.float32):
        raise ValueError("dtype must be torch.uint8 or torch.float32, not %r" % (dtype,))
    return dtype


def as_tensor(patch: np.ndarray, dtype: torch.dtype) -> torch.Tensor:
    """An (H, W, C) uint8 patch as a CHW tensor: uint8, or float32 from 0 to 1
    as torchvision scales it."""
    chw = torch.from_numpy(np.ascontiguousarray(patch.transpose(2, 0, 1)))
    return chw if dtype == torch.uint8 else chw.to(torch.float32).div_(255)


def geometry_of(geometry: dict[str, Any], source: Any) -> dict[str, Any]:
    """The item's geometry: the 3 x 3 map from patch to picture coordinates,
    the mask of the samples on the picture, and the source's path."""
    return {"matrix": torch.from_numpy(np.asarray(geometry["matrix"], np.float64)),
            "mask": torch.from_numpy(np.asarray(geometry["mask"], bool)),
            "source": source}


@contextlib.contextmanager
def naming(*items: int) -> Iterator[None]:
    """The module's failures for the items of one cut, their messages behind
    "item K: ", K the item of the box that failed (the first item for a
    failure of the picture's)."""
    try:
        yield
    except OSError as e:
        if e.errno is None:
            raise OSError("item %d: %s" % (items[0], e)) from None
        raise OSError(e.errno, "item %d: %s" % (items[0], e.strerror), e.filename) from None
    except (ValueError, TypeError) as e:
        box = getattr(e, "box", None)
        raise type(e)("item %d: %s" % (items[box or 0], e)) from None


def cut_items(cache: PictureCache, items: Sequence[tuple[int, Picture, Any]],
              sampling: dict[str, Any], dtype: torch.dtype
              ) -> list[tuple[torch.Tensor, dict[str, Any]]]:
    """(patch, geometry) of each (item number, picture, box), in order: the
    boxes of one picture cut together, the picture read at most once for
    them, a failure named by its item."""
    by_picture: dict[tuple[Any, ...], list[int]] = {}
    for n, (_, picture, _) in enumerate(items):
        by_picture.setdefault(picture.key(), []).append(n)
    made: list[Optional[tuple[torch.Tensor, dict[str, Any]]]] = [None] * len(items)
    for numbers in by_picture.values():
        picture = items[numbers[0]][1]
        with naming(*(items[n][0] for n in numbers)):
            patches, geometry = cache.cut(picture, [items[n][2] for n in numbers], sampling)
        for n, patch, each in zip(numbers, patches, geometry):
            made[n] = as_tensor(patch, dtype), geometry_of(each, picture.path)
    return made  # type: ignore[return-value]


class RotatedPatches(torch.utils.data.Dataset):  # type: ignore[type-arg]
    """RotatedPatches(sources, boxes, *, dtype=torch.uint8, max_pictures=4,
    max_bytes=1 << 30, **keywords)

A map-style dataset: item k is (patch, geometry), the patch of box k as
read_blocks cuts it, a CHW tensor (uint8, or float32 from 0 to 1 with
dtype=torch.float32), and geometry a dict: "matrix" (3 x 3 float64, patch
to picture coordinates), "mask" (H x W bool, True where the sample is on
the picture) and "source" (the path of the item's picture).

sources: one picture path (str, bytes or os.PathLike) or swivlet.Slide for
  every box, or one per box.
boxes: the boxes, as read_blocks takes them (on a Slide, in level 0's
  pixels).
keywords: read_blocks's page=, orientation=, max_megapixels=, backend= (a
  Slide is read by its own), level=, mpp=, magnification= and its sampling
  keywords (box_format=, interpolation=, fill=, margin=, warp=,
  angle_convention=, out_size= ...). With a level or resolution the matrix
  and mask are the level's, as read_blocks gives them.
max_pictures, max_bytes: the bound on the pictures each process keeps open
  (PictureCache).

Patches of different sizes need the DataLoader's collate_fn to be the
user's. A DataLoader fetches a batch's items together (__getitems__): the
boxes of each picture among them are cut together, the picture read once
for them."""

    def __init__(self, sources: Any, boxes: Sequence[Any], *, dtype: torch.dtype = torch.uint8,
                 max_pictures: int = 4, max_bytes: int = 1 << 30, **keywords: Any) -> None:
        read, self.sampling = split_keywords(keywords)
        pictures = pictures_of(sources, read)
        self.boxes = list(boxes)
        if len(pictures) not in (1, len(self.boxes)):
            raise ValueError("%d sources for %d boxes: give one source, or one for each box"
                             % (len(pictures), len(self.boxes)))
        # Each picture once, however many boxes it has.
        numbers: dict[Any, int] = {}
        self.source_of = np.array([numbers.setdefault(p.key(), len(numbers)) for p in pictures],
                                  np.int64)
        self.pictures = list({p.key(): p for p in pictures}.values())
        self.dtype = check_dtype(dtype)
        self.cache = PictureCache(max_pictures, max_bytes)

    def __len__(self) -> int:
        return len(self.boxes)

    def __getitem__(self, k: int) -> tuple[torch.Tensor, dict[str, Any]]:
        return self.__getitems__([k])[0]

    def __getitems__(self, indices: Sequence[int]) -> list[tuple[torch.Tensor, dict[str, Any]]]:
        """Items of one batch, as a DataLoader fetches them: the boxes of each
        picture among them cut together, the picture read once for them."""
        items = []
        for k in indices:
            if not -len(self) <= k < len(self):
                raise IndexError("item %d of %d" % (k, len(self)))
            k %= len(self)
            number = self.source_of[k if len(self.source_of) > 1 else 0]
            items.append((k, self.pictures[number], self.boxes[k]))
        return cut_items(self.cache, items, self.sampling, self.dtype)
