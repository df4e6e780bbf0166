#!/usr/bin/python3
"""swivlet.torch's random rotated patches against the torchvision recipe a
user writes today, in the same DataLoader: 224 x 224 patches, angles from
-180 to 180 degrees, from 20 generated 6000 x 4000 JPEGs, 8 workers, batches
of 32. Not a test: it checks nothing and prints one line a dataset:

  torch job=random_patches patches_per_s=.. batches=.. workers=8
  torch job=random_patches_read_each_time patches_per_s=.. batches=.. workers=8
  torch job=torchvision_recipe patches_per_s=.. batches=.. workers=8
  torch ratio=.. ratio_read_each_time=..

random_patches: RandomRotatedPatches with its cache's defaults (each worker
keeps up to 4 pictures decoded); _read_each_time: max_bytes=0, each patch
read from its file by read_blocks, which decodes the rows it needs.
torchvision_recipe: for each patch, a picture drawn at random opened by PIL,
then RandomRotation((-180, 180)), CenterCrop(224) and ToTensor. The rate
counts the batches after the first, from the first's arrival, so the
workers' start is left out.

Run with Debian's Python and the module as built:
  PYTHONPATH=build/python /usr/bin/python3 bench/torch_bench.py
(python3-torch, python3-torchvision and python3-opencv, which makes the
pictures; the pictures are kept in --folder for the next run).
"""
import argparse
import os
import time

import numpy as np
import torch
import torchvision.transforms as transforms
from PIL import Image

from batch_bench import HEIGHT, WIDTH, make_picture
from swivlet.torch import RandomRotatedPatches

SIDE = 224
ANGLES = (-180.0, 180.0)
BATCH = 32


class TorchvisionRecipe(torch.utils.data.IterableDataset):
    """PIL open, RandomRotation, CenterCrop and ToTensor on a picture drawn at
    random for each patch, each worker drawing its own share."""

    def __init__(self, paths, seed):
        self.paths = paths
        self.seed = seed
        self.transform = transforms.Compose([transforms.RandomRotation(ANGLES),
                                             transforms.CenterCrop(SIDE), transforms.ToTensor()])

    def __iter__(self):
        info = torch.utils.data.get_worker_info()
        worker = 0 if info is None else info.id
        rng = np.random.default_rng([self.seed, worker])
        while True:
            with Image.open(self.paths[rng.integers(len(self.paths))]) as picture:
                yield self.transform(picture.convert("RGB"))


def patches_per_second(dataset, workers, batches):
    loader = torch.utils.data.DataLoader(dataset, batch_size=BATCH, num_workers=workers)
    seen = 0
    start = None
    for k, batch in enumerate(loader):
        if k == 0:
            start = time.perf_counter()
            continue
        patches = batch[0] if isinstance(batch, (list, tuple)) else batch
        seen += patches.shape[0]
        if k == batches:
            break
    return seen / (time.perf_counter() - start)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--folder", default="/tmp/swivlet-torch-bench")
    parser.add_argument("--workers", type=int, default=8)
    parser.add_argument("--batches", type=int, default=40, help="for swivlet.torch")
    parser.add_argument("--recipe-batches", type=int, default=8)
    args = parser.parse_args()
    os.makedirs(args.folder, exist_ok=True)
    rng = np.random.default_rng(7)
    paths = []
    for k in range(20):
        paths.append(os.path.join(args.folder, "picture-%02d.jpg" % k))
        if not os.path.exists(paths[-1]):
            make_picture(paths[-1], rng)
    assert Image.open(paths[0]).size == (WIDTH, HEIGHT)
    torch.set_num_threads(1)
    rates = {}
    for job, dataset, batches in [
            ("random_patches", RandomRotatedPatches(paths, out_size=SIDE, angles=ANGLES, seed=1,
                                                    batch_size=BATCH), args.batches),
            ("random_patches_read_each_time",
             RandomRotatedPatches(paths, out_size=SIDE, angles=ANGLES, seed=1, batch_size=BATCH,
                                  max_bytes=0), args.batches),
            ("torchvision_recipe", TorchvisionRecipe(paths, seed=1), args.recipe_batches)]:
        rates[job] = patches_per_second(dataset, args.workers, batches)
        print("torch job=%s patches_per_s=%.1f batches=%d workers=%d"
              % (job, rates[job], batches, args.workers), flush=True)
    recipe = rates["torchvision_recipe"]
    print("torch ratio=%.2f ratio_read_each_time=%.2f"
          % (rates["random_patches"] / recipe, rates["random_patches_read_each_time"] / recipe))


if __name__ == "__main__":
    main()
