"""WebP, HEIF and JPEG XL pictures through the module: read_blocks on a path
or bytes gives the blocks swivlet-rotate's batch cuts from the library's own
lossless decode written as PNG, and a WebP's Exif orientation is applied;
save and write_blocks write WebP, lossless unless a quality is given."""
import struct
import subprocess

import numpy as np
import pytest
from PIL import Image

import swivlet
from conftest import random_picture

EDGES = [(10, 50, 40, 45), (40, 10, 42, 55), (0, 60, 82, 0)]

# Each library's lossless encoder, and its own decoder back to PNG.
FORMATS = {
    "webp": (["cwebp", "-quiet", "-lossless", "{src}", "-o", "{out}"],
             ["dwebp", "-quiet", "{out}", "-o", "{ref}"]),
    "heic": (["heif-enc", "-q", "90", "{src}", "-o", "{out}"],
             ["heif-convert", "{out}", "{ref}"]),
    "avif": (["heif-enc", "-A", "-q", "90", "{src}", "-o", "{out}"],
             ["heif-convert", "{out}", "{ref}"]),
    "jxl": (["cjxl", "-d", "0", "{src}", "{out}"], ["djxl", "{out}", "{ref}"]),
}


def run(command, **names):
    subprocess.run([part.format(**names) for part in command], check=True,
                   capture_output=True)


@pytest.mark.parametrize("ending", sorted(FORMATS))
def test_blocks_are_those_of_the_librarys_own_decode(ending, tmp_path):
    picture = random_picture(61, 83, seed=5) // 2 + 60
    src, out, ref = tmp_path / "src.png", tmp_path / f"p.{ending}", tmp_path / "ref.png"
    Image.fromarray(picture.astype(np.uint8)).save(src)
    encode, decode = FORMATS[ending]
    run(encode, src=src, out=out)
    run(decode, out=out, ref=ref)
    expected = swivlet.read_blocks(ref, EDGES)
    for source in (out, swivlet.PictureBytes(out.read_bytes())):
        for block, want in zip(swivlet.read_blocks(source, EDGES), expected):
            np.testing.assert_array_equal(block, want)


def test_a_webp_exif_orientation_turns_the_picture(tmp_path):
    picture = random_picture(30, 50, seed=6)
    Image.fromarray(picture).save(tmp_path / "src.png")
    run(FORMATS["webp"][0], src=tmp_path / "src.png", out=tmp_path / "plain.webp")
    # A little-endian TIFF block with the one tag: orientation 6, turned a
    # quarter clockwise.
    exif = b"II*\x00" + struct.pack("<IH", 8, 1) + struct.pack("<HHIHH", 0x112, 3, 1, 6, 0) + \
        struct.pack("<I", 0)
    (tmp_path / "exif.bin").write_bytes(exif)
    subprocess.run(["webpmux", "-set", "exif", tmp_path / "exif.bin", tmp_path / "plain.webp",
                    "-o", tmp_path / "turned.webp"], check=True, capture_output=True)
    turned = np.rot90(picture, k=-1)
    edge = (5, 40, 25, 40)
    np.testing.assert_array_equal(swivlet.read_blocks(tmp_path / "turned.webp", [edge])[0],
                                  swivlet.straighten(np.ascontiguousarray(turned), edge))


def test_a_damaged_file_raises_the_readers_line(tmp_path):
    src, out = tmp_path / "src.png", tmp_path / "p.webp"
    Image.fromarray(random_picture(20, 20, seed=7)).save(src)
    run(FORMATS["webp"][0], src=src, out=out)
    data = out.read_bytes()
    with pytest.raises(Exception, match="corrupt or truncated WebP data"):
        swivlet.read_blocks(swivlet.PictureBytes(data[: len(data) // 2]), EDGES)


def test_save_and_write_blocks_make_lossless_webp_unless_a_quality_is_given(tmp_path):
    picture = random_picture(61, 83, seed=8)
    Image.fromarray(picture).save(tmp_path / "p.png")
    block = swivlet.straighten(picture, EDGES[0])
    swivlet.save(block, tmp_path / "b.webp")
    swivlet.save(block, tmp_path / "q.webp", quality=60)
    assert (tmp_path / "b.webp").read_bytes()[12:16] == b"VP8L"
    assert (tmp_path / "q.webp").read_bytes()[12:16] == b"VP8 "
    np.testing.assert_array_equal(np.asarray(Image.open(tmp_path / "b.webp").convert("RGB")),
                                  block)
    outputs = [tmp_path / f"w{k}.webp" for k in range(len(EDGES))]
    swivlet.write_blocks(tmp_path / "p.png", EDGES, outputs)
    for path, want in zip(outputs, swivlet.read_blocks(tmp_path / "p.png", EDGES)):
        assert path.read_bytes()[12:16] == b"VP8L"
        np.testing.assert_array_equal(np.asarray(Image.open(path).convert("RGB")), want)
