// An observable value: setting it notifies the subscribers, in subscription order, only on a change.
#pragma once

#include "core/Signal.h"

#include <utility>

namespace Core {

template <typename T> class Observable {
public:
    using Listener = typename Signal<T>::Listener;

    Observable() : _value() {}
    explicit Observable(T initial) : _value(std::move(initial)) {}
    // An observable is an identity: records share it by reference, never copy it.
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    const T& Value() const { return _value; }
    operator const T&() const { return _value; }

    void SetValue(T value) {
        if (_value == value) return;
        _value = std::move(value);
        // A copy, so a listener that sets the value again cannot change what later listeners see.
        const T notified = _value;
        _changed.Emit(notified);
    }
    Observable& operator=(T value) {
        SetValue(std::move(value));
        return *this;
    }

    // The listener is called with the current value at once, then on every change.
    [[nodiscard]] Subscription Subscribe(Listener listener) {
        const T current = _value;
        listener(current);
        return _changed.Connect(std::move(listener));
    }
    // The listener hears only later changes.
    [[nodiscard]] Subscription SubscribeSkipCurrent(Listener listener) {
        return _changed.Connect(std::move(listener));
    }

    std::size_t SubscriberCount() const { return _changed.Count(); }

private:
    T _value;
    Signal<T> _changed;
};

} // namespace Core
