/*
 * Builds bar button items from a title, a picture, a custom view or a system item, and runs a tap
 * through the target's named action and then the C++ handler. The navigation item stores the
 * title, title view and bar button items a controller shows, and every setter ends by calling the
 * change hook so a listening navigation bar can redraw.
 */
#include "platform/ui/UIBarButtonItem.h"

#include "platform/ui/UIView.h"

namespace pf {

void UIBarButtonItem::declareClass(ClassBuilder<UIBarButtonItem>& c) {
    // Only the title is exposed as a runtime property; the getter and setter convert through
    // Value.
    c.property("title", "NSString", [](const UIBarButtonItem& i) { return Value(i.title); },
               [](UIBarButtonItem& i, const Value& v) { i.title = v.text(); });
}
void UINavigationItem::declareClass(ClassBuilder<UINavigationItem>&) {}

UIBarButtonItem::UIBarButtonItem(std::string t, UIBarButtonItemStyle s, std::weak_ptr<Object> tg, std::string a)
    : title(std::move(t)), style(s), target(std::move(tg)), action(std::move(a)) {}
UIBarButtonItem::UIBarButtonItem(UIImagePtr img, UIBarButtonItemStyle s, std::weak_ptr<Object> tg, std::string a)
    : image(std::move(img)), style(s), target(std::move(tg)), action(std::move(a)) {}
UIBarButtonItem::UIBarButtonItem(std::shared_ptr<UIView> view) : customView(std::move(view)) {}
UIBarButtonItem::UIBarButtonItem(UIBarButtonSystemItem item, std::weak_ptr<Object> tg, std::string a)
    : target(std::move(tg)), action(std::move(a)), systemItem(item) {
    // Only the Done system item gets a title and the Done style; the space items keep an empty
    // title and the Plain style.
    if (item == UIBarButtonSystemItem::Done) {
        title = "Done";
        style = UIBarButtonItemStyle::Done;
    }
}

void UIBarButtonItem::performAction() {
    if (!enabled) return;
    // Holding the item in a shared pointer for the whole call keeps it alive even if the action or
    // handler drops the last other reference, and the same pointer is what the action receives.
    auto self = std::static_pointer_cast<UIBarButtonItem>(shared_from_this());
    // A target that is gone, an empty action, or one the target does not respond to is skipped
    // silently; the handler below still runs.
    if (auto t = target.lock(); t && !action.empty() && t->respondsToSelector(action)) t->call(action, Value(self));
    if (handler) handler(*self);
}

void UINavigationItem::setTitle(std::string title) {
    m_title = std::move(title);
    changed();
}
void UINavigationItem::setTitleView(std::shared_ptr<UIView> view) {
    m_titleView = std::move(view);
    changed();
}
void UINavigationItem::setLeftBarButtonItem(UIBarButtonItemPtr item, bool) {
    m_left = std::move(item);
    changed();
}
void UINavigationItem::setRightBarButtonItem(UIBarButtonItemPtr item, bool) {
    // The item is copied here before it is moved into the list, so both the single right item and
    // the one-entry list hold it; a null item leaves the list empty.
    m_right = item;
    m_rights.clear();
    if (item) m_rights.push_back(std::move(item));
    changed();
}
void UINavigationItem::setRightBarButtonItems(std::vector<UIBarButtonItemPtr> items) {
    // Null entries are dropped first, so the single right item is the first real entry, or null
    // for an empty list.
    std::erase(items, nullptr);
    m_rights = std::move(items);
    m_right = m_rights.empty() ? nullptr : m_rights.front();
    changed();
}
void UINavigationItem::setBackBarButtonItem(UIBarButtonItemPtr item) {
    m_back = std::move(item);
    changed();
}
void UINavigationItem::setHidesBackButton(bool hides) {
    m_hidesBack = hides;
    changed();
}

}  // namespace pf
