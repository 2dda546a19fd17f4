#pragma once
// Attributed text from a small markup: tags name styles of a style book ("<red><bold> 5
// </bold></red>"), nested tags combine their styles (inner ones win), and the style "body"
// applies to the whole text. Unknown tags are ignored, so are unbalanced closing tags; text
// outside tags is kept as it is. "&lt;", "&gt;" and "&amp;" stand for "<", ">" and "&".
#include <map>
#include <string>
#include <string_view>

#include "platform/ui/NSAttributedString.h"

namespace home {

using StyleBook = std::map<std::string, pf::TextAttributes, std::less<>>;

pf::NSAttributedStringPtr attributedStringFromMarkup(std::string_view markup, const StyleBook& styles);

}  // namespace home
