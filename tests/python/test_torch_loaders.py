"""A DataLoader over the datasets gives the same batches whatever its number of
workers and their start method, forked or spawned, and with persistent
workers epoch after epoch: the random sequence of a seed, in its order, and
the given boxes' patches, from pictures and from a pyramid's level."""
import numpy as np
import pytest
import torch
from PIL import Image

import swivlet
from swivlet.torch import RandomRotatedPatches, RotatedPatches
from conftest import pyramid_tiff, random_picture

BATCH = 3
LENGTH = 20  # not a whole number of batches for any number of workers


@pytest.fixture(scope="module")
def sources(tmp_path_factory):
    folder = tmp_path_factory.mktemp("loaders")
    paths = []
    for k, (height, width) in enumerate([(70, 90), (45, 120), (100, 60)]):
        paths.append(folder / ("picture-%d.png" % k))
        Image.fromarray(random_picture(height, width, seed=20 + k)).save(paths[-1])
    return paths


def random_patches(sources):
    return RandomRotatedPatches(sources, out_size=(14, 10), seed=11, length=LENGTH,
                                batch_size=BATCH, interpolation="bilinear", max_pictures=2)


def batches_of(loader, epochs=1):
    """Each epoch's patches and boxes, batch after batch, as plain arrays."""
    seen = []
    for _ in range(epochs):
        patches, boxes = [], []
        for patch, geometry in loader:
            patches.append(patch.numpy())
            boxes.append(geometry["box"].numpy())
        seen.append((np.concatenate(patches), np.concatenate(boxes)))
    return seen


@pytest.fixture(scope="module")
def expected(sources):
    """The sequence as the dataset makes it in this process, in batches."""
    dataset = random_patches(sources)
    items = [dataset.item(i) for i in range(LENGTH)]
    return (np.stack([p.numpy() for p, _ in items]),
            np.stack([g["box"].numpy() for _, g in items]))


LOADERS = [(0, None, False)] + [
    (workers, method, persistent) for method in ("fork", "spawn") for workers in (2, 4)
    for persistent in (False, True) if not persistent or workers == 2]


@pytest.mark.parametrize("workers,method,persistent", LOADERS)
def test_random_batches_are_the_seed_s_sequence_for_any_workers(sources, expected, workers,
                                                                method, persistent):
    loader = torch.utils.data.DataLoader(
        random_patches(sources), batch_size=BATCH, num_workers=workers,
        multiprocessing_context=method, persistent_workers=persistent)
    epochs = batches_of(loader, epochs=2 if persistent else 1)
    for patches, boxes in epochs:
        np.testing.assert_array_equal(boxes, expected[1])
        np.testing.assert_array_equal(patches, expected[0])


@pytest.mark.parametrize("method", ["fork", "spawn"])
def test_given_boxes_load_the_same_in_workers(sources, method):
    boxes = [(20 + k, 30, 12, 9, 10 * k) for k in range(10)]
    dataset = RotatedPatches([sources[k % 3] for k in range(10)], boxes, box_format="rect",
                             max_pictures=1)
    want = np.stack([dataset[k][0].numpy() for k in range(10)])
    loader = torch.utils.data.DataLoader(dataset, batch_size=4, num_workers=2,
                                         multiprocessing_context=method)
    got = np.concatenate([patch.numpy() for patch, _ in loader])
    np.testing.assert_array_equal(got, want)


@pytest.mark.parametrize("method", ["fork", "spawn"])
def test_random_patches_of_a_slide_s_level_load_the_same_in_workers(tmp_path, method):
    slide = swivlet.Slide(pyramid_tiff(random_picture(120, 160, seed=30), tmp_path / "p.tif",
                                       "--xres", 4, "--yres", 4))
    dataset = RandomRotatedPatches(slide, out_size=(10, 14), seed=12, length=LENGTH,
                                   batch_size=BATCH, mpp=700.0)
    want = np.stack([dataset.item(i)[0].numpy() for i in range(LENGTH)])
    loader = torch.utils.data.DataLoader(dataset, batch_size=BATCH, num_workers=2,
                                         multiprocessing_context=method)
    [(patches, _)] = batches_of(loader)
    np.testing.assert_array_equal(patches, want)
