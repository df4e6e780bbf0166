"""Output name patterns such as "blocks/a-%04d.png", read by the rules of
swivlet-rotate --edges -o: literal text with exactly one number field, %d or %0Nd
(zero-padded to N digits, N up to 20), %% for a percent sign, and a name that ends
in .png, .ppm, .jpg or .jpeg (case ignored). Parsed here, never given to a printf.
"""
import re

MAX_WIDTH = 20
FORMATS = (".png", ".ppm", ".jpg", ".jpeg")
# One field at the start of the text: %%, %d, %0Nd, or anything else after a %.
FIELD = re.compile(r"%(?:%|d|0(\d+)d|0?\d*.?)", re.DOTALL)


class PatternError(ValueError):
    pass


class OutputPattern:
    """A parsed pattern; name(k) is the name of output number k."""

    def __init__(self, text):
        parts, width, field_seen = [""], 0, False
        at = 0
        while at < len(text):
            percent = text.find("%", at)
            if percent < 0:
                parts[-1] += text[at:]
                break
            parts[-1] += text[at:percent]
            field = FIELD.match(text, percent)
            token = field.group(0)
            at = field.end()
            if token == "%%":
                parts[-1] += "%"
                continue
            digits = field.group(1)
            if token != "%d" and (digits is None or not 0 < int(digits) <= MAX_WIDTH):
                raise PatternError(f"'{text}': '{token}' is not a number field; use %d, %0Nd "
                                   f"(N up to {MAX_WIDTH}) or %% for a percent sign")
            if field_seen:
                raise PatternError(f"'{text}': the name pattern has more than one number field")
            field_seen = True
            width = int(digits) if digits else 0
            parts.append("")
        if not field_seen:
            raise PatternError(f"'{text}': the output is a name pattern with a number field, "
                               "such as blocks/a-%04d.png")
        self._before, self._after = parts
        self._width = width
        if not self.name(0).lower().endswith(FORMATS):
            raise PatternError(f"'{text}': the output must end in .png, .ppm, .jpg or .jpeg")

    def name(self, number):
        return f"{self._before}{number:0{self._width}d}{self._after}" if self._width else \
            f"{self._before}{number}{self._after}"
