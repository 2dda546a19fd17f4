#!/usr/bin/env python3
"""Draws the older home screen's pictures under resources/images with the shapes of
draw_resources.py: the button that closes the list area (50 x 68 points), normal and pressed,
and the background of a menu button (stretched over a quarter of the bar, 42 points high),
normal and pressed or selected.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from draw_resources import hexcolor, polygon, rounded_rect, save  # noqa: E402

WIDTH, HEIGHT = 100, 136


def round_seal(cx, cy, r):
    # A circle on the tall picture: the unit square is stretched, so y is measured in x's units.
    return lambda x, y: math.hypot(x - cx, (y - cy) * HEIGHT / WIDTH) - r


def floating_button(name, body, flap, seal, shade):
    # A red envelope standing upright with a gold seal and a downward arrow: "close the list".
    save(name, WIDTH, HEIGHT, [
        (rounded_rect(0.1, 0.06, 0.94, 0.98, 0.1), shade),
        (rounded_rect(0.06, 0.02, 0.9, 0.94, 0.1), body),
        (polygon([(0.06, 0.12), (0.9, 0.12), (0.48, 0.44)]), flap),
        (round_seal(0.48, 0.42, 0.13), seal),
        (rounded_rect(0.445, 0.6, 0.515, 0.72, 0.01), seal),
        (polygon([(0.34, 0.7), (0.62, 0.7), (0.48, 0.84)]), seal),
    ])


def menu_button(name, band, mark):
    # A band a shade darker than the header; the pressed or selected one carries a gold mark.
    layers = [(rounded_rect(0.0, 0.0, 1.0, 1.0, 0.0), band)]
    if mark:
        layers.append((rounded_rect(0.3, 0.86, 0.7, 0.94, 0.02), mark))
    save(name, 96, 84, layers)


def main():
    red, deep, gold = hexcolor("#E8463C"), hexcolor("#C7362D"), hexcolor("#F7C548")
    floating_button("Quillmere常驻按钮@2x.png", red, deep, gold, hexcolor("#000000", 60))
    floating_button("Quillmere常驻按钮down@2x.png", deep, hexcolor("#A82A22"), hexcolor("#E0A92E"),
                    hexcolor("#000000", 40))
    menu_button("Quillmere-tabbutton@2x.png", hexcolor("#000000", 28), None)
    menu_button("Quillmere-tabbutton-down@2x.png", hexcolor("#000000", 70), gold)


if __name__ == "__main__":
    main()
