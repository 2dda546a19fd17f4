/*
 * Plain steps come from the factory functions, and groups turn into run-queue entries through
 * animateStepArray. runAnimated takes one entry per call. A serial group lays its members' entries
 * end to end. A parallel group gives a pause for its own delay, then itself (its block starts each
 * member's own run), then a pause of longestDuration. Each entry's completion or timer calls
 * runAnimated again, which pops that entry and takes the next; m_consumableSteps is the queue, and
 * it is kept until it runs empty.
 */
#include "kit/ui/VkAnimateStep.h"

#include <algorithm>
#include <cstdio>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIView.h"

namespace vk {

namespace {

// Every new line of the members' text indented by two spaces.
std::string indented(const std::string& text) {
    std::string out;
    // Descriptions start each entry with a newline, so each level of grouping shifts nested
    // members two more spaces.
    for (char ch : text) {
        out += ch;
        if (ch == '\n') out += "  ";
    }
    return out;
}

template <class Group>
void addInFront(Group& group, std::vector<VkAnimateStep::StepPtr>& steps, const VkAnimateStep::StepPtr& step) {
    // Adding the group to itself would make animateStepArray recurse without end, so it is
    // dropped, and so is a null step.
    if (!step || step.get() == &group) return;
    // Adding a then b gives {b, a}; runs take entries from the back, so a runs first.
    steps.insert(steps.begin(), step);
}

}  // namespace

void VkAnimateStep::declareClass(pf::ClassBuilder<VkAnimateStep>&) {}
void VkAnimateSerialStep::declareClass(pf::ClassBuilder<VkAnimateSerialStep>&) {}
void VkAnimateParallelStep::declareClass(pf::ClassBuilder<VkAnimateParallelStep>&) {}

VkAnimateStep::StepPtr VkAnimateStep::delayDurationOptionAnimate(double delay, double duration, unsigned option,
                                                                 Block animate) {
    auto s = pf::make<VkAnimateStep>();
    s->m_delay = delay;
    s->m_duration = duration;
    s->option = option;
    s->step = std::move(animate);
    return s;
}

VkAnimateStep::StepPtr VkAnimateStep::delayDurationAnimate(double delay, double duration, Block animate) {
    return delayDurationOptionAnimate(delay, duration, 0, std::move(animate));
}

VkAnimateStep::StepPtr VkAnimateStep::durationAnimate(double duration, Block animate) {
    return delayDurationOptionAnimate(0, duration, 0, std::move(animate));
}

void VkAnimateStep::runBlockAfterDelay(Block block, double delay) {
    pf::RunLoop::main().performAfter(delay, std::move(block));
}

std::vector<VkAnimateStep::StepPtr> VkAnimateStep::animateStepArray() { return {self<VkAnimateStep>()}; }

VkAnimateStep::Block VkAnimateStep::animationStep(bool) { return step; }

void VkAnimateStep::runAnimated(bool animated) {
    if (!m_consumableSteps) {
        // The queue of a plain step or a parallel group names the step itself. Keep that entry
        // empty instead of holding ourselves, or a run that never finishes would keep the step
        // alive for ever; the run's own callbacks hold it while it goes on.
        m_consumableSteps = animateStepArray();
        for (auto& entry : *m_consumableSteps)
            if (entry.get() == this) entry.reset();
    }
    // An empty queue, from a group without members or with every entry done, is cleared so that
    // the next call builds a fresh one.
    if (m_consumableSteps->empty()) {
        m_consumableSteps.reset();
        return;
    }
    auto self = this->self<VkAnimateStep>();
    const StepPtr current = m_consumableSteps->back() ? m_consumableSteps->back() : self;
    // Holding the step strongly keeps it alive until its last callback.
    auto followOn = [self, animated] {
        if (self->m_consumableSteps && !self->m_consumableSteps->empty()) self->m_consumableSteps->pop_back();
        self->runAnimated(animated);
    };

    // A 0.01 s step with a 0.5 s delay, run animated, has its block called directly after 0.5 s;
    // the zero-length pauses of parallel groups take this same path as timed waits.
    if (animated && current->duration() >= 0.02) {
        const Block block = current->animationStep(true);
        pf::UIView::animateWithDuration(
            current->duration(), current->delay(), current->option, [block] { if (block) block(); },
            [followOn](bool finished) {
                // Interrupted: the run ends here and the queue keeps this step for the next run.
                if (finished) followOn();
            });
        return;
    }
    // Without animation, delays are skipped too, so the whole queue runs through within this one
    // call.
    auto action = [block = current->animationStep(animated), followOn] {
        if (block) block();
        followOn();
    };
    if (animated && current->delay() != 0) runBlockAfterDelay(std::move(action), current->delay());
    else action();
}

std::string VkAnimateStep::description() const {
    std::string out = "\n[";
    char buf[64];
    if (delay() > 0) {
        std::snprintf(buf, sizeof buf, "after:%.1f ", delay());
        out += buf;
    }
    if (duration() > 0) {
        std::snprintf(buf, sizeof buf, "for:%.1f ", duration());
        out += buf;
    }
    if (option != 0) out += "options:" + std::to_string(option) + " ";
    std::snprintf(buf, sizeof buf, "animate:<block: %p>", static_cast<const void*>(&step));
    out += buf;
    return out + "]";
}

// ----- serial -----

std::shared_ptr<VkAnimateSerialStep> VkAnimateSerialStep::animate() { return pf::make<VkAnimateSerialStep>(); }

VkAnimateSerialStep& VkAnimateSerialStep::addStep(const StepPtr& s) {
    addInFront(*this, m_steps, s);
    return *this;
}

std::vector<VkAnimateStep::StepPtr> VkAnimateSerialStep::animateStepArray() {
    std::vector<StepPtr> out;
    for (const auto& s : m_steps) {
        auto part = s->animateStepArray();
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

double VkAnimateSerialStep::duration() const {
    // Sums the queue, not the direct members, so a nested parallel group counts as its longest
    // pause: a 0.3 s step, then a group of {0.1 delay + 0.5, 0.2}, gives 0.3 + 0.6 = 0.9.
    double total = delay();
    for (const auto& s : const_cast<VkAnimateSerialStep*>(this)->animateStepArray()) total += s->delay() + s->duration();
    return total;
}

std::string VkAnimateSerialStep::description() const {
    std::string body;
    for (const auto& s : m_steps) body += s->description();
    return "\n(sequence:" + indented(body) + "\n)";
}

// ----- parallel -----

std::shared_ptr<VkAnimateParallelStep> VkAnimateParallelStep::animate() { return pf::make<VkAnimateParallelStep>(); }

VkAnimateParallelStep& VkAnimateParallelStep::addStep(const StepPtr& s) {
    addInFront(*this, m_steps, s);
    return *this;
}

double VkAnimateParallelStep::longestDuration() const {
    double longest = 0;
    for (const auto& s : m_steps) longest = std::max(longest, s->delay() + s->duration());
    return delay() + longest;
}

std::vector<VkAnimateStep::StepPtr> VkAnimateParallelStep::animateStepArray() {
    return {delayDurationOptionAnimate(longestDuration(), 0, 0, [] {}), self<VkAnimateStep>(),
            delayDurationOptionAnimate(delay(), 0, 0, [] {})};
}

VkAnimateStep::Block VkAnimateParallelStep::animationStep(bool animated) {
    auto self = this->self<VkAnimateParallelStep>();
    return [self, animated] {
        // Each member runs its own queue; this block returns at once, and the group's run moves on
        // to its longestDuration pause.
        for (const auto& s : self->m_steps) s->runAnimated(animated);
    };
}

std::string VkAnimateParallelStep::description() const {
    std::string body;
    for (const auto& s : m_steps) body += s->description();
    return "\n(program:" + indented(body) + "\n)";
}

}  // namespace vk
