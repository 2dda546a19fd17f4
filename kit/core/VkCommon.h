#pragma once
// The kit's bag of class methods that belong to no other module. It has no instances.
//
// Date formatters: each thread keeps its own three, created on first request and never shared
// between threads, so date texts never build a formatter per call. All three have fixed
// formats, so they use the POSIX locale and the Gregorian calendar: user settings cannot change
// what they write or read. Each call hands the formatter back with its initial settings, so
// one call site that reconfigures it (the working formatter's format and time zone, say) does
// not leak those settings to the next.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/DateFormatter.h"
#include "platform/runtime/Object.h"

namespace pf {
class ProgressOverlay;
class UIImage;
class UIViewController;
}

namespace vk {

// A range in a text, in UTF-16 units as the platform's strings count; `location` is kNotFound
// when nothing was found.
struct VkRange {
    static constexpr std::size_t kNotFound = std::numeric_limits<std::size_t>::max();
    std::size_t location = kNotFound;
    std::size_t length = 0;
    bool found() const { return location != kNotFound; }
    friend bool operator==(const VkRange&, const VkRange&) = default;
};

class VkCommon {
public:
    VkCommon() = delete;

    // "yyyy-MM-dd HH:mm:ss" in the device's time zone.
    static pf::DateFormatter& dateFormatter();
    // The working formatter call sites reconfigure: "yyyy-MM-dd HH:mm:ss" in the device's time
    // zone when handed out.
    static pf::DateFormatter& dateFormatterTemp();
    // "yyyy-MM-dd'T'HH:mm:ss.SSS'Z'" in UTC.
    static pf::DateFormatter& dateFormatterByUTC();

    // ----- identifiers -----
    // A new random (version 4) UUID: 36 characters, upper-case hexadecimal digits in groups of
    // 8, 4, 4, 4 and 12 joined by "-".
    static std::string UUID();
    // The same without the "-": 32 hexadecimal digits.
    static std::string UUIDWithoutMinus();

    // ----- paths and folders (nothing is created) -----
    // Kind 1: Documents + "/" + name; 2: the temporary folder + "/" + name; 3 and 4: the
    // application's resource "name.ext"; any other kind, or a missing resource: nothing.
    static std::optional<std::string> dataFilePath(std::string_view name, int kind);
    // "<folder>/<name>", or the folder itself for an empty name.
    static std::string dataFileAppPath(std::string_view name = {});
    static std::string dataFileDocPath(std::string_view name = {});
    // <Library>/Preference (singular), <Library>/Caches, <Library>/tmp.
    static std::string dataFileLibPrefPath(std::string_view name = {});
    static std::string dataFileLibCachePath(std::string_view name = {});
    static std::string dataFileTmpPath(std::string_view name = {});
    // Creates the folder with its parents when nothing is there; a failure is logged.
    static void createDirectoryAtPath(const std::string& path);

    // ----- text -----
    // "\u" escapes decoded; nothing when the text does not read.
    static std::optional<std::string> replaceUnicode(std::string_view text);
    // Marker scan over the text from position `pointStart`: finds `mark`, then a `start`
    // and an `end` text around it. Operation 1: `start` before or at the mark, `end` after it;
    // 2: both after the mark; 3: both before it. Literal searches; the range runs from the
    // beginning of `start` to the end of `end`, or is not found.
    static VkRange rangeOfString(std::string_view text, std::int32_t pointStart, std::string_view start,
                                 std::string_view end, std::string_view mark, int operation);
    // Without a mark nothing is found.
    static VkRange rangeOfString(std::string_view text, std::int32_t pointStart, std::string_view start,
                                 std::string_view end, int operation);
    // Every range the marker scan finds, scanning on from the end of each one (from position 0:
    // `pointStart` has no effect); the block gets each range's location and length.
    static std::vector<VkRange> rangeArrayOfString(
        std::string_view text, std::int32_t pointStart, std::string_view start, std::string_view end,
        std::string_view mark, int operation,
        const std::function<void(std::size_t location, std::size_t length)>& everyStringExecuteBlock = {});
    // The text inside the next element "<key>...</key>" (no attributes) from `location`, or,
    // for -1, from where the previous call ended (process-wide); after the last element the
    // walk starts again from the top. Not for concurrent use.
    static std::optional<std::string> getValueInANonAttributeXMLNode(std::string_view xml, std::string_view key,
                                                                     std::int32_t location);
    // Ranges and texts of every match of the pattern; empty when the pattern
    // does not compile.
    static std::vector<VkRange> analyseStringToRange(std::string_view text, std::string_view pattern);
    static std::vector<std::string> analyseString(std::string_view text, std::string_view pattern);
    // Every "'" doubled.
    static std::string StringForSQL(std::string_view text);
    // -1, 0 or 1 as the old version orders before, equal to or after the new one, digit runs
    // compared as numbers ("1.9" before "1.10").
    static int compareVersionFromOldVersion(std::string_view oldVersion, std::string_view newVersion);

    // ----- system -----
    // Logs "mark: <mark>\nused: U free: F total: T" in units of 100,000 bytes, from /proc.
    static void printUsedAndFreeMemoryWithMark(std::string_view mark);
    static void shareToTwitterWithStr(std::string_view, std::string_view, std::string_view, const void*) {}
    // The key window's root controller followed through the controllers it presents, up to
    // the last one; null without a key window or root controller. Main thread.
    static std::shared_ptr<pf::UIViewController> topMostController();
    // Hands the address (a text or an address value) to the platform to open.
    static bool openURL(const pf::Value& address);
    // A platform alert with one cancel button, no delegate.
    static void showAlertViewTitle(std::string title, std::string message, std::string cancelButtonTitle);

    // ----- the shared progress overlay (main thread; calls from elsewhere are carried over) --
    // Shows the one overlay of the process on the controller's view, covering it (dimmed when
    // `dimBG`): text mode with the title and message when either is given, custom-view mode
    // with the image in an image view above the texts when an image is given (else the mode it
    // had), hidden after `delay` seconds when above 0. Null without a controller.
    static std::shared_ptr<pf::ProgressOverlay> showProgressOverlayTitle(const std::string& title,
                                                                        const std::string& msg,
                                                                        const std::shared_ptr<pf::UIImage>& image,
                                                                        bool dimBG, float delay,
                                                                        const std::shared_ptr<pf::UIViewController>& vc);
    // The same on the top-most controller.
    static std::shared_ptr<pf::ProgressOverlay> showProgressOverlayTitle(const std::string& title,
                                                                        const std::string& msg,
                                                                        const std::shared_ptr<pf::UIImage>& image,
                                                                        bool dimBG, float delay);
    // Spinner mode with both texts, until hidden; dimmed when `dimBG`.
    static std::shared_ptr<pf::ProgressOverlay> showProgressOverlayModeIndeterminateTitle(const std::string& title,
                                                                                         const std::string& msg,
                                                                                         bool dimBG);
    // Shows the overlay while the work block runs on a background queue, then hides it and
    // runs the finish block on the main thread. Neither block may be empty (null is answered).
    static std::shared_ptr<pf::ProgressOverlay> showProgressOverlayTitle(
        const std::string& title, const std::string& msg, bool dimBG,
        std::function<void(const std::shared_ptr<pf::ProgressOverlay>&)> executeBlock,
        std::function<void()> finishBlock);
    static void hiddenProgressOverlay();
    // The shared overlay; null until a shortcut made it.
    static std::shared_ptr<pf::ProgressOverlay> progressOverlay();

    // ----- database -----
    // Adds to the table of the database file a TEXT column for every property of the record's
    // class that the table lacks, in one transaction; true when the table has them all
    // afterwards (no statement runs when nothing is missing), false when the database or the
    // table cannot be read or a column cannot be added (nothing is then changed). A table with
    // more columns than the record has properties is left as it is and answers true, even when
    // some property has no column.
    static bool updateTable(std::string_view table, const std::string& dbPath, const pf::Object& object);
};

}  // namespace vk
