/*
 * Turns display-link refreshes into throttled "handleTick:" messages. addReceiver records a
 * receiver weakly and starts the link when the first one arrives, and each refresh runs
 * performTick. performTick delivers only once `interval` seconds have built up. The link is torn
 * down whenever pruning or removeReceiver leaves the list empty.
 */
#include "kit/core/VkTicker.h"

#include <algorithm>

namespace vk {

namespace {
bool sameObject(const std::weak_ptr<pf::Object>& w, const pf::Object* o) {
    auto strong = w.lock();
    return strong && strong.get() == o;
}
}  // namespace

void VkTicker::declareClass(pf::ClassBuilder<VkTicker>& c) {
    c.method("performTick", &VkTicker::performTick);
}

std::shared_ptr<VkTicker> VkTicker::sharedInstance() {
    // The heap-held pointer is never deleted, so the shared ticker is never destroyed during
    // static teardown.
    static auto* instance = new std::shared_ptr<VkTicker>(std::make_shared<VkTicker>());
    return *instance;
}

VkTicker::~VkTicker() {
    if (m_link) m_link->invalidate();
}

void VkTicker::addReceiver(pf::Object& receiver) {
    std::weak_ptr<pf::Object> weak = receiver.weak_from_this();
    // An object not owned by a shared pointer yields an expired weak pointer, so it is never
    // listed.
    if (weak.expired()) return;
    std::erase_if(m_receivers, [](const auto& w) { return w.expired(); });
    if (std::any_of(m_receivers.begin(), m_receivers.end(), [&](const auto& w) { return sameObject(w, &receiver); }))
        return;
    m_receivers.push_back(std::move(weak));
    if (m_link) return;
    // The link's callback holds the ticker only weakly, so the link never keeps the ticker alive.
    std::weak_ptr<VkTicker> weakSelf = std::static_pointer_cast<VkTicker>(shared_from_this());
    m_link = pf::DisplayLink::create([weakSelf](pf::DisplayLink&) {
        if (auto self = weakSelf.lock()) self->performTick();
    });
    auto& loop = pf::RunLoop::main();
    m_link->addToRunLoop(loop, pf::RunLoopMode::Common);
    // Starting the clock here makes the first delivered elapsed time count from the link's start.
    m_timestamp = loop.now();
}

void VkTicker::removeReceiver(const pf::Object& receiver) {
    std::erase_if(m_receivers, [&](const auto& w) { return w.expired() || sameObject(w, &receiver); });
    stopLinkIfIdle();
}

void VkTicker::stopLinkIfIdle() {
    if (!m_receivers.empty() || !m_link) return;
    m_link->invalidate();
    m_link.reset();
}

void VkTicker::performTick() {
    const double now = pf::RunLoop::main().now();
    const double elapsed = now - m_timestamp;
    // Skipped refreshes leave m_timestamp alone, so elapsed keeps growing. At 60 refreshes a
    // second and an interval of 0.125, the eighth refresh delivers about 0.133 s.
    if (elapsed < interval) return;
    // A snapshot: receivers added or removed by a handler count from the next refresh.
    std::vector<std::shared_ptr<pf::Object>> alive;
    alive.reserve(m_receivers.size());
    for (const auto& w : m_receivers)
        if (auto r = w.lock()) alive.push_back(std::move(r));
    for (const auto& r : alive) {
        if (!r->respondsToSelector("handleTick:")) continue;
        const pf::Value arg(elapsed);
        r->send("handleTick:", pf::Args(&arg, 1));
    }
    m_timestamp = now;
    std::erase_if(m_receivers, [](const auto& w) { return w.expired(); });
    stopLinkIfIdle();
}

void observeTick(pf::Object& self) { VkTicker::sharedInstance()->addReceiver(self); }

void unobserveTick(pf::Object& self) { VkTicker::sharedInstance()->removeReceiver(self); }

}  // namespace vk
