// RAII subscription handles: a subscription ends when its handle goes, so it can never outlive its owner.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace Core {

class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : _cancel(std::move(cancel)) {}
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    Subscription(Subscription&& other) noexcept : _cancel(std::exchange(other._cancel, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            Dispose();
            _cancel = std::exchange(other._cancel, nullptr);
        }
        return *this;
    }
    ~Subscription() { Dispose(); }

    // Ends the subscription; safe to call twice, and from inside a notification.
    void Dispose() {
        if (auto cancel = std::exchange(_cancel, nullptr)) cancel();
    }
    bool IsActive() const { return static_cast<bool>(_cancel); }

private:
    std::function<void()> _cancel;
};

// The subscriptions of one owner; they all end with it (or at Clear).
class SubscriptionBag {
public:
    SubscriptionBag() = default;
    SubscriptionBag(const SubscriptionBag&) = delete;
    SubscriptionBag& operator=(const SubscriptionBag&) = delete;
    ~SubscriptionBag() { Clear(); }

    void Add(Subscription subscription) { _items.push_back(std::move(subscription)); }
    SubscriptionBag& operator+=(Subscription subscription) {
        Add(std::move(subscription));
        return *this;
    }
    // Ends the newest first, mirroring construction order.
    void Clear() {
        while (!_items.empty()) {
            Subscription last = std::move(_items.back());
            _items.pop_back();
        }
    }
    std::size_t Count() const { return _items.size(); }

private:
    std::vector<Subscription> _items;
};

} // namespace Core
