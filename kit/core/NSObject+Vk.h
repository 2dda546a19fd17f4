#pragma once
// Conversions that every value answers, a temporary object and block passing kept with an
// object, a plain alert and a deep copy. Conversions never fault: they answer nil, 0 or NO.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/Object.h"

namespace pf {
class UIAlertView;
}

namespace vk {

// The names of the properties the object's class itself declares, in declaration order.
std::vector<std::string> attributeList(const pf::Object& object);

// A number unchanged; a text's integer reading ("3.7" -> 3, "12abc" -> 12, "abc" -> 0); a date's
// seconds since 1970; a null 0; anything else nil.
pf::Value asNSNumber(const pf::Value& value);
long long asInteger(const pf::Value& value);
float asFloat(const pf::Value& value);
bool asBool(const pf::Value& value);
// A null nil; a text unchanged; bytes as UTF-8 text (nil when not UTF-8); anything else its
// description ("3" for the number 3).
pf::Value asNSString(const pf::Value& value);
// A date unchanged; a text read with the patterns "yyyy-MM-dd HH:mm:ss z", "yyyy/MM/dd
// HH:mm:ss z", "yyyy-MM-dd HH:mm:ss", "yyyy/MM/dd HH:mm:ss" at GMT (nil when none reads);
// anything else the date asNSNumber seconds after 1970.
pf::Value asNSDate(const pf::Value& value);
// A text's UTF-8 bytes; bytes unchanged; anything else nil.
pf::Value asNSData(const pf::Value& value);
// An array unchanged; anything else a one-element array holding it (nil for nil).
pf::Value asNSArray(const pf::Value& value);
// Our arrays and dictionaries are all mutable: unchanged when of the kind, else nil.
pf::Value asNSMutableArray(const pf::Value& value);
pf::Value asNSDictionary(const pf::Value& value);
pf::Value asNSMutableDictionary(const pf::Value& value);

// A temporary object kept with (and owned by) the object; setting it tells the observers of
// the key "tempObject".
pf::Value tempObject(const pf::Object& object);
void setTempObject(pf::Object& object, const pf::Value& value);

// Object passing by identifier: a receiving block kept with the object, called by sendObject.
using VkReceiveBlock = std::function<void(const pf::Value&)>;
inline constexpr const char* kVkSendObjectIdentifier = "sendObject";
void receiveObject(pf::Object& object, VkReceiveBlock block, std::string_view identifier);
void sendObject(pf::Object& object, const pf::Value& value, std::string_view identifier);
void receiveObject(pf::Object& object, VkReceiveBlock block);
void sendObject(pf::Object& object, const pf::Value& value);

// Event blocks by identifier.
using VkEventBlock = std::function<pf::Value(pf::Args)>;
inline constexpr const char* kVkDefaultEventIdentifier = "EventBlock";
void handlerEventWithBlock(pf::Object& object, VkEventBlock block, std::string_view identifier);
VkEventBlock blockForEventWithIdentifier(const pf::Object& object, std::string_view identifier);
void handlerDefaultEventWithBlock(pf::Object& object, VkEventBlock block);
VkEventBlock blockForDefaultEvent(const pf::Object& object);

// A platform alert with the title, the message, no delegate, the cancel button (none for an
// empty title) and then each other button in order; shown when `show` is true (on the main
// thread: a call from elsewhere shows it from there). Answers the alert either way.
std::shared_ptr<pf::UIAlertView> showMessage(bool show, std::string title, std::string message,
                                             std::string cancelButtonTitle,
                                             const std::vector<std::string>& otherButtonTitles);

// A deep copy made by keyed-archiving the value and reading the archive back; nil when the
// value cannot be archived.
pf::Value deepCopy1(const pf::Value& value);

}  // namespace vk
