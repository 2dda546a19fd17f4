/*
 * Checks that remote pictures reach image views and button states through the shared view image
 * loader. Each target shows its placeholder at once and the downloaded picture later, while a
 * download that fails leaves the placeholder in place. Readiness is judged by polling the views
 * together with the loader's count of running downloads.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/foundation/FileUtil.h"
#include "platform/net/HttpRequestCentre.h"
#include "platform/net/UIImageView+RemoteImage.h"
#include "tests/platform/net/NetFixture.h"

using testsupport::Fault;

// Image views and buttons load through the shared loader (the sandbox root is this test's).
class ViewImageTest : public NetTest {
protected:
    // Decodes a picture from the fake server's fixture folder; a file that cannot be read gives
    // nullptr.
    pf::UIImagePtr picture(const char* name) {
        auto bytes = pf::FileUtil::readFile(testsupport::FakeApiServer::defaultFixturesDir() + "/images/" + name);
        return bytes ? pf::UIImage::imageWithData(*bytes) : nullptr;
    }
};

TEST_F(ViewImageTest, ImageViewsAndButtonStatesShowPlaceholderThenPicture) {
    auto placeholder = picture("sample.png");
    ASSERT_TRUE(placeholder);
    auto view = std::make_shared<pf::UIImageView>();
    auto failing = std::make_shared<pf::UIImageView>();
    auto button = std::make_shared<pf::UIButton>();
    // A 404 for this path lets the failing view show what a failed download leaves behind.
    server.setFault("/images/missing.png", "", Fault::httpError(404));

    pf::setImageWithURL(*view, server.url("/images/goods2.png"), placeholder);
    pf::setImageWithURL(*failing, server.url("/images/missing.png"), placeholder);
    pf::setBackgroundImageWithURL(*button, server.url("/images/banner1.jpg"), pf::UIControlStateNormal, placeholder);
    pf::setImageWithURL(*button, server.url("/images/goods3.png"), pf::UIControlStateNormal);
    // The placeholder is already set on return, before any download ends.
    EXPECT_EQ(view->image(), placeholder);
    EXPECT_EQ(button->backgroundImageForState(pf::UIControlStateNormal), placeholder);

    // Waiting for the download count to reach zero also waits out the failing request, so its
    // placeholder check below sees the final state.
    ASSERT_TRUE(waitUntil([&] {
        return view->image() != placeholder && button->backgroundImageForState(pf::UIControlStateNormal) != placeholder &&
               button->imageForState(pf::UIControlStateNormal) && pf::viewImageLoader().downloadCount() == 0;
    }));
    ASSERT_TRUE(view->image());
    // The pixel widths tell which downloaded picture each target ended up with.
    EXPECT_EQ(view->image()->pixelWidth(), 300);
    EXPECT_EQ(button->backgroundImageForState(pf::UIControlStateNormal)->pixelWidth(), 750);
    EXPECT_EQ(failing->image(), placeholder);
}
