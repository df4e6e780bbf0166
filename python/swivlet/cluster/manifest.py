"""The manifest: one JSON object per picture, checked whole before any work.

A record is {"picture": PATH, "edges": [[x1, y1, x2, y2], ...], "output": PATTERN},
and may carry per-picture options named as swivlet.write_blocks's arguments.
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

from .record_options import RECORD_OPTIONS, check_options

KEYS = ("picture", "edges", "output")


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
        self.edges = edges                    # tuples of four floats or ints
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


def check_record(record, line, base):
    """The Picture of one manifest object; ManifestError naming `line` if it is malformed.
    Relative names are taken from the folder `base`, an absolute path."""
    try:
        if not isinstance(record, dict):
            raise ValueError("a record is a JSON object with \"picture\", \"edges\" and \"output\"")
        options = {key: value for key, value in record.items() if key not in KEYS}
        for key in options:
            if key not in RECORD_OPTIONS:
                raise ValueError(f"unknown key {json.dumps(key)}")
        for key in KEYS:
            if key not in record:
                raise ValueError(f"missing {json.dumps(key)}")
        picture, edges, output = record["picture"], record["edges"], record["output"]
        if not isinstance(picture, str) or not picture:
            raise ValueError("\"picture\" must be a non-empty string")
        if not isinstance(output, str) or not output:
            raise ValueError("\"output\" must be a non-empty string")
        if not isinstance(edges, list):
            raise ValueError("\"edges\" must be a list of [x1, y1, x2, y2]")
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
