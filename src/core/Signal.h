// A list of listeners notified synchronously in subscription order. Listeners may subscribe or
// unsubscribe (themselves or others) during a notification: each notification walks a snapshot, and a
// listener removed mid-notification is not called afterwards.
#pragma once

#include "core/Subscription.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Core {

template <typename... Args> class Signal {
public:
    using Listener = std::function<void(const Args&...)>;

    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    [[nodiscard]] Subscription Connect(Listener listener) {
        auto slot = std::make_shared<Slot>(Slot{std::move(listener), true});
        _state->slots.push_back(slot);
        std::weak_ptr<State> weakState = _state;
        std::weak_ptr<Slot> weakSlot = slot;
        return Subscription([weakState, weakSlot] {
            auto liveSlot = weakSlot.lock();
            if (!liveSlot) return;
            liveSlot->alive = false;
            if (auto state = weakState.lock()) std::erase(state->slots, liveSlot);
        });
    }

    void Emit(const Args&... args) const {
        if (_state->slots.empty()) return;
        // The snapshot keeps every slot alive for the walk even if its subscription ends meanwhile.
        const auto snapshot = _state->slots;
        for (const auto& slot : snapshot) {
            if (slot->alive) slot->listener(args...);
        }
    }

    std::size_t Count() const { return _state->slots.size(); }

private:
    struct Slot {
        Listener listener;
        bool alive;
    };
    struct State {
        std::vector<std::shared_ptr<Slot>> slots;
    };
    // Shared so that a subscription outliving the signal finds it gone instead of dangling.
    std::shared_ptr<State> _state = std::make_shared<State>();
};

} // namespace Core
