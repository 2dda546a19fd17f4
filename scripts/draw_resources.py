#!/usr/bin/env python3
"""Draws the application's pictures under resources/images (plain PNG, standard library only).

Each picture is a few shapes described by signed distance functions, sampled 4 x 4 per pixel
for smooth edges. Run again after changing a shape; the output is deterministic.
"""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "images")


def write_png(path, width, height, pixels):
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw.extend(pixels[y * width + x])

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def hexcolor(text, alpha=255):
    text = text.lstrip("#")
    return (int(text[0:2], 16), int(text[2:4], 16), int(text[4:6], 16), alpha)


# ----- shapes: functions of (x, y) in a unit square, negative inside -----

def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def ring(cx, cy, r, w):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - w / 2


def rounded_rect(x0, y0, x1, y1, r):
    cx, cy, hx, hy = (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2 - r, (y1 - y0) / 2 - r

    def d(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r
    return d


def polygon(points):
    def d(x, y):
        inside = False
        best = 1e9
        n = len(points)
        for i in range(n):
            (ax, ay), (bx, by) = points[i], points[(i + 1) % n]
            if (ay > y) != (by > y) and x < (bx - ax) * (y - ay) / (by - ay) + ax:
                inside = not inside
            ex, ey = bx - ax, by - ay
            t = max(0, min(1, ((x - ax) * ex + (y - ay) * ey) / (ex * ex + ey * ey)))
            best = min(best, math.hypot(x - ax - t * ex, y - ay - t * ey))
        return -best if inside else best
    return d


def star(cx, cy, r_out, r_in, points=5):
    pts = []
    for i in range(points * 2):
        a = -math.pi / 2 + i * math.pi / points
        r = r_out if i % 2 == 0 else r_in
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return polygon(pts)


def render(width, height, layers, background=(0, 0, 0, 0)):
    """layers: list of (shape, rgba); later layers paint over earlier ones."""
    s = 4
    pixels = []
    for py in range(height):
        for px in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(s):
                for sx in range(s):
                    x = (px + (sx + 0.5) / s) / width
                    y = (py + (sy + 0.5) / s) / height
                    c = list(background)
                    for shape, color in layers:
                        if shape(x, y) <= 0:
                            a = color[3] / 255
                            c = [color[i] * a + c[i] * (1 - a) for i in range(3)] + [max(c[3], color[3])]
                    for i in range(4):
                        acc[i] += c[i]
            pixels.append(tuple(int(round(v / (s * s))) for v in acc))
    return pixels


def save(name, width, height, layers, background=(0, 0, 0, 0)):
    write_png(os.path.join(OUT, name), width, height, render(width, height, layers, background))


def main(only=None):
    os.makedirs(OUT, exist_ok=True)
    if only == "cloud":
        game_cloud()
        return
    red, gold, grey, white = hexcolor("#E8463C"), hexcolor("#F7C548"), hexcolor("#8A8A8A"), hexcolor("#FFFFFF")
    icon = 60  # 30 x 30 points at scale 2
    # Home: a red envelope with a gold seal.
    save("标签栏抢红包@2x.png", icon, icon, [
        (rounded_rect(0.2, 0.1, 0.8, 0.9, 0.08), red),
        (polygon([(0.2, 0.18), (0.8, 0.18), (0.5, 0.45)]), hexcolor("#C7362D")),
        (circle(0.5, 0.45, 0.11), gold),
    ])
    # Task centre: a gold star on a ribbon.
    save("标签栏中大奖@2x.png", icon, icon, [
        (polygon([(0.32, 0.55), (0.44, 0.55), (0.40, 0.95), (0.30, 0.85)]), red),
        (polygon([(0.56, 0.55), (0.68, 0.55), (0.70, 0.85), (0.60, 0.95)]), red),
        (star(0.5, 0.42, 0.36, 0.16), gold),
    ])
    # Mall: a coin.
    save("标签栏赚金币@2x.png", icon, icon, [
        (circle(0.5, 0.5, 0.4), gold),
        (ring(0.5, 0.5, 0.3, 0.05), hexcolor("#D9A21B")),
        (rounded_rect(0.45, 0.3, 0.55, 0.7, 0.03), hexcolor("#D9A21B")),
    ])
    # Mine: a person.
    save("标签栏我的@2x.png", icon, icon, [
        (circle(0.5, 0.33, 0.18), grey),
        (rounded_rect(0.18, 0.58, 0.82, 1.2, 0.3), grey),
    ])
    # Item backgrounds (stretched over each item).
    save("tabbar_selected_background@2x.png", 8, 98, [], hexcolor("#FDE3DF"))
    save("tabbar_normal_background@2x.png", 8, 98, [], hexcolor("#F5F5F5"))
    # Navigation bar: the brand red with a lighter line at the bottom.
    save("导航条背景@2x.png", 8, 128, [(rounded_rect(-1, 0.97, 2, 2, 0), hexcolor("#F06A61"))], red)
    account_pictures()


def account_pictures():
    """The Mine tab's icons and placeholders."""
    red, gold, grey, white = hexcolor("#F05E4B"), hexcolor("#F7C548"), hexcolor("#B8B4BD"), hexcolor("#FFFFFF")
    blue, green = hexcolor("#4A90E2"), hexcolor("#50B86C")
    icon = 48  # 24 x 24 points at scale 2
    # "我的账户": a wallet.
    save("账户图标@2x.png", icon, icon, [
        (rounded_rect(0.08, 0.22, 0.92, 0.86, 0.1), red),
        (rounded_rect(0.6, 0.44, 0.98, 0.66, 0.06), hexcolor("#C7362D")),
        (circle(0.72, 0.55, 0.05), gold),
    ])
    # "我的活动": a gift box.
    save("图标@2x.png", icon, icon, [
        (rounded_rect(0.12, 0.4, 0.88, 0.9, 0.06), gold),
        (rounded_rect(0.06, 0.28, 0.94, 0.44, 0.05), hexcolor("#E8A91B")),
        (rounded_rect(0.44, 0.28, 0.56, 0.9, 0.0), red),
    ])
    # "我的设置": a cog.
    save("设置图标@2x.png", icon, icon, [
        (star(0.5, 0.5, 0.46, 0.34, 8), blue),
        (circle(0.5, 0.5, 0.3), blue),
        (circle(0.5, 0.5, 0.13), white),
    ])
    # "关于": an "i" in a circle.
    save("关于图标@2x.png", icon, icon, [
        (circle(0.5, 0.5, 0.44), green),
        (circle(0.5, 0.28, 0.07), white),
        (rounded_rect(0.44, 0.42, 0.56, 0.78, 0.03), white),
    ])
    # The row arrow.
    save("箭头@2x.png", 28, 28, [
        (polygon([(0.3, 0.12), (0.45, 0.12), (0.8, 0.5), (0.45, 0.88), (0.3, 0.88), (0.65, 0.5)]), grey),
    ])
    # Avatar placeholders: a person on a light disc.
    person = [
        (circle(0.5, 0.5, 0.5), hexcolor("#F1EEF3")),
        (circle(0.5, 0.38, 0.18), grey),
        (rounded_rect(0.2, 0.62, 0.8, 1.2, 0.3), grey),
    ]
    save("头像@2x.png", 112, 112, person)
    save("用户头像@2x.png", 160, 160, person)
    # A goods picture that has not arrived yet.
    save("商品占位@2x.png", 128, 128, [
        (rounded_rect(0.0, 0.0, 1.0, 1.0, 0.5), hexcolor("#F1EEF3")),
        (rounded_rect(0.28, 0.34, 0.72, 0.74, 0.05), grey),
        (rounded_rect(0.4, 0.26, 0.6, 0.36, 0.03), grey),
    ])


    game_cloud()


def game_cloud():
    """The cloud band at the foot of the game (750 x 140, 375 x 70 points at scale 2).

    The game's white instruction text runs over it, so the cloud is a deep crimson, dark enough
    for white text, with a lighter rim that still reads as a cloud against the red background.
    """
    rim, body = hexcolor("#B0303A"), hexcolor("#6E0F1C")
    w, h = 750, 140
    bumps = [(0.06, 0.62, 0.09), (0.18, 0.48, 0.12), (0.33, 0.55, 0.1), (0.47, 0.42, 0.13), (0.62, 0.52, 0.11),
             (0.76, 0.45, 0.12), (0.9, 0.56, 0.1), (1.0, 0.6, 0.08)]
    aspect = w / h  # bumps are circles in points, not in the unit square

    def bump_shape(cx, cy, r, grow):
        return lambda x, y: math.hypot((x - cx) * aspect, y - cy) - (r * aspect + grow)

    def union(shapes):
        return lambda x, y: min(f(x, y) for f in shapes)

    outer = union([bump_shape(cx, cy, r, 0.0) for cx, cy, r in bumps] + [rounded_rect(-1, 0.62, 2, 2, 0)])
    inner = union([bump_shape(cx, cy, r, -0.07) for cx, cy, r in bumps] + [rounded_rect(-1, 0.7, 2, 2, 0)])
    save("云@2x.png", w, h, [(outer, rim), (inner, body)])


if __name__ == "__main__":
    import sys
    main(sys.argv[1] if len(sys.argv) > 1 else None)
