// Base of the process-wide managers: one instance of T, created on first use and kept to process end.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

namespace Core {

namespace detail {

// Converts to any argument type except T itself (copy and move are checked apart, and a deleted copy
// constructor would otherwise make every one-argument probe ambiguous).
template <typename T> struct AnyValue {
    template <typename U, typename = std::enable_if_t<!std::is_base_of_v<T, std::remove_cvref_t<U>>>>
    operator U() const;
};
template <typename T> struct AnyLvalue {
    template <typename U, typename = std::enable_if_t<!std::is_base_of_v<T, std::remove_cvref_t<U>>>>
    operator U&() const;
};

template <typename T, typename Probe, std::size_t... I>
constexpr bool ConstructibleFromProbes(std::index_sequence<I...>) {
    return std::is_constructible_v<T, decltype((void)I, Probe{})...>;
}

// True when code outside T can construct it in any way we can probe: default, copy, move, or with up to
// six arguments of any types.
template <typename T> constexpr bool HasPublicConstructor() {
    return std::is_default_constructible_v<T> || std::is_copy_constructible_v<T> ||
           std::is_move_constructible_v<T> || []<std::size_t... N>(std::index_sequence<N...>) {
        return ((ConstructibleFromProbes<T, AnyValue<T>>(std::make_index_sequence<N + 1>{}) ||
                 ConstructibleFromProbes<T, AnyLvalue<T>>(std::make_index_sequence<N + 1>{})) ||
                ...);
    }
    (std::make_index_sequence<6>{});
}

} // namespace detail

template <typename T> class Singleton {
public:
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

    static T& Instance() {
        static_assert(
            !detail::HasPublicConstructor<T>(),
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
