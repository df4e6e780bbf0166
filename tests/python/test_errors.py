"""Bad input is a clear Python exception with the tool's words: TypeError for a
wrong type, ValueError for a wrong value, OSError with errno for a file that
cannot be opened; never a crash, never a silently wrong block."""
import errno
import math

import numpy as np
import pytest

import swivlet
from conftest import random_picture, run_tool

RGB = random_picture(20, 30)
GREY = np.zeros((20, 30), np.uint8)
EDGE = (2, 10, 12, 8)
OVER_LIMIT = (0, 0, 20000, 0)
PNG = swivlet.PictureBytes(b"\x89PNG\r\n\x1a\n")  # never read: the arguments fail first

CASES = [
    # name, call, exception, message pattern
    ("picture not an array", lambda: swivlet.straighten([[1, 2]], EDGE),
     TypeError, "picture must be a numpy.ndarray, not list"),
    ("int32 picture", lambda: swivlet.straighten(RGB.astype(np.int32), EDGE),
     ValueError, "dtype int32 is not one of uint8, uint16, float32"),
    ("big-endian picture", lambda: swivlet.straighten(RGB.astype(">u2"), EDGE),
     ValueError, "is not one of uint8, uint16, float32"),
    ("one-dimensional picture", lambda: swivlet.straighten(np.zeros(5, np.uint8), EDGE, fill=0),
     ValueError, r"shape \(5,\) is not \(H, W\)"),
    ("two channels", lambda: swivlet.straighten(np.zeros((4, 4, 2), np.uint8), EDGE, fill=0),
     ValueError, r"shape \(4, 4, 2\)"),
    ("edge a string", lambda: swivlet.straighten(RGB, "1234"),
     TypeError, "an edge is four numbers"),
    ("edge of three", lambda: swivlet.straighten(RGB, (1, 2, 3)),
     ValueError, "four numbers .*, got 3"),
    ("press a string", lambda: swivlet.straighten(RGB, (1, 2, 3, "4")),
     TypeError, "a press must be a number, not str"),
    ("press not finite", lambda: swivlet.straighten(RGB, (1, math.nan, 3, 4)),
     ValueError, "press nan is not a finite number"),
    ("press infinite", lambda: swivlet.straighten(RGB, (1, 2, -math.inf, 4)),
     ValueError, "press -inf is not a finite number"),
    ("press past 32 bits", lambda: swivlet.straighten(RGB, (2**31, 2, 3, 4)),
     ValueError, "press 2147483648 is out of range .*-2147483648 to 2147483647"),
    ("press below 32 bits", lambda: swivlet.straighten(RGB, (1, -2**31 - 0.5, 3, 4)),
     ValueError, "is out of range"),
    ("press past a double", lambda: swivlet.straighten(RGB, (10**400, 2, 3, 4)),
     ValueError, "is out of range"),
    ("block over the limit", lambda: swivlet.straighten(RGB, OVER_LIMIT),
     ValueError, "block of 40001 x 40001 samples is over the limit of 100 megasamples"),
    ("fill NaN", lambda: swivlet.straighten(RGB.astype(np.float32), EDGE, fill=math.nan),
     ValueError, "fill value nan is not a number"),
    ("fill past uint8", lambda: swivlet.straighten(RGB, EDGE, fill=256),
     ValueError, "fill value 256 does not fit .*0 to 255"),
    ("fill negative", lambda: swivlet.straighten(RGB.astype(np.uint16), EDGE, fill=(0, -1, 0)),
     ValueError, "fill value -1 does not fit .*0 to 65535"),
    ("fill fractional for integers", lambda: swivlet.straighten(RGB, EDGE, fill=1.5),
     ValueError, "fill value 1.5 does not fit"),
    ("fill past float32", lambda: swivlet.straighten(RGB.astype(np.float32), EDGE, fill=1e39),
     ValueError, "does not fit .*float32"),
    ("fill of the wrong length", lambda: swivlet.straighten(RGB, EDGE, fill=(1, 2)),
     ValueError, "fill has 2 values for a picture of 3 channels"),
    ("fill a string", lambda: swivlet.straighten(RGB, EDGE, fill="red"),
     TypeError, "a fill value must be a number, not str"),
    ("fill a misspelt transparent", lambda: swivlet.straighten(RGB, EDGE, fill="Transparent"),
     TypeError, "not str \\('Transparent'\\); the one word a fill may be is \"transparent\""),
    ("unknown interpolation", lambda: swivlet.straighten(RGB, EDGE, interpolation="cubic"),
     ValueError, 'interpolation must be "nearest", "bilinear" or "bicubic", not "cubic"'),
    ("many: unknown interpolation",
     lambda: swivlet.straighten_many(RGB, [EDGE], interpolation="linear"),
     ValueError, 'interpolation must be .*, not "linear"'),
    ("read: unknown interpolation", lambda: swivlet.read_blocks(PNG, [EDGE], interpolation=""),
     ValueError, 'interpolation must be .*, not ""'),
    ("one channel without fill", lambda: swivlet.straighten(GREY, EDGE),
     ValueError, "a one-channel picture needs an explicit fill"),
    ("(H, W, 1) with three fill values", lambda: swivlet.straighten(GREY[..., None], EDGE,
                                                                     fill=(1, 2, 3)),
     ValueError, "fill has 3 values for a picture of 1 channel$"),
    ("unknown channel order", lambda: swivlet.straighten(RGB, EDGE, channel_order="rbg"),
     ValueError, 'channel_order must be "rgb" or "bgr"'),
    ("fill given by position", lambda: swivlet.straighten(RGB, EDGE, 0),
     TypeError, "incompatible function arguments"),
    ("many: a bad press names its edge",
     lambda: swivlet.straighten_many(RGB, [EDGE, EDGE, (1, 2, math.nan, 4)]),
     ValueError, "^edge 2: press nan is not a finite number"),
    ("many: a bad row type names its edge", lambda: swivlet.straighten_many(RGB, [EDGE, 5]),
     TypeError, "^edge 1: an edge is four numbers"),
    ("many: a block over the limit names its edge",
     lambda: swivlet.straighten_many(RGB, np.array([EDGE, OVER_LIMIT])),
     ValueError, "^edge 1: block of 40001 x 40001 samples is over the limit"),
    ("many: array of the wrong shape", lambda: swivlet.straighten_many(RGB, np.zeros((3, 3))),
     ValueError, r"edges must have shape \(K, 4\), not \(3, 3\)"),
    ("many: array of strings", lambda: swivlet.straighten_many(RGB, np.array([["1"] * 4])),
     TypeError, "edges must hold numbers"),
    ("many: no threads", lambda: swivlet.straighten_many(RGB, [EDGE], threads=0),
     ValueError, "threads must be from 1 to 2147483647, not 0"),
    ("read: source a number", lambda: swivlet.read_blocks(5, [EDGE]),
     TypeError, r"source must be a path \(str, bytes or os.PathLike\) or a swivlet.PictureBytes, "
     "not int"),
    ("read: picture bytes not said to be one", lambda: swivlet.read_blocks(bytearray(5), [EDGE]),
     TypeError, "source must be a path .*, not bytearray"),
    ("picture bytes of a str", lambda: swivlet.PictureBytes("picture.png"),
     TypeError, r"PictureBytes takes a picture's bytes \(bytes, bytearray or memoryview\), not str"),
    ("read: a path with a null byte", lambda: swivlet.read_blocks("a\0b.png", [EDGE]),
     ValueError, "^source holds a null byte$"),
    ("read: a picture's bytes given as a name",
     lambda: swivlet.read_blocks(b"\x89PNG\r\n\x1a\n\0\0\0\rIHDR", [EDGE]),
     ValueError, r"^source holds a null byte: bytes are a file's name; a picture's bytes go in "
                 r"swivlet.PictureBytes\(data\)$"),
    ("write: an output with a null byte",
     lambda: swivlet.write_blocks(PNG, [EDGE], [b"a\0.png"]),
     ValueError, "^output 0 holds a null byte$"),
    ("read: unknown on_error", lambda: swivlet.read_blocks(PNG, [EDGE], on_error="ignore"),
     ValueError, 'on_error must be "raise" or "skip"'),
    ("info: width zero", lambda: swivlet.block_info(0, 5, EDGE),
     ValueError, "width must be from 1 to 2147483647, not 0"),
    ("info: height a float", lambda: swivlet.block_info(5, 5.0, EDGE),
     TypeError, "height must be a whole number, not float"),
    ("save: float block", lambda: swivlet.save(RGB.astype(np.float32), "/tmp/x.png"),
     ValueError, r"save writes uint8 RGB or RGBA blocks of shape \(S, S, 3\) or \(S, S, 4\)"),
    ("save: RGBA to JPEG", lambda: swivlet.save(np.zeros((4, 4, 4), np.uint8), "/tmp/block.jpg"),
     ValueError, "RGBA blocks are written as PNG only"),
    ("save: unknown extension", lambda: swivlet.save(RGB, "/tmp/block.gif"),
     ValueError, "must end in .png, .ppm, .jpg, .jpeg or .webp"),
    ("save: quality zero", lambda: swivlet.save(RGB, "/tmp/block.jpg", quality=0),
     ValueError, "quality takes a whole number from 1 to 100"),
    ("save: path a number", lambda: swivlet.save(RGB, 5),
     TypeError, r"path must be a path \(str, bytes or os.PathLike\), not int"),
]


@pytest.mark.parametrize("name,call,kind,pattern", CASES, ids=[c[0] for c in CASES])
def test_bad_input_raises_its_exception(name, call, kind, pattern):
    with pytest.raises(kind, match=pattern):
        call()


def test_a_file_that_cannot_be_opened_is_an_oserror_with_errno(tmp_path):
    missing = tmp_path / "missing.jpg"
    with pytest.raises(FileNotFoundError) as raised:
        swivlet.read_blocks(missing, [EDGE])
    assert raised.value.errno == errno.ENOENT and raised.value.filename == str(missing)
    with pytest.raises(IsADirectoryError) as raised:
        swivlet.read_blocks(tmp_path, [EDGE])
    assert raised.value.errno == errno.EISDIR


def tool_cause(path):
    done = run_tool("--picture", path, "-o", path.parent / "out.ppm", "--", *EDGE)
    assert done.returncode == 1
    prefix = f"swivlet-rotate: {path}: "
    assert done.stderr.startswith(prefix)
    return done.stderr[len(prefix):].strip()


@pytest.mark.parametrize("name,content", [
    ("not a picture", b"GIF89a and then nothing a picture needs"),
    ("empty", b""),
    ("damaged JPEG", bytes.fromhex("ffd8ffe000104a46494600010100000100010000ffdb") + b"\0" * 40),
    ("damaged PNG", b"\x89PNG\r\n\x1a\n" + b"\0\0\0\rIHDR" + b"\1" * 20),
])
def test_a_picture_that_cannot_be_read_is_a_valueerror_in_the_tools_words(tmp_path, name,
                                                                           content):
    path = tmp_path / "picture.bin"
    path.write_bytes(content)
    cause = tool_cause(path)
    with pytest.raises(ValueError) as raised:
        swivlet.read_blocks(path, [EDGE])
    assert str(raised.value) == f"{path}: {cause}"
    with pytest.raises(ValueError) as raised:
        swivlet.read_blocks(swivlet.PictureBytes(content), [EDGE])
    assert str(raised.value) == f"picture bytes: {cause}"
