#pragma once
// UI signals: a named event that a view or view controller raises and that travels, in the
// sender's call, up the view tree and then up the chain of owning controllers. At each stop it
// is offered to a handler method named after the signal; a stop that handles it marks it
// reached and the journey ends there. The sender gets the signal back and reads whether it
// arrived and what a handler returned.
//
// A signal name is "signal.<Class>.<short name>" (see SIGNAL). A stop handles it with a
// method "handleUISignal_<Class>_<short>:", else "handleUISignal_<short>:", else the generic
// "handleUISignal:", looked up in the stop's selector table (a class answers only the
// selectors it declares, so no text can reach anything else). The signal is the only argument.
//
// Main thread only: the journey is one synchronous chain of calls.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/Object.h"

namespace pf {
class UIView;
class UIViewController;
}  // namespace pf

namespace vk {

class VkUISignal : public pf::Object {
    PF_OBJECT(VkUISignal, pf::Object)
public:
    using pf::Object::isKindOf;

    // ----- state -----
    bool isDead = false;   // a handler set it: the signal goes no further
    bool isReach = false;  // a handler took it
    std::uint64_t jump = 0;  // stops visited
    std::string name = "signal.nil.nil";
    std::string namePrefix;  // free for users of the kit
    pf::Value object;        // the sender's payload
    pf::Value returnValue;   // what a handler hands back
    // "<name space>_<tag>" of the sending view (with "-" and ":" as "_"); unset when the
    // sending view has no name space.
    std::optional<std::string> preSelector;
    // " > Stop(tag)" for every stop after the first, with " > [DONE]" where it had arrived.
    std::string callPath;

    // Not retained: the sender and the stops outlive the synchronous journey.
    std::shared_ptr<pf::Object> source() const { return m_source.lock(); }
    void setSource(const std::shared_ptr<pf::Object>& source) { m_source = source; }
    std::shared_ptr<pf::Object> target() const { return m_target.lock(); }
    void setTarget(const std::shared_ptr<pf::Object>& target) { m_target = target; }

    // The sending view (a controller's view when a controller sent it), or null.
    std::shared_ptr<pf::UIView> sourceView() const;
    // The sending controller, or the controller that owns the sending view, or null.
    pf::UIViewController* sourceViewController() const;

    // ----- travelling -----
    // Starts the journey at the target; false when the signal died, else whether it arrived.
    bool send();
    // Visits the current target: runs its handler, then asks it for the next stop.
    void routes();
    // Moves on to `next`; answers whether the signal has arrived.
    bool forward(pf::Object& next);
    // One step up from the target without visiting anything (kept for callers; unused here).
    bool forward();

    // ----- reading -----
    bool is(std::string_view text) const { return name == text; }
    bool isKindOf(std::string_view prefix) const { return name.starts_with(prefix); }
    bool isSentFrom(const pf::Object* object) const { return object && m_source.lock().get() == object; }
    void returnYES() { returnValue = pf::Value(true); }
    void returnNO() { returnValue = pf::Value(false); }
    // The returned number's truth; false for anything that is not a number.
    bool boolValue() const { return returnValue.isNumber() && returnValue.boolValue(); }
    std::string description() const override;

private:
    std::weak_ptr<pf::Object> m_source;
    std::weak_ptr<pf::Object> m_target;
};

// The signal prefix of a class, "signal.<Class>.": a class declares its signals as the prefix
// followed by a short name. SIGNAL_TYPE is the same.
std::string SIGNAL(const pf::Class& cls);
std::string SIGNAL_TYPE(const pf::Class& cls);
template <class T>
std::string SIGNAL() {
    return SIGNAL(T::staticClass());
}

}  // namespace vk
