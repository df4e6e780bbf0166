#!/usr/bin/python3
"""swivlet.torch's random rotated patches against the torchvision recipe a
user writes today, in the same DataLoader: 224 x 224 patches, angles from
-180 to 180 degrees, from 20 generated 6000 x 4000 JPEGs, 8 workers, batches
of 32. Not a test: it checks nothing and prints one line a dataset:

  torch job=random_patches patches_per_s=.. batches=.. workers=8
  torch job=random_patches_read_each_time patches_per_s=.. batches=.. workers=8
  torch job=torchvision_recipe patches_per_s=.. batches=.. workers=8
  torch ratio=.. ratio_read_each_time=..
  torch job=slide patches_per_s=.. batches=.. workers=8
  torch job=slide_half_mpp patches_per_s=.. batches=.. workers=8
  torch job=slide_reads boxes=.. ms_per_read_of_one=.. ms_per_patch_in_one_read=..
        ms_per_read_of_a_pixel=..

random_patches: RandomRotatedPatches with its cache's defaults (each worker
keeps up to 4 pictures decoded); _read_each_time: max_bytes=0, each patch
read from its file by read_blocks, which decodes the rows it needs.
torchvision_recipe: for each patch, a picture drawn at random opened by PIL,
then RandomRotation((-180, 180)), CenterCrop(224) and ToTensor. The rate
counts the batches after the first, from the first's arrival, so the
workers' start is left out.

slide: the same patches from bench/slide_bench.py's 100,000 x 80,000 slide
(0.25 microns a pixel, JPEG tiles), as a swivlet.Slide at mpp=0.25 (level 0,
read by read_blocks for each batch's patches); slide_half_mpp at mpp=0.5,
level 0 resampled. slide_reads, in this process alone: read_blocks of the
same random patches one per call, all in one call, and of a 1 x 1 box per
call, which is what each call's opening of the slide costs (plus a tile).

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

import swivlet
from batch_bench import HEIGHT, WIDTH, make_picture
from slide_bench import write_slide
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
    parser.add_argument("--slide-reads", type=int, default=200)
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
          % (rates["random_patches"] / recipe, rates["random_patches_read_each_time"] / recipe),
          flush=True)
    slide = os.path.join(args.folder, "slide.svs")
    if not os.path.exists(slide):
        write_slide(slide)
    for job, mpp in (("slide", 0.25), ("slide_half_mpp", 0.5)):
        dataset = RandomRotatedPatches(swivlet.Slide(slide), out_size=SIDE, angles=ANGLES,
                                       seed=1, batch_size=BATCH, mpp=mpp)
        rate = patches_per_second(dataset, args.workers, args.batches)
        print("torch job=%s patches_per_s=%.1f batches=%d workers=%d"
              % (job, rate, args.batches, args.workers), flush=True)
    slide_reads(slide, args.slide_reads)


def slide_reads(slide, count):
    """Milliseconds a read_blocks call of one patch takes, a patch takes in one
    call of them all, and a call of a 1 x 1 box takes."""
    dataset = RandomRotatedPatches(swivlet.Slide(slide), out_size=SIDE, angles=ANGLES, seed=2,
                                   mpp=0.25)
    boxes = [dataset.box(i)[1] for i in range(count)]
    keywords = dict(box_format="rect", angle_convention="ccw-degrees", mpp=0.25, threads=1,
                    out_size=(SIDE, SIDE))
    times = {}
    for name, calls in (("one", [[box] for box in boxes]), ("all", [boxes]),
                        ("pixel", [[(box[0], box[1], 1, 1, 0)] for box in boxes])):
        start = time.perf_counter()
        for call in calls:
            swivlet.read_blocks(slide, call, **keywords)
        times[name] = (time.perf_counter() - start) * 1000 / count
    print("torch job=slide_reads boxes=%d ms_per_read_of_one=%.2f ms_per_patch_in_one_read=%.2f "
          "ms_per_read_of_a_pixel=%.2f" % (count, times["one"], times["all"], times["pixel"]))


if __name__ == "__main__":
    main()
