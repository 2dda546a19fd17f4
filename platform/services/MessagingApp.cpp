/*
 * Carries the messaging app's answers and requests as custom-scheme URLs. The builders turn
 * responses and requests into "<identifier>://route?key=value" text with escaped values, and
 * openURL posts such text to the opener on the main queue. handleOpenURL parses incoming text back
 * and dispatches it by route to the delegate. registerApp must run first: without an identifier
 * nothing is parsed, and both senders refuse.
 */
#include "platform/services/MessagingApp.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Url.h"

namespace pf {

namespace {

struct ParsedURL {
    std::string scheme;
    std::string route;  // host and path, "share", "request/show"
    std::vector<std::pair<std::string, std::string>> query;
    // The first match wins and an absent key reads as empty, so callers cannot tell a missing
    // parameter from an empty one.
    std::string value(const std::string& key) const {
        for (const auto& [k, v] : query)
            if (k == key) return v;
        return {};
    }
};

std::optional<ParsedURL> parse(const std::string& url) {
    auto sep = url.find("://");
    if (sep == std::string::npos || sep == 0) return std::nullopt;
    ParsedURL out;
    out.scheme = url.substr(0, sep);
    std::string rest = url.substr(sep + 3);
    auto q = rest.find('?');
    out.route = rest.substr(0, q);
    while (!out.route.empty() && out.route.back() == '/') out.route.pop_back();
    if (q != std::string::npos) {
        std::string_view query(rest);
        query.remove_prefix(q + 1);
        while (!query.empty()) {
            auto amp = query.find('&');
            std::string_view part = query.substr(0, amp);
            query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
            auto eq = part.find('=');
            std::string key(part.substr(0, eq));
            // A part without "=" becomes a key with an empty value. A value that fails form
            // unescaping also becomes empty, rather than the pair being dropped.
            std::string value = eq == std::string_view::npos ? "" : std::string(part.substr(eq + 1));
            auto decoded = Url::unescapeForm(value);
            out.query.emplace_back(key, decoded ? *decoded : std::string());
        }
    }
    return out;
}

// Error codes are small integers; anything else is read as a failure, never as success.
int readCode(const std::string& text) {
    // Nine characters at most keeps value inside int, since 999999999 is the largest possible. An
    // empty text, a lone "-" or any non-digit gives the failure code, while "-2" reads as -2.
    if (text.empty() || text.size() > 9) return kMessagingSendFailed;
    std::size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size()) return kMessagingSendFailed;
    int value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return kMessagingSendFailed;
        value = value * 10 + (text[i] - '0');
    }
    return text[0] == '-' ? -value : value;
}

std::string q(const std::string& text) { return Url::escapeQueryComponent(text); }

}  // namespace

bool MessagingApp::registerApp(const std::string& identifier, const std::string& description) {
    if (identifier.empty()) return false;
    m_identifier = identifier;
    m_description = description;
    return true;
}

bool MessagingApp::handleOpenURL(const std::string& url, MessagingAppDelegate* delegate) {
    if (m_identifier.empty()) return false;
    auto parsed = parse(url);
    // The scheme must equal the registered identifier exactly; any other URL returns false so it
    // can go to other handlers.
    if (!parsed || parsed->scheme != m_identifier) return false;
    const std::string& route = parsed->route;
    if (route == "share") {
        if (delegate) delegate->onResponse(ShareResponse{readCode(parsed->value("errCode")), parsed->value("errStr")});
        return true;
    }
    if (route == "auth") {
        if (delegate)
            delegate->onResponse(
                AuthResponse{readCode(parsed->value("errCode")), parsed->value("code"), parsed->value("state")});
        return true;
    }
    if (route == "request/content") {
        if (delegate) delegate->onRequest(ContentRequest{parsed->value("openID")});
        return true;
    }
    if (route == "request/show") {
        ShowContentRequest r;
        r.openID = parsed->value("openID");
        r.title = parsed->value("title");
        r.description = parsed->value("description");
        r.extInfo = parsed->value("extInfo");
        int size = readCode(parsed->value("thumbSize"));
        // thumbSize goes through readCode, so an absent, negative or malformed value becomes 0
        // instead of a failure code cast to a huge size.
        r.thumbSize = size > 0 ? static_cast<std::size_t>(size) : 0;
        r.messageExt = parsed->value("messageExt");
        if (delegate) delegate->onRequest(r);
        return true;
    }
    if (route == "request/launch") {
        if (delegate) delegate->onRequest(LaunchRequest{parsed->value("openID"), parsed->value("messageExt")});
        return true;
    }
    return false;
}

std::string MessagingApp::shareResponseURL(int errorCode, const std::string& errorText) const {
    return m_identifier + "://share?errCode=" + std::to_string(errorCode) + "&errStr=" + q(errorText);
}

std::string MessagingApp::authResponseURL(int errorCode, const std::string& code, const std::string& state) const {
    return m_identifier + "://auth?errCode=" + std::to_string(errorCode) + "&code=" + q(code) + "&state=" + q(state);
}

std::string MessagingApp::requestURL(const MessagingRequest& request) const {
    if (auto* r = std::get_if<ContentRequest>(&request)) return m_identifier + "://request/content?openID=" + q(r->openID);
    if (auto* r = std::get_if<ShowContentRequest>(&request))
        return m_identifier + "://request/show?openID=" + q(r->openID) + "&title=" + q(r->title) +
               "&description=" + q(r->description) + "&extInfo=" + q(r->extInfo) +
               "&thumbSize=" + std::to_string(r->thumbSize) + "&messageExt=" + q(r->messageExt);
    // Anything not matched above must be a LaunchRequest, the variant's last alternative.
    auto& l = std::get<LaunchRequest>(request);
    return m_identifier + "://request/launch?openID=" + q(l.openID) + "&messageExt=" + q(l.messageExt);
}

bool MessagingApp::openURL(const std::string& url) {
    // The opener is copied so the posted task keeps it even if setURLOpener replaces it before the
    // task runs. Its return value is discarded.
    auto opener = m_opener;
    if (!opener) return false;
    MainQueue::async([opener, url] { opener(url); });
    return true;
}

// ----- desktop -----

bool DesktopMessagingApp::sendWebPage(const WebPageMessage& message) {
    if (identifier().empty()) return false;
    if (!m_presenter) {
        // Without a presenter, the failure is still delivered as a share response URL, so the
        // delegate hears about it as well as the caller getting false.
        openURL(shareResponseURL(kMessagingSendFailed, "no way to show the message"));
        return false;
    }
    m_presenter(message, [this](bool confirmed) {
        openURL(confirmed ? shareResponseURL(kMessagingSuccess) : shareResponseURL(kMessagingUserCancelled));
    });
    return true;
}

// ----- test double -----

bool FakeMessagingApp::sendWebPage(const WebPageMessage& message) {
    // Messages are recorded only when an identifier is registered and installed is true. No answer
    // follows automatically; tests call answerShare or answerAuth.
    if (identifier().empty() || !installed) return false;
    sent.push_back(message);
    return true;
}

bool FakeMessagingApp::answerShare(int errorCode, const std::string& errorText) {
    return openURL(shareResponseURL(errorCode, errorText));
}

bool FakeMessagingApp::answerAuth(int errorCode, const std::string& code, const std::string& state) {
    return openURL(authResponseURL(errorCode, code, state));
}

bool FakeMessagingApp::sendRequest(const MessagingRequest& request) { return openURL(requestURL(request)); }

}  // namespace pf
