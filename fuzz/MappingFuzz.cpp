// The reply-to-model mapping on any reply, for each kind of parser the screens make: the
// whole reply onto a record, a keyed payload onto a record class, a keyed payload handed over
// raw, and the single-record parser. The record classes are every record class the program
// registers, so a new screen's models join without a change here. Never a crash; what maps
// reads back through every declared property.
#include <algorithm>

#include "app/Utility.h"
#include "app/program/ProgramClasses.h"
#include "fuzz/FuzzSupport.h"
#include "kit/core/NSData+VkJSONHelper.h"

namespace {

std::vector<const pf::Class*>& recordClasses() {
    static std::vector<const pf::Class*> classes;
    return classes;
}

// Reads every declared property of what was mapped, down through nested records and
// containers. Objects are visited, never described: a description carries the object's address.
void touch(const pf::Value& value, int depth = 0) {
    if (depth > 32) return;
    if (auto object = value.object()) {
        for (const auto* cls = &object->getClass(); cls; cls = cls->superclass())
            for (const auto& property : cls->ownProperties()) touch(object->valueForKey(property.name), depth + 1);
    } else if (value.isArray()) {
        for (const auto& item : value.array()) touch(item, depth + 1);
    } else if (value.isDict()) {
        for (const auto& [key, item] : value.dict()) touch(item, depth + 1);
    } else {
        (void)value.description();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    program::registerAllClasses();
    for (const pf::Class* cls : pf::Class::registeredClasses())
        if (cls->isRecordClass() && cls->canCreate()) recordClasses().push_back(cls);
    std::sort(recordClasses().begin(), recordClasses().end(),
              [](const pf::Class* a, const pf::Class* b) { return a->name() < b->name(); });
    fuzz::require(!recordClasses().empty(), "record classes are registered");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // The first two bytes choose the classes; the rest is the reply.
    const auto& classes = recordClasses();
    const pf::Class* first = classes[data[0] % classes.size()];
    const pf::Class* second = classes[data[1] % classes.size()];
    const pf::Bytes reply = fuzz::bytes(data + 2, size - 2);

    const vk::VkJSONParsers parsers = {
        vk::VkJSONParser::objectWithKey(pf::Value(std::string()), first),
        vk::VkJSONParser::objectWithKey(pf::Value(std::string("data")), second),
        vk::VkJSONParser::objectWithKey(pf::Value(std::string("publish")), first),
        vk::VkJSONParser::objectWithKey(pf::Value(std::string("data")), nullptr),
        vk::VkJSONParser::objectWithKeyClazzSingle(pf::Value(std::string("goods")), second, true),
    };
    vk::parseToObjectWithParsers(reply, parsers);
    for (const auto& parser : parsers) {
        touch(parser->result());
        touch(parser->smartResult());
    }
    touch(app::Utility::getYourSelfObject(*first, pf::Value::data(reply)));
    (void)app::Utility::userRecordFromReply(reply, true);
    return 0;
}
