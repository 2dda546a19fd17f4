#pragma once
// One block per control event on any control, kept by the control itself. The control becomes
// its own target for the event, with an action named after the event ("UIControlEventTouchUpInside",
// ...); those 19 actions are added to UIControl's selector table once, on first use (or by
// installControlEventActions at start-up), and each runs the block kept under its event's name.
//
// Only the table's own event values have names: a combination such as 0x41 registers nothing.
// What a control keeps lives on the control ("UIControl.events") and goes with it; the control
// is its own target only weakly, so nothing outlives it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/UIControl.h"

namespace vk {

using ControlBlock = std::function<void(pf::UIControl&)>;

// The event's name, or nothing for a value outside the table.
std::optional<std::string> eventName(std::uint64_t event);
// The value of a name; 0 for an unknown name.
std::int64_t eventWithName(std::string_view name);

// Keeps the block for the event (replacing one kept before) and adds the control as its own
// target with the event's action.
void handleControlEvent(pf::UIControl& control, std::uint64_t event, ControlBlock block);
// Drops the event's block and the control's own target-action pair for it.
void removeHandlerForEvent(pf::UIControl& control, std::uint64_t event);
// Runs the block kept for the event, if any, with the control.
void callActionBlock(pf::UIControl& control, std::uint64_t event);
// Names of the events the control keeps blocks for.
std::size_t controlEventBlockCount(const pf::UIControl& control);

// Adds the 19 event actions to UIControl's selector table; repeated calls do nothing.
void installControlEventActions();

}  // namespace vk
