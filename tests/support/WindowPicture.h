#pragma once
// Pictures of the window for screen tests: written at two pixels per point into a folder named
// by an environment variable (to look at them) or a temporary one, and checked to have the
// window's size and not to be one flat colour (a screen that drew nothing). Header-only.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "platform/ui/UIImage.h"
#include "tests/support/TouchDriver.h"

namespace pf::test {

class WindowPictures {
public:
    WindowPictures(const char* folderVariable, const char* fallbackName) {
        const char* dir = std::getenv(folderVariable);
        m_folder = dir && *dir ? std::filesystem::path(dir) : std::filesystem::temp_directory_path() / fallbackName;
        std::filesystem::create_directories(m_folder);
    }

    void shoot(TouchDriver& driver, const std::string& name, int pixelWidth, int pixelHeight) const {
        // Written under a name of this process's own and then moved into place, so two runs of
        // the same test at once never read each other's half-written picture.
        const auto path = (m_folder / (name + ".png")).string();
        const auto own = path + "." + std::to_string(::getpid()) + ".png";
        ASSERT_TRUE(driver.snapshot(own, nullptr, 2));
        auto picture = UIImage::imageWithContentsOfFile(own);
        std::error_code ec;
        std::filesystem::rename(own, path, ec);
        ASSERT_TRUE(picture);
        EXPECT_EQ(pixelWidth, picture->pixelWidth());
        EXPECT_EQ(pixelHeight, picture->pixelHeight());
        const unsigned corner = picture->pixel(0, 0);
        bool varied = false;
        for (int y = 0; y < picture->pixelHeight() && !varied; y += 13)
            for (int x = 0; x < picture->pixelWidth() && !varied; x += 13) varied = picture->pixel(x, y) != corner;
        EXPECT_TRUE(varied) << name;
    }

private:
    std::filesystem::path m_folder;
};

}  // namespace pf::test
