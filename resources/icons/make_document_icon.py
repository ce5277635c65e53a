#!/usr/bin/env python3
"""Writes TamboroDocument.ico: the folder icon of a kit bundle, a 32 x 32 drum drawn here.

Run it from this folder; the .ico is kept in the tree so the build needs no Python step."""
import math
import struct

SIZE = 32


def pixel(x, y):
    """BGRA of one pixel: a drum shell with a lighter head, on transparency."""
    cx, cy = 15.5, 15.5
    # The head: an ellipse across the top; the shell: a band below it.
    head = ((x - cx) / 13.0) ** 2 + ((y - 9.5) / 5.0) ** 2
    in_shell = abs(x - cx) <= 13.0 and 9.5 <= y <= 24.5
    bottom = ((x - cx) / 13.0) ** 2 + ((y - 24.5) / 5.0) ** 2
    if head <= 1.0:
        shade = int(235 - 30 * head)
        return (shade, shade, shade, 255)
    if in_shell or bottom <= 1.0:
        # Red shell with diagonal tension rods.
        rod = (int(x + y) % 8) == 0
        return (40, 40, 60, 255) if rod else (40, 40, 200, 255)
    return (0, 0, 0, 0)


def main():
    rows = []
    for y in range(SIZE - 1, -1, -1):  # bottom-up rows
        rows.append(b"".join(struct.pack("4B", *pixel(x, y)) for x in range(SIZE)))
    xor = b"".join(rows)
    and_mask = b"\x00" * (SIZE * 4)  # 32 bits per row, all opaque (alpha decides)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, len(xor) + len(and_mask), 0, 0, 0, 0)
    image = header + xor + and_mask
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 22)
    with open("TamboroDocument.ico", "wb") as f:
        f.write(directory + image)


if __name__ == "__main__":
    main()
