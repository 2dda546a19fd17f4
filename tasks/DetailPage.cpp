/*
 * Turns a list of detail items into a small HTML page, shows that page in a web view set as a
 * table's footer, and reads a QR code from a picture that is long-pressed. DetailHtml::page wraps
 * body, which walks the items in order. Text goes through cleanMarkup, a single left-to-right
 * scanner built on readTag, skipElement and attributeKept, and pictures go through imgElement.
 * DetailPage::show loads the page, and webViewDidFinishLoad measures it, resizes the footer and
 * attaches one long-press recogniser per table. A press runs longPressed, pictureAddressAt,
 * fetchAndRecognize, offerLinkInImage and linkInImage in turn, and the sheet's handler pushes
 * "WebVC" with the decoded address.
 */
#include "tasks/DetailPage.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>

#include "app/AppDelegate.h"
#include "app/MoxTabBarController.h"
#include "app/UIViewController+Vk.h"
#include "app/WebVC.h"
#include "kit/ui/UIView+Vk.h"
#include "platform/net/UIImageView+RemoteImage.h"
#include "platform/services/QrDecoder.h"
#include "platform/ui/ImagePixels.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"

namespace tasks {

namespace {

// Screen widths at which the pictures of the page grow.
constexpr double kMediumScreenWidth = 320;
// pictureWidth checks this before kMediumScreenWidth, so a 414-point screen gets the widest
// picture.
constexpr double kWideScreenWidth = 400;

// Elements dropped with everything inside them.
constexpr std::array<std::string_view, 15> kDroppedWithContent{
    "script", "style", "iframe", "frame", "frameset", "object", "embed", "applet",
    "noscript", "noembed", "noframes", "template", "svg", "math", "title"};
// Elements whose tags go while their text stays.
constexpr std::array<std::string_view, 13> kDroppedTags{
    "form", "input", "button", "textarea", "select", "option", "optgroup",
    "link", "meta", "base", "html", "head", "body"};
// Attributes that hold an address: kept only for http and https.
constexpr std::array<std::string_view, 9> kAddressAttributes{
    "href", "src", "action", "formaction", "background", "poster", "lowsrc", "dynsrc", "xlink:href"};

// Matches exactly and with case, so callers pass names that readTag has already lowered; "SCRIPT"
// in markup still matches "script".
template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

// Casts to unsigned char before std::tolower, because passing a negative char (such as a UTF-8
// byte) straight in is undefined behaviour.
std::string lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Returns a view into the caller's storage, so the result must not outlive `s`; vertical tab is
// not counted as space here.
std::string_view trimmed(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

// Characters allowed in tag names and in kept attribute names; ':' is what lets "xlink:href"
// through.
bool isNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':';
}

// Whether an '&' at `i` starts a character reference ("&amp;", "&#38;", "&#x26;").
bool startsEntity(std::string_view s, std::size_t i) {
    // Trace for "&#38;": j steps past '#', runs over "38" and stops on ';', so the answer is true.
    // "&;" and a trailing "&" give false because nothing lies between start and ';'. Any run of
    // letters, such as "&foo;", counts as a reference.
    std::size_t j = i + 1;
    if (j < s.size() && s[j] == '#') ++j;
    const std::size_t start = j;
    while (j < s.size() && std::isalnum(static_cast<unsigned char>(s[j]))) ++j;
    return j > start && j < s.size() && s[j] == ';';
}

// A value as an attribute between double quotes. With `keepEntities` the references already
// written in markup stay as they are (the value came from markup); otherwise every '&' is text.
std::string escapeAttribute(std::string_view value, bool keepEntities) {
    std::string out;
    out.reserve(value.size() + 8);
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        switch (c) {
        // With keepEntities, an existing "&amp;" keeps its '&' and is not turned into "&amp;amp;";
        // a lone '&' always becomes "&amp;".
        case '&': out += (keepEntities && startsEntity(value, i)) ? "&" : "&amp;"; break;
        // Double quotes must be escaped because every writer wraps the value in double quotes;
        // single quotes can stay as they are.
        case '"': out += "&quot;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

struct Attribute {
    std::string name;  // lower case
    std::string value;
    // Tells a bare attribute such as "disabled" apart from one written with =""; cleanMarkup
    // writes back "=" only when this is set.
    bool hasValue = false;
};

struct Tag {
    std::string name;  // lower case
    bool closing = false;
    // Set by a '/' seen before '>'. Reading any attribute after such a '/' clears it again.
    bool selfClosing = false;
    std::vector<Attribute> attributes;
    std::size_t end = 0;  // index just after '>'
};

// Reads the tag that starts with '<' at `pos`; nothing when it is not a tag (then '<' is text).
std::optional<Tag> readTag(std::string_view s, std::size_t pos) {
    Tag tag;
    std::size_t i = pos + 1;
    if (i < s.size() && s[i] == '/') {
        tag.closing = true;
        ++i;
    }
    // A '<' not followed by a letter, as in "a < b" or "<3", is not a tag, and cleanMarkup writes
    // it as "&lt;".
    if (i >= s.size() || !std::isalpha(static_cast<unsigned char>(s[i]))) return std::nullopt;
    const std::size_t nameStart = i;
    while (i < s.size() && isNameChar(s[i])) ++i;
    tag.name = lowered(s.substr(nameStart, i - nameStart));
    // Each pass skips spaces and slashes, then either ends at '>' or reads one attribute. Input
    // that ends inside the tag returns nothing, so an unterminated "<b" is left as text.
    for (;;) {
        while (i < s.size() && (std::isspace(static_cast<unsigned char>(s[i])) || s[i] == '/')) {
            if (s[i] == '/') tag.selfClosing = true;
            ++i;
        }
        if (i >= s.size()) return std::nullopt;
        if (s[i] == '>') {
            tag.end = i + 1;
            return tag;
        }
        // Only a '/' lying just before '>' marks the tag self-closing: in "<br/ class=x>" the
        // slash is forgotten once the attribute is read.
        tag.selfClosing = false;
        Attribute attribute;
        const std::size_t attrStart = i;
        while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i])) && s[i] != '=' && s[i] != '>' &&
               s[i] != '/')
            ++i;
        attribute.name = lowered(s.substr(attrStart, i - attrStart));
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        if (i < s.size() && s[i] == '=') {
            ++i;
            while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
            attribute.hasValue = true;
            // A quoted value may hold '>' and spaces. A missing closing quote makes the whole tag
            // unreadable instead of running to the end of the text.
            if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
                const char quote = s[i++];
                const std::size_t close = s.find(quote, i);
                if (close == std::string_view::npos) return std::nullopt;
                attribute.value = std::string(s.substr(i, close - i));
                i = close + 1;
            } else {
                const std::size_t valueStart = i;
                while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i])) && s[i] != '>') ++i;
                attribute.value = std::string(s.substr(valueStart, i - valueStart));
            }
        }
        // A stray "=value" with no name is read and dropped. Every pass consumes at least one
        // character, so the loop always advances.
        if (!attribute.name.empty()) tag.attributes.push_back(std::move(attribute));
    }
}

// Index just after the closing tag of `name` from `from` on (the end of the text when none).
std::size_t skipElement(std::string_view s, std::size_t from, const std::string& name) {
    // The first closing tag of that name ends the skip; opening tags of the same name met on the
    // way are not counted.
    std::size_t i = from;
    while ((i = s.find('<', i)) != std::string_view::npos) {
        if (auto tag = readTag(s, i); tag && tag->closing && tag->name == name) return tag->end;
        ++i;
    }
    // An element that is never closed drops everything after it.
    return s.size();
}

bool attributeKept(const Attribute& attribute) {
    // Any name starting with "on" is dropped, covering onclick and onload and also names such as
    // "one".
    if (attribute.name.size() >= 2 && attribute.name.compare(0, 2, "on") == 0) return false;
    // Names are written back unescaped, so a name containing any character outside isNameChar
    // drops the attribute.
    for (char c : attribute.name)
        if (!isNameChar(c)) return false;
    // href="javascript:..." fails here, and so do relative addresses such as "page.html", since
    // only http and https pass.
    if (listed(kAddressAttributes, attribute.name)) return DetailHtml::isPictureAddress(attribute.value);
    return true;
}

// The address comes from a picture item, not from markup, so every '&' is escaped: "a?x=1&y=2"
// becomes "a?x=1&amp;y=2".
std::string imgElement(const std::string& src, double screenWidth) {
    return "<img src=\"" + escapeAttribute(src, false) + "\" width=\"" + DetailHtml::pictureWidth(screenWidth) +
           "\" >";
}

// A numeric content still yields text through its description; null, dictionaries and arrays give
// the empty string.
std::string textOf(const pf::Value& v) {
    if (v.isString()) return v.text();
    if (v.isNumber()) return v.description();
    return {};
}

// The view the sheet goes in and the screen that opens the link: the selected tab's, as the
// application shows them, else the given screen.
pf::UIViewController* linkOpener(pf::UIViewController* fallback) {
    // A navigation tab yields its top screen so the push lands on the visible stack; any other tab
    // screen is used as it is.
    if (auto* delegate = app::AppDelegate::shared(); delegate && delegate->viewController()) {
        pf::UIViewController* selected = delegate->viewController()->selectedViewController();
        if (auto* nav = dynamic_cast<pf::UINavigationController*>(selected); nav && nav->topViewController())
            return nav->topViewController();
        if (selected) return selected;
    }
    return fallback;
}

// Unlike linkOpener, this takes the selected tab's own view, not its top screen's view. It is null
// only when there is neither a tab controller nor a fallback.
pf::UIView* sheetHost(pf::UIViewController* fallback) {
    if (auto* delegate = app::AppDelegate::shared(); delegate && delegate->viewController()) {
        if (pf::UIViewController* selected = delegate->viewController()->selectedViewController())
            return selected->view().get();
    }
    return fallback ? fallback->view().get() : nullptr;
}

}  // namespace

// ----- the HTML builder -----

std::string DetailHtml::pictureWidth(double screenWidth) {
    // A 375-point screen is below 400 but at least 320, so it gets "360px".
    if (screenWidth >= kWideScreenWidth) return "410px";
    if (screenWidth >= kMediumScreenWidth) return "360px";
    return "320px";
}

bool DetailHtml::isPictureAddress(std::string_view address) {
    const std::string lower = lowered(trimmed(address));
    return lower.starts_with("http://") || lower.starts_with("https://");
}

std::string DetailHtml::cleanMarkup(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        // Text between tags is copied unchanged; each '<' starts a comment, a readable tag, or is
        // escaped.
        const std::size_t lt = s.find('<', i);
        if (lt == std::string_view::npos) {
            out.append(s.substr(i));
            break;
        }
        out.append(s.substr(i, lt - i));
        if (s.substr(lt, 4) == "<!--") {
            const std::size_t close = s.find("-->", lt + 4);
            // A comment is dropped whole, and an unclosed "<!--" drops the rest of the text.
            i = close == std::string_view::npos ? s.size() : close + 3;
            continue;
        }
        auto tag = readTag(s, lt);
        if (!tag) {
            out += "&lt;";
            // Scanning resumes one past the '<', so the rest of the would-be tag is copied as
            // plain text.
            i = lt + 1;
            continue;
        }
        i = tag->end;
        if (listed(kDroppedWithContent, tag->name)) {
            // A closing or self-closing tag has no content to skip; an opening one skips to its
            // closing tag, which is consumed too.
            if (!tag->closing && !tag->selfClosing) i = skipElement(s, i, tag->name);
            continue;
        }
        // Both the opening and the closing form are removed, while the text between them is kept.
        if (listed(kDroppedTags, tag->name)) continue;
        if (tag->closing) {
            // Closing tags are written back bare, and any attributes on them are dropped.
            out += "</" + tag->name + ">";
            continue;
        }
        if (tag->name == "img") {
            auto src = std::find_if(tag->attributes.begin(), tag->attributes.end(),
                                    [](const Attribute& a) { return a.name == "src"; });
            // An img without a src, or with a src that is not http or https, is dropped entirely,
            // attributes and all.
            if (src == tag->attributes.end() || !isPictureAddress(src->value)) continue;
        }
        out += "<" + tag->name;
        for (const Attribute& attribute : tag->attributes) {
            if (!attributeKept(attribute)) continue;
            out += " " + attribute.name;
            // The value came from markup, so references already written in it are kept.
            if (attribute.hasValue) out += "=\"" + escapeAttribute(attribute.value, true) + "\"";
        }
        out += tag->selfClosing ? "/>" : ">";
    }
    return out;
}

std::string DetailHtml::body(const pf::Value& detail, double screenWidth) {
    std::string html;
    // A detail that is not an array gives an empty body, which page still wraps.
    if (!detail.isArray()) return html;
    for (const pf::Value& item : detail.array()) {
        if (!item.isDict()) continue;
        const std::string content = textOf(item["content"]);
        // Every dictionary item adds the break first, so a picture with a rejected address still
        // leaves a "<br/>".
        html += "<br/>";
        // Type 0 is a text paragraph; any other value is a picture whose content must be an http
        // or https address.
        if (item["type"].integerValue() == 0) {
            html += cleanMarkup(content);
        } else if (isPictureAddress(content)) {
            // Trimmed so the src carries no surrounding spaces that isPictureAddress allowed.
            html += imgElement(std::string(trimmed(content)), screenWidth);
        }
    }
    return html;
}

std::string DetailHtml::page(const pf::Value& detail, double screenWidth) {
    return "<html><body>" + body(detail, screenWidth) + "</body></html>";
}

// ----- the QR code in a picture -----

std::optional<std::string> linkInImage(const pf::UIImagePtr& image) {
    if (!image) return std::nullopt;
    const pf::ImagePixels pixels = pf::copyImagePixels(*image);
    // An image with no pixels gives nothing instead of calling the decoder.
    if (pixels.width <= 0 || pixels.height <= 0) return std::nullopt;
    // zbar reads grey pixels: luma of each 0xAARRGGBB word, transparent parts as white.
    std::vector<std::uint8_t> grey(static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height));
    for (int y = 0; y < pixels.height; ++y) {
        // Rows are addressed with bytesPerRow, because source rows may be longer than width * 4;
        // pixel (x, y) starts at y * bytesPerRow + x * 4.
        const std::uint8_t* row = pixels.bytes.data() + static_cast<std::size_t>(y) * pixels.bytesPerRow;
        for (int x = 0; x < pixels.width; ++x) {
            const std::uint8_t* p = row + static_cast<std::size_t>(x) * 4;
            const int b = p[0], g = p[1], r = p[2];
            const int a = pixels.hasAlpha ? p[3] : 255;
            // Premultiplied: add the white that shows through.
            const int luma = (299 * r + 587 * g + 114 * b) / 1000 + (255 - a);
            grey[static_cast<std::size_t>(y) * static_cast<std::size_t>(pixels.width) + static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>(std::clamp(luma, 0, 255));
        }
    }
    const std::vector<std::string> symbols = pf::QrDecoder::decodeGray(grey.data(), pixels.width, pixels.height,
                                                                       pixels.width);
    // Only the first decoded symbol is considered: when it is not loadable, later symbols are not
    // tried.
    if (symbols.empty() || !app::WebVC::isLoadableAddress(symbols.front())) return std::nullopt;
    return symbols.front();
}

bool offerLinkInImage(const pf::UIImagePtr& image, pf::UIViewController* fallback) {
    const std::optional<std::string> link = linkInImage(image);
    if (!link) return false;
    // Held weakly, so an open sheet does not keep the screen alive.
    std::weak_ptr<pf::UIViewController> weakFallback;
    if (fallback) weakFallback = fallback->weakSelf<pf::UIViewController>();
    // The sheet has no title, no delegate, a cancel button and one other button; taps reach the
    // handler below.
    auto sheet = pf::make<pf::UIActionSheet>("", std::weak_ptr<pf::UIActionSheetDelegate>(), kCancelTitle, "",
                                             std::vector<std::string>{kRecognizeTitle});
    sheet->handler = [address = *link, weakFallback](pf::UIActionSheet&, pf::NSInteger index) {
        // Index 0 is the recognise button; cancel and any other index do nothing.
        if (index != 0) return;
        auto keep = weakFallback.lock();
        // The opener is looked up at tap time, so the tab selected then is used. A fallback that
        // has gone away passes null.
        if (pf::UIViewController* opener = linkOpener(keep.get())) vk::pushVC(*opener, "WebVC", pf::Value(address));
    };
    sheet->showInView(sheetHost(fallback));
    return true;
}

// ----- the page -----

void DetailPage::declareClass(pf::ClassBuilder<DetailPage>&) {}

std::shared_ptr<DetailPage> DetailPage::create() { return pf::make<DetailPage>(); }

DetailPage::~DetailPage() {
    // Stops a load still running, so it does not go on after the page is destroyed.
    if (m_webView) m_webView->stopLoading();
}

void DetailPage::show(pf::UITableView& table, const pf::Value& detail) {
    if (m_webView) m_webView->stopLoading();
    // Drops any picture fetch started from the earlier page.
    m_pictureLoad.reset();
    m_loaded = false;
    // Reset before the new view exists, so measuredHeight and isLoaded report the new page as
    // unloaded.
    m_height = 0;
    const pf::CGRect screen = pf::UIScreen::mainScreen()->bounds();
    m_table = table.weakSelf<pf::UITableView>();
    // Screen-sized at the origin until webViewDidFinishLoad replaces the height with the measured
    // one.
    m_webView = pf::make<pf::UIWebView>(pf::CGRect{0, 0, screen.width(), screen.height()});
    // Makes this object the delegate, so webViewDidFinishLoad arrives for the new view.
    m_webView->setDelegate(std::static_pointer_cast<DetailPage>(self()));
    m_webView->loadHTMLString(DetailHtml::page(detail, screen.width()));
    table.setTableFooterView(m_webView);
}

void DetailPage::webViewDidFinishLoad(pf::UIWebView& webView) {
    auto table = m_table.lock();
    // Ignores a finish from a view that show has already replaced, and any finish after the table
    // has gone.
    if (!table || &webView != m_webView.get()) return;
    const std::string measured = webView.stringByEvaluatingJavaScriptFromString("document.body.scrollHeight");
    // std::atof gives 0 for text that is not a number, and std::max rules out a negative height.
    const double height = std::max(0.0, std::atof(measured.c_str()));
    const double width = pf::UIScreen::mainScreen()->bounds().width();
    pf::CGRect frame = webView.frame();
    webView.setFrame({frame.x(), frame.y(), frame.width(), height});
    // Setting the footer again makes the table take the new height.
    table->setTableFooterView(m_webView);
    webView.scrollView()->scrollEnabled = false;
    // With scrolling and touches off, presses reach the table, whose recogniser finds the
    // pictures.
    webView.setUserInteractionEnabled(false);
    webView.scrollView()->setContentSize({width, height});
    m_height = height;
    m_loaded = true;
    attachLongPress(*table);
    if (onLoaded) onLoaded(*this);
}

void DetailPage::attachLongPress(pf::UITableView& table) {
    // A rebuilt page on the same table adds no second recogniser.
    if (m_pressTable.lock().get() == &table) return;
    auto press = pf::make<pf::UILongPressGestureRecognizer>();
    // Held weakly, so the recogniser kept by the table does not keep the page alive.
    std::weak_ptr<DetailPage> weak = std::static_pointer_cast<DetailPage>(self());
    press->addAction([weak](pf::UIGestureRecognizer& recognizer) {
        if (auto page = weak.lock()) page->longPressed(recognizer);
    });
    table.addGestureRecognizer(press);
    m_pressTable = table.weakSelf<pf::UITableView>();
}

std::string DetailPage::pictureAddressAt(pf::CGPoint point) {
    if (!m_webView) return {};
    char script[128];
    // The point is in the web view's own coordinates and is printed with %f into a 128-byte
    // script.
    std::snprintf(script, sizeof script, "document.elementFromPoint(%f, %f).src", point.x, point.y);
    return m_webView->stringByEvaluatingJavaScriptFromString(script);
}

void DetailPage::longPressed(pf::UIGestureRecognizer& press) {
    // Acts only as the press begins, and only after the page has loaded, because before that there
    // are no pictures to hit.
    if (press.state() != pf::UIGestureRecognizerState::Began || !m_webView || !m_loaded) return;
    const std::string address = pictureAddressAt(press.locationInView(m_webView.get()));
    if (address.empty()) return;
    fetchAndRecognize(address);
}

void DetailPage::fetchAndRecognize(const std::string& address) {
    std::weak_ptr<DetailPage> weak = std::static_pointer_cast<DetailPage>(self());
    // Storing the operation replaces any earlier fetch; show resets it for a new page.
    m_pictureLoad = pf::viewImageLoader().load(
        address, pf::ImageOptions::None, {},
        [weak](const pf::ImagePtr& image, const std::optional<pf::HttpError>&, pf::ImageCacheType, const std::string&) {
            auto page = weak.lock();
            // Nothing happens when the page has gone or the picture failed to load.
            if (!page || !image) return;
            auto table = page->m_table.lock();
            // The screen currently showing the table is the fallback opener when no tab screen is
            // found.
            offerLinkInImage(pf::asUIImage(image), table ? vk::currentViewController(*table) : nullptr);
        });
}

}  // namespace tasks
