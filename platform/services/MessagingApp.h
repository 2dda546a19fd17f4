#pragma once
// The messaging app's share interface. The application registers with its identifier, sends
// web-page messages to the timeline scene, and receives the app's answers as URLs that it hands
// to `handleOpenURL` (responses: share with an error code, authorisation; requests: provide
// content, show content, launch). A URL that is not the registered identifier's, or names
// nothing known, is answered with false.
//
// URL form: "<identifier>://share?errCode=N&errStr=..", "<identifier>://auth?errCode=N&code=..&state=..",
// "<identifier>://request/content?openID=..", "<identifier>://request/show?openID=..&title=..
// &description=..&extInfo=..&thumbSize=N&messageExt=..", "<identifier>://request/launch?openID=..&messageExt=..".
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/runtime/Value.h"

namespace pf {

enum class MessagingScene { Session = 0, Timeline = 1, Favourite = 2 };

struct WebPageMessage {
    std::string title;
    std::string description;
    std::string webpageUrl;
    Bytes thumbData;
    MessagingScene scene = MessagingScene::Timeline;
    // Tag the messaging app keeps with the message for its statistics; shown nowhere.
    std::string mediaTagName;
};

// Error codes as the messaging app reports them: 0 success, others failures.
inline constexpr int kMessagingSuccess = 0;
inline constexpr int kMessagingUserCancelled = -2;
inline constexpr int kMessagingSendFailed = -3;

struct ShareResponse {
    int errorCode = 0;
    std::string errorText;
};
struct AuthResponse {
    int errorCode = 0;
    std::string code;
    std::string state;
};
using MessagingResponse = std::variant<ShareResponse, AuthResponse>;

struct ContentRequest {
    std::string openID;
};
struct ShowContentRequest {
    std::string openID;
    std::string title;
    std::string description;
    std::string extInfo;
    std::size_t thumbSize = 0;
    std::string messageExt;
};
struct LaunchRequest {
    std::string openID;
    std::string messageExt;
};
using MessagingRequest = std::variant<ContentRequest, ShowContentRequest, LaunchRequest>;

class MessagingAppDelegate {
public:
    virtual ~MessagingAppDelegate() = default;
    virtual void onResponse(const MessagingResponse&) {}
    virtual void onRequest(const MessagingRequest&) {}
};

class MessagingApp {
public:
    virtual ~MessagingApp() = default;

    bool registerApp(const std::string& identifier, const std::string& description);
    const std::string& identifier() const { return m_identifier; }
    const std::string& appDescription() const { return m_description; }

    // Parses an incoming URL and calls the delegate (may be null) on this thread.
    bool handleOpenURL(const std::string& url, MessagingAppDelegate* delegate);

    virtual bool isInstalled() const = 0;
    // Hands the message over; the answer comes back later as a URL through the opener.
    virtual bool sendWebPage(const WebPageMessage& message) = 0;

    // The application's open-URL entry, through which the app's answers arrive (on the main
    // queue).
    void setURLOpener(std::function<bool(const std::string& url)> opener) { m_opener = std::move(opener); }

    // URLs as the messaging app sends them.
    std::string shareResponseURL(int errorCode, const std::string& errorText = {}) const;
    std::string authResponseURL(int errorCode, const std::string& code, const std::string& state) const;
    std::string requestURL(const MessagingRequest& request) const;

protected:
    // Delivers a URL to the application on the main queue; false when nobody listens.
    bool openURL(const std::string& url);

private:
    std::string m_identifier;
    std::string m_description;
    std::function<bool(const std::string&)> m_opener;
};

// The desktop: shows what would be shared and lets the user confirm or cancel. The application
// shell provides the showing (an alert); without it the share is answered as failed.
class DesktopMessagingApp final : public MessagingApp {
public:
    using Presenter = std::function<void(const WebPageMessage&, std::function<void(bool confirmed)>)>;
    void setPresenter(Presenter presenter) { m_presenter = std::move(presenter); }
    bool isInstalled() const override { return true; }
    bool sendWebPage(const WebPageMessage& message) override;

private:
    Presenter m_presenter;
};

// Test double: keeps the messages; tests answer with any error code or send requests.
class FakeMessagingApp final : public MessagingApp {
public:
    bool isInstalled() const override { return installed; }
    bool sendWebPage(const WebPageMessage& message) override;
    // The user's answer in the messaging app to the last message.
    bool answerShare(int errorCode, const std::string& errorText = {});
    bool answerAuth(int errorCode, const std::string& code = {}, const std::string& state = {});
    bool sendRequest(const MessagingRequest& request);

    bool installed = true;
    std::vector<WebPageMessage> sent;
};

}  // namespace pf
