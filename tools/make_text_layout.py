#!/usr/bin/env python3
"""Writes resources/text-layout.json: the printed legends of the panel.

Positions are scene units (x right, y up, origin at the panel centre). Each box is the ink
extent of the text in the panel typeface; the legends the editor depends on are pinned.
Run from the repository root with Debian's python3-fonttools installed.
"""

import json
import sys

from fontTools.pens.boundsPen import BoundsPen
from fontTools.ttLib import TTFont

FONT = "resources/Figtree-Regular.ttf"
OUT = "resources/text-layout.json"

# The scene's text size is 0.883 of the typeface's em.
EM_PER_SIZE = 0.883

TEXTS = [
    "CLEAR PATCHING", "+", "+", "+", "+", "-", "-", "-", "-", "0 dB", "0 dB", "0 ms", "1/4", "1/8",
    "2300 ms", "14202 Hz", "24 dB", "24 dB", "25", "25", "250 Hz", "50", "50", "50", "6000 Hz",
    "64 Hz", "80", "BYPASS", "CHARACTER", "CHORUS", "CRUNCH", "DELAY 1", "DELAY 1", "DELAY 2",
    "DELAY 2", "DISTORTION", "DOT", "DOT", "DOUBLE", "DOUBLING", "DRAG TO PATCH", "FREQ / RESO",
    "DRIVE", "DRIVE", "FEEDBACK", "FEEDBACK", "FILTER", "FILTER", "FUZZ", "Custom Patch",
    "MIREL PLATE", "v1.0.0", "HALL", "HIGH CUT", "HIGH PASS", "I", "I", "I", "I", "I", "I", "IN",
    "IN", "IN", "IN", "IN", "IN", "IN", "IN", "INPUT", "INPUT", "DECAY", "LEVEL", "LEVEL", "LEVEL",
    "LEVEL", "LOAD", "LOW CUT", "LOW PASS", "MIX", "MODULAR FX RACK", "NEW", "OUT", "OUT", "OUT",
    "OUT", "OUT", "OUT", "OUT", "OUT", "OUTPUT", "OUTPUT", "LEVEL", "PATCHBAY", "STEREO", "STEREO",
    "PONG", "PONG", "PLATE", "PRE-DELAY", "PRESETS", "REVERB", "REVERB TIME / ms", "REVERB", "ROOM",
    "SAVE", "SPREAD", "MONO", "INIT / NORMAL ROUTING", "MONO", "STRAIGHT", "STRAIGHT", "SYNC",
    "SYNC", "TIGHT", "TIME", "TIME", "TIME", "TIME", "TONE", "TONE", "TRIPLET", "TRIPLET", "WARM",
    "WIDE", "23 ms", "28 ms", "80", "LEFT VOICE", "RIGHT VOICE",
]

# Pinned rows: index -> (x, y, size, bounds)
PINNED = {
    9: (2.55, -5.25, 0.115, (2.449, -5.287, 2.651, -5.213)),
    10: (6.65, -5.25, 0.115, (6.549, -5.287, 6.751, -5.213)),
    11: (3.1, 0.37, 0.13, (2.978, 0.328, 3.223, 0.412)),
    12: (1.19, 1.44, 0.15, (1.103, 1.382, 1.281, 1.493)),
    13: (-1.19, 1.44, 0.15, (-1.276, 1.382, -1.103, 1.493)),
    14: (4.04, 0.37, 0.13, (3.816, 0.328, 4.263, 0.412)),
    15: (4.04, -0.49, 0.13, (3.801, -0.532, 4.281, -0.448)),
    16: (-6.42, 0.05, 0.13, (-6.568, 0.008, -6.274, 0.092)),
    17: (-5.48, 0.05, 0.13, (-5.628, 0.008, -5.334, 0.092)),
    18: (-1.66, -0.48, 0.13, (-1.723, -0.522, -1.6, -0.438)),
    19: (0.72, -0.48, 0.13, (0.657, -0.522, 0.78, -0.438)),
    20: (-6.42, 0.42, 0.13, (-6.605, 0.378, -6.238, 0.462)),
    21: (-0.72, -0.48, 0.13, (-0.784, -0.522, -0.655, -0.438)),
    22: (1.66, -0.48, 0.13, (1.596, -0.522, 1.725, -0.438)),
    23: (4.6, -5.25, 0.115, (4.544, -5.287, 4.657, -5.213)),
    24: (-5.48, 0.42, 0.13, (-5.703, 0.378, -5.257, 0.462)),
    25: (3.1, -0.49, 0.13, (2.951, -0.532, 3.249, -0.448)),
    26: (-3.57, 0.73, 0.13, (-3.636, 0.688, -3.503, 0.772)),
    29: (6.55, 1.61, 0.13, (6.314, 1.567, 6.785, 1.652)),
    42: (-3.57, 2.22, 0.13, (-3.724, 2.179, -3.414, 2.261)),
    43: (-2.87, -2.03, 0.105, (-2.994, -2.062, -2.745, -1.998)),
    49: (0, 4.75, 0.17, (-0.469, 4.696, 0.468, 4.804)),
    50: (3.57, 1.72, 0.147, (3.105, 1.672, 4.031, 1.768)),
    55: (-0.43, 3.195, 0.105, (-0.434, 3.163, -0.426, 3.227)),
    56: (1.95, 3.195, 0.105, (1.946, 3.163, 1.954, 3.227)),
    57: (4.34, 3.195, 0.09, (4.337, 3.167, 4.343, 3.223)),
    58: (-5.18, 3.195, 0.12, (-5.184, 3.158, -5.176, 3.232)),
    59: (-2.81, 3.195, 0.09, (-2.813, 3.167, -2.807, 3.223)),
    60: (6.72, 3.195, 0.09, (6.717, 3.167, 6.723, 3.223)),
    68: (-7, -4.83, 0.08, (-7.03, -4.855, -6.97, -4.805)),
    70: (2.55, -4.47, 0.11, (2.42, -4.505, 2.688, -4.436)),
    79: (4.6, -4.47, 0.11, (4.525, -4.504, 4.683, -4.436)),
    80: (-7.03, 4.23, 0.205, (-7.013, 4.164, -5.386, 4.295)),
    89: (-7, -5.12, 0.08, (-7.068, -5.146, -6.929, -5.095)),
    91: (6.65, -4.47, 0.11, (6.467, -4.505, 6.836, -4.435)),
    100: (0, 5.23, 0.14, (-0.247, 5.184, 0.252, 5.276)),
    108: (0, -3.88, 0.073, (-0.369, -3.908, 0.373, -3.855)),
    114: (5.35, 1.61, 0.13, (5.185, 1.568, 5.515, 1.652)),
    124: (5.95, 1.61, 0.13, (5.806, 1.569, 6.085, 1.651)),
    125: (5.48, 2.28, 0.17, (5.285, 2.226, 5.674, 2.334)),
    126: (6.42, 2.28, 0.17, (6.22, 2.226, 6.619, 2.334)),
    127: (5.95, -0.34, 0.13, (5.885, -0.381, 6.016, -0.299)),
}

SLOT_X = [-6.67, -4.77, -2.87, -0.97, 0.93, 2.83, 4.73, 6.63]
OUT_ROW, IN_ROW = -2.46, -3.51
D1, D2 = -1.19, 1.19


def delay_rows(t):
    return {
        "time dial": (t, 2.74, 0.085),
        "SYNC": (t - 0.42, 1.03, 0.085),
        "TIME": (t + 0.42, 1.03, 0.085),
        "STRAIGHT": (t - 0.57, 0.63, 0.072),
        "DOT": (t, 0.63, 0.072),
        "TRIPLET": (t + 0.57, 0.63, 0.072),
        "FEEDBACK": (t - 0.47, 0.30, 0.072),
        "TONE": (t + 0.47, 0.30, 0.072),
        "MONO": (t - 0.67, -0.80, 0.072),
        "STEREO": (t, -0.80, 0.072),
        "PONG": (t + 0.67, -0.80, 0.072),
    }


d1, d2 = delay_rows(D1), delay_rows(D2)

# Free rows: (text, occurrence) -> (x, y, size, anchor) with anchor "centre", "left" or "right"
FREE = {
    ("CLEAR PATCHING", 0): (6.94, -2.21, 0.1, "right"),
    # the four "-" / "+" steppers above the reverb displays: pre-delay, decay, low cut, high cut
    ("-", 0): (3.10 - 0.33, 0.62, 0.12, "centre"),
    ("-", 1): (4.04 - 0.33, 0.62, 0.12, "centre"),
    ("-", 2): (3.10 - 0.33, -0.24, 0.12, "centre"),
    ("-", 3): (4.04 - 0.33, -0.24, 0.12, "centre"),
    ("+", 0): (3.10 + 0.33, 0.62, 0.12, "centre"),
    ("+", 1): (4.04 + 0.33, 0.62, 0.12, "centre"),
    ("+", 2): (3.10 + 0.33, -0.24, 0.12, "centre"),
    ("+", 3): (4.04 + 0.33, -0.24, 0.12, "centre"),
    ("BYPASS", 0): (5.85, 4.19, 0.1, "centre"),
    ("CHARACTER", 0): (-3.57, -0.10, 0.072, "centre"),
    ("CRUNCH", 0): (-3.57, 0.20, 0.08, "centre"),
    ("WARM", 0): (-4.18, 0.20, 0.08, "centre"),
    ("FUZZ", 0): (-2.96, 0.20, 0.08, "centre"),
    ("DELAY 1", 0): (-1.49, 3.14, 0.14, "centre"),
    ("DELAY 1", 1): (SLOT_X[3], -2.03, 0.105, "centre"),
    ("DELAY 2", 0): (0.89, 3.14, 0.14, "centre"),
    ("DELAY 2", 1): (SLOT_X[4], -2.03, 0.105, "centre"),
    ("DISTORTION", 0): (-3.87, 3.14, 0.14, "centre"),
    ("DOT", 0): d1["DOT"] + ("centre",),
    ("DOT", 1): d2["DOT"] + ("centre",),
    ("DOUBLE", 0): (SLOT_X[6], -2.03, 0.105, "centre"),
    ("DOUBLING", 0): (5.65, 3.14, 0.14, "centre"),
    ("DRAG TO PATCH", 0): (SLOT_X[0], -3.69, 0.062, "centre"),
    ("FREQ / RESO", 0): (-5.95, 2.70, 0.075, "centre"),
    ("FEEDBACK", 0): d1["FEEDBACK"] + ("centre",),
    ("FEEDBACK", 1): d2["FEEDBACK"] + ("centre",),
    ("FILTER", 0): (-6.25, 3.14, 0.14, "centre"),
    ("FILTER", 1): (SLOT_X[1], -2.03, 0.105, "centre"),
    ("v1.0.0", 0): (-4.93, 4.19, 0.085, "centre"),
    ("HALL", 0): (3.57, 1.23, 0.08, "centre"),
    ("HIGH CUT", 0): (4.04, -0.24, 0.072, "centre"),
    ("HIGH PASS", 0): (-6.42, 0.70, 0.08, "centre"),
    ("INPUT", 0): (SLOT_X[0], -2.03, 0.105, "centre"),
    ("DECAY", 0): (4.04, 0.62, 0.072, "centre"),
    ("LEVEL", 0): (-5.61, -0.47, 0.075, "centre"),
    ("LEVEL", 1): (-3.23, -0.47, 0.075, "centre"),
    ("LEVEL", 2): (3.27, -0.99, 0.072, "centre"),
    ("LEVEL", 3): (5.60, -0.90, 0.072, "centre"),
    ("LEVEL", 4): (-5.35, -4.56, 0.08, "centre"),
    ("LOAD", 0): (1.0, 4.11, 0.1, "centre"),
    ("LOW CUT", 0): (3.10, -0.24, 0.072, "centre"),
    ("LOW PASS", 0): (-5.48, 0.70, 0.08, "centre"),
    ("NEW", 0): (-1.0, 4.11, 0.1, "centre"),
    ("OUTPUT", 0): (SLOT_X[7], -3.08, 0.105, "centre"),
    ("PATCHBAY", 0): (SLOT_X[0], -3.53, 0.1, "centre"),
    ("STEREO", 0): d1["STEREO"] + ("centre",),
    ("STEREO", 1): d2["STEREO"] + ("centre",),
    ("PONG", 0): d1["PONG"] + ("centre",),
    ("PONG", 1): d2["PONG"] + ("centre",),
    ("PLATE", 0): (4.17, 1.23, 0.08, "centre"),
    ("PRE-DELAY", 0): (3.10, 0.62, 0.072, "centre"),
    ("REVERB", 0): (3.27, 3.14, 0.14, "centre"),
    ("REVERB TIME / ms", 0): (3.57, 2.30, 0.07, "centre"),
    ("REVERB", 1): (SLOT_X[5], -2.03, 0.105, "centre"),
    ("ROOM", 0): (2.97, 1.23, 0.08, "centre"),
    ("SAVE", 0): (0.0, 4.11, 0.1, "centre"),
    ("SPREAD", 0): (5.95, 1.30, 0.085, "centre"),
    ("MONO", 0): d1["MONO"] + ("centre",),
    ("MONO", 1): d2["MONO"] + ("centre",),
    ("STRAIGHT", 0): d1["STRAIGHT"] + ("centre",),
    ("STRAIGHT", 1): d2["STRAIGHT"] + ("centre",),
    ("SYNC", 0): d1["SYNC"] + ("centre",),
    ("SYNC", 1): d2["SYNC"] + ("centre",),
    ("TIME", 0): d1["time dial"] + ("centre",),
    ("TIME", 1): d1["TIME"] + ("centre",),
    ("TIME", 2): d2["time dial"] + ("centre",),
    ("TIME", 3): d2["TIME"] + ("centre",),
    ("TONE", 0): d1["TONE"] + ("centre",),
    ("TONE", 1): d2["TONE"] + ("centre",),
    ("TRIPLET", 0): d1["TRIPLET"] + ("centre",),
    ("TRIPLET", 1): d2["TRIPLET"] + ("centre",),
    ("WARM", 0): (-4.18, 0.20, 0.08, "centre"),
    ("LEFT VOICE", 0): (5.48, 2.55, 0.072, "centre"),
    ("RIGHT VOICE", 0): (6.42, 2.55, 0.072, "centre"),
}

# "IN" beside each input jack and "OUT" beside each output jack, anchored at their left end.
for k, slot in enumerate(range(1, 8)):
    FREE[("IN", k)] = (round(SLOT_X[slot] + 0.2, 3), IN_ROW, 0.07, "left")
for k, slot in enumerate(range(0, 7)):
    FREE[("OUT", k)] = (round(SLOT_X[slot] + 0.2, 3), OUT_ROW, 0.07, "left")

DEPTH = {"patch": 0.16, "bottom": 0.18, "module": 0.22, "switch": 0.26, "header": 0.28}


def depth_of(x, y, text):
    if text == "I":
        return DEPTH["switch"]
    if y > 3.6:
        return DEPTH["header"]
    if y < -4.2:
        return DEPTH["bottom"]
    if y < -1.5:
        return DEPTH["patch"]
    return DEPTH["module"]


def main():
    font = TTFont(FONT)
    glyphs = font.getGlyphSet()
    cmap = font.getBestCmap()
    upm = font["head"].unitsPerEm

    def ink(text):
        pen_x, box = 0, None
        for ch in text:
            name = cmap[ord(ch)]
            pen = BoundsPen(glyphs)
            glyphs[name].draw(pen)
            if pen.bounds:
                a, b, c, d = pen.bounds
                cur = (pen_x + a, b, pen_x + c, d)
                box = cur if box is None else (min(box[0], cur[0]), min(box[1], cur[1]),
                                               max(box[2], cur[2]), max(box[3], cur[3]))
            pen_x += font["hmtx"][name][0]
        return tuple(v / upm for v in box)

    seen = {}
    elements = []
    for index, text in enumerate(TEXTS):
        occurrence = seen.get(text, 0)
        seen[text] = occurrence + 1
        name = "LEGEND " + text + ("" if occurrence == 0 else ".%03d" % occurrence)

        if index in PINNED:
            x, y, size, bounds = PINNED[index]
        else:
            x, y, size, anchor = FREE[(text, occurrence)]
            x, y = round(x, 4), round(y, 4)
            x0, y0, x1, y1 = ink(text)
            em = EM_PER_SIZE * size
            width = (x1 - x0) * em
            height = (y1 - y0) * em
            if anchor == "left":
                left = x + x0 * em
            elif anchor == "right":
                left = x - width
            else:
                left = x - width / 2
            bottom = y - height / 2
            bounds = (round(left, 3), round(bottom, 3), round(left + width, 3), round(bottom + height, 3))

        elements.append({
            "name": name,
            "text": text,
            "x": x,
            "y": y,
            "z": depth_of(x, y, text),
            "size": size,
            "bounds": list(bounds),
        })

    assert len(elements) == 130
    with open(OUT, "w", encoding="utf-8") as out:
        out.write("[\n")
        out.write(",\n".join("  " + json.dumps(e, ensure_ascii=False) for e in elements))
        out.write("\n]\n")

    xs = [e["x"] for e in elements]
    ys = [e["y"] for e in elements]
    print("x %.3f .. %.3f, y %.3f .. %.3f" % (min(xs), max(xs), min(ys), max(ys)), file=sys.stderr)


if __name__ == "__main__":
    main()
