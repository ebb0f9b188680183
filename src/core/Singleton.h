// Base of the process-wide managers: one instance of T, created on first use and kept to process end.
#pragma once

#include <type_traits>

namespace Core {

template <typename T> class Singleton {
public:
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

    static T& Instance() {
        static_assert(
            !std::is_default_constructible_v<T> && !std::is_copy_constructible_v<T> &&
                !std::is_move_constructible_v<T>,
            "T has at least one accesible ctor making it impossible to enforce singleton behaviour");
        // The constructor is protected in T; this one derived class is the only way to reach it.
        struct Made final : T {
            Made() : T() {}
        };
        // Magic statics make the first creation thread-safe; the instance is never destroyed, so nothing
        // that runs during process exit can meet a dead manager.
        static T* const instance = new Made();
        return *instance;
    }

protected:
    Singleton() = default;
    ~Singleton() = default;
};

} // namespace Core
