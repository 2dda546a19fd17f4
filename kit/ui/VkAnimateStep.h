#pragma once
// Composed view animations. A step is one animation: a delay, a duration, animation options and
// a block that changes view properties. A serial group runs its members one after another; a
// parallel group starts its members together and holds what follows until the longest is done.
// Groups nest. Main thread: delays run on the main run loop and animation completions arrive
// there.
//
// A run works through a queue built back to front and always takes its last entry, so the first
// member added runs first. A step of at least 0.02 s run animated goes through the platform's
// view animation; anything shorter, or a run without animation, calls its block directly (after
// its delay, when animated). An interrupted animation ends the run and leaves the rest queued,
// so running the same step again resumes there.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/Object.h"

namespace vk {

class VkAnimateStep : public pf::Object {
    PF_OBJECT(VkAnimateStep, pf::Object)
public:
    using Block = std::function<void()>;
    using StepPtr = std::shared_ptr<VkAnimateStep>;

    // A plain step (always of this base class).
    static StepPtr delayDurationOptionAnimate(double delay, double duration, unsigned option, Block animate);
    static StepPtr delayDurationAnimate(double delay, double duration, Block animate);
    static StepPtr durationAnimate(double duration, Block animate);
    // Runs the block on the main run loop after the delay.
    static void runBlockAfterDelay(Block block, double delay);

    virtual double delay() const { return m_delay; }
    virtual void setDelay(double delay) { m_delay = delay; }
    virtual double duration() const { return m_duration; }
    virtual void setDuration(double duration) { m_duration = duration; }
    unsigned option = 0;
    Block step;

    void run() { runAnimated(true); }
    void runAnimated(bool animated);
    bool isRunning() const { return m_consumableSteps.has_value(); }
    // What this step puts into a run queue: a plain step itself.
    virtual std::vector<StepPtr> animateStepArray();
    // The block a run calls for this step: a plain step's own block.
    virtual Block animationStep(bool animated);
    std::string description() const override;

protected:
    double m_delay = 0;
    double m_duration = 0;

private:
    std::optional<std::vector<StepPtr>> m_consumableSteps;
};

// Members run one after another.
class VkAnimateSerialStep : public VkAnimateStep {
    PF_OBJECT(VkAnimateSerialStep, VkAnimateStep)
public:
    static std::shared_ptr<VkAnimateSerialStep> animate();
    // Adds a member in front (nil and the group itself are ignored); answers the group.
    VkAnimateSerialStep& addStep(const StepPtr& step);
    const std::vector<StepPtr>& steps() const { return m_steps; }

    // A group has no delay or duration of its own to set.
    void setDelay(double) override {}
    void setDuration(double) override {}
    void setOptions(unsigned) {}
    // The time the whole sequence takes.
    double duration() const override;
    std::vector<StepPtr> animateStepArray() override;
    std::string description() const override;

private:
    std::vector<StepPtr> m_steps;  // newest first
};

// Members start together.
class VkAnimateParallelStep : public VkAnimateStep {
    PF_OBJECT(VkAnimateParallelStep, VkAnimateStep)
public:
    static std::shared_ptr<VkAnimateParallelStep> animate();
    VkAnimateParallelStep& addStep(const StepPtr& step);
    const std::vector<StepPtr>& steps() const { return m_steps; }

    void setDelay(double) override {}
    void setDuration(double) override {}
    void setOptions(unsigned) {}
    // Own delay plus the greatest delay + duration among the members.
    double longestDuration() const;
    std::vector<StepPtr> animateStepArray() override;
    Block animationStep(bool animated) override;
    std::string description() const override;

private:
    std::vector<StepPtr> m_steps;  // newest first
};

}  // namespace vk
