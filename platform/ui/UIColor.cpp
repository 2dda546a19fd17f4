/*
 * Builds shared colour objects from RGBA or grey values, including a set of named colours and
 * pattern colours that carry an image. Compares colours and prints them. Pattern colours keep the
 * opaque black components (0, 0, 0, 1) underneath, but getRed hides these and reports zeros and
 * false instead.
 */
#include "platform/ui/UIColor.h"

#include <cstdio>

namespace pf {

void UIColor::declareClass(ClassBuilder<UIColor>&) {}

std::shared_ptr<UIColor> UIColor::colorWithRGBA(double r, double g, double b, double a) {
    return std::make_shared<UIColor>(r, g, b, a);
}
std::shared_ptr<UIColor> UIColor::colorWithWhite(double w, double a) { return colorWithRGBA(w, w, w, a); }
std::shared_ptr<UIColor> UIColor::colorWithPatternImage(std::shared_ptr<UIImage> image) {
    // The components stay opaque black, so red() and alpha() answer 0 and 1 for a pattern colour
    // even though getRed reports 0 for each.
    auto c = std::make_shared<UIColor>(0, 0, 0, 1);
    c->m_pattern = std::move(image);
    return c;
}
std::shared_ptr<UIColor> UIColor::blackColor() { return colorWithWhite(0, 1); }
std::shared_ptr<UIColor> UIColor::whiteColor() { return colorWithWhite(1, 1); }
std::shared_ptr<UIColor> UIColor::clearColor() { return colorWithWhite(0, 0); }
std::shared_ptr<UIColor> UIColor::redColor() { return colorWithRGBA(1, 0, 0, 1); }
std::shared_ptr<UIColor> UIColor::greenColor() { return colorWithRGBA(0, 1, 0, 1); }
std::shared_ptr<UIColor> UIColor::blueColor() { return colorWithRGBA(0, 0, 1, 1); }
std::shared_ptr<UIColor> UIColor::grayColor() { return colorWithWhite(0.5, 1); }
// Greys as fractions of white: lightGray is about 0.667 and darkGray about 0.333.
std::shared_ptr<UIColor> UIColor::lightGrayColor() { return colorWithWhite(2.0 / 3.0, 1); }
std::shared_ptr<UIColor> UIColor::darkGrayColor() { return colorWithWhite(1.0 / 3.0, 1); }
std::shared_ptr<UIColor> UIColor::orangeColor() { return colorWithRGBA(1, 0.5, 0, 1); }
std::shared_ptr<UIColor> UIColor::yellowColor() { return colorWithRGBA(1, 1, 0, 1); }
std::shared_ptr<UIColor> UIColor::groupTableViewBackgroundColor() {
    // Components are given as 0–255 byte values scaled to 0–1; for example, 239 / 255 is about
    // 0.937.
    return colorWithRGBA(239 / 255.0, 239 / 255.0, 244 / 255.0, 1);
}

std::shared_ptr<UIColor> UIColor::colorWithAlphaComponent(double alpha) const {
    auto c = std::make_shared<UIColor>(m_r, m_g, m_b, alpha);
    // The image is carried over, so a pattern colour stays a pattern, sharing the same image
    // object, with only alpha changed.
    c->m_pattern = m_pattern;
    return c;
}

bool UIColor::getRed(double* r, double* g, double* b, double* a) const {
    const bool plain = !m_pattern;
    // Null pointers are skipped, so getRed(nullptr, nullptr, nullptr, &a) reads alpha alone.
    if (r) *r = plain ? m_r : 0;
    if (g) *g = plain ? m_g : 0;
    if (b) *b = plain ? m_b : 0;
    if (a) *a = plain ? m_a : 0;
    return plain;
}

bool UIColor::isEqualTo(const UIColor& o) const {
    // Exact floating-point comparison, and the image is compared by pointer, so two pattern
    // colours with separate image objects are unequal.
    return m_r == o.m_r && m_g == o.m_g && m_b == o.m_b && m_a == o.m_a && m_pattern == o.m_pattern;
}

std::string UIColor::description() const {
    char buf[96];
    // %g drops trailing zeros; opaque white prints "UIDeviceRGBColorSpace 1 1 1 1".
    std::snprintf(buf, sizeof buf, "UIDeviceRGBColorSpace %g %g %g %g", m_r, m_g, m_b, m_a);
    return buf;
}

}  // namespace pf
