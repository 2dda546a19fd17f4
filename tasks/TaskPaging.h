#pragma once
// The paging state of a task list, apart from the screen: which page to ask for, which replies
// still count, what a reply does to the list, and whether the load-more footer belongs on it.
//
// - A pull-to-refresh asks for page 1 and starts a new generation; a reply of an older
//   generation (a load-more that arrives after a refresh) is dropped, so a later page never
//   shows in the place of page 1.
// - A load-more asks for the page after the last one loaded; the page number moves only when a
//   page arrives, so a failed page is asked for again by the next load-more.
// - A page is a list only when "data" is a JSON array. An empty array ends paging (the footer
//   goes); "data" missing, null or not an array is no entries: nothing is removed and the state
//   stays. Page 1 with tasks replaces the list and brings the footer back.
#include <cstdint>

#include "platform/runtime/Value.h"

namespace tasks {

class TaskPaging {
public:
    struct Request {
        long page = 1;
        std::uint64_t generation = 0;
    };
    enum class Outcome {
        Dropped,   // an older generation's reply: nothing changes
        NoEntries, // "data" was not an array: nothing changes
        Replaced,  // page 1 with tasks: the list is the page
        Appended,  // a later page with tasks: added at the end
        Ended,     // an empty page: the footer goes (page 1 also empties the list)
    };

    // The pull-to-refresh: page 1 of a new generation.
    Request refresh();
    // The load-more: the page after the last one loaded, in the current generation.
    Request loadMore() const { return {m_page + 1, m_generation}; }

    // Applies a reply's "data" to the list (an array of records).
    Outcome apply(const Request& request, const pf::Value& data, pf::Array& list);
    // Whether a reply of this request still counts.
    bool isCurrent(const Request& request) const { return request.generation == m_generation; }

    // The last page loaded (1 after a refresh, before its reply).
    long page() const { return m_page; }
    bool footerWanted() const { return m_footer; }

private:
    long m_page = 1;
    std::uint64_t m_generation = 0;
    bool m_footer = true;
};

}  // namespace tasks
