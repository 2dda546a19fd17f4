/*
 * Rectangles keep their raw origin and size and sort out negative sizes only when their edges are
 * read, and every containment, intersection and union test is built on those edges. Transforms
 * compose through concat. The scaled, rotated and translated helpers put the new step before the
 * existing one. apply maps points, and maps rectangles to the bounding box of their corners. Every
 * type compares member by member through a defaulted operator==.
 */
#pragma once
// Points, sizes, rectangles, edge insets and affine transforms in the platform's units (points,
// y growing downwards). Plain values with the operations views need.
#include <algorithm>
#include <cmath>

namespace pf {

using CGFloat = double;
using NSInteger = long;

struct CGPoint {
    CGFloat x = 0, y = 0;
    friend bool operator==(const CGPoint&, const CGPoint&) = default;
};
struct CGSize {
    CGFloat width = 0, height = 0;
    friend bool operator==(const CGSize&, const CGSize&) = default;
};
struct CGRect {
    CGPoint origin;
    CGSize size;
    CGRect() = default;
    CGRect(CGFloat x, CGFloat y, CGFloat w, CGFloat h) : origin{x, y}, size{w, h} {}
    CGRect(CGPoint o, CGSize s) : origin(o), size(s) {}
    CGFloat x() const { return origin.x; }
    CGFloat y() const { return origin.y; }
    CGFloat width() const { return size.width; }
    CGFloat height() const { return size.height; }
    // Edges take the lesser or greater of the two ends, so {10, 0, -4, 5} has minX 6 and maxX 10,
    // while x() and width() still give the raw 10 and -4.
    CGFloat minX() const { return std::min(origin.x, origin.x + size.width); }
    CGFloat minY() const { return std::min(origin.y, origin.y + size.height); }
    CGFloat maxX() const { return std::max(origin.x, origin.x + size.width); }
    CGFloat maxY() const { return std::max(origin.y, origin.y + size.height); }
    // Midpoints need no sorting out: {10, 0, -4, 5} gives midX 8, the same as {6, 0, 4, 5}.
    CGFloat midX() const { return origin.x + size.width / 2; }
    CGFloat midY() const { return origin.y + size.height / 2; }
    // A zero or negative width or height counts as empty, so the default rect is empty.
    bool isEmpty() const { return size.width <= 0 || size.height <= 0; }
    // Half-open like the platform: the right and bottom edges are outside.
    bool contains(CGPoint p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    // Shared edges are allowed, so a rect contains itself.
    bool containsRect(const CGRect& o) const {
        return o.minX() >= minX() && o.minY() >= minY() && o.maxX() <= maxX() && o.maxY() <= maxY();
    }
    // The comparisons are strict, so rects that only share an edge, such as {0, 0, 10, 10} and
    // {10, 0, 5, 5}, do not intersect.
    bool intersects(const CGRect& o) const {
        return minX() < o.maxX() && o.minX() < maxX() && minY() < o.maxY() && o.minY() < maxY();
    }
    CGRect intersection(const CGRect& o) const {
        const CGFloat x0 = std::max(minX(), o.minX()), y0 = std::max(minY(), o.minY());
        const CGFloat x1 = std::min(maxX(), o.maxX()), y1 = std::min(maxY(), o.maxY());
        // Without an overlap of positive area the result is the all-zero default rect; {0, 0, 10,
        // 10} with {5, 5, 10, 10} gives {5, 5, 5, 5}.
        if (x1 <= x0 || y1 <= y0) return {};
        return {x0, y0, x1 - x0, y1 - y0};
    }
    CGRect unionWith(const CGRect& o) const {
        // An empty rect adds nothing, so a union with the default rect gives back the other rect
        // unchanged.
        if (isEmpty()) return o;
        if (o.isEmpty()) return *this;
        const CGFloat x0 = std::min(minX(), o.minX()), y0 = std::min(minY(), o.minY());
        return {x0, y0, std::max(maxX(), o.maxX()) - x0, std::max(maxY(), o.maxY()) - y0};
    }
    // Positive dx and dy shrink the rect on both sides: {0, 0, 100, 50}.insetBy(10, 5) is {10, 5,
    // 80, 40}.
    CGRect insetBy(CGFloat dx, CGFloat dy) const {
        return {origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy};
    }
    CGRect offsetBy(CGFloat dx, CGFloat dy) const { return {origin.x + dx, origin.y + dy, size.width, size.height}; }
    friend bool operator==(const CGRect&, const CGRect&) = default;
};

struct UIEdgeInsets {
    CGFloat top = 0, left = 0, bottom = 0, right = 0;
    friend bool operator==(const UIEdgeInsets&, const UIEdgeInsets&) = default;
};
// Each side moves inward by its own inset: {0, 0, 100, 50} with top 5, left 10, bottom 5 and right
// 20 gives {10, 5, 70, 40}.
inline CGRect UIEdgeInsetsInsetRect(const CGRect& r, const UIEdgeInsets& i) {
    return {r.origin.x + i.left, r.origin.y + i.top, r.size.width - i.left - i.right, r.size.height - i.top - i.bottom};
}

inline constexpr double kPi = 3.14159265358979323846;

// x' = a x + c y + tx ; y' = b x + d y + ty
struct CGAffineTransform {
    CGFloat a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    static CGAffineTransform identity() { return {}; }
    static CGAffineTransform makeScale(CGFloat sx, CGFloat sy) { return {sx, 0, 0, sy, 0, 0}; }
    // With y growing downwards, a positive angle turns clockwise on screen: pi/2 maps (1, 0) to
    // about (0, 1).
    static CGAffineTransform makeRotation(CGFloat angle) {
        const CGFloat c = std::cos(angle), s = std::sin(angle);
        return {c, s, -s, c, 0, 0};
    }
    static CGAffineTransform makeTranslation(CGFloat x, CGFloat y) { return {1, 0, 0, 1, x, y}; }
    bool isIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }
    // this then t (the platform's CGAffineTransformConcat(this, t)).
    CGAffineTransform concat(const CGAffineTransform& t) const {
        // This is the row-vector product of this and t, so applying the result equals applying
        // this first and then t.
        return {a * t.a + b * t.c, a * t.b + b * t.d, c * t.a + d * t.c, c * t.b + d * t.d, tx * t.a + ty * t.c + t.tx,
                tx * t.b + ty * t.d + t.ty};
    }
    // The new step comes first: translated(10, 0) shifts a point by 10 in x and then applies the
    // existing transform.
    CGAffineTransform scaled(CGFloat sx, CGFloat sy) const { return makeScale(sx, sy).concat(*this); }
    CGAffineTransform rotated(CGFloat angle) const { return makeRotation(angle).concat(*this); }
    CGAffineTransform translated(CGFloat x, CGFloat y) const { return makeTranslation(x, y).concat(*this); }
    CGAffineTransform inverted() const {
        const CGFloat det = a * d - b * c;
        // A zero determinant means there is no inverse, and the transform comes back unchanged.
        if (det == 0) return *this;
        // This is the 2x2 inverse over the determinant, with the translation solved so that
        // inverted().apply(apply(p)) gives p back.
        return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
    }
    CGPoint apply(CGPoint p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // The bounding box of the transformed rectangle.
    CGRect apply(const CGRect& r) const {
        // All four corners are mapped because a rotation can move any corner to an extreme:
        // rotating {0, 0, 10, 10} by pi/2 gives about {-10, 0, 10, 10}.
        const CGPoint p[4] = {apply(r.origin), apply(CGPoint{r.maxX(), r.minY()}), apply(CGPoint{r.minX(), r.maxY()}),
                              apply(CGPoint{r.maxX(), r.maxY()})};
        CGFloat x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
        for (const auto& q : p) {
            x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }
    // Rotation angle and scales, for interpolating between two transforms.
    CGFloat rotation() const { return std::atan2(b, a); }
    // This is the length of the first column; for makeScale(2, 3) it is 2.
    CGFloat scaleX() const { return std::sqrt(a * a + b * b); }
    // The determinant divided by scaleX: makeScale(2, 3) gives 6 / 2 = 3, and a reflection gives a
    // negative value. The 1e-12 floor avoids a division by zero when a and b are both 0.
    CGFloat scaleY() const { return (a * d - b * c) / std::max(scaleX(), 1e-12); }
    friend bool operator==(const CGAffineTransform&, const CGAffineTransform&) = default;
};

}  // namespace pf
