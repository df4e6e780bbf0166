"""A picture's embedded RGB profile: read_blocks(return_profile=True) hands it
back, save(icc_profile=) and write_blocks put it into PNG and JPEG files byte
for byte; a profile of another colour space, or pixels the reader converts,
give none."""
import numpy as np
import pytest
from PIL import Image, ImageCms

import swivlet
from conftest import random_picture

EDGE = (3, 5, 20, 9)
RGB = ImageCms.ImageCmsProfile(ImageCms.createProfile("sRGB")).tobytes()
LAB = ImageCms.ImageCmsProfile(ImageCms.createProfile("LAB")).tobytes()


def written(tmp_path, name, mode="RGB", profile=RGB, **options):
    picture = random_picture(20, 30, 4 if mode == "RGBA" else 3)
    path = tmp_path / name
    Image.fromarray(picture, mode).save(path, icc_profile=profile, **options)
    return path


@pytest.mark.parametrize("name, mode, profile, carried", [
    ("colour.jpg", "RGB", RGB, True),
    ("colour.png", "RGB", RGB, True),
    ("lab_profile.jpg", "RGB", LAB, False),
    ("transparent.png", "RGBA", RGB, False),
])
def test_blocks_carry_the_rgb_profile_of_unconverted_pixels(tmp_path, name, mode, profile,
                                                            carried):
    path = written(tmp_path, name, mode, profile)
    blocks, got = swivlet.read_blocks(path, [EDGE], return_profile=True)
    assert got == (profile if carried else None)
    assert np.array_equal(blocks[0], swivlet.read_blocks(path, [EDGE])[0])
    outputs = [tmp_path / "w.png", tmp_path / "w.jpg"]
    swivlet.write_blocks(path, [EDGE, EDGE], outputs)
    for out in outputs:
        assert Image.open(out).info.get("icc_profile") == (profile if carried else None), out


@pytest.mark.parametrize("extension", ["png", "jpg"])
def test_save_writes_the_profile_byte_for_byte(tmp_path, extension):
    block = swivlet.read_blocks(written(tmp_path, "p.png"), [EDGE])[0]
    out = tmp_path / f"block.{extension}"
    swivlet.save(block, out, icc_profile=RGB)
    assert Image.open(out).info["icc_profile"] == RGB
    swivlet.save(block, out)
    assert Image.open(out).info.get("icc_profile") is None


def test_save_refuses_what_is_no_rgb_profile(tmp_path):
    block = np.zeros((3, 3, 3), np.uint8)
    with pytest.raises(ValueError, match="icc_profile is not an RGB ICC profile"):
        swivlet.save(block, tmp_path / "b.png", icc_profile=LAB)
    with pytest.raises(TypeError, match="icc_profile must be bytes or None, not str"):
        swivlet.save(block, tmp_path / "b.png", icc_profile="sRGB")
    assert not (tmp_path / "b.png").exists()
