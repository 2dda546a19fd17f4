/*
 * Stores a record's field values in slots sized lazily from its class's defaults, so on first
 * access a record grows to its class's current slot count.
 */
#include "platform/runtime/Record.h"

namespace pf {

void Record::ensureSlots() const {
    const auto& defaults = getClass().slotDefaults();
    if (m_slots.size() < defaults.size()) {
        const std::size_t from = m_slots.size();
        m_slots.resize(defaults.size());
        for (std::size_t i = from; i < defaults.size(); ++i) m_slots[i] = defaults[i];
    }
}

const Value& Record::slot(std::size_t index) const {
    ensureSlots();
    static const Value nil;
    // An out-of-range index reads a shared nil, and a write to one is dropped.
    return index < m_slots.size() ? m_slots[index] : nil;
}

void Record::setSlot(std::size_t index, Value value) {
    ensureSlots();
    if (index < m_slots.size()) m_slots[index] = std::move(value);
}

}  // namespace pf
