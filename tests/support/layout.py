"""The layout table (src/layout/Layout.h) for the Python tests: window places
and sizes and control rectangles, read from the header so that no test keeps
a copy of a coordinate.

    import layout
    L = layout.load()
    L["player"]["ImgBtn5"]   -> (x, y, w, h)
    L["player"]["kPlace"]    -> (x, y)
    L["equalizer"]["kSliderLeft"] -> (30, 56, ...)
"""
import re
from pathlib import Path

HEADER = Path(__file__).resolve().parents[2] / "src" / "layout" / "Layout.h"
_NAMESPACE = re.compile(r"^namespace (\w+) \{(.*?)^\} // namespace \1", re.S | re.M)
_VALUE = re.compile(r"inline constexpr Q(?:Rect|Point|Size) (\w+)\{([-\d, ]+)\};")
_INT = re.compile(r"inline constexpr int (\w+)(\[\d*\])? = \{?([-\d,\s]+)\}?;")


def load(header=HEADER):
    text = Path(header).read_text()
    table = {}
    for name, body in _NAMESPACE.findall(text):
        table[name] = {key: tuple(int(v) for v in values.split(","))
                       for key, values in _VALUE.findall(body)}
        for key, array, values in _INT.findall(body):
            numbers = tuple(int(v) for v in values.split(","))
            table[name][key] = numbers if array else numbers[0]
    return table


def centre(window_place, rect):
    """Screen point at the centre of a control placed in a window."""
    x, y, w, h = rect
    return window_place[0] + x + w // 2, window_place[1] + y + h // 2
