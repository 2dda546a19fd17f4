/*
 * Builds view trees from JSON descriptions found by name under the resource folder. Each
 * description becomes a view of its registered class. Common keys are applied first, then keys for
 * labels, buttons, image views and text fields, then free-form properties, subviews and finally
 * the outlet. Small helpers turn loose JSON values into colours, fonts, alignments and content
 * modes, and give a default or null for anything they don't recognise. loadInterfaceFile reads the
 * file again on every call. loadViewWithOwnOutlets builds from a cache of first descriptions
 * guarded by a mutex, and gathers outlets in a collector object so they can be set on the finished
 * view itself.
 */
#include "platform/ui/InterfaceFile.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>

#include "platform/foundation/Json.h"
#include "platform/ui/Resources.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UICollectionView.h"
#include "platform/ui/UIControls.h"
#include "platform/ui/RadioButton.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/UISegmentedControl.h"
#include "platform/ui/UIToolbar.h"

namespace pf {

// Called at the start of every build, so each class listed here can be named by a description
// without any earlier setup.
void registerUIClasses() {
    for (const Class* c :
         {&UIView::staticClass(), &UILabel::staticClass(), &UIButton::staticClass(), &UIImageView::staticClass(),
          &UIControl::staticClass(), &UIWindow::staticClass(), &UIViewController::staticClass(),
          &UINavigationController::staticClass(), &UITabBarController::staticClass(), &UITextField::staticClass(),
          &UITextView::staticClass(), &UIScrollView::staticClass(), &UITableView::staticClass(),
          &UITableViewCell::staticClass(), &UICollectionView::staticClass(), &UICollectionViewCell::staticClass(),
          &UISwitch::staticClass(), &UIPageControl::staticClass(), &UIActivityIndicatorView::staticClass(),
          &RadioButton::staticClass(), &ProgressOverlay::staticClass(), &UIToolbar::staticClass(),
          &UISegmentedControl::staticClass()})
        Class::registerClass(*c);
}

namespace {

// Each caller takes an empty result to mean that there is no file for the name.
std::string pathFor(std::string_view name) {
    // Names come from class names; anything that could leave the folder finds nothing.
    if (name.empty() || name.find('/') != std::string_view::npos || name.find("..") != std::string_view::npos) return {};
    return resourcePath("ui/" + std::string(name) + ".json");
}

// Accepts [r, g, b] or [r, g, b, a] with alpha 1 by default, one of three colour words, or six or
// eight hex digits with an optional leading '#'. Anything else gives null, and callers then leave
// that colour as it is.
UIColorPtr colorOf(const Value& v) {
    if (v.isArray()) {
        return UIColor::colorWithRGBA(v.at(0).doubleValue(), v.at(1).doubleValue(), v.at(2).doubleValue(),
                                      v.count() > 3 ? v.at(3).doubleValue() : 1.0);
    }
    std::string s = v.text();
    if (s.empty()) return nullptr;
    if (s == "clear") return UIColor::clearColor();
    if (s == "white") return UIColor::whiteColor();
    if (s == "black") return UIColor::blackColor();
    if (s[0] == '#') s.erase(0, 1);
    if (s.size() != 6 && s.size() != 8) return nullptr;
    unsigned long n = 0;
    // Text that stoul cannot parse at all throws, and that is turned into null here instead of
    // escaping from the build.
    try {
        n = std::stoul(s, nullptr, 16);
    } catch (...) {
        return nullptr;
    }
    // Six digits carry no alpha, so an opaque FF byte is appended to make every value RRGGBBAA:
    // '#FF8000' becomes 0xFF8000FF, which gives red 1, green 128/255, blue 0 and alpha 1.
    if (s.size() == 6) n = (n << 8) | 0xFF;
    return UIColor::colorWithRGBA(((n >> 24) & 0xFF) / 255.0, ((n >> 16) & 0xFF) / 255.0, ((n >> 8) & 0xFF) / 255.0,
                                  (n & 0xFF) / 255.0);
}

// A bare number is a system font size. A dictionary chooses by name, with size 17 when none is
// given, and 'System', 'Bold' and 'BoldSystem' map to the system fonts. Text is a size, optionally
// after 'bold:'. Empty text gives null.
UIFontPtr fontOf(const Value& v) {
    if (v.isNumber()) return UIFont::systemFontOfSize(v.doubleValue());
    if (v.isDict()) {
        const std::string name = v["name"].text();
        const double size = v["size"].isNumber() ? v["size"].doubleValue() : 17;
        if (name.empty() || name == "System") return UIFont::systemFontOfSize(size);
        if (name == "Bold" || name == "BoldSystem") return UIFont::boldSystemFontOfSize(size);
        return UIFont::fontWithName(name, size);
    }
    const std::string s = v.text();
    // 'bold:17' gives the bold system font at 17: the text after the five-character prefix is read
    // through Value's doubleValue.
    if (s.rfind("bold:", 0) == 0) return UIFont::boldSystemFontOfSize(Value(s.substr(5)).doubleValue());
    if (!s.empty()) return UIFont::systemFontOfSize(Value(s).doubleValue());
    return nullptr;
}

// Both the names and their numeric codes work; anything not recognised means left.
NSTextAlignment alignmentOf(const Value& v) {
    const std::string s = v.text();
    if (s == "center" || s == "1") return NSTextAlignment::Center;
    if (s == "right" || s == "2") return NSTextAlignment::Right;
    return NSTextAlignment::Left;
}

UIViewContentMode contentModeOf(const Value& v) {
    // Numeric modes are clamped to 0..12 before the cast, so -1 becomes 0 and 20 becomes 12; names
    // not recognised fall back to scale-to-fill.
    if (v.isNumber()) return static_cast<UIViewContentMode>(std::clamp(v.intValue(), 0, 12));
    const std::string s = v.text();
    if (s == "scaleAspectFit") return UIViewContentMode::ScaleAspectFit;
    if (s == "scaleAspectFill") return UIViewContentMode::ScaleAspectFill;
    if (s == "center") return UIViewContentMode::Center;
    return UIViewContentMode::ScaleToFill;
}

// Builds one description and, recursively, its subviews; depth is 0 at the top level. Below 64
// levels of nesting, or for anything that isn't a dictionary, null is returned and the parent
// skips that child.
std::shared_ptr<UIView> build(const Value& d, Object* owner, int depth) {
    if (!d.isDict() || depth > 64) return nullptr;
    registerUIClasses();
    std::shared_ptr<UIView> view;
    const std::string cls = d["class"].text();
    // With no class a plain UIView is made; a named class is used only if it is registered, is a
    // UIView subclass and can be created.
    if (cls.empty()) {
        view = std::make_shared<UIView>();
    } else if (const Class* c = Class::named(cls); c && c->isSubclassOf(UIView::staticClass()) && c->canCreate()) {
        view = std::dynamic_pointer_cast<UIView>(c->create());
    }
    // When the class can't be made, this is reported and a plain UIView takes its place, so the
    // tree keeps its shape and the other keys still apply.
    if (!view) {
        std::fprintf(stderr, "interface file: unknown view class \"%s\"\n", cls.c_str());
        view = std::make_shared<UIView>();
    }
    // A frame with anything other than exactly four entries is ignored, and the view keeps its
    // default frame.
    const Value f = d["frame"];
    if (f.isArray() && f.count() == 4)
        view->setFrame({f.at(0).doubleValue(), f.at(1).doubleValue(), f.at(2).doubleValue(), f.at(3).doubleValue()});
    if (auto c = colorOf(d["backgroundColor"])) view->setBackgroundColor(c);
    if (auto c = colorOf(d["tintColor"])) view->setTintColor(c);
    // Each key is applied only when it is present with the expected kind of value; 'hidden',
    // 'clipsToBounds' and 'userInteractionEnabled' must be numbers, which are read through
    // boolValue.
    if (d["alpha"].isNumber()) view->setAlpha(d["alpha"].doubleValue());
    if (d["hidden"].isNumber()) view->setHidden(d["hidden"].boolValue());
    if (d["tag"].isNumber()) view->setTag(d["tag"].integerValue());
    if (d["clipsToBounds"].isNumber()) view->setClipsToBounds(d["clipsToBounds"].boolValue());
    if (d["userInteractionEnabled"].isNumber()) view->setUserInteractionEnabled(d["userInteractionEnabled"].boolValue());
    if (d["cornerRadius"].isNumber()) view->layer()->setCornerRadius(d["cornerRadius"].doubleValue());
    if (d["borderWidth"].isNumber()) view->layer()->setBorderWidth(d["borderWidth"].doubleValue());
    if (auto c = colorOf(d["borderColor"])) view->layer()->setBorderColor(c);
    if (d["autoresizingMask"].isNumber()) view->setAutoresizingMask(static_cast<unsigned>(d["autoresizingMask"].intValue()));
    if (!d["contentMode"].isNone()) view->setContentMode(contentModeOf(d["contentMode"]));
    if (d["accessibilityIdentifier"].isString()) view->setAccessibilityIdentifier(d["accessibilityIdentifier"].text());

    // The type-specific keys come after the common ones. A view that matches several casts gets
    // each block, and the label and text field blocks both read 'text', 'font', 'textColor' and
    // 'textAlignment'.
    if (auto* label = dynamic_cast<UILabel*>(view.get())) {
        if (d["text"].isString()) label->setText(d["text"].text());
        if (auto font = fontOf(d["font"])) label->setFont(font);
        if (auto c = colorOf(d["textColor"])) label->setTextColor(c);
        if (!d["textAlignment"].isNone()) label->setTextAlignment(alignmentOf(d["textAlignment"]));
        if (d["numberOfLines"].isNumber()) label->setNumberOfLines(d["numberOfLines"].intValue());
    }
    if (auto* button = dynamic_cast<UIButton*>(view.get())) {
        if (d["title"].isString()) button->setTitle(d["title"].text());
        if (auto c = colorOf(d["titleColor"])) button->setTitleColor(c);
        if (auto font = fontOf(d["font"])) button->titleLabel()->setFont(font);
        if (d["image"].isString()) button->setImage(UIImage::imageNamed(d["image"].text()));
        // 'image' sets the image for the default state, while 'selectedImage' sets it for
        // UIControlStateSelected.
        if (d["selectedImage"].isString()) button->setImage(UIImage::imageNamed(d["selectedImage"].text()), UIControlStateSelected);
        if (d["backgroundImage"].isString()) button->setBackgroundImage(UIImage::imageNamed(d["backgroundImage"].text()));
    }
    if (auto* image = dynamic_cast<UIImageView*>(view.get())) {
        if (d["image"].isString()) image->setImage(UIImage::imageNamed(d["image"].text()));
        if (d["highlightedImage"].isString()) image->setHighlightedImage(UIImage::imageNamed(d["highlightedImage"].text()));
    }
    if (auto* field = dynamic_cast<UITextField*>(view.get())) {
        if (d["text"].isString()) field->setText(d["text"].text());
        if (d["placeholder"].isString()) field->setPlaceholder(d["placeholder"].text());
        if (auto font = fontOf(d["font"])) field->setFont(font);
        if (auto c = colorOf(d["textColor"])) field->setTextColor(c);
        if (d["secure"].isNumber()) field->setSecureTextEntry(d["secure"].boolValue());
        if (!d["textAlignment"].isNone()) field->setTextAlignment(alignmentOf(d["textAlignment"]));
    }
    // Free-form properties come after the typed keys, so a property that names the same setting
    // wins.
    for (const auto& [key, value] : d["properties"].dict()) view->setValueForKey(key, value);
    // Children are built before this view's outlet is set, so their outlets reach the owner first,
    // and the owner gets this view with its subviews already attached.
    for (const auto& sub : d["subviews"].array())
        if (auto child = build(sub, owner, depth + 1)) view->addSubview(child);
    // Outlets: the owner's declared property of that name (an undeclared one is ignored).
    if (owner && d["outlet"].isString()) owner->setValueForKey(d["outlet"].text(), Value(view));
    return view;
}

// The parsed file at `path`, or nil when it does not parse.
Value readDocument(const std::string& path) {
    // Reads the whole file as bytes. Any result other than a dictionary is reported on stderr and
    // gives nil, which loadInterfaceFile checks with isNone.
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    Value doc = json::parse(buffer.str());
    if (doc.isDict()) return doc;
    std::fprintf(stderr, "interface file %s does not parse\n", path.c_str());
    return {};
}

// The description of the file's first top-level object, read once per resource folder and name
// (a missing file is remembered as nil too).
Value firstDescription(std::string_view name) {
    // The cache is allocated on the heap and never freed, so it can still be used while statics
    // are destroyed at exit; the mutex guards both lookup and insertion.
    static std::mutex mutex;
    static auto* kept = new std::map<std::string, Value, std::less<>>;
    // The resource root and the name are joined with a NUL byte, so each resource folder has its
    // own entries and no two root and name pairs can produce the same key, as root 'a' with 'bc'
    // and root 'ab' with 'c' would.
    std::string key = resourceRoot();
    key.append(1, '\0').append(name);
    std::lock_guard lock(mutex);
    // A hit returns a copy of the stored Value. Misses are stored too, including names that
    // pathFor rejects, so each key reaches the disk at most once.
    if (auto it = kept->find(key); it != kept->end()) return it->second;
    Value description;
    if (const std::string path = pathFor(name); !path.empty()) {
        const Value doc = readDocument(path);
        // For a file with several objects only the first description is kept; otherwise the
        // document itself is the description.
        description = doc["objects"].isArray() ? doc["objects"].at(0) : doc;
    }
    return kept->emplace(std::move(key), description).first->second;
}

// Stands in as the file's owner while the views are built, keeping each outlet for the
// top-level view, which does not exist until the build is done.
class OwnOutletCollector : public Object {
    PF_OBJECT(OwnOutletCollector, Object)
public:
    // Key and value pairs in the order they arrived; children are built first, so inner outlets
    // come before outer ones.
    std::vector<std::pair<std::string, Value>> outlets;
};

}  // namespace

// The collector declares no properties of its own. This method adds each call's pair to outlets,
// with args[1] as the key and args[0] as the value; calls with any other number of arguments are
// dropped.
void OwnOutletCollector::declareClass(ClassBuilder<OwnOutletCollector>& c) {
    c.method("setValue:forUndefinedKey:", [](OwnOutletCollector& self, Args args) {
        if (args.size() == 2) self.outlets.emplace_back(args[1].text(), args[0]);
    });
}

// True when the name passes pathFor's checks and resourcePath gives a path; the file is not opened
// here.
bool interfaceFileExists(std::string_view name) { return !pathFor(name).empty(); }

// Reads and parses the file on every call. Top-level descriptions that build to null are dropped,
// so the result can hold fewer views than the file has objects.
std::vector<std::shared_ptr<UIView>> loadInterfaceFile(std::string_view name, Object* owner) {
    const std::string path = pathFor(name);
    if (path.empty()) return {};
    const Value doc = readDocument(path);
    if (doc.isNone()) return {};
    std::vector<std::shared_ptr<UIView>> out;
    if (doc["objects"].isArray()) {
        for (const auto& d : doc["objects"].array())
            if (auto v = build(d, owner, 0)) out.push_back(std::move(v));
    } else if (auto v = build(doc, owner, 0)) {
        out.push_back(std::move(v));
    }
    return out;
}

// Builds every top-level object and connects all their outlets on the owner, but returns only the
// first.
std::shared_ptr<UIView> loadInterfaceView(std::string_view name, Object* owner) {
    auto all = loadInterfaceFile(name, owner);
    return all.empty() ? nullptr : all.front();
}

std::shared_ptr<UIView> buildInterfaceView(const Value& description, Object* owner) { return build(description, owner, 0); }

std::shared_ptr<UIView> loadViewWithOwnOutlets(std::string_view name) {
    const Value description = firstDescription(name);
    // A missing or unparsable file has a nil description in the cache, so it ends here.
    if (!description.isDict()) return nullptr;
    // The collector stands in as owner during the build, and the outlets are set only after the
    // whole tree exists.
    auto collector = make<OwnOutletCollector>();
    auto view = build(description, collector.get(), 0);
    if (!view) return nullptr;
    // The recorded outlets are set on the top-level view in the order they were recorded.
    for (const auto& [key, value] : collector->outlets) view->setValueForKey(key, value);
    // awakeFromNib runs after the outlets are connected, so it can use them; other kinds of view
    // get no such call.
    if (auto* cell = dynamic_cast<UITableViewCell*>(view.get())) cell->awakeFromNib();
    else if (auto* item = dynamic_cast<UICollectionViewCell*>(view.get())) item->awakeFromNib();
    return view;
}

}  // namespace pf
