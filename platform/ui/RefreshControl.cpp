/*
 * A pull-to-refresh header and a load-more footer, added to a UIScrollView as subviews and kept up
 * to date through its scroll observers. Each holds a raw pointer to its scroll view, a label whose
 * text follows m_state, and a callback run later on the main queue, only if the control is still
 * refreshing by then. The header sits above the content and stays open while refreshing by growing
 * the top inset by kHeight; the footer sits under the content, in a bottom inset it adds at
 * attach. The owner ends each refresh with endRefreshing.
 */
#include "platform/ui/RefreshControl.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIGestureRecognizer.h"

namespace pf {

void RefreshHeader::declareClass(ClassBuilder<RefreshHeader>&) {}
void RefreshFooter::declareClass(ClassBuilder<RefreshFooter>&) {}

namespace {
// What the controls say, as the phone's users of such lists know it.
constexpr const char* kPullToRefresh = "下拉可以刷新";
constexpr const char* kReleaseToRefresh = "松开立即刷新";
constexpr const char* kRefreshing = "正在刷新数据中...";
constexpr const char* kLoadMore = "点击或上拉加载更多";
constexpr const char* kLoadingMore = "正在加载更多的数据...";
constexpr const char* kNoMoreData = "已经全部加载完毕";

std::shared_ptr<UILabel> stateLabel() {
    auto l = std::make_shared<UILabel>();
    l->setFont(UIFont::systemFontOfSize(13));
    l->setTextColor(UIColor::grayColor());
    l->setTextAlignment(NSTextAlignment::Center);
    // Flexible size, so the label keeps filling the control as it is resized.
    l->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    return l;
}
// Deferred, so the callback never runs inside the state change or scroll handling that started it.
// The weak pointer and the refreshing check skip it if the control is gone or the refresh has
// already ended.
template <class T>
void runCallbackLater(const std::shared_ptr<T>& self, const std::function<void()>& callback) {
    if (!callback) return;
    std::weak_ptr<T> weak = self;
    MainQueue::async([weak, callback] {
        if (auto s = weak.lock(); s && s->isRefreshing()) callback();
    });
}
}  // namespace

// ----- header -----

RefreshHeader::~RefreshHeader() = default;

std::shared_ptr<RefreshHeader> RefreshHeader::attach(UIScrollView& scroll, std::function<void()> callback) {
    // Goes over a copy of the subviews, because detach removes the old header from them.
    for (auto& sub : std::vector(scroll.subviews()))
        if (auto old = std::dynamic_pointer_cast<RefreshHeader>(sub)) old->detach();
    auto h = std::make_shared<RefreshHeader>();
    h->m_scroll = &scroll;
    h->m_callback = std::move(callback);
    h->m_label = stateLabel();
    // Sits just above the content, in the area a pull uncovers.
    h->setFrame({0, -kHeight, scroll.bounds().width(), kHeight});
    // As wide as its list whenever the list is resized, so its text stays centred.
    h->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    h->m_label->setFrame(h->bounds());
    h->addSubview(h->m_label);
    h->setState(RefreshState::Idle);
    scroll.addSubview(h);
    std::weak_ptr<RefreshHeader> weak = h;
    // The observer holds the header weakly; the token is kept so detach can remove the observer.
    h->m_token = scroll.addScrollObserver([weak](UIScrollView& s, UIScrollView::ScrollEvent e) {
        if (auto self = weak.lock()) self->scrolled(s, e);
    });
    return h;
}

void RefreshHeader::setState(RefreshState s) {
    m_state = s;
    // Refreshing shows kRefreshing, Pulling shows kReleaseToRefresh, and every other state shows
    // kPullToRefresh.
    m_label->setText(s == RefreshState::Refreshing ? kRefreshing : s == RefreshState::Pulling ? kReleaseToRefresh : kPullToRefresh);
}

void RefreshHeader::scrolled(UIScrollView& s, UIScrollView::ScrollEvent e) {
    // Re-placed on every event, so the header follows the list's width.
    setFrame({0, -kHeight, s.bounds().width(), kHeight});
    if (isRefreshing()) return;
    if (e == UIScrollView::ScrollEvent::DidScroll && s.isDragging()) {
        // How far the content is pulled past its resting top. For example, with inset.top 20 and
        // offset.y -90, pulled is 70; past kHeight it is Pulling, and dragging back returns it to
        // Idle.
        const CGFloat pulled = -(s.contentOffset().y + s.contentInset().top);
        setState(pulled > kHeight ? RefreshState::Pulling : RefreshState::Idle);
    } else if (e == UIScrollView::ScrollEvent::DidEndDragging && m_state == RefreshState::Pulling) {
        beginRefreshing();
    }
}

void RefreshHeader::beginRefreshing() {
    // A second begin, or one after detach, does nothing.
    if (isRefreshing() || !m_scroll) return;
    setState(RefreshState::Refreshing);
    UIEdgeInsets inset = m_scroll->contentInset();
    inset.top += kHeight;
    m_scroll->setContentInset(inset);
    // The offset is animated only if no finger holds the list; the inset alone keeps the header
    // open once the user lets go.
    if (!m_scroll->isDragging()) m_scroll->setContentOffset({m_scroll->contentOffset().x, -inset.top}, true);
    runCallbackLater(std::static_pointer_cast<RefreshHeader>(shared_from_this()), m_callback);
}

void RefreshHeader::endRefreshing() {
    if (!isRefreshing() || !m_scroll) return;
    setState(RefreshState::Idle);
    UIEdgeInsets inset = m_scroll->contentInset();
    // Takes back exactly the kHeight that beginRefreshing added.
    inset.top -= kHeight;
    // The header closes whether it shows now or is still sliding into view: a refresh that
    // ends before the opening move has run a frame must not leave the move to finish open.
    // The closing move starts before the inset shrinks, so the scroll view does not snap the
    // offset into the smaller inset at once.
    const bool open = m_scroll->contentOffset().y < -inset.top || m_scroll->restingContentOffset().y < -inset.top;
    if (open && !m_scroll->isDragging()) m_scroll->setContentOffset({m_scroll->contentOffset().x, -inset.top}, true);
    m_scroll->setContentInset(inset);
}

void RefreshHeader::detach() {
    if (!m_scroll) return;
    // Ends first, while m_scroll is still set, so the top inset is restored.
    if (isRefreshing()) endRefreshing();
    m_scroll->removeScrollObserver(m_token);
    m_scroll = nullptr;
    removeFromSuperview();
}

// ----- footer -----

RefreshFooter::~RefreshFooter() = default;

std::shared_ptr<RefreshFooter> RefreshFooter::attach(UIScrollView& scroll, std::function<void()> callback) {
    for (auto& sub : std::vector(scroll.subviews()))
        if (auto old = std::dynamic_pointer_cast<RefreshFooter>(sub)) old->detach();
    auto f = std::make_shared<RefreshFooter>();
    f->m_scroll = &scroll;
    f->m_callback = std::move(callback);
    f->m_label = stateLabel();
    f->addSubview(f->m_label);
    f->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    // Its text offers a tap as well as the pull.
    auto tap = std::make_shared<UITapGestureRecognizer>();
    std::weak_ptr<RefreshFooter> tapped = f;
    tap->addAction([tapped](UIGestureRecognizer&) {
        // Taps count only in Idle, so they are ignored while loading or once there is no more
        // data.
        if (auto self = tapped.lock(); self && self->state() == RefreshState::Idle) self->beginRefreshing();
    });
    f->addGestureRecognizer(tap);
    f->setState(RefreshState::Idle);
    UIEdgeInsets inset = scroll.contentInset();
    // The bottom inset grows by kHeight for as long as the footer is attached; detach takes it
    // back.
    inset.bottom += kHeight;
    scroll.setContentInset(inset);
    scroll.addSubview(f);
    // Placed after it is added, so it starts at the content's current bottom.
    f->place();
    std::weak_ptr<RefreshFooter> weak = f;
    f->m_token = scroll.addScrollObserver([weak](UIScrollView& s, UIScrollView::ScrollEvent e) {
        if (auto self = weak.lock()) self->scrolled(s, e);
    });
    return f;
}

void RefreshFooter::setState(RefreshState s) {
    m_state = s;
    // Refreshing shows kLoadingMore, NoMoreData shows kNoMoreData, and Idle shows kLoadMore.
    m_label->setText(s == RefreshState::Refreshing ? kLoadingMore : s == RefreshState::NoMoreData ? kNoMoreData : kLoadMore);
}

void RefreshFooter::place() {
    if (!m_scroll) return;
    setFrame({0, m_scroll->contentSize().height, m_scroll->bounds().width(), kHeight});
    m_label->setFrame(bounds());
    // Hidden while the content has no height, for example on an empty list.
    setHidden(m_scroll->contentSize().height <= 0);
}

void RefreshFooter::scrolled(UIScrollView& s, UIScrollView::ScrollEvent e) {
    place();
    if (m_state != RefreshState::Idle || e != UIScrollView::ScrollEvent::DidScroll) return;
    // Offset changes made in code do not load more data; only dragging, deceleration or the wheel
    // do.
    const bool byUser = s.isDragging() || s.isDecelerating() || s.isWheelScrolling();
    if (!byUser || s.contentSize().height <= 0) return;
    // Fully in view: the bottom of the visible area reached the footer's bottom edge.
    if (s.contentOffset().y + s.bounds().height() >= s.contentSize().height + s.contentInset().bottom - 1) beginRefreshing();
}

void RefreshFooter::beginRefreshing() {
    if (isRefreshing() || !m_scroll) return;
    setState(RefreshState::Refreshing);
    runCallbackLater(std::static_pointer_cast<RefreshFooter>(shared_from_this()), m_callback);
}

void RefreshFooter::endRefreshing() {
    // Acts only from Refreshing, so NoMoreData is kept.
    if (isRefreshing()) setState(RefreshState::Idle);
}

// Works from any state, including in the middle of a load.
void RefreshFooter::endRefreshingWithNoMoreData() { setState(RefreshState::NoMoreData); }
void RefreshFooter::resetNoMoreData() {
    if (m_state == RefreshState::NoMoreData) setState(RefreshState::Idle);
}

void RefreshFooter::detach() {
    // Unlike the header, it does not end a refresh in progress; it removes the observer and gives
    // back the bottom inset added at attach.
    if (!m_scroll) return;
    m_scroll->removeScrollObserver(m_token);
    UIEdgeInsets inset = m_scroll->contentInset();
    inset.bottom -= kHeight;
    m_scroll->setContentInset(inset);
    m_scroll = nullptr;
    removeFromSuperview();
}

}  // namespace pf
