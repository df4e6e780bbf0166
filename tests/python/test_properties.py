"""Over random shapes, dtypes, channel layouts and edges: no crash, the block's
shape is (2N + 1) x (2N + 1) with the picture's dtype and channels, samples off
the picture hold the fill, and the count of the others is block_info's."""
import math
import warnings

import numpy as np
from hypothesis import given, settings, strategies as st

import swivlet

DTYPES = [np.uint8, np.uint16, np.float32]
FILLS = {np.uint8: 201, np.uint16: 60001, np.float32: -2.5}


@st.composite
def pictures(draw):
    height = draw(st.integers(1, 24))
    width = draw(st.integers(1, 24))
    dtype = draw(st.sampled_from(DTYPES))
    channels = draw(st.sampled_from([0, 1, 3, 4]))
    shape = (height, width) if channels == 0 else (height, width, channels)
    # Values that never equal the fill, so off-picture samples can be told.
    values = np.random.default_rng(draw(st.integers(0, 2**32 - 1))).integers(0, 200, shape)
    return values.astype(dtype)


presses = st.one_of(st.integers(-40, 60), st.floats(-40, 60, allow_nan=False),
                    st.integers(-2**31, 2**31 - 1))


@settings(max_examples=300, deadline=None, database=None)
@given(pictures(), st.tuples(presses, presses, presses, presses))
def test_blocks_have_their_shape_and_fill(picture, edge):
    x1, y1, x2, y2 = edge
    height = picture.shape[0]
    dx = float(np.float32(x1)) - float(np.float32(x2))
    dy = float(np.float32(height - y1)) - float(np.float32(height - y2))
    length = math.hypot(float(np.float32(dx)), float(np.float32(dy)))
    if 2 * int(length) + 1 > 2001:  # keep the examples small
        return
    fill = FILLS[picture.dtype.type]
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", RuntimeWarning)
        block = swivlet.straighten(picture, edge, fill=fill)
        info = swivlet.block_info(picture.shape[1], height, edge)
    side = 2 * info["N"] + 1
    assert block.shape == (side, side) + picture.shape[2:]
    assert block.dtype == picture.dtype
    off = block == fill
    if block.ndim == 3:
        assert (off.all(axis=2) == off.any(axis=2)).all()
        off = off.all(axis=2)
    assert side * side - off.sum() == info["inside"]
