#pragma once
// Text with runs of attributes (font, colours, underline). Ranges count UTF-16 units, as the
// platform's do.
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/Object.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"

namespace pf {

struct NSRange {
    std::size_t location = 0;
    std::size_t length = 0;
};

struct TextAttributes {
    UIFontPtr font;
    UIColorPtr foregroundColor;
    UIColorPtr backgroundColor;
    bool underline = false;
    // A hard shadow drawn under the text at the offset (no blur). Labels and the navigation
    // bar's title honour it; runs of an attributed string do not.
    UIColorPtr shadowColor;
    CGSize shadowOffset{0, 0};
};

class NSAttributedString : public Object {
    PF_OBJECT(NSAttributedString, Object)
public:
    struct Run {
        NSRange range;
        TextAttributes attributes;  // only the fields that are set override the label's own
    };

    NSAttributedString() = default;
    explicit NSAttributedString(std::string text, TextAttributes attributes = {});

    const std::string& string() const { return m_text; }
    std::size_t length() const { return m_length; }
    const std::vector<Run>& runs() const { return m_runs; }

    // Later runs override earlier ones where they overlap. Ranges are clipped to the text.
    void addAttributes(const TextAttributes& attributes, NSRange range);
    void append(const NSAttributedString& other);
    void append(const std::string& text, const TextAttributes& attributes = {});
    // The attributes in effect at a UTF-16 index (merged over all runs covering it).
    TextAttributes attributesAt(std::size_t index) const;

private:
    std::string m_text;
    std::size_t m_length = 0;
    std::vector<Run> m_runs;
};

using NSAttributedStringPtr = std::shared_ptr<NSAttributedString>;

// Size of attributed text laid out as `measureText` does; runs without a font use `baseFont`.
CGSize measureAttributedText(const NSAttributedString& text, const UIFont& baseFont, CGFloat maxWidth,
                             int maxLines = 0);

}  // namespace pf
