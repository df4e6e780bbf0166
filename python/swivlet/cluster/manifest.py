"""The manifest: one JSON object per picture, checked whole before any work.

A record is {"picture": PATH, "edges": [[x1, y1, x2, y2], ...], "output": PATTERN},
or with boxes instead of edges {"picture": PATH, "boxes": [...], "box_format":
"edge-depth" | "quad" | "rect", "output": PATTERN} (a quad as 8 numbers or
4 pairs), and may carry per-picture options named as swivlet.write_blocks's
arguments.
Everything a worker could only find out too late (a press that is not a finite
number, a bad name pattern, two edges writing one file) is a ManifestError here,
naming the record's line. Output names follow swivlet-rotate --edges -o's
rules, read by the module itself (swivlet._output_name).
"""
import hashlib
import json
import math
import os
import re

from swivlet._swivlet import _output_name

from .record_options import BOX_OPTIONS, RECORD_OPTIONS, check_options

KEYS = ("picture", "edges", "output")
BOX_KEYS = ("picture", "boxes", "box_format", "output")
# How many numbers a box of each format has.
BOX_NUMBERS = {"edge-depth": 5, "quad": 8, "rect": 5}


class ManifestError(ValueError):
    """A record that cannot be run; `line` is its line in the manifest (1-based)."""

    def __init__(self, line, message):
        # Its arguments as its args, so that it pickles and copies as it was made.
        super().__init__(line, message)
        self.line = line
        self.message = message

    def __str__(self):
        return f"{self.line}: {self.message}"


class Picture:
    """One checked record: the names as written, and as the workers open them."""

    __slots__ = ("line", "picture", "path", "edges", "pattern", "output_pattern", "options")

    def __init__(self, line, picture, path, edges, pattern, output_pattern, options):
        self.line = line
        self.picture = picture                # as written
        self.path = path                      # absolute
        self.edges = edges                    # tuples of four numbers, or of a box's
        self.pattern = pattern                # the output pattern as written
        self.output_pattern = output_pattern  # the pattern with an absolute name
        self.options = options                # write_blocks's keyword arguments

    def shown_output(self, k):
        """Edge k's output as the manifest names it."""
        return _output_name(self.pattern, k)

    def output(self, k):
        """Edge k's output as the workers open it."""
        return _output_name(self.output_pattern, k)


def _is_number(value):
    # JSON's true and false arrive as bool, a subclass of int: not presses.
    return isinstance(value, (int, float)) and not isinstance(value, bool)


def _check_edge(k, edge):
    if not isinstance(edge, (list, tuple)) or len(edge) != 4:
        raise ValueError(f"edge {k}: an edge is a list of four numbers [x1, y1, x2, y2]")
    for value in edge:
        if not _is_number(value) or not math.isfinite(value):
            raise ValueError(f"edge {k}: {json.dumps(value)} is not a finite number")
    return tuple(edge)


def _check_box(k, box, box_format):
    count = BOX_NUMBERS[box_format]
    if (box_format == "quad" and isinstance(box, list) and len(box) == 4
            and all(isinstance(p, list) and len(p) == 2 for p in box)):
        box = [v for p in box for v in p]
    if not isinstance(box, (list, tuple)) or len(box) != count:
        raise ValueError(f"box {k}: a {box_format} box is a list of {count} numbers")
    for value in box:
        if not _is_number(value) or not math.isfinite(value):
            raise ValueError(f"box {k}: {json.dumps(value)} is not a finite number")
    return tuple(box)


def _boxes_of(record):
    """A boxes record's boxes, checked, and its box_format."""
    box_format, boxes = record["box_format"], record["boxes"]
    if box_format not in BOX_NUMBERS:
        raise ValueError("\"box_format\" must be \"edge-depth\", \"quad\" or \"rect\", not "
                         + json.dumps(box_format))
    if not isinstance(boxes, list):
        raise ValueError("\"boxes\" must be a list of boxes")
    return [_check_box(k, box, box_format) for k, box in enumerate(boxes)], box_format


def check_record(record, line, base):
    """The Picture of one manifest object; ManifestError naming `line` if it is malformed.
    Relative names are taken from the folder `base`, an absolute path."""
    try:
        if not isinstance(record, dict):
            raise ValueError("a record is a JSON object with \"picture\", \"edges\" and \"output\"")
        boxed = "boxes" in record or "box_format" in record
        keys = BOX_KEYS if boxed else KEYS
        if boxed and "edges" in record:
            raise ValueError("a record has \"edges\" or \"boxes\", not both")
        options = {key: value for key, value in record.items() if key not in keys}
        for key in options:
            if key not in RECORD_OPTIONS or (key in BOX_OPTIONS and not boxed):
                raise ValueError(f"unknown key {json.dumps(key)}")
        for key in keys:
            if key not in record:
                raise ValueError(f"missing {json.dumps(key)}")
        picture, output = record["picture"], record["output"]
        edges = record["boxes"] if boxed else record["edges"]
        if not isinstance(picture, str) or not picture:
            raise ValueError("\"picture\" must be a non-empty string")
        if not isinstance(output, str) or not output:
            raise ValueError("\"output\" must be a non-empty string")
        if boxed:
            edges, options["box_format"] = _boxes_of(record)
        elif not isinstance(edges, list):
            raise ValueError("\"edges\" must be a list of [x1, y1, x2, y2]")
        else:
            edges = [_check_edge(k, edge) for k, edge in enumerate(edges)]
        _output_name(output, 0)  # ValueError with the tool's words if it is no pattern
        check_options(options, output)
    except ValueError as e:
        raise ManifestError(line, str(e)) from None
    # Joined, not normalised: "sub/../a.jpg" needs "sub" as the system reads it.
    # A percent sign in the folder is literal text of the pattern.
    return Picture(line, picture, os.path.join(base, picture), edges, output,
                   os.path.join(base.replace("%", "%%"), output), options)


class OutputNames:
    """Every output name seen so far, to refuse two edges writing one file. Holds a
    16-byte digest of each absolute name, not the name."""

    def __init__(self):
        self._lines = {}

    def add(self, picture):
        for k in range(len(picture.edges)):
            name = os.path.normpath(picture.output(k))
            digest = hashlib.blake2b(name.encode("utf-8", "surrogateescape"),
                                     digest_size=16).digest()
            # One record's names differ in their numbers; a clash is always with another line.
            first = self._lines.setdefault(digest, picture.line)
            if first != picture.line:
                shown = picture.shown_output(k)
                raise ManifestError(picture.line,
                                    f"edge {k} writes '{shown}', as an edge of line {first} does")


BLANK = re.compile(r"\s*")


def read_lines(stream):
    """(line number, object) for each non-blank line of a JSON Lines stream of
    bytes; ManifestError for a line that is not UTF-8 text or not JSON."""
    for line, data in enumerate(stream, start=1):
        try:
            text = data.decode("utf-8")
        except UnicodeDecodeError as e:
            raise ManifestError(line, f"not UTF-8 text: byte 0x{data[e.start]:02x} "
                                      f"at column {e.start + 1}") from None
        if BLANK.fullmatch(text):
            continue
        try:
            yield line, json.loads(text)
        except ValueError as e:
            raise ManifestError(line, f"not JSON: {e}") from None
