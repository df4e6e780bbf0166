"""swivlet.torch: PyTorch datasets of rotated patches, for training.

    RotatedPatches(sources, boxes, *, dtype=torch.uint8, max_pictures=4,
                   max_bytes=1 << 30, **keywords)
        a map-style Dataset: item k is box k's patch, as read_blocks cuts it
    RandomRotatedPatches(sources, *, out_size, angles=(-180, 180), scale=1,
                         within=None, seed=0, length=None, batch_size=1,
                         dtype=torch.uint8, max_pictures=4, max_bytes=1 << 30,
                         **keywords)
        an IterableDataset of random rotated patches, the same for a seed
        whatever the number of workers
    PictureCache(max_pictures=4, max_bytes=1 << 30)
        the pictures one process keeps open

Each item is (patch, geometry): a CHW tensor and a dict with "matrix" (patch
to picture coordinates), "mask" (the samples on the picture) and "source".
The datasets hold paths and options alone and pickle as such; each process
of a DataLoader (forked or spawned, persistent or not) opens its own
pictures, and the GIL is released while they are decoded and sampled.

Needs PyTorch (Debian: python3-torch); `import swivlet` does not.
"""
try:
    import torch as _torch  # noqa: F401
except ImportError as missing:
    raise ImportError("swivlet.torch needs PyTorch (Debian: python3-torch): " + str(missing)
                      ) from missing

from .patches import RotatedPatches
from .pictures import PictureCache
from .random_patches import RandomRotatedPatches

__all__ = ["RotatedPatches", "RandomRotatedPatches", "PictureCache"]
