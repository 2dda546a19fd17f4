#pragma once
// Method interception: blocks that run before, instead of, or after a class's own
// implementation of one selector. Each block receives the call (target, selector, arguments,
// return value) and an "instead" block decides itself whether the real implementation runs.
//
// The interception replaces the class's selector-table entry with a dispatcher and keeps the
// class's own implementation aside. While an intercepted call runs, a call of the same selector
// on the same class from that thread (the implementation recursing, or a block calling it, on
// any object) runs the own implementation plainly, without the blocks. The table entry itself
// is never put back during a call, so calls on other threads meanwhile are still intercepted.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/Object.h"

namespace vk {

// One intercepted call.
class VkAOPInvocation {
public:
    VkAOPInvocation(pf::Object& target, std::string selector, std::vector<pf::Value> arguments,
                    pf::ImpRef implementation)
        : m_target(&target),
          m_selector(std::move(selector)),
          m_arguments(std::move(arguments)),
          m_implementation(std::move(implementation)) {}

    pf::Object& target() const { return *m_target; }
    const std::string& selector() const { return m_selector; }
    const std::vector<pf::Value>& arguments() const { return m_arguments; }
    // Blocks may change the arguments before the call runs.
    void setArgument(std::size_t index, pf::Value value);
    const pf::Value& returnValue() const { return m_returnValue; }
    void setReturnValue(pf::Value value) { m_returnValue = std::move(value); }

    // Runs the class's own implementation with the target and the current arguments and keeps
    // its answer as the return value.
    void invoke();

private:
    pf::Object* m_target;
    std::string m_selector;
    std::vector<pf::Value> m_arguments;
    pf::ImpRef m_implementation;
    pf::Value m_returnValue;
};

class VkAOP : public pf::Object {
    PF_OBJECT(VkAOP, pf::Object)
public:
    using Block = std::function<void(VkAOPInvocation&)>;
    enum Type : int { Before = 0, Instead = 1, After = 2 };

    static std::shared_ptr<VkAOP> sharedInstance();
    VkAOP();

    // Each registers the block for (cls, selector) and answers its identifier. A class that
    // does not implement the selector (itself or through a superclass), or an empty block,
    // is refused with the empty identifier.
    std::string interceptClassBeforeExecutingSelector(pf::Class& cls, std::string_view selector, Block block);
    std::string interceptClassInsteadExecutingSelector(pf::Class& cls, std::string_view selector, Block block);
    std::string interceptClassAfterExecutingSelector(pf::Class& cls, std::string_view selector, Block block);
    std::string registerClass(pf::Class& cls, std::string_view selector, Type type, Block block);
    // Removes that interceptor; an unknown identifier changes nothing. Removing the last own
    // block of a (class, selector) pair gives the class its plain method back.
    void removeInterceptorWithIdentifier(std::string_view identifier);

    // "__<Class>_<selector>": the interception key, also the selector under which the
    // class's own implementation is kept on this class.
    static std::string keyWithClass(const pf::Class& cls, std::string_view selector);
    static std::string extendedSelectorWithClass(const pf::Class& cls, std::string_view selector);

    // The object whose intercepted method runs on this thread (null outside a call), and its
    // class.
    static pf::Object* currentObject();
    static const pf::Class* currentClass();

    // The default "instead" action: runs the class's own implementation.
    const Block& methodInvoker() const { return *m_methodInvoker; }

    // Whether (cls, selector) is intercepted now.
    bool isIntercepted(const pf::Class& cls, std::string_view selector) const;

private:
    struct Entry {
        double registeredAt;
        std::shared_ptr<const Block> block;
        bool isDefault;
    };
    struct Table {
        pf::Class* cls = nullptr;
        std::string selector;
        // The class's own table entry before interception (null when it only inherited it).
        pf::ImpRef ownBefore;
        // What the dispatcher runs as the real implementation.
        pf::ImpRef original;
        std::vector<std::shared_ptr<Entry>> entries[3];
        std::size_t totalEntries() const { return entries[0].size() + entries[1].size() + entries[2].size(); }
    };
    struct Snapshot {
        pf::ImpRef original;
        std::vector<std::shared_ptr<const Block>> blocks[3];
    };

    static std::string identifierWithClass(const std::string& className, std::string_view selector,
                                           const Entry* entry);
    std::shared_ptr<Entry> makeEntry(std::shared_ptr<const Block> block, bool isDefault) const;
    void deregisterLocked(const std::string& key);
    bool snapshot(const std::string& key, Snapshot& out) const;
    pf::Value execute(const std::string& key, pf::Object& self, std::string_view selector, pf::Args args,
                      const pf::ImpRef& original);

    mutable std::mutex m_mutex;
    std::map<std::string, Table, std::less<>> m_allInterceptors;
    std::shared_ptr<const Block> m_methodInvoker;
};

}  // namespace vk
