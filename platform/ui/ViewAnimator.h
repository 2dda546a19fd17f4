#pragma once
// Keeps the running view animations and the per-frame work of the user interface: each frame
// the animations whose time is over end (running their completions), the views that animate mark
// what they cover to be repainted, the windows lay out what needs it, and display observers (the
// window host) repaint. Installed on the main run loop on first use, and again whenever a new main
// run loop has been installed, as an observer of the frames that are asked for: a frame runs only
// when an animation runs, a view asked to be laid out or drawn again (requestFrame), or a display
// link runs.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/CALayer.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/UIColor.h"

namespace pf {

class UIView;

class ViewAnimator {
public:
    enum class Prop { Center, Bounds, Transform, Alpha, BackgroundColor };
    struct PropValue {
        CGPoint point;
        CGRect rect;
        CGAffineTransform transform;
        double number = 0;
        UIColorPtr color;
    };

    static ViewAnimator& shared();
    // Makes sure the per-frame work runs on the current main run loop.
    static void ensureFrameDriver();
    // Asks the main run loop for a frame (and makes sure the per-frame work runs in it).
    static void requestFrame();
    // Work to do each frame after layout (the window host paints); answers a token.
    static std::uint64_t addDisplayObserver(std::function<void(double now)> fn);
    static void removeDisplayObserver(std::uint64_t token);
    // Runs one frame's work now (tests and the harness call it through the run loop).
    static void frame(double now);

    // A property of a view changed from `from` (what was shown) to `to`.
    void propertyChanged(UIView& view, Prop prop, const PropValue& from, const PropValue& to);
    bool presentation(const UIView& view, Prop prop, double now, PropValue& out) const;
    void forget(UIView& view);

    void beginTransaction(double duration, double delay, unsigned options, std::function<void(bool)> completion);
    void commitTransaction();
    bool inAnimationBlock() const { return !m_transactions.empty(); }
    bool enabled() const { return m_enabled; }
    void setEnabled(bool on) { m_enabled = on; }
    void trackLayer(const std::shared_ptr<CALayer>& layer);

    void tick(double now);
    bool hasActiveAnimations() const;
    // Drops everything (tests start clean); completions are not run.
    void reset();

private:
    struct Group {
        std::function<void(bool)> completion;
        int pending = 0;
        bool interrupted = false;
        double endTime = 0;
        bool committed = false;
    };
    struct Anim {
        UIView* view;
        Prop prop;
        PropValue from, to;
        double start, duration;
        TimingCurve curve;
        bool repeat, autoreverse;
        std::shared_ptr<Group> group;
    };
    struct Transaction {
        double duration, delay;
        unsigned options;
        std::shared_ptr<Group> group;
    };
    static PropValue interpolate(Prop prop, const PropValue& a, const PropValue& b, double t);
    void endAnim(std::size_t index, bool finished);

    std::vector<Anim> m_anims;
    std::vector<std::shared_ptr<Group>> m_groups;
    std::vector<Transaction> m_transactions;
    std::vector<std::weak_ptr<CALayer>> m_layers;
    bool m_enabled = true;
};

}  // namespace pf
