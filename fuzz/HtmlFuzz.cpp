// The web view's HTML reader on any text: it always answers a document, never crashes.
#include "fuzz/FuzzSupport.h"
#include "platform/services/WebViewDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const pf::web::Document document = pf::web::parseHtml(fuzz::text(data, size));
    (void)document;
    return 0;
}
