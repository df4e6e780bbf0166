"""How the work is cut into tasks: what the scheduler sees of a manifest.

A task should be worth its scheduling (about a millisecond of the scheduler's time
per task): some 100 ms of work or more. A block's work grows with its samples, and
N (the block's half-size) is close to its edge's length, so an edge is costed at
(2 * length + 1)^2 samples and a picture's read at a fixed amount. Small pictures
are grouped; a picture whose blocks are many is split, each part reading the
picture again, so that no task holds more than some 100 MB of blocks.
"""
import math

TASK_SAMPLES = 4_000_000      # enough work for a task: about 0.1 s or more
PICTURE_SAMPLES = 500_000     # reading a picture's header and region, in samples' worth
PART_SAMPLES = 32_000_000     # a part of a picture holds at most this many samples of blocks
BLOCK_LIMIT = 100_000_000     # a block over this fails before any work
GROUP_PICTURES = 64           # at most this many pictures in one task


def edge_samples(edge):
    if len(edge) != 4:
        return box_samples(edge)
    x1, y1, x2, y2 = edge
    side = 2 * math.hypot(x2 - x1, y2 - y1) + 1
    return min(side * side, BLOCK_LIMIT)


def box_samples(box):
    """A box's output samples, about: its corners' bounding rectangle's, or for
    five numbers (a rect's or an edge's with a depth, costed as either) the
    larger of w x h and length x depth."""
    if len(box) == 8:
        xs, ys = box[0::2], box[1::2]
        samples = (max(xs) - min(xs) + 1) * (max(ys) - min(ys) + 1)
    else:
        as_rect = (abs(box[2]) + 1) * (abs(box[3]) + 1)
        as_edge = (math.hypot(box[2] - box[0], box[3] - box[1]) + 1) * (abs(box[4]) + 1)
        samples = max(as_rect, as_edge)
    return min(samples, BLOCK_LIMIT)


class Task:
    """A task's payload and, for the client, which edges of which pictures it makes."""

    __slots__ = ("payload", "parts")

    def __init__(self):
        self.payload = []  # [(picture path, [(edge, output path), ...], options), ...]
        self.parts = []    # [(Picture, first edge index, end edge index), ...]

    def add(self, picture, first, end):
        jobs = [(picture.edges[k], picture.output(k)) for k in range(first, end)]
        self.payload.append((picture.path, jobs, picture.options))
        self.parts.append((picture, first, end))

    def edges(self):
        return sum(end - first for _, first, end in self.parts)


def cut(pictures):
    """The tasks of checked pictures (manifest.Picture), in manifest order, made as
    they are asked for."""
    task, cost = Task(), 0.0
    for picture in pictures:
        first, part_cost = 0, PICTURE_SAMPLES
        for k, edge in enumerate(picture.edges):
            samples = edge_samples(edge)
            if k > first and part_cost + samples > PART_SAMPLES:
                task.add(picture, first, k)
                yield task
                task, cost = Task(), 0.0
                first, part_cost = k, PICTURE_SAMPLES
            part_cost += samples
        if first == len(picture.edges):
            continue  # no edges: nothing to read
        task.add(picture, first, len(picture.edges))
        cost += part_cost
        if cost >= TASK_SAMPLES or len(task.parts) >= GROUP_PICTURES:
            yield task
            task, cost = Task(), 0.0
    if task.parts:
        yield task
