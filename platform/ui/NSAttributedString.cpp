/*
 * Keeps text together with a list of attribute runs, whose ranges are in the units utf16Length
 * counts. Runs are only ever appended and may overlap. attributesAt resolves them for one index by
 * applying every run that covers it.
 */
#include "platform/ui/NSAttributedString.h"

namespace pf {

void NSAttributedString::declareClass(ClassBuilder<NSAttributedString>&) {}

NSAttributedString::NSAttributedString(std::string text, TextAttributes attributes)
    : m_text(std::move(text)), m_length(utf16Length(m_text)) {
    // A run is stored only when some attribute is set, so plain text starts with no runs.
    if (attributes.font || attributes.foregroundColor || attributes.backgroundColor || attributes.underline)
        m_runs.push_back({{0, m_length}, std::move(attributes)});
}

void NSAttributedString::addAttributes(const TextAttributes& attributes, NSRange range) {
    if (range.location >= m_length) return;
    // Ranges are clipped at the end: with length 10, {8, 5} becomes {8, 2}. A range that starts at
    // or past the end adds nothing.
    range.length = std::min(range.length, m_length - range.location);
    if (range.length == 0) return;
    m_runs.push_back({range, attributes});
}

void NSAttributedString::append(const NSAttributedString& other) {
    const std::size_t offset = m_length;
    m_text += other.m_text;
    m_length += other.m_length;
    // The other string's runs are shifted by the old length: appending to 'ab' moves the other's
    // {0, 2} to {2, 2}.
    for (auto run : other.m_runs) {
        run.range.location += offset;
        m_runs.push_back(std::move(run));
    }
}

void NSAttributedString::append(const std::string& text, const TextAttributes& attributes) {
    append(NSAttributedString(text, attributes));
}

TextAttributes NSAttributedString::attributesAt(std::size_t index) const {
    TextAttributes out;
    for (const auto& run : m_runs) {
        // Covering runs are applied in the order they were added, so later runs replace fields
        // that earlier ones set, and underline, once on, stays on.
        if (index < run.range.location || index >= run.range.location + run.range.length) continue;
        if (run.attributes.font) out.font = run.attributes.font;
        if (run.attributes.foregroundColor) out.foregroundColor = run.attributes.foregroundColor;
        if (run.attributes.backgroundColor) out.backgroundColor = run.attributes.backgroundColor;
        if (run.attributes.underline) out.underline = true;
    }
    return out;
}

}  // namespace pf
