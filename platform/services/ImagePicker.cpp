/*
 * Picks a picture either through a chooser supplied from outside (desktop) or through calls made
 * by a test (fake). Every completion, whether a picture or nothing, is posted to the main queue
 * and never called inline. The desktop picker asks the chooser for a path, then reads and decodes
 * the file on its own work queue before posting the result. The fake stores the completion until
 * pick or cancel completes it.
 */
#include "platform/services/ImagePicker.h"

#include <QImage>
#include <limits>

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/RunLoop.h"

namespace pf {

namespace {
bool decodes(const Bytes& data) {
    // QImage::loadFromData takes an int length, so empty data and data longer than the largest int
    // are refused before the cast.
    if (data.empty() || data.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return false;
    QImage image;
    return image.loadFromData(data.data(), static_cast<int>(data.size())) && !image.isNull();
}
}  // namespace

bool DesktopImagePicker::isSourceAvailable(ImagePickerSource source) const {
    return source != ImagePickerSource::Camera && static_cast<bool>(m_chooser);
}

void DesktopImagePicker::present(ImagePickerSource source, bool, Completion completion) {
    if (!isSourceAvailable(source)) {
        MainQueue::async([completion] { completion(std::nullopt); });
        return;
    }
    // Only a weak reference reaches the chooser callback, which may run after the picker is gone.
    // A failed lock then answers nothing instead of touching m_queue.
    std::weak_ptr<bool> alive = m_alive;
    m_chooser([this, alive, completion](const std::optional<std::string>& path) {
        if (!path || !alive.lock()) {
            MainQueue::async([completion] { completion(std::nullopt); });
            return;
        }
        std::string file = *path;
        m_queue.async([file, completion] {
            auto data = FileUtil::readFile(file);
            std::optional<PickedImage> picked;
            // No editing tool on the desktop: the edited picture is the chosen one.
            if (data && decodes(*data)) picked = PickedImage{*data, *data};
            MainQueue::async([completion, picked] { completion(picked); });
        });
    });
}

void FakeImagePicker::present(ImagePickerSource source, bool allowsEditing, Completion completion) {
    ++presentCount;
    lastSource = source;
    lastAllowsEditing = allowsEditing;
    if (!isSourceAvailable(source)) {
        MainQueue::async([completion] { completion(std::nullopt); });
        return;
    }
    m_pending = std::move(completion);
}

bool FakeImagePicker::pick(Bytes picture, Bytes edited) {
    if (!m_pending) return false;
    auto completion = std::move(m_pending);
    m_pending = nullptr;
    if (edited.empty()) edited = picture;
    PickedImage picked{std::move(picture), std::move(edited)};
    MainQueue::async([completion, picked] { completion(picked); });
    return true;
}

bool FakeImagePicker::cancel() {
    if (!m_pending) return false;
    auto completion = std::move(m_pending);
    m_pending = nullptr;
    MainQueue::async([completion] { completion(std::nullopt); });
    return true;
}

}  // namespace pf
