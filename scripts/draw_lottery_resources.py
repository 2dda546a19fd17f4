#!/usr/bin/env python3
"""Draws the lottery screens' pictures under resources/images with the shapes of draw_resources.

Run again after changing a shape; the output is deterministic.
"""
import draw_resources as d


def main():
    red, gold, white = d.hexcolor("#E8463C"), d.hexcolor("#F7C548"), d.hexcolor("#FFFFFF")
    pale = d.hexcolor("#FFFFFF", 70)
    # Notice banner: red with a gold trophy and confetti (750 x 240, shown 375 x 120 across the width).
    d.save("PrizeBulletin@2x.png", 750, 240, [
        (d.circle(0.12, 0.25, 0.05), pale),
        (d.circle(0.85, 0.75, 0.07), pale),
        (d.circle(0.72, 0.2, 0.03), pale),
        (d.circle(0.25, 0.8, 0.035), pale),
        (d.rounded_rect(0.44, 0.2, 0.56, 0.55, 0.04), gold),
        (d.ring(0.44, 0.32, 0.035, 0.02), gold),
        (d.ring(0.56, 0.32, 0.035, 0.02), gold),
        (d.rounded_rect(0.485, 0.55, 0.515, 0.7, 0.0), gold),
        (d.rounded_rect(0.45, 0.7, 0.55, 0.78, 0.01), gold),
        (d.star(0.5, 0.36, 0.03, 0.013), red),
    ], red)
    # Guide banner: blue-green with an open book.
    teal = d.hexcolor("#2BB3A3")
    d.save("guide@2x.png", 750, 240, [
        (d.circle(0.1, 0.7, 0.06), pale),
        (d.circle(0.9, 0.3, 0.05), pale),
        (d.polygon([(0.38, 0.25), (0.495, 0.3), (0.495, 0.8), (0.38, 0.75)]), white),
        (d.polygon([(0.505, 0.3), (0.62, 0.25), (0.62, 0.75), (0.505, 0.8)]), white),
    ], teal)
    # The guide screen's three buttons: how to play, rules, questions (88 x 88, shown 44 x 44).
    icon = 88
    d.save("guide_how@2x.png", icon, icon, [
        (d.circle(0.5, 0.5, 0.45), red),
        (d.polygon([(0.4, 0.3), (0.72, 0.5), (0.4, 0.7)]), white),
    ])
    d.save("guide_explain@2x.png", icon, icon, [
        (d.circle(0.5, 0.5, 0.45), gold),
        (d.circle(0.5, 0.3, 0.06), white),
        (d.rounded_rect(0.45, 0.42, 0.55, 0.74, 0.03), white),
    ])
    d.save("guide_problem@2x.png", icon, icon, [
        (d.circle(0.5, 0.5, 0.45), teal),
        (d.ring(0.5, 0.4, 0.13, 0.07), white),
        (d.rounded_rect(0.3, 0.4, 0.5, 0.56, 0.0), teal),
        (d.rounded_rect(0.465, 0.5, 0.535, 0.64, 0.02), white),
        (d.circle(0.5, 0.74, 0.045), white),
    ])


if __name__ == "__main__":
    main()
