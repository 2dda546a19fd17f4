// The reply check on any reply: YES or NO, never a crash; a reply whose `err_des` is a
// non-empty text is refused whatever its escapes, and the text shown is valid UTF-8.
#include "app/AppClasses.h"
#include "app/ToastView.h"
#include "app/Utility.h"
#include "fuzz/FuzzSupport.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Url.h"
#include "platform/services/WebViewDocument.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    app::registerAppClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const pf::Bytes reply = fuzz::bytes(data, size);
    app::ToastView::reset();
    const bool passed = app::Utility::checkoutDataIsok(reply);

    const pf::Value parsed = pf::json::parse(reply);
    const pf::Value errDes = parsed.isDict() ? parsed.dict().get("err_des") : pf::Value();
    const bool hasError = errDes.isString() && !errDes.textView().empty();
    fuzz::require(passed == !hasError, "a reply passes exactly when it carries no error text");
    if (hasError) {
        const std::string& shown = app::ToastView::lastText();
        fuzz::require(pf::web::sanitizeUtf8(shown) == shown, "the error text shown is UTF-8");
    }
    // The unescaping on its own, on the raw input as text.
    if (auto unescaped = pf::Url::unescape(fuzz::text(data, size)))
        fuzz::require(pf::web::sanitizeUtf8(*unescaped) == *unescaped, "unescaped text is UTF-8");
    return 0;
}
