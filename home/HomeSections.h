#pragma once
// What the home table shows, decided apart from the screen: the carousel's entries, the rows
// of task cards, the texts of the draw and game rows, and the silent sign-in's request.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/Value.h"

namespace home {

// The carousel shows the entries that have a picture; a tap on picture i opens the link of the
// i-th entry shown (not of the i-th entry received, which an entry without a picture would
// shift).
class CarouselEntries {
public:
    // `ads`: the mapped "ad" list (ADModel records), or anything else for none.
    explicit CarouselEntries(const pf::Value& ads);
    // The picture addresses in order.
    const pf::Array& pictures() const { return m_pictures; }
    // The link of picture i, escaped for use as an address; nothing outside the list.
    std::optional<std::string> linkAt(std::int64_t index) const;

private:
    pf::Array m_pictures;
    std::vector<pf::Value> m_links;
};

// Task cards, two a row: row r shows task 2r and, when it exists, task 2r + 1.
std::size_t taskRowCount(std::size_t taskCount);
std::pair<std::size_t, std::optional<std::size_t>> taskIndexesInRow(std::size_t row, std::size_t taskCount);

// The draw row's detail: "已报名N人", empty until the draw's data exists.
std::string drawDetail(const pf::Value& lottery);
// The game row's detail with today's free rounds.
std::string gameDetail(long freeRounds);

// The silent sign-in of each appearance: a login with the saved user name and the saved
// password digest when someone is signed in, else a guest creation; both with the device
// identifier.
std::string signInPath();

// The feature button's page when the server sent no feature entry.
inline constexpr const char* kProductSiteAddress = "http://www.quillmere.com/";

}  // namespace home
