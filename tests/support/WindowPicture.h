#pragma once
// Pictures of the window for screen tests: written at two pixels per point into a folder named
// by an environment variable (kept, to look at them) or a temporary one (removed with the
// pictures), and checked to have the window's size and not to be one flat colour (a screen that
// drew nothing). Header-only.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <unistd.h>

#include "platform/ui/UIImage.h"
#include "tests/support/TestSandbox.h"
#include "tests/support/TouchDriver.h"

namespace pf::test {

// Where pictures go: the folder an environment variable names, kept; else a temporary one,
// removed with the pictures when this goes.
class PictureFolder {
public:
    PictureFolder(const char* variable, const char* fallbackName) {
        const char* dir = std::getenv(variable);
        if (dir && *dir) {
            m_path = dir;
            std::filesystem::create_directories(m_path);
        } else {
            m_temporary.emplace(fallbackName);
            m_path = m_temporary->path();
        }
    }
    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::optional<testsupport::TempFolder> m_temporary;
    std::filesystem::path m_path;
};

class WindowPictures {
public:
    WindowPictures(const char* folderVariable, const char* fallbackName) : m_folder(folderVariable, fallbackName) {}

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
    PictureFolder m_folder;
};

}  // namespace pf::test
