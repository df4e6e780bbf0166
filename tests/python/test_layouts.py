"""Every dtype and channel layout takes, for each block pixel, the same source
pixel as the uint8 RGB path (whose blocks are the tool's): the sample map does
not depend on the pixel type, the strides or where the array lies."""
import numpy as np
import pytest

import swivlet

H, W = 37, 53
EDGES = [(10, 30, 40, 25), (40, 2, 42, 35), (45, 5, 70, 30), (52, 36, 0, 0), (3, 3, 3, 3)]
WHITE = (255, 255, 255)


def sample_map(edge):
    """Each block pixel's source index row * W + column, -1 off the picture,
    read from the RGB path on a picture whose pixels spell their own index."""
    index = np.arange(H * W, dtype=np.int64).reshape(H, W)
    coded = np.dstack([index & 255, (index >> 8) & 255, np.full_like(index, 0)]).astype(np.uint8)
    with np.errstate(all="ignore"):
        block = swivlet.straighten(coded, edge, fill=WHITE).astype(np.int64)
    found = block[..., 0] + (block[..., 1] << 8)
    return np.where((block == 255).all(axis=2), -1, found)


def picture_of(dtype, channels):
    """Values that differ between pixels and between channels."""
    index = np.arange(H * W).reshape(H, W, 1)
    channel = np.arange(max(channels, 1)).reshape(1, 1, -1)
    if dtype == np.uint8:
        values = (index * 7 + channel * 61) % 251
    elif dtype == np.uint16:
        values = index * 4 + channel
    else:
        values = index + channel / 8
    values = values.astype(dtype)
    return values[..., 0] if channels == 0 else values


def fill_of(dtype, channels):
    value = {np.uint8: 252, np.uint16: 65535, np.float32: -1.5}[dtype]
    return value if channels in (0, 1) else tuple([value] * channels)


def expected(picture, mapping, fill):
    flat = picture.reshape(H * W, *picture.shape[2:])
    block = flat[np.maximum(mapping, 0)]
    block[mapping < 0] = fill
    return block


LAYOUTS = [(dtype, channels) for dtype in (np.uint8, np.uint16, np.float32)
           for channels in (0, 1, 3, 4)]


@pytest.mark.filterwarnings("ignore::RuntimeWarning")
@pytest.mark.parametrize("edge", EDGES)
@pytest.mark.parametrize("dtype,channels", LAYOUTS,
                         ids=[f"{np.dtype(d).name}x{c}" for d, c in LAYOUTS])
def test_every_layout_takes_the_rgb_path_s_pixels(dtype, channels, edge):
    picture = picture_of(dtype, channels)
    fill = fill_of(dtype, channels)
    block = swivlet.straighten(picture, edge, fill=fill)
    want = expected(picture, sample_map(edge), fill)
    assert block.dtype == picture.dtype and block.shape == want.shape
    np.testing.assert_array_equal(block, want)


def strided_views(picture, tmp_path):
    """The same pixels laid out in memory in other ways."""
    wide = np.zeros((H * 2, W * 3, 3), picture.dtype)
    wide[::2, ::3] = picture
    reversed_rows = np.ascontiguousarray(picture[::-1])[::-1]
    planar = np.ascontiguousarray(picture.transpose(2, 0, 1)).transpose(1, 2, 0)
    read_only = picture.copy()
    read_only.flags.writeable = False
    mapped = np.memmap(tmp_path / "picture.raw", picture.dtype, "w+", shape=picture.shape)
    mapped[:] = picture
    mapped.flush()
    mapped = np.memmap(tmp_path / "picture.raw", picture.dtype, "r", shape=picture.shape)
    # Samples at odd byte offsets, in a record with a one-byte field first.
    records = np.zeros((H, W, 3), [("pad", "u1"), ("value", picture.dtype)])
    records["value"] = picture
    return {
        "every other row and third column": wide[::2, ::3],
        "rows in reverse order (negative stride)": reversed_rows,
        "planar channels": planar,
        "fortran order": np.asfortranarray(picture),
        "read-only": read_only,
        "memmap opened read-only": mapped,
        "unaligned samples": records["value"],
    }


@pytest.mark.parametrize("dtype", [np.uint8, np.uint16, np.float32])
def test_strided_read_only_and_mapped_arrays_give_the_same_blocks(dtype, tmp_path):
    picture = picture_of(dtype, 3)
    fill = fill_of(dtype, 3)
    for name, view in strided_views(picture, tmp_path).items():
        np.testing.assert_array_equal(view, picture)
        for edge in EDGES[:4]:
            np.testing.assert_array_equal(swivlet.straighten(view, edge, fill=fill),
                                          swivlet.straighten(picture, edge, fill=fill),
                                          err_msg=name)


def test_default_fill_is_red_at_full_scale_for_every_dtype():
    off = (-500, -400, -470, -420)
    for dtype, full in ((np.uint8, 255), (np.uint16, 65535), (np.float32, 1.0)):
        block = swivlet.straighten(picture_of(dtype, 3), off)
        assert (block == np.array((full, 0, 0), dtype)).all()
        block = swivlet.straighten(picture_of(dtype, 4), off, channel_order="bgr")
        assert (block == np.array((0, 0, full, full), dtype)).all()


def test_two_dimensional_pictures_give_two_dimensional_blocks():
    block = swivlet.straighten(picture_of(np.uint16, 0), EDGES[0], fill=0)
    assert block.shape == (61, 61)
    block = swivlet.straighten(picture_of(np.uint16, 1), EDGES[0], fill=(0,))
    assert block.shape == (61, 61, 1)
