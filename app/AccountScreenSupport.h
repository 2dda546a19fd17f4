#pragma once
// What the Mine tab and the account screens behind it share: one palette, the guard that ties
// deferred work to its screen, the avatar change (picker,
// scaling, raw PNG upload) and the logout confirmation.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/runtime/Class.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"

namespace app::account {

// ----- palette -----
inline constexpr const char* kBrandRed = "#f05e4b";
inline constexpr const char* kNoteOrange = "#fcbd68";
inline constexpr const char* kTextDark = "#333333";
inline constexpr const char* kTextGrey = "#8e8a93";
inline constexpr const char* kPageBackground = "#efecf0";
inline constexpr double kButtonRadius = 4;
pf::UIColorPtr color(const char* hex);

// Runs `fn(owner, args...)` only while the owner lives: replies, delayed calls and handlers
// that reach a screen after it went do nothing.
template <class T, class F>
auto guarded(const std::shared_ptr<T>& owner, F fn) {
    return [weak = std::weak_ptr<T>(owner), fn = std::move(fn)](auto&&... args) {
        if (auto strong = weak.lock()) fn(*strong, std::forward<decltype(args)>(args)...);
    };
}


// The view under `root` (itself included) with the accessibility identifier, or null: how
// screens find the buttons whose actions their interface files name.
pf::UIView* viewWithIdentifier(pf::UIView& root, std::string_view identifier);

// Shows the alert "温馨提示" / "确定要退出当前账号吗？" with "取消" and "退出 "; "退出 " clears
// the session (saved name, password digest, in-memory record) and then runs `after`.
void confirmLogout(std::function<void()> after);

// The avatar change: an action sheet ("相册", and "相机" only when the picture service has a
// camera; "取消") shown in the tab container's view, the picker with editing, the edited picture
// scaled to 100 points wide, and the raw PNG upload 0.1 s later.
class AvatarChange {
public:
    struct Hooks {
        // The picture as it will be uploaded (PersonVC shows it at once).
        std::function<void(const pf::UIImagePtr&)> scaled;
        // The upload's reply passed the reply check.
        std::function<void(const pf::Bytes&)> uploaded;
    };
    // `screen` shows the progress overlay and is held weakly throughout.
    static void offer(const std::shared_ptr<pf::UIViewController>& screen, Hooks hooks);
    // The upload alone: POST of the PNG bytes to setheadpic with the session's token, headers
    // "Content-Type" "application/x-www-form-urlencoded;" and "Content-Length"; a transport
    // failure, a status outside 2xx or a reply that is not a JSON object shows "请求异常".
    static void upload(const std::shared_ptr<pf::UIViewController>& screen, const pf::UIImagePtr& picture,
                       std::function<void(const pf::Bytes&)> uploaded);

    static constexpr double kAvatarWidth = 100;
    static constexpr double kUploadDelay = 0.1;
    static constexpr const char* kAlbum = "相册";
    static constexpr const char* kCamera = "相机";
    static constexpr const char* kCancel = "取消";
};

}  // namespace app::account
