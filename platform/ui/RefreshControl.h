#pragma once
// Pull-to-refresh header and load-more footer for scroll views, as wide as their scroll view
// with their text centred in Chinese. The header sits above the content; pulled past its
// height and released it starts refreshing (the content stays pushed down by its height and
// the callback runs) until endRefreshing, which closes it. The footer sits below the content;
// when the user brings it fully into view (a drag, its fling or the wheel) or taps it, it
// starts refreshing and runs its callback, until endRefreshing (or endRefreshingWithNoMoreData,
// after which it stays quiet until reset). Callbacks run from the main queue, never inside the
// scroll event itself.
#include <functional>
#include <memory>

#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"

namespace pf {

enum class RefreshState { Idle = 0, Pulling = 1, Refreshing = 2, NoMoreData = 3 };

class RefreshHeader : public UIView {
    PF_OBJECT(RefreshHeader, UIView)
public:
    static constexpr CGFloat kHeight = 54;
    // Attaches a header to the scroll view (replacing an earlier one) and answers it.
    static std::shared_ptr<RefreshHeader> attach(UIScrollView& scrollView, std::function<void()> callback);
    ~RefreshHeader() override;

    RefreshState state() const { return m_state; }
    bool isRefreshing() const { return m_state == RefreshState::Refreshing; }
    // What it says now.
    const std::string& text() const { return m_label->text(); }
    void beginRefreshing();
    void endRefreshing();
    void detach();

private:
    void scrolled(UIScrollView& s, UIScrollView::ScrollEvent e);
    void setState(RefreshState s);
    UIScrollView* m_scroll = nullptr;
    std::uint64_t m_token = 0;
    std::function<void()> m_callback;
    RefreshState m_state = RefreshState::Idle;
    std::shared_ptr<UILabel> m_label;
};

class RefreshFooter : public UIView {
    PF_OBJECT(RefreshFooter, UIView)
public:
    static constexpr CGFloat kHeight = 44;
    static std::shared_ptr<RefreshFooter> attach(UIScrollView& scrollView, std::function<void()> callback);
    ~RefreshFooter() override;

    RefreshState state() const { return m_state; }
    bool isRefreshing() const { return m_state == RefreshState::Refreshing; }
    const std::string& text() const { return m_label->text(); }
    void beginRefreshing();
    void endRefreshing();
    void endRefreshingWithNoMoreData();
    void resetNoMoreData();
    // Takes the footer off its scroll view (its inset goes too).
    void detach();

private:
    void scrolled(UIScrollView& s, UIScrollView::ScrollEvent e);
    void place();
    void setState(RefreshState s);
    UIScrollView* m_scroll = nullptr;
    std::uint64_t m_token = 0;
    std::function<void()> m_callback;
    RefreshState m_state = RefreshState::Idle;
    std::shared_ptr<UILabel> m_label;
};

}  // namespace pf
