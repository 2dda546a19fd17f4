/*
 * Builds attributed text by scanning the markup for "<...>" pairs. Text between tags is appended
 * with the body style plus the styles of every tag still open, merged in opening order, so a tag
 * opened later (an inner one) overwrites what outer ones set. Open tags are kept as a list of
 * names used like a stack. Entities are decoded only in text runs, never inside tag names.
 */
#include "home/AttributedMarkup.h"

#include <vector>

namespace home {

namespace {

// Only attributes set in `from` overwrite, so an inner style without a colour keeps the outer
// colour; underline can be turned on by a later style but not off.
void merge(pf::TextAttributes& into, const pf::TextAttributes& from) {
    if (from.font) into.font = from.font;
    if (from.foregroundColor) into.foregroundColor = from.foregroundColor;
    if (from.backgroundColor) into.backgroundColor = from.backgroundColor;
    if (from.underline) into.underline = true;
}

std::string decodeEntities(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            // A match skips the rest of the entity: i moves to its last character and the loop's
            // ++ steps past it. An entity not listed here, such as "&quot;", is copied as written.
            if (text.substr(i, 4) == "&lt;") { out += '<'; i += 3; continue; }
            if (text.substr(i, 4) == "&gt;") { out += '>'; i += 3; continue; }
            if (text.substr(i, 5) == "&amp;") { out += '&'; i += 4; continue; }
        }
        out += text[i];
    }
    return out;
}

}  // namespace

pf::NSAttributedStringPtr attributedStringFromMarkup(std::string_view markup, const StyleBook& styles) {
    pf::TextAttributes body;
    if (auto it = styles.find("body"); it != styles.end()) body = it->second;
    auto result = std::make_shared<pf::NSAttributedString>(std::string(), body);
    std::vector<std::string> open;

    auto appendText = [&](std::string_view raw) {
        if (raw.empty()) return;
        pf::TextAttributes attributes = body;
        for (const std::string& tag : open)
            if (auto it = styles.find(tag); it != styles.end()) merge(attributes, it->second);
        result->append(decodeEntities(raw), attributes);
    };

    std::size_t i = 0;
    while (i < markup.size()) {
        const std::size_t lt = markup.find('<', i);
        if (lt == std::string_view::npos) {
            appendText(markup.substr(i));
            break;
        }
        const std::size_t gt = markup.find('>', lt + 1);
        // A '<' with no '>' after it is not a tag: the rest of the markup, '<' included, is kept
        // as text, so "a<b" stays "a<b".
        if (gt == std::string_view::npos) {
            appendText(markup.substr(i));
            break;
        }
        appendText(markup.substr(i, lt - i));
        std::string_view tag = markup.substr(lt + 1, gt - lt - 1);
        if (!tag.empty() && tag.front() == '/') {
            tag.remove_prefix(1);
            // Close the innermost tag of that name; a closing tag that matches nothing is ignored.
            for (std::size_t k = open.size(); k-- > 0;)
                if (open[k] == tag) {
                    open.erase(open.begin() + static_cast<std::ptrdiff_t>(k));
                    break;
                }
        } else if (!tag.empty()) {
            // Any non-empty tag is pushed, known or not; an unknown name finds no style when text
            // is appended, so it changes nothing. An empty "<>" is consumed and dropped.
            open.emplace_back(tag);
        }
        i = gt + 1;
    }
    return result;
}

}  // namespace home
