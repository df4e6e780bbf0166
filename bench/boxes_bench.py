#!/usr/bin/python3
"""Boxes cut by the Python module against OpenCV-Python's usual recipes, in
one run, on one thread (threads=1, cv2.setNumThreads(1)). Not a test: it
checks nothing and prints one line a job:

  boxes job=ocr_page ours_s=.. opencv_s=.. ratio=..
  boxes job=dota ours_s=.. opencv_s=.. ratio=..
  boxes job=file ours_s=.. opencv_s=.. ratio=..

ocr_page: 200 text-line quads (tilted up to 10 degrees either way, 20 to 60
px high, 100 to 800 px long) on a 2480 x 3508 page array;
straighten_many(box_format="quad", interpolation="bicubic") against
PaddleOCR's rotate-crop per box (getPerspectiveTransform, warpPerspective,
INTER_CUBIC, BORDER_REPLICATE), its corners moved half a pixel so that both
sample at the output pixels' centres. dota: 1,000 rect boxes on a 4000 x
4000 array, straighten_many(box_format="rect", interpolation="bilinear")
against boxPoints, getAffineTransform and warpAffine (INTER_LINEAR) per box.
file: the same boxes from a 4000 x 4000 JPEG through read_blocks against
cv2.imread plus the same loop. Each time is the median of a few rounds.

Run with Debian's Python and the module as built:
  PYTHONPATH=build/python /usr/bin/python3 bench/boxes_bench.py
(python3-opencv, listed with the bench packages in scripts/packages.sh).
"""
import argparse
import os
import statistics
import tempfile
import time

import cv2
import numpy as np

import swivlet


def median_time(rounds, call):
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        call()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def line(job, ours, opencv):
    print(f"boxes job={job} ours_s={ours:.6f} opencv_s={opencv:.6f} ratio={ours / opencv:.3f}",
          flush=True)


def smooth_picture(rng, height, width):
    """Noise blurred a little, so that the JPEG is of a photograph's size."""
    small = rng.integers(0, 256, (height // 8 + 1, width // 8 + 1, 3), np.uint8)
    return cv2.resize(small, (width, height), interpolation=cv2.INTER_LINEAR)


def text_lines(rng, count, width, height):
    quads = []
    for _ in range(count):
        length, high = rng.uniform(100, 800), rng.uniform(20, 60)
        turn = np.radians(rng.uniform(-10, 10))
        cx, cy = rng.uniform(length / 2, width - length / 2), rng.uniform(40, height - 40)
        ux, uy = np.cos(turn), np.sin(turn)
        along, across = np.array([ux, uy]) * length / 2, np.array([-uy, ux]) * high / 2
        centre = np.array([cx, cy])
        quads.append(np.array([centre - along - across, centre + along - across,
                               centre + along + across, centre - along + across]))
    return np.array(quads)


def paddle_crops(img, quads):
    crops = []
    for q in quads:
        w = int(max(np.linalg.norm(q[0] - q[1]), np.linalg.norm(q[2] - q[3])))
        h = int(max(np.linalg.norm(q[0] - q[3]), np.linalg.norm(q[1] - q[2])))
        dst = np.float32([[0, 0], [w, 0], [w, h], [0, h]]) - 0.5
        m = cv2.getPerspectiveTransform(np.float32(q) - 0.5, dst)
        crops.append(cv2.warpPerspective(img, m, (w, h), flags=cv2.INTER_CUBIC,
                                         borderMode=cv2.BORDER_REPLICATE))
    return crops


def rotated_rects(rng, count, side):
    return np.column_stack([rng.uniform(50, side - 50, count), rng.uniform(50, side - 50, count),
                            rng.uniform(20, 120, count), rng.uniform(20, 120, count),
                            rng.uniform(-90, 90, count)])


def opencv_rect_crops(img, rects):
    crops = []
    for cx, cy, w, h, angle in rects:
        points = cv2.boxPoints(((cx, cy), (w, h), angle))
        # boxPoints starts at the bottom-left corner; the top-left, top-right
        # and bottom-left go to the output's, at the pixels' centres.
        src = np.float32([points[1], points[2], points[0]]) - 0.5
        ow, oh = int(round(w)), int(round(h))
        dst = np.float32([[0, 0], [ow, 0], [0, oh]]) - 0.5
        m = cv2.getAffineTransform(src, dst)
        crops.append(cv2.warpAffine(img, m, (ow, oh), flags=cv2.INTER_LINEAR))
    return crops


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    cv2.setNumThreads(1)
    rng = np.random.default_rng(20261219)

    page = smooth_picture(rng, 3508, 2480)
    quads = text_lines(rng, 200, 2480, 3508)
    ours = median_time(args.rounds, lambda: swivlet.straighten_many(
        page, quads, box_format="quad", interpolation="bicubic", threads=1))
    theirs = median_time(args.rounds, lambda: paddle_crops(page, quads))
    line("ocr_page", ours, theirs)

    aerial = smooth_picture(rng, 4000, 4000)
    rects = rotated_rects(rng, 1000, 4000)
    ours = median_time(args.rounds, lambda: swivlet.straighten_many(
        aerial, rects, box_format="rect", interpolation="bilinear", threads=1))
    theirs = median_time(args.rounds, lambda: opencv_rect_crops(aerial, rects))
    line("dota", ours, theirs)

    with tempfile.TemporaryDirectory(prefix="swivlet-boxes-bench-") as work:
        path = os.path.join(work, "aerial.jpg")
        cv2.imwrite(path, aerial[:, :, ::-1], [cv2.IMWRITE_JPEG_QUALITY, 90])
        ours = median_time(args.rounds, lambda: swivlet.read_blocks(
            path, rects, box_format="rect", interpolation="bilinear", threads=1))
        theirs = median_time(args.rounds,
                             lambda: opencv_rect_crops(cv2.imread(path), rects))
        line("file", ours, theirs)


if __name__ == "__main__":
    main()
