#pragma once
// The image picker: a picture from the saved-photos album or the camera, optionally edited. The
// desktop has no camera and says so; its album is a file chooser that the UI layer provides.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/WorkQueue.h"
#include "platform/runtime/Value.h"

namespace pf {

enum class ImagePickerSource { PhotoLibrary = 0, Camera = 1, SavedPhotosAlbum = 2 };

struct PickedImage {
    Bytes original;  // encoded picture bytes as chosen
    Bytes edited;    // after editing; the original when no editing happened
};

class ImagePicker {
public:
    // Nothing: the user cancelled (or the source is not available). Main thread.
    using Completion = std::function<void(const std::optional<PickedImage>&)>;
    virtual ~ImagePicker() = default;
    virtual bool isSourceAvailable(ImagePickerSource source) const = 0;
    virtual void present(ImagePickerSource source, bool allowsEditing, Completion completion) = 0;
};

// Desktop: a file chooser for pictures (provided by the UI layer through `setChooser`); the chosen
// file is read off the main thread and must decode as a picture. No camera.
class DesktopImagePicker final : public ImagePicker {
public:
    // Asks the user for a file; answers the path, or nothing when cancelled.
    using Chooser = std::function<void(std::function<void(const std::optional<std::string>& path)>)>;
    void setChooser(Chooser chooser) { m_chooser = std::move(chooser); }
    bool isSourceAvailable(ImagePickerSource source) const override;
    void present(ImagePickerSource source, bool allowsEditing, Completion completion) override;

private:
    Chooser m_chooser;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    WorkQueue m_queue{"image-picker"};
};

// Test double: the test hands in a picture or cancels.
class FakeImagePicker final : public ImagePicker {
public:
    bool isSourceAvailable(ImagePickerSource source) const override {
        return source == ImagePickerSource::Camera ? cameraAvailable : true;
    }
    void present(ImagePickerSource source, bool allowsEditing, Completion completion) override;
    bool isPresented() const { return static_cast<bool>(m_pending); }
    // Completes the presented picker (on the main queue); false when none is presented.
    bool pick(Bytes picture, Bytes edited = {});
    bool cancel();

    bool cameraAvailable = false;
    std::optional<ImagePickerSource> lastSource;
    bool lastAllowsEditing = false;
    int presentCount = 0;

private:
    Completion m_pending;
};

}  // namespace pf
