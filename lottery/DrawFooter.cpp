/*
 * Returns the same empty HTML page whatever the detail list or width.
 */
#include "lottery/DrawFooter.h"

namespace lottery {

std::string drawFooterHtml(const pf::Value&, double) { return "<html><body></body></html>"; }

}  // namespace lottery
