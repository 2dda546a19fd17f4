#!/usr/bin/env python3
"""Draws the home tab's pictures under resources/images with the shapes of draw_resources.py.

Large pictures are sampled once per pixel (their shapes are broad), icons 4 x 4 per pixel.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from draw_resources import (OUT, circle, hexcolor, polygon, ring, rounded_rect, save, star,  # noqa: E402
                            write_png)


def render_fast(width, height, layers, top, bottom):
    """A vertical gradient from `top` to `bottom` with the layers painted over it, one sample per pixel."""
    pixels = []
    for py in range(height):
        t = py / max(1, height - 1)
        base = [top[i] * (1 - t) + bottom[i] * t for i in range(4)]
        y = (py + 0.5) / height
        for px in range(width):
            x = (px + 0.5) / width
            c = list(base)
            for shape, color in layers:
                if shape(x, y) <= 0:
                    a = color[3] / 255
                    c = [color[i] * a + c[i] * (1 - a) for i in range(3)] + [max(c[3], color[3])]
            pixels.append(tuple(int(round(v)) for v in c))
    return pixels


def main():
    red, deep, gold, white = hexcolor("#E8463C"), hexcolor("#C7362D"), hexcolor("#F7C548"), hexcolor("#FFFFFF")
    pale = hexcolor("#FFFFFF", 70)
    # The game row: red envelopes flying over a red-to-gold sky (355 x 140 points).
    w, h = 710, 280
    layers = [(circle(0.85, 0.2, 0.35), pale), (circle(0.1, 1.0, 0.3), pale)]
    for cx, cy, s in ((0.3, 0.5, 1.0), (0.55, 0.42, 0.8), (0.75, 0.6, 0.9)):
        hw, hh = 0.06 * s, 0.32 * s
        layers += [
            (rounded_rect(cx - hw, cy - hh, cx + hw, cy + hh, 0.01), red),
            (polygon([(cx - hw, cy - hh + 0.06), (cx + hw, cy - hh + 0.06), (cx, cy - 0.02)]), deep),
            (circle(cx, cy - 0.02, 0.025 * s), gold),
        ]
    layers.append((star(0.15, 0.3, 0.08, 0.035), gold))
    layers.append((star(0.9, 0.75, 0.06, 0.026), gold))
    write_png(os.path.join(OUT, "有奖活动图@2x.png"), w, h, render_fast(w, h, layers, hexcolor("#F36B4F"), hexcolor("#F9B84A")))
    # Placeholder of remote pictures: a grey card with a picture sign.
    layers = [(rounded_rect(0.42, 0.3, 0.58, 0.7, 0.01), hexcolor("#D5D3D8")),
              (polygon([(0.44, 0.66), (0.49, 0.5), (0.53, 0.6), (0.55, 0.55), (0.57, 0.66)]), white),
              (circle(0.53, 0.4, 0.012), white)]
    write_png(os.path.join(OUT, "banner@2x.jpg"), w, h, render_fast(w, h, layers, hexcolor("#EEEDF0"), hexcolor("#E6E5E9")))
    # Section headers: a red tag on the left for the white title, a thin red line after it.
    w, h = 730, 60
    tag = [(rounded_rect(-0.1, 0.0, 0.4, 1.0, 0.02), red), (polygon([(0.4, 0.0), (0.43, 0.0), (0.4, 1.0)]), red),
           (rounded_rect(0.44, 0.92, 1.0, 1.0, 0.0), hexcolor("#F6C9C4"))]
    write_png(os.path.join(OUT, "标签-@2x.png"), w, h, render_fast(w, h, tag, white, white))
    tag = [(rounded_rect(-0.1, 0.0, 0.36, 1.0, 0.02), gold), (rounded_rect(-0.1, 0.0, 0.33, 1.0, 0.02), red),
           (rounded_rect(0.4, 0.92, 1.0, 1.0, 0.0), hexcolor("#F6C9C4"))]
    write_png(os.path.join(OUT, "最新红包标题@2x.png"), w, h, render_fast(w, h, tag, white, white))
    # Feature buttons (42 x 42 points) and the caption's speaker (18 x 18).
    icon = 84
    save("首页-每日抽奖@2x.png", icon, icon, [(circle(0.5, 0.5, 0.48), red), (star(0.5, 0.53, 0.3, 0.13), gold)])
    save("首页-中奖公告@2x.png", icon, icon, [
        (circle(0.5, 0.5, 0.48), hexcolor("#F39A2B")),
        (rounded_rect(0.3, 0.25, 0.7, 0.72, 0.05), white),
        (rounded_rect(0.37, 0.36, 0.63, 0.4, 0.01), hexcolor("#F39A2B")),
        (rounded_rect(0.37, 0.46, 0.63, 0.5, 0.01), hexcolor("#F39A2B")),
        (rounded_rect(0.37, 0.56, 0.55, 0.6, 0.01), hexcolor("#F39A2B")),
    ])
    save("首页-精彩活动@2x.png", icon, icon, [
        (circle(0.5, 0.5, 0.48), hexcolor("#F05E4B")),
        (rounded_rect(0.33, 0.24, 0.67, 0.76, 0.04), gold),
        (polygon([(0.33, 0.3), (0.67, 0.3), (0.5, 0.48)]), hexcolor("#E0A92E")),
        (circle(0.5, 0.48, 0.06), red),
    ])
    save("首页-新手攻略@2x.png", icon, icon, [
        (circle(0.5, 0.5, 0.48), hexcolor("#3FA9F5")),
        (polygon([(0.26, 0.3), (0.49, 0.36), (0.49, 0.74), (0.26, 0.68)]), white),
        (polygon([(0.51, 0.36), (0.74, 0.3), (0.74, 0.68), (0.51, 0.74)]), white),
    ])
    save("首页-喇叭@2x.png", 36, 36, [
        (polygon([(0.12, 0.38), (0.32, 0.38), (0.6, 0.15), (0.6, 0.85), (0.32, 0.62), (0.12, 0.62)]), red),
        (ring(0.6, 0.5, 0.28, 0.07), red),
        (rounded_rect(0.5, 0.0, 1.0, 1.0, 0), (0, 0, 0, 0)),
    ])


if __name__ == "__main__":
    main()
