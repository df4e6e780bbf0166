"""Every public function of swivlet in typed code, as an editor or mypy --strict
sees it through the package's stubs; also a program that runs (given a
folder to write in), so that what it checks is real use."""
import os
import pathlib
import sys
from typing import Any, Optional

import numpy as np
import numpy.typing as npt

import swivlet


def main(folder: pathlib.Path) -> None:
    picture: npt.NDArray[np.uint8] = np.zeros((40, 50, 3), np.uint8)
    picture[10:30, 5:45] = (10, 200, 30)
    edge = (5, 30, 25, 20)
    block: npt.NDArray[np.uint8] = swivlet.straighten(picture, edge, fill=(0, 0, 255),
                                                      channel_order="bgr",
                                                      interpolation="bilinear")
    floats: npt.NDArray[np.float32] = swivlet.straighten(picture.astype(np.float32), edge,
                                                         fill="transparent")
    many: list[npt.NDArray[np.uint8]] = swivlet.straighten_many(
        picture, np.array([edge, (0, 0, 9, 9)]), fill=7, threads=2)

    path = folder / "picture.png"
    swivlet.save(picture, path, quality=90, threads=None, icc_profile=None)
    swivlet.save(block, os.fsencode(folder / "block.jpg"), quality=80)

    blocks: list[npt.NDArray[np.uint8]] = swivlet.read_blocks(path, [edge], fill="#00FF00",
                                                             threads=1, max_megapixels=10.0,
                                                             page=0, orientation="ignore")
    skipped: list[Optional[npt.NDArray[np.uint8]]] = swivlet.read_blocks(
        str(path), [edge, (0, 0, 20000, 0)], on_error="skip")
    with_profile: tuple[list[npt.NDArray[np.uint8]], Optional[bytes]] = swivlet.read_blocks(
        swivlet.PictureBytes(path.read_bytes()), [edge], return_profile=True)
    both = swivlet.read_blocks(path, [edge], on_error="skip", return_profile=True)
    profile: Optional[bytes] = both[1]

    written: swivlet.WrittenBlocks = swivlet.write_blocks(
        path, [edge], [folder / "written.png"], threads=1, quality=90, interpolation="bicubic",
        fill="transparent")
    first: dict[str, Any] = written[0]
    size: tuple[int, int, int] = (written.width, written.height, written.orientation)
    info: dict[str, Any] = swivlet.block_info(50, 40, edge, page=0)
    data: bytes = swivlet.PictureBytes(bytearray(b"\x89PNG")).data
    version: str = swivlet.__version__

    side = 2 * info["N"] + 1
    assert block.shape == (side, side, 3) and floats.shape == (side, side, 4) and len(many) == 2
    assert len(blocks) == 1 and skipped[1] is None and len(with_profile[0]) == 1
    assert profile is None and "error" not in first and size == (50, 40, 1)
    assert data == b"\x89PNG" and version


if __name__ == "__main__":
    main(pathlib.Path(sys.argv[1]))
