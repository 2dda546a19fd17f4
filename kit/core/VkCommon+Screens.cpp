// The utilities that touch the screen: opening an address, a plain alert and the shared
// progress overlay. The overlay and alerts are touched only on the main thread; a call from
// another thread is carried over to it.
#include <memory>

#include "kit/core/VkCommon.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WorkQueue.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIViewController.h"

namespace vk {

namespace {

// Created by the first shortcut that shows it and reused by every later one (main thread).
std::shared_ptr<pf::ProgressOverlay>& sharedOverlay() {
    static auto* overlay = new std::shared_ptr<pf::ProgressOverlay>;
    return *overlay;
}

pf::WorkQueue& overlayWorkQueue() {
    static auto* q = new pf::WorkQueue("com.Vk.progressOverlayWork");
    return *q;
}

// Steps 1 and 2 of every shortcut: the overlay on the controller's view.
std::shared_ptr<pf::ProgressOverlay> overlayOn(const std::shared_ptr<pf::UIViewController>& controller) {
    if (!controller) return nullptr;
    auto view = controller->view();
    if (!view) return nullptr;
    auto& overlay = sharedOverlay();
    if (!overlay) overlay = std::make_shared<pf::ProgressOverlay>(view.get());
    if (overlay->superview() != view.get()) view->addSubview(overlay);
    // One overlay serves every controller: it must cover the view it is on now, or the
    // dimming and the touches it takes would stop at the size of the first one.
    overlay->setFrame(view->bounds());
    return overlay;
}

}  // namespace

bool VkCommon::openURL(const pf::Value& address) {
    const std::string text = address.isString() ? std::string(address.textView()) : address.text();
    if (text.empty()) return false;
    return pf::UIApplication::sharedApplication()->openURL(text);
}

void VkCommon::showAlertViewTitle(std::string title, std::string message, std::string cancelButtonTitle) {
    if (!pf::RunLoop::isMainThread()) {
        pf::MainQueue::async([title = std::move(title), message = std::move(message),
                              cancel = std::move(cancelButtonTitle)]() mutable {
            showAlertViewTitle(std::move(title), std::move(message), std::move(cancel));
        });
        return;
    }
    auto alert = std::make_shared<pf::UIAlertView>(std::move(title), std::move(message),
                                                   std::weak_ptr<pf::UIAlertViewDelegate>(),
                                                   std::move(cancelButtonTitle), std::vector<std::string>());
    alert->show();
}

std::shared_ptr<pf::ProgressOverlay> VkCommon::showProgressOverlayTitle(const std::string& title,
                                                                        const std::string& msg,
                                                                        const std::shared_ptr<pf::UIImage>& image,
                                                                        bool dimBG, float delay,
                                                                        const std::shared_ptr<pf::UIViewController>& vc) {
    if (!pf::RunLoop::isMainThread()) {
        pf::MainQueue::async([=] { showProgressOverlayTitle(title, msg, image, dimBG, delay, vc); });
        return sharedOverlay();
    }
    auto overlay = overlayOn(vc);
    if (!overlay) return nullptr;
    if (!title.empty() || !msg.empty()) {
        overlay->setMode(pf::ProgressOverlayMode::Text);
        overlay->setLabelText(title);
        overlay->setDetailsLabelText(msg);
    }
    // A picture wins over text-only mode; the texts stay, below it.
    if (image) {
        overlay->setCustomView(std::make_shared<pf::UIImageView>(image));
        overlay->setMode(pf::ProgressOverlayMode::CustomView);
    }
    overlay->removeFromSuperViewOnHide = true;
    overlay->setDimBackground(dimBG);
    overlay->show(true);
    if (delay > 0) overlay->hide(true, delay);
    return overlay;
}

std::shared_ptr<pf::ProgressOverlay> VkCommon::showProgressOverlayTitle(const std::string& title,
                                                                        const std::string& msg,
                                                                        const std::shared_ptr<pf::UIImage>& image,
                                                                        bool dimBG, float delay) {
    if (!pf::RunLoop::isMainThread()) {
        pf::MainQueue::async([=] { showProgressOverlayTitle(title, msg, image, dimBG, delay); });
        return sharedOverlay();
    }
    return showProgressOverlayTitle(title, msg, image, dimBG, delay, topMostController());
}

std::shared_ptr<pf::ProgressOverlay> VkCommon::showProgressOverlayModeIndeterminateTitle(const std::string& title,
                                                                                         const std::string& msg,
                                                                                         bool dimBG) {
    if (!pf::RunLoop::isMainThread()) {
        pf::MainQueue::async([=] { showProgressOverlayModeIndeterminateTitle(title, msg, dimBG); });
        return sharedOverlay();
    }
    auto overlay = overlayOn(topMostController());
    if (!overlay) return nullptr;
    overlay->setMode(pf::ProgressOverlayMode::Indeterminate);
    overlay->setLabelText(title);
    overlay->setDetailsLabelText(msg);
    overlay->removeFromSuperViewOnHide = true;
    overlay->setDimBackground(dimBG);
    overlay->show(true);
    return overlay;
}

std::shared_ptr<pf::ProgressOverlay> VkCommon::showProgressOverlayTitle(
    const std::string& title, const std::string& msg, bool dimBG,
    std::function<void(const std::shared_ptr<pf::ProgressOverlay>&)> executeBlock, std::function<void()> finishBlock) {
    if (!executeBlock || !finishBlock) return nullptr;
    if (!pf::RunLoop::isMainThread()) {
        pf::MainQueue::async([title, msg, dimBG, executeBlock = std::move(executeBlock),
                              finishBlock = std::move(finishBlock)] {
            showProgressOverlayTitle(title, msg, dimBG, executeBlock, finishBlock);
        });
        return sharedOverlay();
    }
    auto overlay = overlayOn(topMostController());
    if (!overlay) return nullptr;
    overlay->setLabelText(title);
    overlay->setDetailsLabelText(msg);
    overlay->removeFromSuperViewOnHide = true;
    overlay->setDimBackground(dimBG);
    overlay->show(true);
    // The work runs off the main thread; the overlay goes and the finish block runs back on it.
    // The overlay and both blocks (with whatever the caller's blocks hold) travel back with the
    // finish, so the worker keeps no reference that could be the last one to go.
    overlayWorkQueue().async([overlay, executeBlock = std::move(executeBlock),
                              finishBlock = std::move(finishBlock)]() mutable {
        executeBlock(overlay);
        pf::MainQueue::async([overlay = std::move(overlay), executeBlock = std::move(executeBlock),
                              finishBlock = std::move(finishBlock)] {
            overlay->hide(true);
            finishBlock();
        });
    });
    return overlay;
}

void VkCommon::hiddenProgressOverlay() {
    if (!pf::RunLoop::isMainThread()) {
        pf::MainQueue::async([] { hiddenProgressOverlay(); });
        return;
    }
    if (auto& overlay = sharedOverlay()) overlay->hide(true);
}

std::shared_ptr<pf::ProgressOverlay> VkCommon::progressOverlay() { return sharedOverlay(); }

}  // namespace vk
