/*
 * Keeps a goods list's page, filters and generation. firstPage and nextPage return request
 * snapshots, and arrived and failed, given a snapshot back, update what is on screen. A snapshot
 * of an older generation changes nothing.
 */
#include "mall/GoodsPaging.h"

#include "app/ApiRequest.h"

namespace mall {

GoodsPaging::GoodsPaging(pf::Value unchosen)
    : m_zoneid(unchosen), m_typeid(unchosen), m_customertypeid(std::move(unchosen)) {}

void GoodsPaging::choose(GoodsFilter filter, const pf::Value& entryId) {
    // An entry id of 12 is stored as the text "12".
    const pf::Value text(std::to_string(entryId.intValue()));
    switch (filter) {
    case GoodsFilter::Zone: m_zoneid = text; break;
    case GoodsFilter::CustomerType: m_customertypeid = text; break;
    case GoodsFilter::Type: m_typeid = text; break;
    }
}

GoodsRequest GoodsPaging::make(int page) const {
    GoodsRequest r;
    r.page = page;
    r.generation = m_generation;
    r.zoneid = m_zoneid;
    r.typeid_ = m_typeid;
    r.customertypeid = m_customertypeid;
    return r;
}

GoodsRequest GoodsPaging::firstPage() {
    m_page = 1;
    // Raising the generation makes the replies of every earlier request fail isCurrent.
    ++m_generation;
    m_firstPagePending = true;
    return make(1);
}

bool GoodsPaging::showsChosenFilters() const {
    // Nil and non-nil values differ even when their texts match.
    auto same = [](const pf::Value& a, const pf::Value& b) { return a.isNil() == b.isNil() && a.text() == b.text(); };
    return m_shown.page > 0 && same(m_shown.zoneid, m_zoneid) && same(m_shown.typeid_, m_typeid) &&
           same(m_shown.customertypeid, m_customertypeid);
}

std::optional<GoodsRequest> GoodsPaging::nextPage() {
    if (m_firstPagePending) return std::nullopt;
    if (!showsChosenFilters()) return firstPage();
    ++m_page;
    return make(m_page);
}

void GoodsPaging::arrived(const GoodsRequest& request) {
    if (!isCurrent(request)) return;
    if (request.page == 1) m_firstPagePending = false;
    m_shown = request;
}

void GoodsPaging::failed(const GoodsRequest& request) {
    if (!isCurrent(request)) return;
    if (request.page == 1) {
        m_firstPagePending = false;
        // A failed pull of the same filters goes on after the pages still on screen.
        if (showsChosenFilters()) m_page = m_shown.page;
        return;
    }
    // Only the page just asked for is put back: a failed page 4 returns m_page from 4 to 3.
    if (m_page == request.page) m_page = request.page - 1;
}

std::string GoodsPaging::filterQuery(const GoodsRequest& request) {
    return "zoneid=" + app::apiQueryComponent(request.zoneid) + "&typeid=" + app::apiQueryComponent(request.typeid_) +
           "&customertypeid=" + app::apiQueryComponent(request.customertypeid);
}

std::string GoodsPaging::path(const GoodsRequest& request) {
    // previous carries the page number and next the fixed page size of 30.
    return app::formatApiPath("/goods.php?action=getgoodslist&next=30&previous=%d&%@",
                              {request.page, app::rawQuery(filterQuery(request))});
}

}  // namespace mall
