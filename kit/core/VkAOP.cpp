#include "kit/core/VkAOP.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace vk {

namespace {

thread_local pf::Object* t_currentObject = nullptr;
// The interception keys whose intercepted call runs on this thread now.
// Copies: a block may remove the last interceptor, and with it the dispatcher holding the key.
thread_local std::vector<std::string> t_runningKeys;

bool isRunning(std::string_view key) {
    return std::find(t_runningKeys.begin(), t_runningKeys.end(), key) != t_runningKeys.end();
}

// Marks the key as running on this thread while an intercepted call executes.
class RunningKeyScope {
public:
    explicit RunningKeyScope(std::string_view key) { t_runningKeys.emplace_back(key); }
    ~RunningKeyScope() { t_runningKeys.pop_back(); }
    RunningKeyScope(const RunningKeyScope&) = delete;
    RunningKeyScope& operator=(const RunningKeyScope&) = delete;
};

// Restores the previous current object when a (possibly nested) intercepted call ends.
class CurrentObjectScope {
public:
    explicit CurrentObjectScope(pf::Object* object) : m_previous(t_currentObject) { t_currentObject = object; }
    ~CurrentObjectScope() { t_currentObject = m_previous; }
    CurrentObjectScope(const CurrentObjectScope&) = delete;
    CurrentObjectScope& operator=(const CurrentObjectScope&) = delete;

private:
    pf::Object* m_previous;
};

double wallNow() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

// ----- VkAOPInvocation -----

void VkAOPInvocation::setArgument(std::size_t index, pf::Value value) {
    if (index < m_arguments.size()) m_arguments[index] = std::move(value);
}

void VkAOPInvocation::invoke() {
    if (!m_implementation) return;
    m_returnValue = (*m_implementation)(*m_target, pf::Args(m_arguments.data(), m_arguments.size()));
}

// ----- VkAOP -----

void VkAOP::declareClass(pf::ClassBuilder<VkAOP>&) {}

std::shared_ptr<VkAOP> VkAOP::sharedInstance() {
    // Lives for the process: intercepted classes keep dispatching to it.
    static auto* instance = new std::shared_ptr<VkAOP>(std::make_shared<VkAOP>());
    return *instance;
}

VkAOP::VkAOP() : m_methodInvoker(std::make_shared<const Block>([](VkAOPInvocation& call) { call.invoke(); })) {}

std::string VkAOP::keyWithClass(const pf::Class& cls, std::string_view selector) {
    return "__" + cls.name() + "_" + std::string(selector);
}

std::string VkAOP::extendedSelectorWithClass(const pf::Class& cls, std::string_view selector) {
    return keyWithClass(cls, selector);
}

std::string VkAOP::identifierWithClass(const std::string& className, std::string_view selector,
                                       const Entry* entry) {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(entry));
    return className + " | " + std::string(selector) + " | " + address;
}

pf::Object* VkAOP::currentObject() { return t_currentObject; }

const pf::Class* VkAOP::currentClass() { return t_currentObject ? &t_currentObject->getClass() : nullptr; }

std::shared_ptr<VkAOP::Entry> VkAOP::makeEntry(std::shared_ptr<const Block> block, bool isDefault) const {
    return std::make_shared<Entry>(Entry{wallNow(), std::move(block), isDefault});
}

std::string VkAOP::interceptClassBeforeExecutingSelector(pf::Class& cls, std::string_view selector, Block block) {
    return registerClass(cls, selector, Before, std::move(block));
}

std::string VkAOP::interceptClassInsteadExecutingSelector(pf::Class& cls, std::string_view selector, Block block) {
    return registerClass(cls, selector, Instead, std::move(block));
}

std::string VkAOP::interceptClassAfterExecutingSelector(pf::Class& cls, std::string_view selector, Block block) {
    return registerClass(cls, selector, After, std::move(block));
}

bool VkAOP::isIntercepted(const pf::Class& cls, std::string_view selector) const {
    std::lock_guard lock(m_mutex);
    return m_allInterceptors.find(keyWithClass(cls, selector)) != m_allInterceptors.end();
}

std::string VkAOP::registerClass(pf::Class& cls, std::string_view selector, Type type, Block block) {
    if (!block || type < Before || type > After) return {};
    const std::string key = keyWithClass(cls, selector);
    std::shared_ptr<Entry> entry = makeEntry(std::make_shared<const Block>(std::move(block)), false);

    std::lock_guard lock(m_mutex);
    auto it = m_allInterceptors.find(key);
    if (it == m_allInterceptors.end()) {
        // First interception of the pair: keep the class's implementation aside and route the
        // selector through the dispatcher. Without an implementation there is nothing to run.
        pf::ImpRef original = cls.method(selector);
        if (!original) return {};
        Table table;
        table.cls = &cls;
        table.selector = std::string(selector);
        table.ownBefore = cls.ownMethod(selector);
        table.original = original;
        table.entries[Instead].push_back(makeEntry(m_methodInvoker, true));
        it = m_allInterceptors.emplace(key, std::move(table)).first;
        staticClass().replaceMethod(key, original);

        std::weak_ptr<VkAOP> weakSelf = std::static_pointer_cast<VkAOP>(weak_from_this().lock());
        const std::string sel(selector);
        cls.replaceMethod(selector, pf::Imp([weakSelf, key, sel, original](pf::Object& self, pf::Args args) {
            // A call of the same selector made while an intercepted one runs on this thread
            // (the implementation recursing, or a block calling it) runs plainly.
            if (isRunning(key)) return (*original)(self, args);
            if (auto aop = weakSelf.lock()) return aop->execute(key, self, sel, args, original);
            return (*original)(self, args);
        }));
    }
    auto& list = it->second.entries[type];
    // The first own "instead" block takes the place of the default invoker.
    if (type == Instead && list.size() == 1 && list.front()->isDefault) list.clear();
    list.push_back(entry);
    return identifierWithClass(cls.name(), selector, entry.get());
}

void VkAOP::removeInterceptorWithIdentifier(std::string_view identifier) {
    // "<class> | <selector> | <address>"
    const auto first = identifier.find(" | ");
    if (first == std::string_view::npos) return;
    const auto second = identifier.find(" | ", first + 3);
    if (second == std::string_view::npos) return;
    const std::string className(identifier.substr(0, first));
    const std::string selector(identifier.substr(first + 3, second - first - 3));

    std::lock_guard lock(m_mutex);
    const std::string key = "__" + className + "_" + selector;
    auto it = m_allInterceptors.find(key);
    if (it == m_allInterceptors.end()) return;
    Table& table = it->second;
    bool removed = false;
    for (int type = Before; type <= After && !removed; ++type) {
        auto& list = table.entries[type];
        for (auto e = list.begin(); e != list.end(); ++e) {
            if ((*e)->isDefault || identifierWithClass(className, selector, e->get()) != identifier) continue;
            list.erase(e);
            removed = true;
            if (type == Instead && list.empty()) list.push_back(makeEntry(m_methodInvoker, true));
            break;
        }
    }
    if (!removed) return;
    if (table.totalEntries() == 1 && table.entries[Instead].size() == 1 && table.entries[Instead].front()->isDefault)
        deregisterLocked(key);
}

void VkAOP::deregisterLocked(const std::string& key) {
    auto it = m_allInterceptors.find(key);
    if (it == m_allInterceptors.end()) return;
    Table& table = it->second;
    // Back to the class's own entry, or to inheriting the method when it had none.
    table.cls->replaceMethod(table.selector, table.ownBefore);
    staticClass().replaceMethod(key, pf::ImpRef());
    m_allInterceptors.erase(it);
}

bool VkAOP::snapshot(const std::string& key, Snapshot& out) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_allInterceptors.find(key);
    if (it == m_allInterceptors.end()) return false;
    out.original = it->second.original;
    for (int type = Before; type <= After; ++type)
        for (const auto& e : it->second.entries[type]) out.blocks[type].push_back(e->block);
    return true;
}

pf::Value VkAOP::execute(const std::string& key, pf::Object& self, std::string_view selector, pf::Args args,
                         const pf::ImpRef& original) {
    Snapshot snap;
    // Deregistered between the lookup and now: run the class's implementation plainly.
    if (!snapshot(key, snap)) return (*original)(self, args);
    CurrentObjectScope scope(&self);
    RunningKeyScope running(key);
    VkAOPInvocation call(self, std::string(selector), std::vector<pf::Value>(args.begin(), args.end()),
                         snap.original);
    // Blocks run outside the lock: they may register, remove or call intercepted methods.
    for (int type = Before; type <= After; ++type)
        for (const auto& block : snap.blocks[type]) (*block)(call);
    return call.returnValue();
}

}  // namespace vk
