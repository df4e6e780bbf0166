#!/usr/bin/python3
"""Boxes cut by the Python module against OpenCV-Python's usual recipes, in
one run, on one thread (threads=1, cv2.setNumThreads(1)). Not a test: it
checks nothing and prints one line a job:

  boxes job=ocr_page ours_s=.. opencv_s=.. ratio=..
  boxes job=dota ours_s=.. opencv_s=.. ratio=..
  boxes job=file ours_s=.. opencv_s=.. ratio=..
  size job=ocr_height48 ours_s=.. opencv_s=.. ratio=..
  size job=shrink4 ours_s=.. opencv_s=.. ratio=.. ours_mae=.. opencv_one_pass_mae=..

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

ocr_height48: the ocr_page boxes made 48 px high and padded to 320
(straighten_many(out_height=48, pad_to=320), bicubic, antialiased) against
PaddleOCR's crop, cv2.resize to height 48 (at most 320 wide) and a pad.
shrink4: 1,000 rotated 1024 x 1024 rect boxes on a 6144 x 6144 array shrunk
to 256 x 256, bilinear and antialiased (4 x 4 samples a pixel), against
OpenCV's two steps that do not alias: cv2.resize INTER_AREA of each box's
bounding region to a quarter, then warpAffine (INTER_LINEAR) of that. The
mean absolute errors are against a float64 reference of our rule (the mean
of 4 x 4 bilinear samples) on the first 8 boxes, ours and OpenCV's one-pass
warpAffine with INTER_AREA, which it takes as bilinear.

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


def size_line(job, ours, opencv, extra=""):
    print(f"size job={job} ours_s={ours:.6f} opencv_s={opencv:.6f} ratio={ours / opencv:.3f}"
          f"{extra}", flush=True)


def paddle_height48(img, quads, height=48, most=320):
    """PaddleOCR's recogniser input: the crop, resized to the height (the
    width following, at most `most`), padded on the right to `most`."""
    batch = np.zeros((len(quads), height, most, 3), np.uint8)
    for k, crop in enumerate(paddle_crops(img, quads)):
        h, w = crop.shape[:2]
        width = min(most, max(1, int(np.ceil(height * w / h))))
        batch[k, :, :width] = cv2.resize(crop, (width, height))
    return batch


def detailed_picture(rng, side):
    """Noise enlarged twice: detail near the pixel scale, where a shrink aliases."""
    small = rng.integers(0, 256, (side // 2, side // 2, 3), np.uint8)
    return cv2.resize(small, (side, side), interpolation=cv2.INTER_LINEAR)


def rect_corners(rect):
    cx, cy, w, h, angle = rect
    a = np.radians(angle)
    x, y = np.array([np.cos(a), np.sin(a)]), np.array([-np.sin(a), np.cos(a)])
    c = np.array([cx, cy])
    return np.array([c - w / 2 * x - h / 2 * y, c + w / 2 * x - h / 2 * y,
                     c + w / 2 * x + h / 2 * y, c - w / 2 * x + h / 2 * y])


def opencv_shrink_two_steps(img, rects, side, factor):
    crops = []
    for rect in rects:
        p = rect_corners(rect)
        x0, y0 = np.floor(p.min(axis=0)).astype(int)
        x1, y1 = np.ceil(p.max(axis=0)).astype(int)
        region = img[y0:y1, x0:x1]
        small = cv2.resize(region, ((x1 - x0) // factor, (y1 - y0) // factor),
                           interpolation=cv2.INTER_AREA)
        # The corners on the small region, at OpenCV's whole-number centres.
        q = (p - [x0, y0]) * [small.shape[1] / (x1 - x0), small.shape[0] / (y1 - y0)] - 0.5
        dst = np.float32([[0, 0], [side, 0], [0, side]]) - 0.5
        m = cv2.getAffineTransform(np.float32([q[0], q[1], q[3]]), dst)
        crops.append(cv2.warpAffine(small, m, (side, side), flags=cv2.INTER_LINEAR))
    return crops


def opencv_one_pass(img, rect, side):
    p = rect_corners(rect)
    dst = np.float32([[0, 0], [side, 0], [0, side]]) - 0.5
    m = cv2.getAffineTransform(np.float32([p[0], p[1], p[3]]) - 0.5, dst)
    return cv2.warpAffine(img, m, (side, side), flags=cv2.INTER_AREA)


def reference_shrink(img, rect, side, samples):
    """Our rule in float64: each output pixel the mean of samples x samples
    bilinear values at the centres of equal parts of it, mapped."""
    p = rect_corners(rect)
    offsets = (np.arange(side * samples) + 0.5) / samples
    u, v = np.meshgrid(offsets / side, offsets / side)
    x = p[0][0] + u * (p[1][0] - p[0][0]) + v * (p[3][0] - p[0][0]) - 0.5
    y = p[0][1] + u * (p[1][1] - p[0][1]) + v * (p[3][1] - p[0][1]) - 0.5
    x0, y0 = np.floor(x).astype(int), np.floor(y).astype(int)
    fx, fy = (x - x0)[..., None], (y - y0)[..., None]
    h, w = img.shape[:2]

    def at(yy, xx):
        return img[np.clip(yy, 0, h - 1), np.clip(xx, 0, w - 1)].astype(np.float64)

    value = ((1 - fy) * ((1 - fx) * at(y0, x0) + fx * at(y0, x0 + 1))
             + fy * ((1 - fx) * at(y0 + 1, x0) + fx * at(y0 + 1, x0 + 1)))
    return value.reshape(side, samples, side, samples, 3).mean(axis=(1, 3))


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
    ours = median_time(args.rounds, lambda: swivlet.straighten_many(
        page, quads, box_format="quad", interpolation="bicubic", out_height=48, pad_to=320,
        threads=1))
    theirs = median_time(args.rounds, lambda: paddle_height48(page, quads))
    size_line("ocr_height48", ours, theirs)

    aerial = smooth_picture(rng, 4000, 4000)
    rects = rotated_rects(rng, 1000, 4000)
    ours = median_time(args.rounds, lambda: swivlet.straighten_many(
        aerial, rects, box_format="rect", interpolation="bilinear", threads=1))
    theirs = median_time(args.rounds, lambda: opencv_rect_crops(aerial, rects))
    line("dota", ours, theirs)

    side = 6144
    big = detailed_picture(rng, side)
    turned = np.column_stack([rng.uniform(730, side - 730, 1000), rng.uniform(730, side - 730, 1000),
                              np.full(1000, 1024.0), np.full(1000, 1024.0),
                              rng.uniform(-180, 180, 1000)])
    ours = median_time(args.rounds, lambda: swivlet.straighten_many(
        big, turned, box_format="rect", interpolation="bilinear", out_size=(256, 256),
        threads=1))
    theirs = median_time(args.rounds, lambda: opencv_shrink_two_steps(big, turned, 256, 4))
    blocks = swivlet.straighten_many(big, turned[:8], box_format="rect",
                                     interpolation="bilinear", out_size=(256, 256), threads=1)
    ours_mae = opencv_mae = 0.0
    for k in range(8):
        want = reference_shrink(big, turned[k], 256, 4)
        ours_mae += np.abs(blocks[k] - want).mean() / 8
        opencv_mae += np.abs(opencv_one_pass(big, turned[k], 256) - want).mean() / 8
    size_line("shrink4", ours, theirs,
              f" ours_mae={ours_mae:.3f} opencv_one_pass_mae={opencv_mae:.3f}")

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
