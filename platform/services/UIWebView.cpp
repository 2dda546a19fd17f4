/*
 * Renders parsed HTML as native views instead of running a browser engine. loadHTMLString and
 * loadRequest bump a generation counter, so callbacks from an older load are ignored. show builds
 * one label per text row and one image view per picture, starts the picture loads and counts those
 * pending. layoutPage stacks rows inside a scroll view with collapsing block margins. maybeFinish
 * tells the delegate once building is over and every picture has answered.
 */
#include "platform/services/UIWebView.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpRequestCentre.h"
#include "platform/net/HttpUrl.h"
#include "platform/net/UIImageView+RemoteImage.h"
#include "platform/ui/NSAttributedString.h"
#include "platform/ui/UIFont.h"

namespace pf {

namespace {

// The page's defaults: a 16-point body text and an 8-point margin round the body.
constexpr CGFloat kFontSize = 16;
constexpr CGFloat kBodyMargin = 8;
// Upper bound for each side of a picture, so a huge declared or natural size cannot produce an
// unbounded frame.
constexpr CGFloat kMaxLength = 100000;

const UIFontPtr& bodyFont() {
    static const UIFontPtr font = UIFont::systemFontOfSize(kFontSize);
    return font;
}
const UIFontPtr& boldFont() {
    static const UIFontPtr font = UIFont::boldSystemFontOfSize(kFontSize);
    return font;
}

// Takes 0xRRGGBB: for example, 0xFF8000 gives red 1, green 128/255 and blue 0, fully opaque.
UIColorPtr colorOf(std::uint32_t rgb) {
    return UIColor::colorWithRGBA(((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, 1);
}

NSTextAlignment alignmentOf(web::Align a) {
    switch (a) {
    case web::Align::Center: return NSTextAlignment::Center;
    case web::Align::Right: return NSTextAlignment::Right;
    case web::Align::Left: break;
    }
    return NSTextAlignment::Left;
}

bool isHttpAddress(const std::string& address) { return parseHttpUrl(address).has_value(); }

std::string_view trimmed(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

// Accepts a whole trimmed decimal with an optional leading plus, which from_chars alone rejects; "
// +12.5 " gives 12.5, while "12px", "" or an infinite result give nothing.
std::optional<double> parseNumber(std::string_view s) {
    s = trimmed(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double value = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || res.ec != std::errc() || res.ptr != s.data() + s.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// "document.elementFromPoint(x, y).src" -> (x, y).
std::optional<CGPoint> elementFromPointArguments(std::string_view script) {
    constexpr std::string_view head = "document.elementFromPoint(";
    constexpr std::string_view tail = ").src";
    // The script must start with the head and end with the tail exactly; the size check keeps the
    // two substrings from overlapping.
    if (script.size() < head.size() + tail.size() || script.substr(0, head.size()) != head ||
        script.substr(script.size() - tail.size()) != tail)
        return std::nullopt;
    std::string_view args = script.substr(head.size(), script.size() - head.size() - tail.size());
    // The first comma splits the arguments, so "10, 20" gives (10, 20), while a third argument
    // makes y fail to parse.
    auto comma = args.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    auto x = parseNumber(args.substr(0, comma));
    auto y = parseNumber(args.substr(comma + 1));
    if (!x || !y) return std::nullopt;
    return CGPoint{*x, *y};
}

}  // namespace

void UIWebView::declareClass(ClassBuilder<UIWebView>&) {}

void registerWebViewClass() {
    Class::registerClass(UIWebView::staticClass());
}

UIWebView::UIWebView() { setUp(); }

UIWebView::UIWebView(const CGRect& frame) : UIView(frame) { setUp(); }

UIWebView::~UIWebView() { cancelLoads(); }

// The scroll view fills the bounds and follows their size; the transparent page view inside it is
// sized by layoutPage, so the white background shows through.
void UIWebView::setUp() {
    setBackgroundColor(UIColor::whiteColor());
    m_scrollView = make<UIScrollView>(CGRect{{0, 0}, bounds().size});
    m_scrollView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    m_pageView = make<UIView>();
    m_pageView->setOpaque(false);
    m_scrollView->addSubview(m_pageView);
    addSubview(m_scrollView);
}

// Bumping the generation first makes any callback already queued for the old load return unused,
// even one that cancel cannot stop. Clearing the pending count and loading flag keeps maybeFinish
// silent until a new load sets them.
void UIWebView::cancelLoads() {
    ++m_generation;
    if (m_task) {
        m_task->cancel();
        m_task.reset();
    }
    for (auto& p : m_pictures)
        if (p.load) p.load->cancel();
    m_picturesPending = 0;
    m_loading = false;
}

void UIWebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
    cancelLoads();
    m_last = {LastLoad::Kind::Html, html, baseURL};
    // Only an http(s) base becomes the page address, while pictures still resolve against the base
    // passed to show.
    m_pageURL = isHttpAddress(baseURL) ? baseURL : std::string();
    m_loading = true;
    // Read on the main queue, not now, so whoever loads can still set the delegate first.
    std::weak_ptr<Object> weak = weak_from_this();
    const std::uint64_t generation = m_generation;
    RunLoop::main().post([weak, generation, html, baseURL] {
        auto self = std::static_pointer_cast<UIWebView>(weak.lock());
        // A newer load, a stop or destruction in the meantime drops this parse.
        if (!self || self->m_generation != generation) return;
        self->show(web::parseHtml(html), baseURL);
    });
}

void UIWebView::loadRequest(const std::string& url) {
    std::weak_ptr<Object> weak = weak_from_this();
    // Checked before cancelling, so a bad address leaves the current page and any load in progress
    // untouched.
    if (!isHttpAddress(url)) {
        // Nothing is fetched and the page shown stays; the caller still hears about it.
        RunLoop::main().post([weak, url] {
            if (auto self = std::static_pointer_cast<UIWebView>(weak.lock()))
                self->fail({HttpError::Code::BadAddress, "not an http or https address: " + url});
        });
        return;
    }
    cancelLoads();
    m_last = {LastLoad::Kind::Address, url, {}};
    m_pageURL = url;
    m_loading = true;
    const std::uint64_t generation = m_generation;
    HttpRequest request;
    request.url = url;
    request.timeout = HttpRequestCentre::kDefaultTimeout;
    request.storeReply = false;  // pages are not API replies; the store keeps those only
    m_task = HttpRequestCentre::shared().send(
        std::move(request),
        [weak, generation, url](const HttpResponse& response, const Bytes& body) {
            auto self = std::static_pointer_cast<UIWebView>(weak.lock());
            if (!self || self->m_generation != generation) return;
            self->m_task.reset();
            // An error status still brings a page (the server's own error page), as in a browser.
            std::string type = response.header("Content-Type").value_or("");
            // Lower-cased so "Image/PNG" and "image/png" both take the picture path; rfind at
            // position 0 is a prefix test.
            std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
            if (type.rfind("image/", 0) == 0) {
                // An image reply is shown as a generated picture document for the URL rather than
                // parsed as text.
                self->show(web::pictureDocument(url), url);
            } else {
                self->show(web::parseHtml(std::string_view(reinterpret_cast<const char*>(body.data()), body.size())),
                           url);
            }
        },
        [weak, generation](const HttpResponse&, const HttpError& error) {
            auto self = std::static_pointer_cast<UIWebView>(weak.lock());
            if (!self || self->m_generation != generation) return;
            self->m_task.reset();
            // Cleared here because fail does not touch the loading state.
            self->m_loading = false;
            self->fail(error);
        });
}

void UIWebView::reload() {
    LastLoad last = m_last;
    switch (last.kind) {
    case LastLoad::Kind::Html: loadHTMLString(last.text, last.base); break;
    case LastLoad::Kind::Address: loadRequest(last.text); break;
    case LastLoad::Kind::None: break;
    }
}

void UIWebView::stopLoading() { cancelLoads(); }

void UIWebView::show(web::Document document, const std::string& base) {
    // While building, maybeFinish is held back, so a picture served synchronously from the memory
    // cache cannot finish the load before every load has started.
    m_building = true;
    for (auto& row : m_rows)
        if (row.label) row.label->removeFromSuperview();
    for (auto& p : m_pictures) {
        if (p.load) p.load->cancel();
        p.view->removeFromSuperview();
    }
    m_rows.clear();
    m_pictures.clear();
    // Rows keep pointers into this document's rows, so it is replaced only here, after m_rows has
    // been cleared.
    m_document = std::move(document);
    // A new page starts at its top, below any inset (a translucent bar's) the scroll view has.
    m_scrollView->setContentOffset({-m_scrollView->contentInset().left, -m_scrollView->contentInset().top});

    for (const auto& block : m_document->blocks) {
        for (const auto& row : block.rows) {
            RowItem item;
            item.row = &row;
            item.align = block.align;
            if (row.kind == web::Row::Kind::Text) {
                auto text = std::make_shared<NSAttributedString>();
                for (const auto& piece : row.pieces) {
                    TextAttributes attrs;
                    if (piece.bold) attrs.font = boldFont();
                    if (piece.color) attrs.foregroundColor = colorOf(*piece.color);
                    text->append(piece.text, attrs);
                }
                item.label = make<UILabel>();
                item.label->setFont(bodyFont());
                item.label->setNumberOfLines(0);
                item.label->setLineBreakMode(NSLineBreakMode::WordWrap);
                item.label->setTextAlignment(alignmentOf(block.align));
                item.label->setAttributedText(std::move(text));
                m_pageView->addSubview(item.label);
            } else if (row.kind == web::Row::Kind::Pictures) {
                for (const auto& picture : row.pictures) {
                    PictureItem p;
                    p.spec = picture;
                    p.address = web::resolveAddress(base, picture.src);
                    p.view = make<UIImageView>();
                    p.view->setContentMode(UIViewContentMode::ScaleToFill);
                    m_pageView->addSubview(p.view);
                    item.pictures.push_back(m_pictures.size());
                    m_pictures.push_back(std::move(p));
                }
            }
            m_rows.push_back(std::move(item));
        }
    }
    m_pageDirty = true;
    setNeedsLayout();

    // Counted before any load starts: a picture in the memory cache completes inside load().
    m_picturesPending = 0;
    for (const auto& p : m_pictures)
        if (isHttpAddress(p.address)) ++m_picturesPending;
    std::weak_ptr<Object> weak = weak_from_this();
    const std::uint64_t generation = m_generation;
    for (std::size_t i = 0; i < m_pictures.size(); ++i) {
        // Pictures without an http(s) address get no load and are not counted, so they stay empty
        // at their declared size.
        if (!isHttpAddress(m_pictures[i].address)) continue;
        auto op = viewImageLoader().load(
            m_pictures[i].address, ImageOptions::None, {},
            [weak, generation, i](const ImagePtr& image, const std::optional<HttpError>&, ImageCacheType,
                                  const std::string&) {
                if (auto self = std::static_pointer_cast<UIWebView>(weak.lock()))
                    self->pictureArrived(generation, i, image);
            });
        m_pictures[i].load = std::move(op);
    }
    m_building = false;
    maybeFinish();
}

void UIWebView::pictureArrived(std::uint64_t generation, std::size_t index, const ImagePtr& image) {
    // A stale generation, or an index past the current pictures, means the reply belongs to
    // another page.
    if (generation != m_generation || index >= m_pictures.size()) return;
    PictureItem& p = m_pictures[index];
    if (auto picture = asUIImage(image)) {
        p.view->setImage(picture);
        p.natural = picture->size();
        m_pageDirty = true;
        setNeedsLayout();
    }
    if (m_picturesPending > 0) --m_picturesPending;
    maybeFinish();
}

void UIWebView::maybeFinish() {
    // Runs at most once per load, because the loading flag is cleared before the delegate hears of
    // it.
    if (m_building || !m_loading || m_picturesPending > 0) return;
    m_loading = false;
    // Laid out first so the delegate can read the final page size.
    ensureLayout();
    auto keep = weak_from_this().lock();  // the delegate may let the view go
    if (auto d = delegate.lock()) d->webViewDidFinishLoad(*this);
}

void UIWebView::fail(const HttpError& error) {
    auto keep = weak_from_this().lock();
    if (auto d = delegate.lock()) d->webViewDidFailLoadWithError(*this, error);
}

void UIWebView::layoutSubviews() {
    m_scrollView->setFrame(CGRect{{0, 0}, bounds().size});
    ensureLayout();
}

void UIWebView::ensureLayout() {
    // Layout reruns only when the content or the width has changed; a height change alone keeps
    // the page.
    if (m_pageDirty || m_laidOutWidth != bounds().size.width) layoutPage();
}

// Resolves declared sizes against the width and fills a missing side from the natural aspect
// ratio; a natural 400×200 picture with only width 100 declared gets height 100*200/400 = 50. With
// scalesPageToFit, a wider picture shrinks in proportion: 800×400 in width 304 becomes 304×152.
CGSize UIWebView::pictureSize(const PictureItem& item, CGFloat width) const {
    std::optional<double> w = item.spec.width.resolve(width);
    std::optional<double> h = item.spec.height.resolve(width);
    if (item.natural && item.natural->width > 0 && item.natural->height > 0) {
        const CGSize n = *item.natural;
        if (!w && !h) {
            w = n.width;
            h = n.height;
        } else if (!h) {
            h = *w * n.height / n.width;
        } else if (!w) {
            w = *h * n.width / n.height;
        }
    }
    // A side still unknown, with no declared size and no picture yet, counts as zero.
    double pw = w.value_or(0), ph = h.value_or(0);
    if (scalesPageToFit && pw > width && pw > 0) {
        ph = ph * width / pw;
        pw = width;
    }
    return {std::clamp(pw, 0.0, double(kMaxLength)), std::clamp(ph, 0.0, double(kMaxLength))};
}

void UIWebView::layoutPage() {
    const CGFloat viewWidth = bounds().size.width;
    // The inner width is never below one point, so text measuring and centring keep a positive
    // width even in a very narrow view.
    const CGFloat inner = std::max<CGFloat>(1, viewWidth - 2 * kBodyMargin);
    CGFloat y = 0;
    CGFloat right = 0;
    CGFloat pendingMargin = kBodyMargin;  // the body's margin collapses with the first block's
    bool any = false;
    std::size_t r = 0;
    if (m_document) {
        for (const auto& block : m_document->blocks) {
            if (block.rows.empty()) {
                // A block without rows adds no height, but its margins fold into the gap before
                // the next block.
                pendingMargin = std::max({pendingMargin, CGFloat(block.marginTop), CGFloat(block.marginBottom)});
                continue;
            }
            // Adjacent margins collapse to the larger one: a bottom margin of 10 followed by a top
            // margin of 16 leaves a gap of 16, not 26.
            y += std::max(pendingMargin, CGFloat(block.marginTop));
            // r walks m_rows in step with the document's rows, in the order show built them; the
            // bound stops at the rows that exist.
            for (std::size_t k = 0; k < block.rows.size() && r < m_rows.size(); ++k, ++r) {
                RowItem& item = m_rows[r];
                switch (item.row->kind) {
                case web::Row::Kind::Text: {
                    if (item.measuredWidth != inner) {
                        // Whole points per line box, so page heights and picture edges are whole.
                        item.measuredHeight =
                            std::ceil(measureAttributedText(*item.label->attributedText(), *bodyFont(), inner).height);
                        item.measuredWidth = inner;
                    }
                    item.label->setFrame({{kBodyMargin, y}, {inner, item.measuredHeight}});
                    y += item.measuredHeight;
                    right = std::max(right, kBodyMargin + inner);
                    break;
                }
                case web::Row::Kind::Blank: y += std::ceil(bodyFont()->lineHeight()); break;
                case web::Row::Kind::Pictures: {
                    // Pictures share a line while they fit; each line is as tall as its tallest
                    // picture, which sit on its bottom edge.
                    std::size_t first = 0;
                    while (first < item.pictures.size()) {
                        CGFloat lineWidth = 0, lineHeight = 0;
                        std::size_t last = first;
                        std::vector<CGSize> sizes;
                        while (last < item.pictures.size()) {
                            CGSize s = pictureSize(m_pictures[item.pictures[last]], inner);
                            // The first picture of a line is placed even when it is wider than the
                            // inner width, so the loop always advances.
                            if (last > first && lineWidth + s.width > inner) break;
                            sizes.push_back(s);
                            lineWidth += s.width;
                            lineHeight = std::max(lineHeight, s.height);
                            ++last;
                        }
                        CGFloat x = kBodyMargin;
                        // Alignment shifts only lines narrower than the inner width; an
                        // overflowing line starts at the margin.
                        if (block.align == web::Align::Center) x += std::max<CGFloat>(0, (inner - lineWidth) / 2);
                        else if (block.align == web::Align::Right) x += std::max<CGFloat>(0, inner - lineWidth);
                        for (std::size_t j = first; j < last; ++j) {
                            const CGSize s = sizes[j - first];
                            m_pictures[item.pictures[j]].view->setFrame({{x, y + lineHeight - s.height}, s});
                            x += s.width;
                        }
                        right = std::max(right, x);
                        y += lineHeight;
                        first = last;
                    }
                    break;
                }
                }
            }
            // This block's bottom margin waits to collapse with the next block's top margin, or
            // with the body margin at the end.
            pendingMargin = block.marginBottom;
            any = true;
        }
    }
    // An empty page is just the two body margins, 16 points tall.
    y = any ? y + std::max(pendingMargin, kBodyMargin) : 2 * kBodyMargin;
    // The page is at least as wide as the view, and wider when a picture line overflows to the
    // right.
    m_pageSize = {std::max(viewWidth, right + kBodyMargin), std::ceil(y)};
    m_pageView->setFrame({{0, 0}, m_pageSize});
    m_scrollView->setContentSize(m_pageSize);
    m_laidOutWidth = viewWidth;
    m_pageDirty = false;
}

CGSize UIWebView::contentSizeOfPage() {
    ensureLayout();
    return m_pageSize;
}

std::string UIWebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
    // No script runs here: two questions the screens ask are answered from the layout.
    std::string_view s = trimmed(script);
    while (!s.empty() && s.back() == ';') s = trimmed(s.substr(0, s.size() - 1));
    if (!m_document) return {};
    if (s == "document.body.scrollHeight") {
        ensureLayout();
        // Answers the page height as a whole number of points in decimal text, such as "843".
        return std::to_string(static_cast<long long>(std::ceil(m_pageSize.height)));
    }
    if (auto point = elementFromPointArguments(s)) {
        ensureLayout();
        // Searched from the last picture, so the latest one wins where frames overlap. Frames are
        // in page coordinates, with no scroll offset applied. The answer is the resolved address,
        // or empty when no picture is hit.
        for (auto it = m_pictures.rbegin(); it != m_pictures.rend(); ++it)
            if (it->view->frame().contains(*point)) return it->address;
        return {};
    }
    return {};
}

}  // namespace pf
