#pragma once
// The paging state of a goods list, apart from the screen that shows it: the page of the latest
// request, the three filter values, and a generation that tells a reply for the list on screen
// from one that was overtaken (an earlier filter, a pull that a newer one replaced).
//
// - A first page (the first load, a pull, a filter choice) starts a new generation; a next page
//   (load-more) belongs to the generation on screen. A reply whose generation is not the
//   current one is dropped, failures included.
// - While a first page is on its way no next page is asked for: it would be appended to rows
//   that the first page is about to replace.
// - A next page that fails puts the page back, so the next load-more asks for it again.
// - A first page that fails leaves the rows on screen. When they are the rows of other filters
//   (a filter choice whose page 1 failed), no page of the new filters is appended to them: the
//   next load-more asks for page 1 again, which replaces them. When they are of the same
//   filters (a failed pull), the next load-more goes on after the pages they hold.
// - Whether the list offers more is decided on every reply from the reply's total against the
//   rows held, so a short result of one filter does not end paging for the next.
// - A filter not chosen yet is sent as the screen's "unchosen" value (nil gives the platform's
//   text for an absent object, "(null)"); chosen values are the entry's id as decimal text.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/runtime/Value.h"

namespace mall {

enum class GoodsFilter { Zone = 0, CustomerType = 1, Type = 2 };

struct GoodsRequest {
    int page = 1;
    std::uint64_t generation = 0;
    pf::Value zoneid, typeid_, customertypeid;
};

class GoodsPaging {
public:
    explicit GoodsPaging(pf::Value unchosen = pf::Value());

    int page() const { return m_page; }
    void setPage(int page) { m_page = page; }
    std::uint64_t generation() const { return m_generation; }
    bool isFirstPagePending() const { return m_firstPagePending; }

    const pf::Value& zoneid() const { return m_zoneid; }
    const pf::Value& typeid_() const { return m_typeid; }
    const pf::Value& customertypeid() const { return m_customertypeid; }
    // Stores the entry's id (its integer value, as decimal text) for the filter.
    void choose(GoodsFilter filter, const pf::Value& entryId);

    // Page 1 of a new generation with the filters as they are now.
    GoodsRequest firstPage();
    // The current page again, in the current generation.
    GoodsRequest current() const { return make(m_page); }
    // The page after the current one, or nothing while a first page is on its way; page 1 of a
    // new generation when the rows on screen are not of the filters chosen now.
    std::optional<GoodsRequest> nextPage();

    // Whether the reply belongs to the list on screen.
    bool isCurrent(const GoodsRequest& request) const { return request.generation == m_generation; }
    // A current reply arrived (the rows are then replaced or extended by the screen).
    void arrived(const GoodsRequest& request);
    // A current request failed: a first page leaves the rows and the page as they are; a next
    // page puts the page back.
    void failed(const GoodsRequest& request);

    // The filter part of the query, "zoneid=..&typeid=..&customertypeid=..", each value a query
    // component.
    static std::string filterQuery(const GoodsRequest& request);
    // The path of the request ("/goods.php?action=getgoodslist&next=30&previous=<page>&<filters>").
    static std::string path(const GoodsRequest& request);
    // Whether more rows exist than are held: the total of the reply against the rows held.
    static bool hasMore(long long total, std::size_t held) { return total > static_cast<long long>(held); }

    static constexpr int kPageSize = 30;

private:
    GoodsRequest make(int page) const;
    // Whether the rows on screen came for the filters chosen now.
    bool showsChosenFilters() const;

    pf::Value m_zoneid, m_typeid, m_customertypeid;
    int m_page = 1;
    // The filters of the rows on screen and the last page of them that came (0: no rows came).
    GoodsRequest m_shown{0, 0, {}, {}, {}};
    std::uint64_t m_generation = 0;
    bool m_firstPagePending = false;
};

}  // namespace mall
