/*
 * Keeps alert-view callback blocks as associated objects, one box per callback key, behind a
 * per-alert delegate that reads them on each callback. It also adds a timed dismissal:
 * showWithDuration stores a one-shot main-run-loop timer under kTimer. The timer, vkDismiss and
 * the did-dismiss callback all clear that timer, so each alert has at most one pending dismissal.
 */
#include "kit/ui/UIAlertView+Vk.h"

#include <memory>

#include "platform/foundation/RunLoop.h"

namespace vk {

namespace {

const char kClicked[] = "UIAlertView.clicked";
const char kCancel[] = "UIAlertView.cancel";
const char kWillPresent[] = "UIAlertView.willPresent";
const char kDidPresent[] = "UIAlertView.didPresent";
const char kWillDismiss[] = "UIAlertView.willDismiss";
const char kDidDismiss[] = "UIAlertView.didDismiss";
const char kShouldEnable[] = "UIAlertView.SEFOB";
const char kDelegate[] = "UIAlertView.vkDelegate";
const char kTimer[] = "UIAlertView.vkDismissTimer";

// Each box fills one of the three slots, matching the callback key it is stored under.
struct AlertBlocks : pf::Object {
    AlertBlock plain;
    AlertIndexBlock indexed;
    AlertTestBlock test;
};

std::shared_ptr<AlertBlocks> blockAt(pf::UIAlertView& alert, const char* key) {
    return alert.associated(key).as<AlertBlocks>();
}

void runPlain(pf::UIAlertView& alert, const char* key) {
    if (auto box = blockAt(alert, key); box && box->plain) {
        auto block = box->plain;  // the block may replace itself
        block(alert);
    }
}

void runIndexed(pf::UIAlertView& alert, const char* key, std::int64_t index) {
    if (auto box = blockAt(alert, key); box && box->indexed) {
        auto block = box->indexed;
        block(alert, index);
    }
}

// Invalidating stops a pending firing, and clearing the association releases the timer. A missing
// timer is handled without error.
void cancelTimer(pf::UIAlertView& alert) {
    if (auto timer = alert.associated(kTimer).as<pf::Timer>()) timer->invalidate();
    alert.setAssociated(kTimer, {});
}

// The alert's own delegate: the platform holds delegates weakly, so the alert keeps it.
class AlertDelegate : public pf::Object, public pf::UIAlertViewDelegate {
public:
    void alertViewClickedButtonAtIndex(pf::UIAlertView& alert, pf::NSInteger index) override {
        runIndexed(alert, kClicked, index);
    }
    void alertViewWillDismissWithButtonIndex(pf::UIAlertView& alert, pf::NSInteger index) override {
        runIndexed(alert, kWillDismiss, index);
    }
    void alertViewDidDismissWithButtonIndex(pf::UIAlertView& alert, pf::NSInteger index) override {
        // Whoever dismissed it, a pending auto-dismissal has nothing left to do.
        cancelTimer(alert);
        runIndexed(alert, kDidDismiss, index);
    }
    void alertViewCancel(pf::UIAlertView& alert) override { runPlain(alert, kCancel); }
    void willPresentAlertView(pf::UIAlertView& alert) override { runPlain(alert, kWillPresent); }
    void didPresentAlertView(pf::UIAlertView& alert) override { runPlain(alert, kDidPresent); }
    bool alertViewShouldEnableFirstOtherButton(pf::UIAlertView& alert) override {
        // Forwards to the free function, so the delegate and direct callers share the default of
        // true.
        return vk::alertViewShouldEnableFirstOtherButton(alert);
    }
};

void becomeOwnDelegate(pf::UIAlertView& alert) {
    auto d = alert.associated(kDelegate).as<AlertDelegate>();
    if (!d) {
        d = std::make_shared<AlertDelegate>();
        alert.setAssociated(kDelegate, pf::Value(d));
    }
    // Assigned every time, so any delegate set on the alert in between is replaced; repeated
    // setters still share one delegate object.
    alert.delegate = std::static_pointer_cast<pf::UIAlertViewDelegate>(d);
}

void keep(pf::UIAlertView& alert, const char* key, std::shared_ptr<AlertBlocks> box) {
    becomeOwnDelegate(alert);
    // Storing a new box drops the one kept before under the same key.
    alert.setAssociated(key, pf::Value(std::move(box)));
}

std::shared_ptr<AlertBlocks> plainBox(AlertBlock b) {
    auto box = std::make_shared<AlertBlocks>();
    box->plain = std::move(b);
    return box;
}
std::shared_ptr<AlertBlocks> indexBox(AlertIndexBlock b) {
    auto box = std::make_shared<AlertBlocks>();
    box->indexed = std::move(b);
    return box;
}

}  // namespace

void handlerClickedButton(pf::UIAlertView& a, AlertIndexBlock b) { keep(a, kClicked, indexBox(std::move(b))); }
void handlerCancel(pf::UIAlertView& a, AlertBlock b) { keep(a, kCancel, plainBox(std::move(b))); }
void handlerWillPresent(pf::UIAlertView& a, AlertBlock b) { keep(a, kWillPresent, plainBox(std::move(b))); }
void handlerDidPresent(pf::UIAlertView& a, AlertBlock b) { keep(a, kDidPresent, plainBox(std::move(b))); }
void handlerWillDismiss(pf::UIAlertView& a, AlertIndexBlock b) { keep(a, kWillDismiss, indexBox(std::move(b))); }
void handlerDidDismiss(pf::UIAlertView& a, AlertIndexBlock b) { keep(a, kDidDismiss, indexBox(std::move(b))); }
void handlerShouldEnableFirstOtherButton(pf::UIAlertView& a, AlertTestBlock b) {
    auto box = std::make_shared<AlertBlocks>();
    box->test = std::move(b);
    keep(a, kShouldEnable, std::move(box));
}

void show(pf::UIAlertView& alert) { alert.show(); }

void showWithDuration(pf::UIAlertView& alert, double seconds) {
    // Clearing first means a second showWithDuration replaces the first countdown instead of
    // adding another.
    cancelTimer(alert);
    // The timer holds the alert only weakly: an alert that is gone has nothing to dismiss.
    auto timer = pf::Timer::create(seconds, false, [weak = alert.weakSelf<pf::UIAlertView>()](pf::Timer&) {
        if (auto strong = weak.lock()) vkDismiss(*strong);
    });
    // The association keeps the timer alive. The alert holds the timer, while the timer holds only
    // a weak reference back.
    alert.setAssociated(kTimer, pf::Value(timer));
    pf::RunLoop::main().addTimer(timer, pf::RunLoopMode::Default);
    show(alert);
}

// Called by the timer or directly; either way the countdown is cancelled before the dismissal, so
// it cannot fire again.
void vkDismiss(pf::UIAlertView& alert) {
    cancelTimer(alert);
    // Button index 0 is reported to the dismiss callbacks, and an alert that is not on screen is
    // left as it is.
    if (alert.isVisible()) alert.dismissWithClickedButtonIndex(0, true);
}

// These run the kept block directly, without going through the delegate.
void alertViewCancel(pf::UIAlertView& alert) { runPlain(alert, kCancel); }
void willPresentAlertView(pf::UIAlertView& alert) { runPlain(alert, kWillPresent); }
void didPresentAlertView(pf::UIAlertView& alert) { runPlain(alert, kDidPresent); }

bool alertViewShouldEnableFirstOtherButton(pf::UIAlertView& alert) {
    if (auto box = blockAt(alert, kShouldEnable); box && box->test) {
        auto block = box->test;
        return block(alert);
    }
    // Without a test block, the first other button stays enabled.
    return true;
}

}  // namespace vk
