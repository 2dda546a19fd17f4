#pragma once
// A caller's object that notes the thread it dies on, for helpers that carry the caller's
// blocks to a worker and back. A block captures it through `hold()`. A copy of a hold that
// goes on another thread while other copies live waits (bounded, real time) until it is the last
// one, so a worker that keeps a copy of a block past the main thread's copy lets the object go
// every time, not only when the threads happen to run in that order. Header-only.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/foundation/RunLoop.h"

namespace testsupport {

class ReleaseWitness {
    struct State {
        std::atomic<bool> died{false};
        std::atomic<bool> diedOffMain{false};
        std::mutex mutex;
        std::condition_variable changed;
        int holds = 0;
    };
    struct Object {
        std::shared_ptr<State> state;
        ~Object() {
            state->diedOffMain = !pf::RunLoop::isMainThread();
            state->died = true;
        }
    };

public:
    // What a block captures by value.
    class Hold {
    public:
        Hold(const Hold& other) : m_state(other.m_state), m_object(other.m_object) { count(); }
        Hold& operator=(const Hold&) = delete;
        ~Hold() {
            {
                std::unique_lock lock(m_state->mutex);
                if (!pf::RunLoop::isMainThread())
                    m_state->changed.wait_for(lock, std::chrono::seconds(5), [this] { return m_state->holds == 1; });
                // Let go while counted, so a waiting copy wakes only once this one's reference is gone.
                m_object.reset();
                --m_state->holds;
            }
            m_state->changed.notify_all();
        }

    private:
        friend class ReleaseWitness;
        Hold(std::shared_ptr<State> state, std::shared_ptr<Object> object)
            : m_state(std::move(state)), m_object(std::move(object)) {
            count();
        }
        void count() {
            std::lock_guard lock(m_state->mutex);
            ++m_state->holds;
        }
        std::shared_ptr<State> m_state;
        std::shared_ptr<Object> m_object;
    };

    // Made once: only holds keep the object, so it dies with the last of them.
    Hold hold() {
        auto object = std::make_shared<Object>();
        object->state = m_state;
        return Hold(m_state, std::move(object));
    }
    bool died() const { return m_state->died; }
    bool diedOnMainThread() const { return m_state->died && !m_state->diedOffMain; }

private:
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

}  // namespace testsupport
