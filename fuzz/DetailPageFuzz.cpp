// The description page's builder on any detail list: the input read as JSON (a list of items,
// or any other value), or as one paragraph's text when it is not JSON. The page never carries a
// script, frame, object or form element, and every picture the web view would load from it is
// an http or https address.
#include <algorithm>
#include <cctype>
#include <regex>

#include "fuzz/FuzzSupport.h"
#include "platform/foundation/Json.h"
#include "platform/services/WebViewDocument.h"
#include "tasks/DetailPage.h"

namespace {

// An element that would run or embed something: its name exactly, not a longer tag name that
// begins the same way ("<scriptcontent" is an unknown element and harmless).
bool holdsActiveElement(const std::string& page) {
    static const std::regex active(R"(<\s*/?\s*(script|iframe|frame|frameset|object|embed|applet|form)(\s|/|>|$))",
                                   std::regex::icase);
    return std::regex_search(page, active);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pf::Value detail = pf::json::parse(fuzz::text(data, size));
    if (detail.isNil()) {
        pf::Dict paragraph{{"type", 0}, {"content", std::string(fuzz::text(data, size))}};
        detail = pf::Value(pf::Array{pf::Value(paragraph)});
    }
    for (double width : {300.0, 375.0, 414.0}) {
        const std::string page = tasks::DetailHtml::page(detail, width);
        fuzz::require(!holdsActiveElement(page), "no script, frame, object or form element in the page");
        const pf::web::Document document = pf::web::parseHtml(page);
        for (const auto& block : document.blocks)
            for (const auto& row : block.rows)
                for (const auto& picture : row.pictures)
                    fuzz::require(tasks::DetailHtml::isPictureAddress(picture.src),
                                  "every picture of the page is an http or https address");
    }
    return 0;
}
