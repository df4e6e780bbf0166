"""A result as the command prints it: one JSON line whose numbers read as
swivlet-rotate --info writes them (10, not 10.0; the angle as the shortest text
of the tool's single, 153.43494; 1e+05 where that is shorter), so that a line
of the cluster and a line of the tool agree character for character in the
fields they share. A box's corners and matrix are doubles, written as the
shortest text that reads back as the same double, as --info writes them."""
import json

from swivlet._swivlet import _json_number


def result_line(result):
    return _value(result)


def _value(value, doubles=False):
    if isinstance(value, dict):
        # A box's corners and matrix, and a scale, are doubles, as --info
        # writes them.
        return "{" + ", ".join(f"{json.dumps(key)}: {_value(v, doubles or key in ('box', 'scale'))}"
                               for key, v in value.items()) + "}"
    if isinstance(value, (list, tuple)):
        return "[" + ", ".join(_value(v, doubles) for v in value) + "]"
    if isinstance(value, float):
        if doubles:
            return _double(value)
        return _json_number(value)  # every other float of a result is a single of the tool's
    return json.dumps(value)


def _double(value):
    """The shortest text that reads back as the same double, as --info writes a
    box's numbers: 10, not 10.0."""
    text = repr(value)
    return text[:-2] if text.endswith(".0") else text
