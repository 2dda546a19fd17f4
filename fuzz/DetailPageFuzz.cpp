// The description page's builder on any detail list: the input read as JSON (a list of items,
// or any other value), or as one paragraph's text when it is not JSON. The page never carries a
// script element, and every picture the web view would load from it is an http or https
// address.
#include <algorithm>
#include <cctype>

#include "fuzz/FuzzSupport.h"
#include "platform/foundation/Json.h"
#include "platform/services/WebViewDocument.h"
#include "tasks/DetailPage.h"

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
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
        fuzz::require(lower(page).find("<script") == std::string::npos, "no script element in the page");
        const pf::web::Document document = pf::web::parseHtml(page);
        for (const auto& block : document.blocks)
            for (const auto& row : block.rows)
                for (const auto& picture : row.pictures)
                    fuzz::require(tasks::DetailHtml::isPictureAddress(picture.src),
                                  "every picture of the page is an http or https address");
    }
    return 0;
}
