/*
 * Keeps action-sheet callback blocks as associated objects on the sheet, one box per callback key.
 * One delegate per sheet looks up the box by key on each callback. The setters go through keep,
 * which first makes the sheet its own delegate. The exported callback functions read the same
 * boxes without touching the delegate.
 */
#include "kit/ui/UIActionSheet+Vk.h"

#include <memory>

namespace vk {

namespace {

const char kClicked[] = "UIActionSheet.clicked";
const char kCancel[] = "UIActionSheet.cancel";
const char kWillPresent[] = "UIActionSheet.willPresent";
const char kDidPresent[] = "UIActionSheet.didPresent";
const char kWillDismiss[] = "UIActionSheet.willDismiss";
const char kDidDismiss[] = "UIActionSheet.sidDismiss";
const char kDelegate[] = "UIActionSheet.vkDelegate";

// A box holds either a plain or an indexed block; the key decides which one is read.
struct SheetBlock : pf::Object {
    ActionSheetBlock plain;
    ActionSheetIndexBlock indexed;
};

void keep(pf::UIActionSheet& sheet, const char* key, ActionSheetBlock plain, ActionSheetIndexBlock indexed);

void runPlain(pf::UIActionSheet& sheet, const char* key) {
    // A missing box, a box of another type or an empty block runs nothing.
    if (auto box = sheet.associated(key).as<SheetBlock>(); box && box->plain) {
        auto block = box->plain;  // the block may replace itself
        block(sheet);
    }
}

void runIndexed(pf::UIActionSheet& sheet, const char* key, std::int64_t index) {
    if (auto box = sheet.associated(key).as<SheetBlock>(); box && box->indexed) {
        auto block = box->indexed;
        block(sheet, index);
    }
}

// The sheet's own delegate: the platform holds delegates weakly, so the sheet keeps it.
class SheetDelegate : public pf::Object, public pf::UIActionSheetDelegate {
public:
    void actionSheetClickedButtonAtIndex(pf::UIActionSheet& sheet, pf::NSInteger index) override {
        runIndexed(sheet, kClicked, index);
    }
    void actionSheetCancel(pf::UIActionSheet& sheet) override { runPlain(sheet, kCancel); }
    void willPresentActionSheet(pf::UIActionSheet& sheet) override { runPlain(sheet, kWillPresent); }
    void didPresentActionSheet(pf::UIActionSheet& sheet) override { runPlain(sheet, kDidPresent); }
    void actionSheetWillDismissWithButtonIndex(pf::UIActionSheet& sheet, pf::NSInteger index) override {
        runIndexed(sheet, kWillDismiss, index);
    }
    void actionSheetDidDismissWithButtonIndex(pf::UIActionSheet& sheet, pf::NSInteger index) override {
        runIndexed(sheet, kDidDismiss, index);
    }
};

void becomeOwnDelegate(pf::UIActionSheet& sheet) {
    // The delegate kept under kDelegate is reused, so repeated setters share one delegate object.
    // It is still assigned every time, so it replaces any delegate set in between.
    auto d = sheet.associated(kDelegate).as<SheetDelegate>();
    if (!d) {
        d = std::make_shared<SheetDelegate>();
        sheet.setAssociated(kDelegate, pf::Value(d));
    }
    sheet.delegate = std::static_pointer_cast<pf::UIActionSheetDelegate>(d);
}

void keep(pf::UIActionSheet& sheet, const char* key, ActionSheetBlock plain, ActionSheetIndexBlock indexed) {
    becomeOwnDelegate(sheet);
    // A fresh box each time means a later setter for the same key drops the earlier block
    // entirely.
    auto box = std::make_shared<SheetBlock>();
    box->plain = std::move(plain);
    box->indexed = std::move(indexed);
    sheet.setAssociated(key, pf::Value(box));
}

}  // namespace

// The clicked, will-dismiss and did-dismiss callbacks fill the indexed slot; the others fill the
// plain slot.
void handlerClickedButton(pf::UIActionSheet& s, ActionSheetIndexBlock b) { keep(s, kClicked, {}, std::move(b)); }
void handlerCancel(pf::UIActionSheet& s, ActionSheetBlock b) { keep(s, kCancel, std::move(b), {}); }
void handlerWillPresent(pf::UIActionSheet& s, ActionSheetBlock b) { keep(s, kWillPresent, std::move(b), {}); }
void handlerDidPresent(pf::UIActionSheet& s, ActionSheetBlock b) { keep(s, kDidPresent, std::move(b), {}); }
void handlerWillDismiss(pf::UIActionSheet& s, ActionSheetIndexBlock b) { keep(s, kWillDismiss, {}, std::move(b)); }
void handlerDidDismiss(pf::UIActionSheet& s, ActionSheetIndexBlock b) { keep(s, kDidDismiss, {}, std::move(b)); }

void showInView(pf::UIActionSheet& sheet, pf::UIView* view) { sheet.showInView(view); }

// Calling these runs the kept block once more, in addition to any call the platform makes through
// the delegate.
void actionSheetCancel(pf::UIActionSheet& sheet) { runPlain(sheet, kCancel); }
void willPresentActionSheet(pf::UIActionSheet& sheet) { runPlain(sheet, kWillPresent); }
void didPresentActionSheet(pf::UIActionSheet& sheet) { runPlain(sheet, kDidPresent); }

}  // namespace vk
