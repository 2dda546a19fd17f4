// The request road's query building on any values: each value put into a format string comes
// back, decoded, as exactly the value given under exactly its own key, so no value can add a
// key, change another key's value or cut the query (a chat text holding "&action=..." stays
// chat text).
#include <string>
#include <vector>

#include "app/ApiRequest.h"
#include "fuzz/FuzzSupport.h"
#include "platform/foundation/Url.h"
#include "platform/services/WebViewDocument.h"

namespace {

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(separator, start);
        parts.emplace_back(text.substr(start, at == std::string_view::npos ? text.npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Three values separated by NUL bytes; the texts are what a user could type (UTF-8).
    auto values = split(fuzz::text(data, size), '\0');
    values.resize(3);
    for (auto& v : values) v = pf::web::sanitizeUtf8(v);

    const std::string path = app::formatApiPath("/task.php?action=SendChat&token=%@&content=%@&id=%@",
                                                {values[0], values[1], values[2]});
    const std::size_t question = path.find('?');
    fuzz::require(question != std::string::npos && path.substr(0, question) == "/task.php", "the path stays");
    fuzz::require(path.find('#') == std::string::npos, "no fragment starts inside the query");
    const auto pairs = split(std::string_view(path).substr(question + 1), '&');
    fuzz::require(pairs.size() == 4, "no value adds or removes a key");
    const char* keys[] = {"action", "token", "content", "id"};
    const std::string expected[] = {"SendChat", values[0], values[1], values[2]};
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t eq = pairs[i].find('=');
        fuzz::require(eq != std::string::npos && pairs[i].substr(0, eq) == keys[i], "keys stay in place");
        const auto decoded = pf::Url::unescape(std::string_view(pairs[i]).substr(eq + 1));
        fuzz::require(decoded && *decoded == expected[i], "a value decodes to exactly what was given");
    }
    return 0;
}
