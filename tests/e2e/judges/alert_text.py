#!/usr/bin/env python3
"""Reads an alert's picture against the text it must show, glyph by glyph, with FreeType's own
glyph images of the face the program ships (through python3-freetype, not the program's code).

Usage: alert_text.py FONT PICTURE TEXT
  FONT     the font file the alert draws with (DejaVu Sans, 12 pixels to the em)
  PICTURE  the alert's pixels: "WIDTH HEIGHT\\n", then WIDTH x HEIGHT 32-bit little-endian
           0x00RRGGBB words, row by row
  TEXT     the text, UTF-8

Prints one line per difference and nothing when the picture shows exactly the text. Exits 2
(with the reason) when it cannot judge.

The alert as docs/ui-modal.md describes it: 380 pixels wide, the text from a margin of 20 on
the left and the top, wrapped to 340 pixels ("\\n", "\\r\\n" and a lone "\\r" break the line;
a word wider than a line is broken between characters), one line every 15 pixels (the face's
ascent and descent, rounded up), the buttons 26 pixels high 20 above the bottom. Each line is
laid out as FreeType lays out a line with fractional advances: the pen moves by each glyph's
unhinted advance and the unfitted kerning of the pair, and each glyph stands at the pen rounded
to a whole pixel, its image hinted lightly and antialiased. A line's box is its ink and one
pixel each side; the ink starts at the margin, and nothing of a glyph is drawn outside its
line's box.

What it allows: each pixel of the picture is read as the share of ink between the background
(0xF0F0F0) and the text colour (0x1A1A1A), and compared with the share the expected glyphs
cover there. A glyph passes when no pixel of its box differs by more than TOLERANCE of 255; it
may stand one pixel left or right of its place (a pen that rounds the other way), never more:
a word missing or words in another order put other glyphs there, or move them by a glyph's
width. Every pixel outside the glyphs must show the background within the same tolerance,
and the alert must be as tall as the expected lines make it.
"""
import sys

import freetype
import numpy

WIDTH = 380
MARGIN = 20
WRAP = WIDTH - 2 * MARGIN
BUTTON_HEIGHT = 26
BACKGROUND = 0xF0
INK = 0x1A
PIXELS_PER_EM = 12
# The largest difference of one pixel's ink share, in 255ths, that still counts as the same
# ink. The glyph images come from the rasteriser the program uses (FreeType), so what remains
# is how the program rounds a glyph's coverage into 8-bit colour and blends overlapping glyphs
# one after the other: over the suite's alerts (44 readings) the largest difference was 3. Two
# different printable ASCII glyphs, even with the pixel of play, differ by 132 or more at some
# pixel, and a glyph a pixel beyond the play from its place by 130 or more.
TOLERANCE = 32


class Face:
    def __init__(self, path):
        self.face = freetype.Face(path)
        self.face.set_char_size(PIXELS_PER_EM * 64, 0, 72, 72)
        metrics = self.face.size
        self.ascent = -(-metrics.ascender // 64)
        self.line_height = self.ascent + -(-(-metrics.descender) // 64)
        self.glyphs = {}

    def index(self, char):
        index = self.face.get_char_index(ord(char))
        if index == 0:
            raise LookupError("the face has no glyph for U+%04X" % ord(char))
        return index

    def glyph(self, index):
        """(left, top, coverage rows, advance in 64ths) of the glyph."""
        if index not in self.glyphs:
            self.face.load_glyph(index, freetype.FT_LOAD_TARGET_LIGHT)
            self.face.glyph.render(freetype.FT_RENDER_MODE_NORMAL)
            slot = self.face.glyph
            bitmap = slot.bitmap
            rows = numpy.array(bitmap.buffer, dtype=numpy.float64).reshape(bitmap.rows, bitmap.pitch)
            coverage = rows[:, : bitmap.width] / 255.0
            self.glyphs[index] = (slot.bitmap_left, slot.bitmap_top, coverage, slot.linearHoriAdvance >> 10)
        return self.glyphs[index]

    def lay_out(self, text):
        """The glyphs of one line: (character, x of its image from the first ink column, top of
        its image below the line's top, coverage), and the line box's width."""
        pen, previous, placed = 0, None, []
        for char in text:
            index = self.index(char)
            if previous is not None and self.face.has_kerning:
                # (freetype-py's get_kerning takes the characters, not their glyphs)
                pen += self.face.get_kerning(previous, char, freetype.FT_KERNING_UNFITTED).x
            left, top, coverage, advance = self.glyph(index)
            placed.append((char, ((pen + 32) >> 6) + left, self.ascent - top, coverage))
            pen += advance
            previous = char
        inked = [(x, x + c.shape[1]) for _, x, _, c in placed if c.size]
        if not text:
            return [], 0
        if not inked:
            return placed, ((pen + 32) >> 6) + 2
        ink_left = min(a for a, _ in inked)
        ink_right = max(b for _, b in inked)
        return [(ch, x - ink_left, y, c) for ch, x, y, c in placed], ink_right - ink_left + 2

    def width(self, text):
        return self.lay_out(text)[1]


def wrap(face, text):
    """The lines of the text as the alert wraps it."""
    lines = []
    for paragraph in text.replace("\r\n", "\n").replace("\r", "\n").split("\n"):
        line = ""
        words = paragraph.split(" ")
        for i, word in enumerate(words):
            joined = word if not line else line + " " + word
            if face.width(joined) <= WRAP:
                line = joined
                continue
            if line:
                lines.append(line)
            while face.width(word) > WRAP:
                cut = 1
                while cut < len(word) and face.width(word[: cut + 1]) <= WRAP:
                    cut += 1
                lines.append(word[:cut])
                word = word[cut:]
            line = word
        lines.append(line)
    return lines


def ink_of(path):
    """The picture as shares of ink, 0 for the background and 1 for the text colour."""
    data = open(path, "rb").read()
    header, pixels = data.split(b"\n", 1)
    width, height = (int(v) for v in header.split())
    words = numpy.frombuffer(pixels, dtype="<u4", count=width * height).reshape(height, width)
    channels = numpy.stack([(words >> shift) & 0xFF for shift in (16, 8, 0)]).astype(numpy.float64)
    return (BACKGROUND - channels.mean(axis=0)) / (BACKGROUND - INK)


def stamp(target, coverage, x, y, clip):
    """Blends the coverage into the shares of ink at (x, y), inside clip (x0, y0, x1, y1); the
    box it covered, or None."""
    x0, y0 = max(x, clip[0]), max(y, clip[1])
    x1, y1 = min(x + coverage.shape[1], clip[2]), min(y + coverage.shape[0], clip[3])
    if x0 >= x1 or y0 >= y1:
        return None
    part = coverage[y0 - y : y1 - y, x0 - x : x1 - x]
    target[y0:y1, x0:x1] = 1.0 - (1.0 - target[y0:y1, x0:x1]) * (1.0 - part)
    return (x0, y0, x1, y1)


def compose(shape, glyphs, shifts, clip):
    """The line's glyphs, each moved by its shift, as shares of ink; and each glyph's box."""
    drawn = numpy.zeros(shape)
    boxes = [stamp(drawn, coverage, x + shift, y, clip) for (_, x, y, coverage), shift in zip(glyphs, shifts)]
    return drawn, boxes


def worst(shown, expected, box):
    x0, y0, x1, y1 = box
    return float(numpy.abs(shown[y0:y1, x0:x1] - expected[y0:y1, x0:x1]).max()) * 255.0


def read_line(shown, glyphs, clip):
    """The shift of each glyph that matches the picture best (left to right, each with the
    ones before it where they fit best), the line so drawn, and each glyph's box."""
    shifts = [0] * len(glyphs)
    for i in range(len(glyphs)):
        best = None
        for shift in (0, -1, 1):
            shifts[i] = shift
            drawn, boxes = compose(shown.shape, glyphs, shifts, clip)
            if boxes[i] is None:
                break
            x0, y0, x1, y1 = boxes[i]
            error = worst(shown, drawn, (max(0, x0 - 1), y0, min(shown.shape[1], x1 + 1), y1))
            if best is None or error < best[0]:
                best = (error, shift)
        shifts[i] = best[1] if best else 0
    drawn, boxes = compose(shown.shape, glyphs, shifts, clip)
    return drawn, boxes


def differences(face, shown, text):
    height, width = shown.shape
    out = []
    lines = wrap(face, text)
    expected_height = MARGIN + len(lines) * face.line_height + MARGIN + BUTTON_HEIGHT + MARGIN
    if width != WIDTH or height != expected_height:
        out.append("the alert is %dx%d, not %dx%d (%d lines)" % (width, height, WIDTH, expected_height, len(lines)))
    # Everything above the buttons: the text, or the background.
    area = shown[: min(height, expected_height) - MARGIN - BUTTON_HEIGHT]
    expected = numpy.zeros(area.shape)
    covered = numpy.zeros(area.shape, dtype=bool)
    for number, line in enumerate(lines):
        top = MARGIN + number * face.line_height
        placed, box_width = face.lay_out(line)
        glyphs = [(ch, MARGIN + x, top + y, c) for ch, x, y, c in placed if c.size]
        clip = (MARGIN, top, min(width, MARGIN + box_width), min(area.shape[0], top + face.line_height))
        drawn, boxes = read_line(area, glyphs, clip)
        expected = 1.0 - (1.0 - expected) * (1.0 - drawn)
        wrong = []
        for (char, _, _, _), box in zip(glyphs, boxes):
            if box is None:
                continue
            covered[box[1] : box[3], box[0] : box[2]] = True
            error = worst(area, expected, box)
            if error > TOLERANCE:
                wrong.append("%r at x=%d differs by %.0f" % (char, box[0], error))
        if wrong:
            out.append('line %d "%s": %s' % (number, line, "; ".join(wrong[:6]) + (" ..." if len(wrong) > 6 else "")))
    # Ink where no glyph of the text stands: more text, a box of an unprintable character,
    # another line.
    stray = numpy.argwhere((numpy.abs(area - expected) * 255.0 > TOLERANCE) & ~covered)
    if len(stray):
        rows = sorted({int(y) for y, _ in stray})
        out.append(
            "ink where the text has none: %d pixels in rows %d to %d, the first at x=%d y=%d"
            % (len(stray), rows[0], rows[-1], int(stray[0][1]), int(stray[0][0]))
        )
    return out


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: alert_text.py FONT PICTURE TEXT")
    try:
        face = Face(sys.argv[1])
        shown = ink_of(sys.argv[2])
        text = open(sys.argv[3], encoding="utf-8").read()
        found = differences(face, shown, text)
    except (OSError, ValueError, LookupError, freetype.FT_Exception) as error:
        print("cannot judge the alert:", error)
        sys.exit(2)
    for line in found:
        print(line)


if __name__ == "__main__":
    main()
