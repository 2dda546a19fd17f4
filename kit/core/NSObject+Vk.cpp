/*
 * Implements the value conversions, a per-object temporary value, identifier-keyed block tables, a
 * deep copy and a plain alert. Each block table is a BlockTable stored as an associated value on
 * the object. The registering calls create the table on first use; the sending and fetching calls
 * only look it up, so sending to an object that never registered does nothing. asInteger, asFloat
 * and asBool all pass through asNSNumber, so they follow its rules for each kind.
 */
#include "kit/core/NSObject+Vk.h"

#include <cmath>
#include <string>
#include <unordered_map>

#include "kit/core/NSObject+Properties.h"
#include "kit/core/VkCommon.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIAlertView.h"

namespace vk {

namespace {

// Associated-value keys, named after the class and the purpose.
const char kTempObjectKey[] = "NSObject.tempObject";
// The receive blocks and the event blocks live under separate keys and are different template
// instantiations, so a receive block and an event block with the same identifier never collide.
const char kObjectDicKey[] = "NSObject.objectDic";
const char kEventBlockDicKey[] = "NSObject.eventBlockDic";

// The identifier -> block table kept with an object.
template <class Block>
class BlockTable : public pf::Object {
public:
    // Room for four identifiers is reserved up front, so the first few registrations do not
    // rehash.
    BlockTable() { blocks.reserve(4); }
    std::unordered_map<std::string, Block> blocks;
};

template <class Block>
std::shared_ptr<BlockTable<Block>> blockTable(const pf::Object& object, const void* key, bool create) {
    // If the key holds nothing, or holds something other than this table type, the cast yields
    // null; with create set, that value is then overwritten by a fresh table.
    auto table = std::dynamic_pointer_cast<BlockTable<Block>>(object.associated(key).object());
    if (!table && create) {
        table = std::make_shared<BlockTable<Block>>();
        // The const_cast is reached only when create is true, and only the registering callers
        // pass true; they hold a non-const object.
        const_cast<pf::Object&>(object).setAssociated(key, pf::Value(table));
    }
    return table;
}

// Accepts only well-formed UTF-8: it rejects overlong forms, UTF-16 surrogates and code points
// above U+10FFFF. An empty byte run is valid.
bool isValidUtf8(const pf::Bytes& b) {
    std::size_t i = 0;
    while (i < b.size()) {
        const unsigned c = b[i];
        // The lead byte fixes the sequence length. For example, 0x41 gives 1 and 0xE2 gives 3. The
        // bytes 0x80–0xC1 and 0xF5–0xFF give 0, which rejects stray continuation bytes and the
        // C0/C1 overlong leads.
        std::size_t len = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
        // A sequence cut off by the end of the bytes fails here, before its continuation bytes are
        // read.
        if (len == 0 || i + len > b.size()) return false;
        for (std::size_t k = 1; k < len; ++k)
            if ((b[i + k] & 0xC0) != 0x80) return false;
        // E0 must be followed by at least A0, or the three-byte form is overlong. ED followed by
        // A0 or more would encode a surrogate.
        if (len == 3 && ((c == 0xE0 && b[i + 1] < 0xA0) || (c == 0xED && b[i + 1] >= 0xA0))) return false;
        // F0 must be followed by at least 90, or the sequence is overlong. F4 followed by 90 or
        // more would exceed U+10FFFF.
        if (len == 4 && ((c == 0xF0 && b[i + 1] < 0x90) || (c == 0xF4 && b[i + 1] >= 0x90))) return false;
        i += len;
    }
    return true;
}

}  // namespace

std::vector<std::string> attributeList(const pf::Object& object) { return vkPropertiesOfClass(object.getClass()); }

pf::Value asNSNumber(const pf::Value& value) {
    switch (value.kind()) {
    case pf::Value::Kind::Bool:
    case pf::Value::Kind::Int:
    case pf::Value::Kind::Real: return value;
    // A text is read as an integer, so any fraction is dropped.
    case pf::Value::Kind::String: return pf::Value(value.integerValue());
    case pf::Value::Kind::Date: return pf::Value(value.date().secondsSince1970);
    // Null becomes 0, but Nil falls to the default case and stays nil.
    case pf::Value::Kind::Null: return pf::Value(0);
    default: return {};
    }
}

long long asInteger(const pf::Value& value) { return asNSNumber(value).integerValue(); }
// Narrowing the double to float loses precision on large values. For example, a seconds count of
// 1700000000.5 comes back as a multiple of 128.
float asFloat(const pf::Value& value) { return static_cast<float>(asNSNumber(value).doubleValue()); }
bool asBool(const pf::Value& value) { return asNSNumber(value).boolValue(); }

// Unlike asNSNumber, both Nil and Null answer nil here.
pf::Value asNSString(const pf::Value& value) {
    switch (value.kind()) {
    case pf::Value::Kind::Nil:
    case pf::Value::Kind::Null: return {};
    case pf::Value::Kind::String: return value;
    case pf::Value::Kind::Data:
        // Invalid UTF-8 answers nil rather than producing partly wrong text.
        if (!isValidUtf8(value.bytes())) return {};
        return pf::Value(std::string(value.bytes().begin(), value.bytes().end()));
    // Every kind not listed, including numbers and dates, becomes its description text.
    default: return pf::Value(value.description());
    }
}

pf::Value asNSDate(const pf::Value& value) {
    if (value.isNil()) return {};
    if (value.isDate()) return value;
    if (value.isString()) {
        const std::string text(value.textView());
        // The formatter comes from VkCommon and is modified here: it is left set to GMT and to the
        // last pattern tried.
        pf::DateFormatter& f = VkCommon::dateFormatterTemp();
        f.setTimeZone("GMT");
        // The patterns are tried in order and the first that parses wins. The zoned forms come
        // first, so a text without a zone fails them and is read by the third or fourth pattern at
        // GMT.
        for (const char* pattern :
             {"yyyy-MM-dd HH:mm:ss z", "yyyy/MM/dd HH:mm:ss z", "yyyy-MM-dd HH:mm:ss", "yyyy/MM/dd HH:mm:ss"}) {
            f.setDateFormat(pattern);
            if (const auto d = f.dateFromString(text)) return pf::Value(*d);
        }
        return {};
    }
    // Every remaining kind is read through asNSNumber. A Null becomes 0, which is the 1970 epoch.
    return pf::Value(pf::Date{asNSNumber(value).doubleValue()});
}

pf::Value asNSData(const pf::Value& value) {
    // The text's bytes are copied as they stand, with no terminator added.
    if (value.isString()) return pf::Value::data(pf::Bytes(value.textView().begin(), value.textView().end()));
    if (value.isData()) return value;
    return {};
}

pf::Value asNSArray(const pf::Value& value) {
    // A nil stays nil instead of becoming a one-element array.
    if (value.isNil() || value.isArray()) return value;
    return pf::Value(pf::Array{value});
}

// No conversion is made between kinds: for example, a dictionary asked for as an array answers
// nil.
pf::Value asNSMutableArray(const pf::Value& value) { return value.isArray() ? value : pf::Value(); }
pf::Value asNSDictionary(const pf::Value& value) { return value.isDict() ? value : pf::Value(); }
pf::Value asNSMutableDictionary(const pf::Value& value) { return value.isDict() ? value : pf::Value(); }

pf::Value tempObject(const pf::Object& object) { return object.associated(kTempObjectKey); }

// The old value is read before the store so that the key-change notice carries both the old and
// the new value.
void setTempObject(pf::Object& object, const pf::Value& value) {
    const pf::Value old = object.associated(kTempObjectKey);
    object.setAssociated(kTempObjectKey, value);
    object.notifyKeyChange("tempObject", old, value);
}

void receiveObject(pf::Object& object, VkReceiveBlock block, std::string_view identifier) {
    auto table = blockTable<VkReceiveBlock>(object, kObjectDicKey, true);
    // An empty block removes the identifier's entry. The table is still created even when the call
    // only removes.
    if (block) table->blocks[std::string(identifier)] = std::move(block);
    else table->blocks.erase(std::string(identifier));
}

void sendObject(pf::Object& object, const pf::Value& value, std::string_view identifier) {
    auto table = blockTable<VkReceiveBlock>(object, kObjectDicKey, false);
    // A missing table means no block was ever registered, so the send is silently dropped.
    if (!table) return;
    const auto it = table->blocks.find(std::string(identifier));
    if (it == table->blocks.end()) return;
    // Copying the function keeps it alive while it runs, even if the call overwrites or erases its
    // own entry.
    const VkReceiveBlock block = it->second;  // the block may replace itself
    block(value);
}

void receiveObject(pf::Object& object, VkReceiveBlock block) {
    // The forms without an identifier use kVkSendObjectIdentifier, so they share a slot with
    // sendObject called with that same identifier.
    receiveObject(object, std::move(block), kVkSendObjectIdentifier);
}
void sendObject(pf::Object& object, const pf::Value& value) { sendObject(object, value, kVkSendObjectIdentifier); }

void handlerEventWithBlock(pf::Object& object, VkEventBlock block, std::string_view identifier) {
    auto table = blockTable<VkEventBlock>(object, kEventBlockDicKey, true);
    // The same rule applies as for receive blocks: an empty block unregisters the identifier.
    if (block) table->blocks[std::string(identifier)] = std::move(block);
    else table->blocks.erase(std::string(identifier));
}

VkEventBlock blockForEventWithIdentifier(const pf::Object& object, std::string_view identifier) {
    auto table = blockTable<VkEventBlock>(object, kEventBlockDicKey, false);
    if (!table) return {};
    const auto it = table->blocks.find(std::string(identifier));
    // A copy of the block is returned, or an empty function when there is none. Callers must test
    // it before calling it.
    return it == table->blocks.end() ? VkEventBlock() : it->second;
}

void handlerDefaultEventWithBlock(pf::Object& object, VkEventBlock block) {
    handlerEventWithBlock(object, std::move(block), kVkDefaultEventIdentifier);
}
VkEventBlock blockForDefaultEvent(const pf::Object& object) {
    return blockForEventWithIdentifier(object, kVkDefaultEventIdentifier);
}

// If archiving fails, nil is returned before any unarchive is attempted. The unarchived value is
// answered as it stands.
pf::Value deepCopy1(const pf::Value& value) {
    const auto archive = pf::KeyedArchiver::archive(value);
    if (!archive) return {};
    return pf::KeyedArchiver::unarchive(*archive);
}

std::shared_ptr<pf::UIAlertView> showMessage(bool show, std::string title, std::string message,
                                             std::string cancelButtonTitle,
                                             const std::vector<std::string>& otherButtonTitles) {
    // The alert is built with no delegate and no other buttons. The other titles are appended
    // afterwards, so they follow the cancel button in the given order.
    auto alert = std::make_shared<pf::UIAlertView>(std::move(title), std::move(message),
                                                   std::weak_ptr<pf::UIAlertViewDelegate>(),
                                                   std::move(cancelButtonTitle), std::vector<std::string>());
    for (const auto& other : otherButtonTitles) alert->addButtonWithTitle(other);
    if (show) {
        // Off the main thread, showing is queued asynchronously, and the lambda holds the shared
        // pointer so the alert lives until it is shown. The function returns before that happens.
        if (pf::RunLoop::isMainThread()) alert->show();
        else pf::MainQueue::async([alert] { alert->show(); });
    }
    return alert;
}

}  // namespace vk
