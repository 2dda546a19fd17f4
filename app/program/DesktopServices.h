#pragma once
// What the desktop offers in place of a phone's outside apps, installed by the program at
// start-up: the messaging app's share is confirmed or cancelled in an alert that shows the
// message, and the picture album is a chooser screen listing the picture files of the user's
// Pictures folder and of the sandbox's Documents folder.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/UIButton.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"

namespace program {

// Gives the desktop messaging app and image picker (when those are the installed services)
// their way of asking the user. Call before launching; harmless again.
void installDesktopServices();

// The folders the chooser lists: $XDG_PICTURES_DIR (else ~/Pictures) and the sandbox Documents.
std::vector<std::string> pictureFolders();

// A screen listing the picture files (png, jpg, jpeg, gif) of some folders, newest first. A tap
// on a row answers its path; "取消" answers nothing. Either way the screen goes and answers once.
class PictureChooserVC : public pf::UIViewController,
                         public pf::UITableViewDataSource,
                         public pf::UITableViewDelegate {
    PF_OBJECT(PictureChooserVC, pf::UIViewController)
public:
    using Answer = std::function<void(const std::optional<std::string>& path)>;
    struct Entry {
        std::string path;
        std::string name;
        std::string folder;
    };
    static constexpr const char* kTitle = "选择图片";
    static constexpr const char* kCancelTitle = "取消";

    void setUp(std::vector<std::string> folders, Answer answer);
    // Lists the folders off the main thread; the table fills when the list arrives.
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    const std::vector<Entry>& entries() const { return m_entries; }
    bool isListed() const { return m_listed; }
    pf::UITableView* tableView() const { return m_table.get(); }
    pf::UIButton* cancelButton() const { return m_cancel.get(); }

    // The picture files of the folders, newest first (ties by name). Runs off the main thread.
    static std::vector<Entry> listPictures(const std::vector<std::string>& folders);

    pf::NSInteger numberOfRowsInSection(pf::UITableView&, pf::NSInteger) override;
    pf::UITableViewCellPtr cellForRowAtIndexPath(pf::UITableView&, pf::NSIndexPath indexPath) override;
    void didSelectRowAtIndexPath(pf::UITableView&, pf::NSIndexPath indexPath) override;
    // Escape closes the chooser as its cancel button does.
    bool cancelOperation() override;

private:
    void finish(const std::optional<std::string>& path);
    std::vector<std::string> m_folders;
    Answer m_answer;
    std::vector<Entry> m_entries;
    bool m_listed = false;
    std::shared_ptr<pf::UIView> m_bar;
    std::shared_ptr<pf::UILabel> m_titleLabel;
    std::shared_ptr<pf::UIButton> m_cancel;
    std::shared_ptr<pf::UITableView> m_table;
};

}  // namespace program
