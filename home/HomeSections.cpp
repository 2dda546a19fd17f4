/*
 * Helpers the home screen calls to decide what it shows: the carousel's entries, the pairing of
 * task cards, the draw and game texts and the sign-in path. Records are read through valueForKey,
 * so a value that is not an object gives an empty value rather than an error.
 */
#include "home/HomeSections.h"

#include "app/ApiRequest.h"
#include "app/Utility.h"
#include "platform/foundation/Url.h"
#include "platform/runtime/Object.h"
#include "platform/services/DeviceIdentifier.h"

namespace home {

namespace {

pf::Value field(const pf::Value& record, const char* name) {
    auto object = record.object();
    return object ? object->valueForKey(name) : pf::Value();
}

}  // namespace

CarouselEntries::CarouselEntries(const pf::Value& ads) {
    const pf::Array list = ads.isArray() ? ads.array() : pf::Array();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const pf::Value picture = field(list.at(i), "img_url");
        // An entry whose picture is missing, not a text or empty is skipped together with its
        // link, so pictures and links keep the same index. Entries A, B (no picture), C give
        // pictures A, C, and linkAt(1) answers C's link.
        if (!picture.isString() || picture.textView().empty()) continue;
        m_pictures.push(picture);
        m_links.push_back(field(list.at(i), "img_link"));
    }
}

std::optional<std::string> CarouselEntries::linkAt(std::int64_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_links.size()) return std::nullopt;
    return pf::Url::escapeAddress(m_links[static_cast<std::size_t>(index)].text());
}

// Rounds up: 5 tasks take 3 rows, 0 tasks none.
std::size_t taskRowCount(std::size_t taskCount) { return (taskCount + 1) / 2; }

std::pair<std::size_t, std::optional<std::size_t>> taskIndexesInRow(std::size_t row, std::size_t taskCount) {
    const std::size_t left = 2 * row;
    // With 5 tasks, row 2 has left 4; 5 is not below 5, so the row holds task 4 alone.
    if (left + 1 < taskCount) return {left, left + 1};
    return {left, std::nullopt};
}

std::string drawDetail(const pf::Value& lottery) {
    if (!lottery.object()) return {};
    const pf::Value count = field(lottery, "member_count");
    // A draw without "member_count" reads as 0 people.
    return "已报名" + (count.isNone() ? std::string("0") : count.text()) + "人";
}

std::string gameDetail(long freeRounds) { return "今天还有" + std::to_string(freeRounds) + "次Quillmere的机会"; }

std::string signInPath() {
    const std::string device = pf::DeviceIdentifier::value();
    if (!app::Utility::Itistourists())
        return app::formatApiPath("/user.php?action=login&mobile=%@&pwd=%@&devicetoken=%@&platform=ios",
                                  {app::Utility::getUserName(), app::Utility::getPassword(), device});
    return app::formatApiPath("/user.php?action=createguest&devicetoken=%@&platform=ios", {device});
}

}  // namespace home
