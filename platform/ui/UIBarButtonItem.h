#pragma once
// Bar button items and the navigation item a controller shows in its navigation bar.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/Object.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIImage.h"

namespace pf {

class UIView;

enum class UIBarButtonItemStyle { Plain = 0, Bordered = 1, Done = 2 };
// The system items toolbars use: a Done button, and spaces that take the room left over
// (flexible) or `width` points (fixed).
enum class UIBarButtonSystemItem { Done = 0, FlexibleSpace = 5, FixedSpace = 6 };

class UIBarButtonItem : public Object {
    PF_OBJECT(UIBarButtonItem, Object)
public:
    UIBarButtonItem() = default;
    UIBarButtonItem(std::string title, UIBarButtonItemStyle style, std::weak_ptr<Object> target, std::string action);
    UIBarButtonItem(UIImagePtr image, UIBarButtonItemStyle style, std::weak_ptr<Object> target, std::string action);
    explicit UIBarButtonItem(std::shared_ptr<UIView> customView);
    UIBarButtonItem(UIBarButtonSystemItem systemItem, std::weak_ptr<Object> target, std::string action);

    std::string title;
    UIImagePtr image;
    UIBarButtonItemStyle style = UIBarButtonItemStyle::Plain;
    std::weak_ptr<Object> target;
    std::string action;
    std::shared_ptr<UIView> customView;
    UIColorPtr tintColor;
    bool enabled = true;
    NSInteger tag = 0;
    // The system item the item was made as, if any.
    std::optional<UIBarButtonSystemItem> systemItem;
    // Width of a fixed space.
    double width = 0;
    // A C++ action, run after the target's.
    std::function<void(UIBarButtonItem&)> handler;

    // What a tap on the item does: the target's action with the item, then the handler.
    void performAction();
};

using UIBarButtonItemPtr = std::shared_ptr<UIBarButtonItem>;

class UINavigationItem : public Object {
    PF_OBJECT(UINavigationItem, Object)
public:
    const std::string& title() const { return m_title; }
    void setTitle(std::string title);
    const std::shared_ptr<UIView>& titleView() const { return m_titleView; }
    void setTitleView(std::shared_ptr<UIView> view);
    const UIBarButtonItemPtr& leftBarButtonItem() const { return m_left; }
    void setLeftBarButtonItem(UIBarButtonItemPtr item, bool animated = false);
    const UIBarButtonItemPtr& rightBarButtonItem() const { return m_right; }
    void setRightBarButtonItem(UIBarButtonItemPtr item, bool animated = false);
    const std::vector<UIBarButtonItemPtr>& rightBarButtonItems() const { return m_rights; }
    void setRightBarButtonItems(std::vector<UIBarButtonItemPtr> items);
    const UIBarButtonItemPtr& backBarButtonItem() const { return m_back; }
    void setBackBarButtonItem(UIBarButtonItemPtr item);
    bool hidesBackButton() const { return m_hidesBack; }
    void setHidesBackButton(bool hides);

    // Told whenever something shown changed (the navigation bar listens).
    std::function<void()> onChange;

private:
    void changed() {
        if (onChange) onChange();
    }
    std::string m_title;
    std::shared_ptr<UIView> m_titleView;
    UIBarButtonItemPtr m_left, m_right, m_back;
    std::vector<UIBarButtonItemPtr> m_rights;
    bool m_hidesBack = false;
};

}  // namespace pf
