#pragma once
// Colours: red, green, blue and alpha components from 0 to 1 (device RGB), or a picture tiled
// as a pattern. Immutable; shared as std::shared_ptr<UIColor>, where null stands for "no colour".
#include <memory>

#include "platform/runtime/Object.h"

namespace pf {

class UIImage;

class UIColor : public Object {
    PF_OBJECT(UIColor, Object)
public:
    UIColor() = default;
    UIColor(double r, double g, double b, double a) : m_r(r), m_g(g), m_b(b), m_a(a) {}

    static std::shared_ptr<UIColor> colorWithRGBA(double r, double g, double b, double a);
    static std::shared_ptr<UIColor> colorWithWhite(double white, double alpha);
    static std::shared_ptr<UIColor> colorWithPatternImage(std::shared_ptr<UIImage> image);
    static std::shared_ptr<UIColor> blackColor();
    static std::shared_ptr<UIColor> whiteColor();
    static std::shared_ptr<UIColor> clearColor();
    static std::shared_ptr<UIColor> redColor();
    static std::shared_ptr<UIColor> greenColor();
    static std::shared_ptr<UIColor> blueColor();
    static std::shared_ptr<UIColor> grayColor();
    static std::shared_ptr<UIColor> lightGrayColor();
    static std::shared_ptr<UIColor> darkGrayColor();
    static std::shared_ptr<UIColor> orangeColor();
    static std::shared_ptr<UIColor> yellowColor();
    static std::shared_ptr<UIColor> groupTableViewBackgroundColor();

    std::shared_ptr<UIColor> colorWithAlphaComponent(double alpha) const;
    // Answers false for pattern colours (components then 0).
    bool getRed(double* r, double* g, double* b, double* a) const;
    double red() const { return m_r; }
    double green() const { return m_g; }
    double blue() const { return m_b; }
    double alpha() const { return m_a; }
    const std::shared_ptr<UIImage>& patternImage() const { return m_pattern; }
    bool isEqualTo(const UIColor& other) const;
    std::string description() const override;

private:
    double m_r = 0, m_g = 0, m_b = 0, m_a = 1;
    std::shared_ptr<UIImage> m_pattern;
};

using UIColorPtr = std::shared_ptr<UIColor>;

// Whether two colours, either of which may be none, are the same: both none, or equal.
inline bool sameColor(const UIColorPtr& a, const UIColorPtr& b) { return a == b || (a && b && a->isEqualTo(*b)); }

}  // namespace pf
