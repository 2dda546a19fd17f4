// The desktop's stand-ins for outside apps as the program installs them: the share confirmed or
// cancelled in an alert showing the message, and the picture chooser screen handing in a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>

#include "app/AppDelegate.h"
#include "app/program/DesktopServices.h"
#include "app/program/ProgramClasses.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIImage.h"
#include "tests/app/AppFixture.h"

namespace {

namespace fs = std::filesystem;

class DesktopServicesTest : public apptest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        program::registerAllClasses();
        // Set before installDesktopServices and before the delegate launches further down, so both
        // run with it already in the environment.
        setenv(app::kMessagingAppIdVariable, "wx0123456789abcdef", 1);
        // The desktop services, as the program has them, instead of the fixture's doubles.
        desktopMessaging = std::make_shared<pf::DesktopMessagingApp>();
        desktopPicker = std::make_shared<pf::DesktopImagePicker>();
        pf::Services::setMessaging(desktopMessaging);
        pf::Services::setImagePicker(desktopPicker);
        // The album folder lives inside the sandbox, and XDG_PICTURES_DIR points at it. Files
        // written there by writePicture are therefore the ones the chooser lists.
        pictures = fs::path(sandboxRoot()) / "Pictures";
        fs::create_directories(pictures);
        setenv("XDG_PICTURES_DIR", pictures.c_str(), 1);
        program::installDesktopServices();

        // registerAllClasses above must run first, because the delegate is created through its
        // class name. An ASSERT failure here only leaves SetUp; it does not abort the test body.
        delegate = std::dynamic_pointer_cast<app::AppDelegate>(pf::Class::named("AppDelegate")->create());
        ASSERT_TRUE(delegate);
        pf::UIApplication::sharedApplication()->delegate = delegate;
        // The delegate gets the fixture's window before didFinishLaunchingWithOptions, so the
        // launch builds its screens in the window the driver inspects.
        delegate->window = ui().windowPtr();
        ASSERT_TRUE(delegate->didFinishLaunchingWithOptions(pf::Dict()));
        ui().runUntilIdle();
        advance(0.1);
        // The home tab's launch replies come in first: its advertisement, added to the window
        // when its reply is handled, would otherwise lie over a chooser opened before that.
        ASSERT_TRUE(waitForRequests());
    }
    void TearDown() override {
        // The shared application's reference to the delegate is dropped before the fixture tears
        // down, so no delegate survives into the next test.
        if (auto application = pf::UIApplication::sharedApplication()) application->delegate.reset();
        delegate.reset();
        AppTest::TearDown();
    }

    // The newest visible alert is the last one in the list; this returns nullptr when no alert is
    // showing.
    std::shared_ptr<pf::UIAlertView> shareAlert() {
        auto alerts = pf::UIAlertView::visibleAlerts();
        return alerts.empty() ? nullptr : alerts.back();
    }
    // The message sent is fixed, and the alert built from it is expected to show the title,
    // description and URL joined by newlines. The 0.5 s advance lets the alert appear.
    void share() {
        pf::WebPageMessage message;
        message.title = "我刚抢到10枚金币，快来一起抢红包！";
        message.description = "天天有大奖";
        message.webpageUrl = "http://127.0.0.1/share/10086";
        ASSERT_TRUE(pf::Services::messaging().sendWebPage(message));
        advance(0.5);
    }

    // A picture file of the given colour, written `age` seconds ago.
    fs::path writePicture(const fs::path& folder, const std::string& name, const pf::UIColorPtr& colour, int age) {
        // The picture is a decodable 4×4 PNG, so only the file's name and modification time differ
        // between pictures.
        const auto bytes = pf::UIImage::imageWithColor(*colour, {4, 4})->pngData();
        const fs::path path = folder / name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        // Backdating by `age` seconds controls the listing order. For example, ages 10, 100, 300
        // and 1000 list in that order.
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(age));
        return path;
    }
    std::shared_ptr<program::PictureChooserVC> presentedChooser() {
        auto* top = ui().window().topmostViewController();
        // Returns nullptr when nothing is on top or the top screen is not a chooser.
        return top ? std::dynamic_pointer_cast<program::PictureChooserVC>(top->shared_from_this()) : nullptr;
    }
    // Presents the album and waits for the chooser's list.
    std::shared_ptr<program::PictureChooserVC> openAlbum() {
        // The completion records every answer, including an empty one, so a cancel or an
        // undecodable file leaves `picked` empty and `answered` true.
        pf::Services::imagePicker().present(pf::ImagePickerSource::PhotoLibrary, true,
                                            [this](const std::optional<pf::PickedImage>& image) {
                                                answered = true;
                                                picked = image;
                                            });
        advance(0.5);
        auto chooser = presentedChooser();
        // A missing chooser is returned as nullptr without waiting. A chooser whose list never
        // arrives also gives nullptr.
        if (chooser && !waitUntil([&] { return chooser->isListed(); })) return nullptr;
        advance(0.1);
        return chooser;
    }

    std::shared_ptr<app::AppDelegate> delegate;
    std::shared_ptr<pf::DesktopMessagingApp> desktopMessaging;
    std::shared_ptr<pf::DesktopImagePicker> desktopPicker;
    fs::path pictures;
    // Tests reset these before each presentation; openAlbum itself never clears them.
    bool answered = false;
    std::optional<pf::PickedImage> picked;
};

TEST_F(DesktopServicesTest, AShareShowsTheMessageAndIsCreditedWhenConfirmed) {
    // A saved user with a token comes before the share. Confirming is then expected to send
    // exactly one doshare request.
    auto record = pf::make<app::CreateguestMolde>();
    record->setToken(pf::Value("sample-token-0001"));
    app::Utility::setSaveUserInfo(record);
    share();
    auto alert = shareAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ("分享到朋友圈", alert->title);
    EXPECT_EQ("我刚抢到10枚金币，快来一起抢红包！\n天天有大奖\nhttp://127.0.0.1/share/10086", alert->message);
    EXPECT_EQ("取消", alert->buttonTitleAtIndex(alert->cancelButtonIndex()));
    ASSERT_TRUE(driver().findByText("分享"));
    driver().tapView(driver().findByText("分享"));
    ASSERT_TRUE(waitUntil([&] { return app::ToastView::lastText() == app::AppDelegate::kShareCreditedText; }));
    // The credit is checked on the server side too: one doshare call for one confirmed share.
    EXPECT_EQ(1u, server.requestCount("/user.php", "doshare"));
    advance(0.5);
    // The alert fades after the tap, so visibility is checked only after another half second.
    EXPECT_FALSE(alert->isVisible());
}

TEST_F(DesktopServicesTest, ACancelledShareFailsWithoutACredit) {
    share();
    ASSERT_TRUE(shareAlert());
    driver().tapView(driver().findByText("取消"));
    ui().runUntilIdle();
    advance(0.5);
    EXPECT_EQ(app::AppDelegate::kShareFailedText, app::ToastView::lastText());
    // Cancelling sends nothing to the server and shows the failure toast instead.
    EXPECT_EQ(0u, server.requestCount("/user.php", "doshare"));
}

TEST_F(DesktopServicesTest, TheAlbumListsPicturesNewestFirstAndHandsInTheTappedOne) {
    EXPECT_FALSE(pf::Services::imagePicker().isSourceAvailable(pf::ImagePickerSource::Camera));
    EXPECT_TRUE(pf::Services::imagePicker().isSourceAvailable(pf::ImagePickerSource::PhotoLibrary));
    writePicture(pictures, "old.png", pf::UIColor::redColor(), 300);
    const fs::path newest = writePicture(pictures, "new.PNG", pf::UIColor::blueColor(), 10);
    // The Documents folder is listed alongside Pictures: doc.gif, 100 s old, falls between the two
    // Pictures files.
    writePicture(pf::Sandbox::documentsPath(), "doc.gif", pf::UIColor::greenColor(), 100);
    // notes.txt is left out for its extension, and folder.jpg for being a directory. broken.jpg is
    // listed by name even though it cannot decode.
    std::ofstream(pictures / "notes.txt") << "not a picture";
    fs::create_directories(pictures / "folder.jpg");
    std::ofstream(pictures / "broken.jpg") << "not a picture either";
    fs::last_write_time(pictures / "broken.jpg", fs::file_time_type::clock::now() - std::chrono::seconds(1000));

    auto chooser = openAlbum();
    ASSERT_TRUE(chooser);
    std::vector<std::string> names;
    for (const auto& entry : chooser->entries()) names.push_back(entry.name);
    // Newest first by modification time. new.PNG (10 s) shows that extension matching ignores
    // case, and broken.jpg (1000 s) comes last.
    EXPECT_EQ((std::vector<std::string>{"new.PNG", "doc.gif", "old.png", "broken.jpg"}), names);
    auto cell = chooser->tableView()->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(cell);
    EXPECT_EQ("new.PNG", cell->textLabel()->text());

    driver().tapView(cell.get());
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    ASSERT_TRUE(picked);
    // The handed-in bytes are the file's own, and `edited` equals `original` even though editing
    // was allowed.
    EXPECT_EQ(pf::FileUtil::readFile(newest.string()), picked->original);
    EXPECT_EQ(picked->original, picked->edited);
    advance(0.5);
    EXPECT_FALSE(presentedChooser());

    // A file that does not decode hands in nothing.
    answered = false;
    chooser = openAlbum();
    ASSERT_TRUE(chooser);
    // Row 3 is broken.jpg in the order checked above.
    driver().tapView(chooser->tableView()->cellForRowAtIndexPath({0, 3}).get());
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    EXPECT_FALSE(picked);
}

// The cancel button and the Escape key close the chooser alike.
TEST_F(DesktopServicesTest, CancellingTheAlbumHandsInNothing) {
    writePicture(pictures, "a.jpg", pf::UIColor::redColor(), 5);
    // Each entry pairs a trace label with a way of closing the chooser that reports whether the
    // driver found its target.
    const std::pair<const char*, std::function<bool()>> ways[] = {
        {"取消", [&] { return driver().tapId("pictureChooser.cancel"); }},
        {"Escape", [&] { return driver().pressEscape(); }},
    };
    for (const auto& [way, cancel] : ways) {
        SCOPED_TRACE(way);
        answered = false;
        // Both records are reset on every pass, so the second way cannot pass on the first way's
        // answer.
        picked.reset();
        auto chooser = openAlbum();
        ASSERT_TRUE(chooser);
        // Only a.jpg is expected, so the chooser really listed before it is cancelled.
        ASSERT_EQ(1u, chooser->entries().size());
        ASSERT_TRUE(cancel());
        ASSERT_TRUE(waitUntil([&] { return answered; }));
        EXPECT_FALSE(picked);
        advance(0.5);
        // After the 0.5 s advance the chooser must be gone, not merely answered.
        EXPECT_FALSE(presentedChooser());
    }
}

}  // namespace
