#pragma once
// Ties deferred work (request completions, handlers) to its owner: the work runs with the owner
// while it lives and does nothing once it is gone, so a closed screen receives nothing.
#include <memory>
#include <utility>

namespace lottery {

template <class T, class F>
auto guarded(std::weak_ptr<T> owner, F work) {
    return [owner = std::move(owner), work = std::move(work)](auto&&... args) {
        if (auto self = owner.lock()) work(*self, std::forward<decltype(args)>(args)...);
    };
}

}  // namespace lottery
