/*
 * Carries out the paging rules declared with TaskPaging: refresh starts a new generation, and
 * apply checks a reply's generation before it clears, fills or ends the list.
 */
#include "tasks/TaskPaging.h"

namespace tasks {

TaskPaging::Request TaskPaging::refresh() {
    m_page = 1;
    ++m_generation;
    return {1, m_generation};
}

TaskPaging::Outcome TaskPaging::apply(const Request& request, const pf::Value& data, pf::Array& list) {
    if (!isCurrent(request)) return Outcome::Dropped;
    if (!data.isArray()) return Outcome::NoEntries;
    const bool first = request.page <= 1;
    if (first) list.clear();
    if (data.array().empty()) {
        m_footer = false;
        return Outcome::Ended;
    }
    for (const pf::Value& task : data.array()) list.push(task);
    // Reached only by a page with tasks, so after a malformed or empty reply loadMore asks for the
    // same page again.
    m_page = request.page;
    if (first) m_footer = true;
    return first ? Outcome::Replaced : Outcome::Appended;
}

}  // namespace tasks
