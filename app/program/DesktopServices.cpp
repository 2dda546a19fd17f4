/*
 * Gives the desktop's messaging app and image picker their way of asking the user.
 * installDesktopServices hands presentShare and presentChooser to those services when the
 * installed ones are the desktop kinds. presentShare turns a web page message into a two-button
 * alert and answers whether "分享" was pressed. presentChooser presents a PictureChooserVC over the
 * topmost screen. That chooser lists the picture files of pictureFolders on a work queue, fills
 * its table on the main queue, and answers once through finish, from a row tap, its cancel button
 * or Escape.
 */
#include "app/program/DesktopServices.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/WorkQueue.h"
#include "platform/services/Services.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIWindow.h"

namespace program {

namespace {

namespace fs = std::filesystem;

// Timeline, and any value outside the three named cases, fall through to the last return.
const char* sceneTitle(pf::MessagingScene scene) {
    switch (scene) {
        case pf::MessagingScene::Session: return "分享给朋友";
        case pf::MessagingScene::Favourite: return "收藏";
        case pf::MessagingScene::Timeline: break;
    }
    return "分享到朋友圈";
}

// The share as the user would see it: what is shared, to confirm ("分享") or cancel ("取消").
void presentShare(const pf::WebPageMessage& message, std::function<void(bool)> done) {
    // The description and the address are each added on a line of their own only when not empty:
    // title "A", empty description and address "u" give "A\nu".
    std::string text = message.title;
    if (!message.description.empty()) text += "\n" + message.description;
    if (!message.webpageUrl.empty()) text += "\n" + message.webpageUrl;
    auto alert = pf::make<pf::UIAlertView>(sceneTitle(message.scene), text, std::weak_ptr<pf::UIAlertViewDelegate>(),
                                           "取消", std::vector<std::string>{"分享"});
    // The cancel index is read from the alert itself, so the only other button, "分享", is the one
    // that counts as a confirm.
    const pf::NSInteger cancelIndex = alert->cancelButtonIndex();
    alert->handler = [done, cancelIndex](pf::UIAlertView&, pf::NSInteger index) { done(index != cancelIndex); };
    alert->show();
}

// Shows the chooser over whatever the user looks at; without a window there is nobody to ask.
void presentChooser(std::function<void(const std::optional<std::string>&)> answer) {
    pf::UIWindow* window = pf::UIWindow::keyWindow();
    pf::UIViewController* top = window ? window->topmostViewController() : nullptr;
    // With no key window or no screen on it, the answer is "nothing chosen" at once, the same as a
    // cancel.
    if (!top) {
        answer(std::nullopt);
        return;
    }
    auto chooser = pf::make<PictureChooserVC>();
    // setUp comes before presenting because viewDidLoad copies the folders into the listing job.
    chooser->setUp(pictureFolders(), std::move(answer));
    top->presentViewController(chooser, true);
}

bool isPictureName(const fs::path& path) {
    std::string ext = path.extension().string();
    // Lowercased through unsigned char so ".JPG" or ".JPeG" match; a name without an extension
    // gives "" and is not a picture.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".gif";
}

// Listing touches the disk: it runs on a queue of its own, never on the main thread.
pf::WorkQueue& listingQueue() {
    // Made on the first call and shared by every chooser after it.
    static pf::WorkQueue queue("picture-chooser");
    return queue;
}

}  // namespace

void installDesktopServices() {
    // Other service kinds are left as they are, and a second call only sets the same presenter
    // again.
    if (auto* messaging = dynamic_cast<pf::DesktopMessagingApp*>(&pf::Services::messaging()))
        messaging->setPresenter(presentShare);
    if (auto* picker = dynamic_cast<pf::DesktopImagePicker*>(&pf::Services::imagePicker()))
        picker->setChooser(presentChooser);
}

std::vector<std::string> pictureFolders() {
    std::vector<std::string> folders;
    // XDG_PICTURES_DIR counts only when set and not empty; otherwise HOME's Pictures folder is
    // used, and with neither only Documents is listed, which always comes last.
    if (const char* xdg = std::getenv("XDG_PICTURES_DIR"); xdg && *xdg) {
        folders.emplace_back(xdg);
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        folders.push_back((fs::path(home) / "Pictures").string());
    }
    folders.push_back(pf::Sandbox::documentsPath());
    return folders;
}

// ----- PictureChooserVC -----

void PictureChooserVC::declareClass(pf::ClassBuilder<PictureChooserVC>&) {}

void PictureChooserVC::setUp(std::vector<std::string> folders, Answer answer) {
    m_folders = std::move(folders);
    m_answer = std::move(answer);
}

std::vector<PictureChooserVC::Entry> PictureChooserVC::listPictures(const std::vector<std::string>& folders) {
    struct Found {
        Entry entry;
        fs::file_time_type time;
    };
    std::vector<Found> found;
    std::set<fs::path> seen;  // the same folder named twice is listed once
    for (const auto& folder : folders) {
        std::error_code ec;
        // Comparing canonical forms makes the same folder named twice, for example once with a
        // trailing slash, count once, the first naming winning. A folder whose canonical form
        // fails is skipped.
        const fs::path canonical = fs::weakly_canonical(folder, ec);
        if (ec || !seen.insert(canonical).second) continue;
        // A folder that cannot be opened lists nothing; an error while stepping ends that folder's
        // loop and keeps what it found so far.
        fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            std::error_code fileError;
            // An error on one file skips only that file. Each entry keeps the folder as it was
            // given, not its canonical form.
            if (!it->is_regular_file(fileError) || !isPictureName(it->path())) continue;
            const auto time = it->last_write_time(fileError);
            if (fileError) continue;
            found.push_back({{it->path().string(), it->path().filename().string(), folder}, time});
        }
    }
    // Newest first; equal times are ordered by path so the order does not depend on the listing
    // order.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (a.time != b.time) return a.time > b.time;
        return a.entry.path < b.entry.path;
    });
    std::vector<Entry> entries;
    entries.reserve(found.size());
    for (auto& f : found) entries.push_back(std::move(f.entry));
    return entries;
}

void PictureChooserVC::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    auto root = view();
    root->setBackgroundColor(pf::UIColor::whiteColor());

    // The views start with empty frames; viewDidLayoutSubviews sizes them, and it relies on them
    // having been made here.
    m_bar = std::make_shared<pf::UIView>(pf::CGRect{});
    m_bar->setBackgroundColor(pf::UIColor::colorWithWhite(0.97, 1));
    root->addSubview(m_bar);
    m_titleLabel = std::make_shared<pf::UILabel>(pf::CGRect{});
    m_titleLabel->setText(kTitle);
    m_titleLabel->setFont(pf::UIFont::boldSystemFontOfSize(17));
    m_titleLabel->setTextAlignment(pf::NSTextAlignment::Center);
    m_bar->addSubview(m_titleLabel);
    m_cancel = pf::UIButton::buttonWithType(pf::UIButtonType::System);
    m_cancel->setTitle(kCancelTitle);
    m_cancel->setAccessibilityIdentifier("pictureChooser.cancel");
    std::weak_ptr<PictureChooserVC> weak = weakSelf<PictureChooserVC>();
    m_cancel->addHandler(
        [weak](pf::UIControl&) {
            if (auto self = weak.lock()) self->finish(std::nullopt);
        },
        pf::UIControlEventTouchUpInside);
    m_bar->addSubview(m_cancel);

    m_table = std::make_shared<pf::UITableView>(pf::CGRect{}, pf::UITableViewStyle::Plain);
    m_table->rowHeight = 56;
    m_table->registerCellFactory("picture", [] {
        return std::make_shared<pf::UITableViewCell>(pf::UITableViewCellStyle::Subtitle, "picture");
    });
    auto self = std::static_pointer_cast<PictureChooserVC>(shared_from_this());
    m_table->setDataSource(self);
    m_table->setDelegate(self);
    root->addSubview(m_table);

    // The job gets a copy of the folders and never touches the controller off the main thread. A
    // chooser that went before the list arrives drops it. m_listed lets a reader tell "no pictures
    // found" from "not listed yet".
    listingQueue().async([weak, folders = m_folders] {
        auto entries = listPictures(folders);
        pf::MainQueue::async([weak, entries = std::move(entries)]() mutable {
            auto self = weak.lock();
            if (!self) return;
            self->m_entries = std::move(entries);
            self->m_listed = true;
            self->m_table->reloadData();
        });
    });
}

void PictureChooserVC::viewDidLayoutSubviews() {
    pf::UIViewController::viewDidLayoutSubviews();
    const pf::CGRect bounds = view()->bounds();
    // The 64 is 20 for the status bar plus 44 for the bar.
    const pf::CGFloat barHeight = 64;  // status bar and a bar of 44
    m_bar->setFrame({0, 0, bounds.width(), barHeight});
    // The title leaves 70 points at each side. On a width of 375 it is 235 wide, and the cancel
    // button sits at x 311, 56 wide, leaving 8 at the right. Widths are floored at 0 for narrow
    // views.
    m_titleLabel->setFrame({70, 20, std::max<pf::CGFloat>(0, bounds.width() - 140), 44});
    m_cancel->setFrame({bounds.width() - 64, 20, 56, 44});
    m_table->setFrame({0, barHeight, bounds.width(), std::max<pf::CGFloat>(0, bounds.height() - barHeight)});
}

pf::NSInteger PictureChooserVC::numberOfRowsInSection(pf::UITableView&, pf::NSInteger) {
    return static_cast<pf::NSInteger>(m_entries.size());
}

pf::UITableViewCellPtr PictureChooserVC::cellForRowAtIndexPath(pf::UITableView& table, pf::NSIndexPath indexPath) {
    auto cell = table.dequeueReusableCellWithIdentifier("picture", indexPath);
    // The row count comes from m_entries.size(), so at() stays in range for the rows the table
    // asks for.
    const auto& entry = m_entries.at(static_cast<std::size_t>(indexPath.row));
    cell->textLabel()->setText(entry.name);
    cell->detailTextLabel()->setText(entry.folder);
    return cell;
}

void PictureChooserVC::didSelectRowAtIndexPath(pf::UITableView&, pf::NSIndexPath indexPath) {
    const auto row = static_cast<std::size_t>(indexPath.row);
    // A negative row would cast to a huge size_t, so both bounds are checked before indexing.
    if (indexPath.row < 0 || row >= m_entries.size()) return;
    finish(m_entries[row].path);
}

bool PictureChooserVC::cancelOperation() {
    // Returning false when not presented leaves the key to whatever handles it next.
    if (!presentingViewController()) return false;
    // While it slides in or out the key changes nothing, and goes to nothing behind it either.
    if (isAppeared()) finish(std::nullopt);
    return true;
}

void PictureChooserVC::finish(const std::optional<std::string>& path) {
    // The answer is moved out and explicitly cleared, since a moved-from std::function has no
    // promised state. A second tap, cancel or Escape during the dismissal then finds it empty and
    // stops here.
    if (!m_answer) return;  // answered already
    auto answer = std::move(m_answer);
    m_answer = nullptr;
    dismissViewControllerAnimated(true);
    answer(path);
}

}  // namespace program
