/*
 * Lets a control run a stored block for a named control event by acting as its own target. A fixed
 * table gives each event bit a name. installControlEventActions adds one action per name to
 * UIControl's class, and each action looks up the block stored under that name in an EventBlocks
 * object associated with the control. handleControlEvent must run before callActionBlock finds
 * anything, and removeHandlerForEvent undoes both the block and the registration.
 */
#include "kit/ui/UIControl+Vk.h"

#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace vk {

namespace {

const char kEventsKey[] = "UIControl.events";

struct EventRow {
    const char* name;
    std::uint64_t value;
};
// Each name is both the action name added to the class and the key in a control's block map;
// emplace keeps only the first row for a repeated value or name.
constexpr EventRow kEvents[] = {
    {"UIControlEventTouchDown", 0x1},
    {"UIControlEventTouchDownRepeat", 0x2},
    {"UIControlEventTouchDragInside", 0x4},
    {"UIControlEventTouchDragOutside", 0x8},
    {"UIControlEventTouchDragEnter", 0x10},
    {"UIControlEventTouchDragExit", 0x20},
    {"UIControlEventTouchUpInside", 0x40},
    {"UIControlEventTouchUpOutside", 0x80},
    {"UIControlEventTouchCancel", 0x100},
    {"UIControlEventValueChanged", 0x1000},
    {"UIControlEventEditingDidBegin", 0x10000},
    {"UIControlEventEditingChanged", 0x20000},
    {"UIControlEventEditingDidEnd", 0x40000},
    {"UIControlEventEditingDidEndOnExit", 0x80000},
    {"UIControlEventAllTouchEvents", 0xFFF},
    {"UIControlEventAllEditingEvents", 0xF0000},
    {"UIControlEventApplicationReserved", 0xF000000},
    {"UIControlEventSystemReserved", 0xF0000000},
    {"UIControlEventAllEvents", 0xFFFFFFFF},
};

// Both directions of the table, built once and only read afterwards.
struct Tables {
    std::unordered_map<std::uint64_t, std::string> byValue;
    std::unordered_map<std::string, std::uint64_t> byName;
};
const Tables& tables() {
    // The lambda runs once, on the first call; later calls share the finished tables, which
    // nothing changes afterwards.
    static const Tables t = [] {
        Tables out;
        for (const auto& row : kEvents) {
            out.byValue.emplace(row.value, row.name);
            out.byName.emplace(row.name, row.value);
        }
        return out;
    }();
    return t;
}

struct EventBlocks : pf::Object {
    std::map<std::string, ControlBlock> blocks;
};

// Callers treat a null result as a control that has never stored a block.
std::shared_ptr<EventBlocks> blocksOf(const pf::UIControl& control) {
    return control.associated(kEventsKey).as<EventBlocks>();
}

}  // namespace

void installControlEventActions() {
    static std::once_flag once;
    std::call_once(once, [] {
        pf::Class& cls = pf::UIControl::staticClass();
        for (const auto& row : kEvents) {
            const std::uint64_t value = row.value;
            // Each action captures its own row's value, so it maps back to the right block; on an
            // object that is not a UIControl it does nothing and returns an empty value.
            cls.addMethod(row.name, [value](pf::Object& self, pf::Args) -> pf::Value {
                if (auto* control = dynamic_cast<pf::UIControl*>(&self)) callActionBlock(*control, value);
                return {};
            });
        }
    });
}

std::optional<std::string> eventName(std::uint64_t event) {
    const auto& t = tables().byValue;
    if (auto it = t.find(event); it != t.end()) return it->second;
    return std::nullopt;
}

std::int64_t eventWithName(std::string_view name) {
    const auto& t = tables().byName;
    if (auto it = t.find(std::string(name)); it != t.end()) return static_cast<std::int64_t>(it->second);
    return 0;
}

void handleControlEvent(pf::UIControl& control, std::uint64_t event, ControlBlock block) {
    const auto name = eventName(event);
    // Values outside the table, such as the combination 0x41, leave the control untouched.
    if (!name) return;
    installControlEventActions();
    auto blocks = blocksOf(control);
    // The map is created and attached only on first use, so later events on the same control share
    // it.
    if (!blocks) {
        blocks = std::make_shared<EventBlocks>();
        control.setAssociated(kEventsKey, pf::Value(blocks));
    }
    blocks->blocks[*name] = std::move(block);
    // The platform keeps one registration per target, action and event, so a repeat is harmless.
    control.removeTarget(&control, *name, static_cast<pf::UIControlEvents>(event));
    control.addTarget(control.weakSelf(), *name, static_cast<pf::UIControlEvents>(event));
}

void removeHandlerForEvent(pf::UIControl& control, std::uint64_t event) {
    const auto name = eventName(event);
    if (!name) return;
    if (auto blocks = blocksOf(control)) blocks->blocks.erase(*name);
    control.removeTarget(&control, *name, static_cast<pf::UIControlEvents>(event));
}

void callActionBlock(pf::UIControl& control, std::uint64_t event) {
    const auto name = eventName(event);
    if (!name) return;
    auto blocks = blocksOf(control);
    if (!blocks) return;
    auto it = blocks->blocks.find(*name);
    if (it == blocks->blocks.end() || !it->second) return;
    // Holds a strong reference to the control while its block runs.
    auto keep = control.self<pf::UIControl>();
    ControlBlock block = it->second;  // the block may replace or remove itself
    block(control);
}

std::size_t controlEventBlockCount(const pf::UIControl& control) {
    auto blocks = blocksOf(control);
    // Counts map entries, including any stored empty block.
    return blocks ? blocks->blocks.size() : 0;
}

}  // namespace vk
