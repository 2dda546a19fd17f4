#pragma once
// Time as the run loop sees it. The application runs on the system clock; tests inject a manual
// clock and move it forward themselves, so nothing in a test ever sleeps.
#include <atomic>
#include <memory>

namespace pf {

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic seconds from an arbitrary origin; never goes backwards.
    virtual double now() const = 0;
    // Wall-clock seconds since 1970 (dates, time stamps).
    virtual double wallTime() const = 0;
    // True for clocks that only move when told to.
    virtual bool isManual() const { return false; }
};

class SystemClock final : public Clock {
public:
    double now() const override;
    double wallTime() const override;
};

class ManualClock final : public Clock {
public:
    // Starts at monotonic 0 and wall time `wallStart` (default: 2016-06-17 08:00:00 UTC).
    explicit ManualClock(double wallStart = 1466150400.0) : m_wallStart(wallStart) {}
    double now() const override { return m_now.load(); }
    double wallTime() const override { return m_wallStart + m_now.load(); }
    bool isManual() const override { return true; }
    void advance(double seconds) { m_now.store(m_now.load() + (seconds > 0 ? seconds : 0)); }
    // Moves to an exact time (never backwards), so deadlines compare equal without rounding.
    void advanceTo(double t) {
        if (t > m_now.load()) m_now.store(t);
    }
    void setWallStart(double wallStart) { m_wallStart = wallStart; }

private:
    std::atomic<double> m_now{0};
    double m_wallStart;
};

}  // namespace pf
