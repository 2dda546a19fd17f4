#!/usr/bin/env python3
"""Draws the QR scan screen's pictures under resources/images with the shapes of draw_resources.py:
the four corner marks of the scan window (32 x 32 points, each centred on its corner, so the
bracket's bend sits on the corner and its arms run along the window's edges, just outside its
green border), the scan line (300 x 11 points, a green glow brightest in the middle) and the
back button's arrow (34 x 34 points, a white chevron on a dark disc that reads over the dimmed
camera picture).

Run again after changing a shape; the output is deterministic.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from draw_resources import OUT, circle, hexcolor, polygon, rounded_rect, save, write_png  # noqa: E402

MARK = 64  # 32 x 32 points at scale 2
# The bracket starts 5 points outside the corner and is 6 points thick: it stands outside the
# window and overlaps the window's 2-point border by a point.
OUTSIDE, THICK = 11 / 32, 6 / 32


def corner_mark(name, flip_x, flip_y, colour):
    def mirrored(shape):
        return lambda x, y: shape(1 - x if flip_x else x, 1 - y if flip_y else y)

    save(name, MARK, MARK, [
        (mirrored(rounded_rect(OUTSIDE, OUTSIDE, 1.0, OUTSIDE + THICK, 0.02)), colour),
        (mirrored(rounded_rect(OUTSIDE, OUTSIDE, OUTSIDE + THICK, 1.0, 0.02)), colour),
    ])


def scan_line(name, width, height, edge, core):
    """A glow that fades towards both ends and away from its middle line, one sample per pixel
    (the shapes' sampler darkens half-transparent colours over a transparent background)."""
    pixels = []
    for py in range(height):
        v = math.exp(-(((py + 0.5) / height - 0.5) / 0.2) ** 2)
        for px in range(width):
            h = max(0.0, 1 - abs((px + 0.5) / width - 0.5) / 0.5) ** 0.6
            mix = v ** 4
            colour = [round(edge[i] * (1 - mix) + core[i] * mix) for i in range(3)]
            pixels.append(tuple(colour) + (round(255 * h * v),))
    write_png(os.path.join(OUT, name), width, height, pixels)


def main():
    green = hexcolor("#2EE06A")
    # Top-left, top-right, bottom-left, bottom-right.
    corner_mark("ScanQR1@2x.png", False, False, green)
    corner_mark("ScanQR2@2x.png", True, False, green)
    corner_mark("ScanQR3@2x.png", False, True, green)
    corner_mark("ScanQR4@2x.png", True, True, green)

    scan_line("ff_QRCodeScanLine@2x.png", 600, 22, green, hexcolor("#D8FFE4"))

    save("商城详情-返回@2x.png", 68, 68, [
        (circle(0.5, 0.5, 0.46), hexcolor("#000000", 110)),
        (polygon([(0.56, 0.24), (0.64, 0.32), (0.46, 0.5), (0.64, 0.68), (0.56, 0.76), (0.3, 0.5)]),
         hexcolor("#FFFFFF")),
    ])


if __name__ == "__main__":
    main()
