#!/usr/bin/env python3
"""Reads the buttons of an alert's picture against the layout rule of docs/ui-modal.md: where
each button stands, how large it is, the gaps between them, which one is the default, and the
label each shows (glyph by glyph, with FreeType's own glyph images of the face the program
ships, as alert_text.py reads the message; none of the program's code).

Usage: alert_buttons.py FONT PICTURE DEFAULT [CANCEL [THIRD]]
         Prints one line per difference, nothing when the buttons are as the rule puts them.
       alert_buttons.py FONT --rule HEIGHT DEFAULT [CANCEL [THIRD]]
         Prints the rule's buttons for an alert that tall, left to right: "LABEL X Y WIDTH HEIGHT".
  FONT     the font file the alert draws with (DejaVu Sans, 12 pixels to the em)
  PICTURE  the alert's pixels, as alert_text.py reads them
  DEFAULT, CANCEL, THIRD  the labels of the default button, the cancel button and the third

Exits 2 (with the reason) when it cannot judge.

The rule: the buttons stand on one row, 26 pixels high, their bottom edge 20 pixels above the
alert's. A button is as wide as its label's text box (its ink and a pixel each side, as the
message's lines are measured) and 24 pixels more, and never narrower than 84. The default button
stands rightmost, 20 pixels from the alert's right edge; the cancel button 10 pixels left of it;
the third at the left edge, 20 pixels in. Each is framed by a line of 0x8A8A8A; the default
button's face is the accent 0x3A6EA5 with white text, the others' 0xFCFCFC with the text colour
0x1A1A1A; the label stands in the middle of its button.

How the buttons are found: every rectangle in the picture whose four edges are lines of the
frame's colour at least 16 pixels long. Nothing else of an alert is drawn in that colour in
runs that long (its text is antialiased 0x1A1A1A on 0xF0F0F0).
"""
import os
import sys

import numpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import alert_text  # noqa: E402  (the glyph reader of the message, for the labels)

WIDTH = alert_text.WIDTH
MARGIN = alert_text.MARGIN
BUTTON_HEIGHT = alert_text.BUTTON_HEIGHT
MIN_WIDTH = 84
PADDING = 24
GAP = 10
FRAME = (0x8A, 0x8A, 0x8A)
ACCENT = (0x3A, 0x6E, 0xA5)
ACCENT_TEXT = (0xFF, 0xFF, 0xFF)
FACE = (0xFC, 0xFC, 0xFC)
TEXT = (0x1A, 0x1A, 0x1A)
# A pixel of the frame's colour within this many levels per channel.
FRAME_TOLERANCE = 6
# The shortest run of the frame's colour that is an edge of a button.
EDGE = 16
# How far the label may stand from its button's middle, each way, in pixels (the middle of an
# odd difference rounds either way).
PLAY = 2


class Button:
    def __init__(self, label, x, y, width, height, default=False):
        self.label, self.x, self.y, self.width, self.height, self.default = label, x, y, width, height, default

    def place(self):
        return "x=%d y=%d %dx%d" % (self.x, self.y, self.width, self.height)


def rule(face, height, labels):
    """The buttons the rule gives an alert of that height, left to right."""
    top = height - MARGIN - BUTTON_HEIGHT

    def width_of(label):
        return max(MIN_WIDTH, face.width(label) + PADDING)

    buttons = []
    right = WIDTH - MARGIN
    for number, label in enumerate(labels[:2]):
        width = width_of(label)
        buttons.append(Button(label, right - width, top, width, BUTTON_HEIGHT, number == 0))
        right -= width + GAP
    if len(labels) > 2:
        buttons.append(Button(labels[2], MARGIN, top, width_of(labels[2]), BUTTON_HEIGHT))
    return sorted(buttons, key=lambda b: b.x)


def pixels_of(path):
    """The picture as rows of (red, green, blue)."""
    data = open(path, "rb").read()
    header, pixels = data.split(b"\n", 1)
    width, height = (int(v) for v in header.split())
    words = numpy.frombuffer(pixels, dtype="<u4", count=width * height).reshape(height, width)
    return numpy.stack([(words >> shift) & 0xFF for shift in (16, 8, 0)], axis=2).astype(numpy.int32)


def near(colour, wanted, tolerance):
    return int(numpy.abs(numpy.asarray(colour) - numpy.asarray(wanted)).max()) <= tolerance


def find_buttons(rgb):
    """The rectangles framed in the frame's colour, top to bottom and left to right."""
    frame = numpy.abs(rgb - numpy.array(FRAME)).max(axis=2) <= FRAME_TOLERANCE
    height, width = frame.shape
    found = []
    for y in range(height):
        row = frame[y]
        x = 0
        while x < width:
            if not row[x]:
                x += 1
                continue
            x0 = x
            while x < width and row[x]:
                x += 1
            x1 = x - 1
            # A top edge: long enough, nothing of the frame right above its corners.
            if x1 - x0 + 1 < EDGE or (y > 0 and frame[y - 1, x0] and frame[y - 1, x1]):
                continue
            rows = 1
            while y + rows < height and frame[y + rows, x0] and frame[y + rows, x1]:
                rows += 1
            if rows >= EDGE // 2 and frame[y + rows - 1, x0 : x1 + 1].all():
                found.append(Button(None, x0, y, x1 - x0 + 1, rows))
    return sorted(found, key=lambda b: (b.y, b.x))


def shares_of_ink(rgb, face, text):
    """Each pixel's share between the face (0) and the text colour (1), read on the channels
    where the two differ."""
    face, text = numpy.array(face, dtype=numpy.float64), numpy.array(text, dtype=numpy.float64)
    channels = numpy.abs(text - face) > 40
    return ((rgb[:, :, channels] - face[channels]) / (text - face)[channels]).mean(axis=2)


def label_error(font, shares, label):
    """How far the interior's ink is from the label drawn in its middle (within PLAY pixels),
    in 255ths: the largest difference of a pixel's share, at the best place."""
    placed, box_width = font.lay_out(label)
    height, width = shares.shape
    # The middle of the button is the middle of the interior, one pixel in from the frame.
    left = (width + 2 - box_width) // 2 - 1
    top = (height + 2 - font.line_height) // 2 - 1
    best = None
    for dy in range(-PLAY, PLAY + 1):
        for dx in range(-PLAY, PLAY + 1):
            ox, oy = left + dx, top + dy
            glyphs = [(ch, ox + x, oy + y, c) for ch, x, y, c in placed if c.size]
            clip = (max(0, ox), max(0, oy), min(width, ox + box_width), min(height, oy + font.line_height))
            drawn, _ = alert_text.read_line(shares, glyphs, clip)
            error = float(numpy.abs(shares - drawn).max()) * 255.0
            if best is None or error < best:
                best = error
    return best


def read_button(font, rgb, button, labels):
    """The button's face (default or not) and the label of the alert that it shows, or None."""
    inside = rgb[button.y + 1 : button.y + button.height - 1, button.x + 1 : button.x + button.width - 1]
    if inside.size == 0:
        return False, None
    face = numpy.median(inside.reshape(-1, 3), axis=0)
    button.default = near(face, ACCENT, 24)
    if not button.default and not near(face, FACE, 24):
        return button.default, None
    shares = shares_of_ink(inside, ACCENT if button.default else FACE, ACCENT_TEXT if button.default else TEXT)
    for label in labels:
        if label_error(font, shares, label) <= alert_text.TOLERANCE:
            return button.default, label
    return button.default, None


def differences(font, rgb, labels):
    height, width = rgb.shape[:2]
    expected = rule(font, height, labels)
    found = find_buttons(rgb)
    for button in found:
        button.default, button.label = read_button(font, rgb, button, labels)
    out = []

    def describe(buttons):
        return ", ".join(
            '"%s"%s at %s' % (b.label if b.label is not None else "?", " (default)" if b.default else "", b.place())
            for b in buttons
        )

    if len(found) != len(expected):
        out.append("%d buttons, not %d: %s" % (len(found), len(expected), describe(found) or "none"))
    for shown, wanted in zip(found, expected):
        if (shown.x, shown.y, shown.width, shown.height) != (wanted.x, wanted.y, wanted.width, wanted.height):
            out.append('the button where "%s" belongs stands at %s, not %s' % (wanted.label, shown.place(), wanted.place()))
        if shown.label != wanted.label:
            out.append(
                'the button at %s shows %s, not "%s"'
                % (shown.place(), '"%s"' % shown.label if shown.label else "no label of the alert", wanted.label)
            )
        if shown.default != wanted.default:
            out.append(
                'the button at %s is %sdrawn as the default one' % (shown.place(), "" if shown.default else "not ")
            )
    # The gaps, for a person reading the verdict.
    if out and len(found) > 1:
        gaps = [b.x - (a.x + a.width) for a, b in zip(found, found[1:])]
        wanted_gaps = [b.x - (a.x + a.width) for a, b in zip(expected, expected[1:])]
        out.append(
            "gaps between the buttons: %s, the rule's %s; margins %d left and %d right, the rule's %d and %d"
            % (
                gaps,
                wanted_gaps,
                found[0].x,
                width - (found[-1].x + found[-1].width),
                expected[0].x,
                WIDTH - (expected[-1].x + expected[-1].width),
            )
        )
    if out:
        out.append("found: " + (describe(found) or "none") + "; the rule: " + describe(expected))
    return out


def main():
    args = sys.argv[1:]
    try:
        if len(args) >= 4 and args[1] == "--rule" and len(args) <= 6:
            font = alert_text.Face(args[0])
            for button in rule(font, int(args[2]), args[3:]):
                print(button.label, button.x, button.y, button.width, button.height)
            return
        if not 3 <= len(args) <= 5:
            sys.exit(__doc__.split("\n\n")[1])
        font = alert_text.Face(args[0])
        found = differences(font, pixels_of(args[1]), args[2:])
    except (OSError, ValueError, LookupError) as error:
        print("cannot judge the alert's buttons:", error)
        sys.exit(2)
    for line in found:
        print(line)


if __name__ == "__main__":
    main()
