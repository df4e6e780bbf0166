"""A result as the command prints it: one JSON line whose numbers read as
swivlet-rotate --info writes them (10, not 10.0; the angle as the shortest text
of the tool's single, 153.43494; 1e+05 where that is shorter), so that a line
of the cluster and a line of the tool agree character for character in the
fields they share."""
import json

from swivlet._swivlet import _json_number


def result_line(result):
    return _value(result)


def _value(value):
    if isinstance(value, dict):
        return "{" + ", ".join(f"{json.dumps(key)}: {_value(v)}" for key, v in value.items()) + "}"
    if isinstance(value, float):
        return _json_number(value)  # every float of a result is a single of the tool's
    return json.dumps(value)
