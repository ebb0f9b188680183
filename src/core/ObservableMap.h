// A keyed map that keeps insertion order and notifies its subscribers of every addition, removal,
// replacement and clearing, synchronously and in subscription order.
#pragma once

#include "core/Signal.h"

#include <cstddef>
#include <functional>
#include <list>
#include <unordered_map>
#include <utility>

namespace Core {

template <typename K, typename V> class ObservableMap {
public:
    struct Entry {
        K key;
        V value;
    };
    using const_iterator = typename std::list<Entry>::const_iterator;

    using AddListener = std::function<void(const K& key, const V& value)>;
    using RemoveListener = std::function<void(const K& key, const V& removed)>;
    using ReplaceListener = std::function<void(const K& key, const V& oldValue, const V& newValue)>;
    using ResetListener = std::function<void()>;
    using ChangeListener = std::function<void()>;

    ObservableMap() = default;
    // Subscribers hold on to this map's identity, so it is never copied.
    ObservableMap(const ObservableMap&) = delete;
    ObservableMap& operator=(const ObservableMap&) = delete;

    [[nodiscard]] Subscription SubscribeAdd(AddListener listener) {
        return _added.Connect(std::move(listener));
    }
    [[nodiscard]] Subscription SubscribeRemove(RemoveListener listener) {
        return _removed.Connect(std::move(listener));
    }
    [[nodiscard]] Subscription SubscribeReplace(ReplaceListener listener) {
        return _replaced.Connect(std::move(listener));
    }
    [[nodiscard]] Subscription SubscribeReset(ResetListener listener) {
        return _reset.Connect(std::move(listener));
    }
    // Called once after each of the four kinds of change, after their own listeners.
    [[nodiscard]] Subscription SubscribeChanged(ChangeListener listener) {
        return _changed.Connect(std::move(listener));
    }

    // Adds a new key; an existing key is refused (false) and its value kept.
    bool Add(K key, V value) {
        if (_index.contains(key)) return false;
        Insert(std::move(key), std::move(value));
        return true;
    }

    // Adds the key, or replaces its value. Returns true when the key was new.
    bool Set(K key, V value) {
        const auto found = _index.find(key);
        if (found == _index.end()) {
            Insert(std::move(key), std::move(value));
            return true;
        }
        V oldValue = std::exchange(found->second->value, std::move(value));
        // Copies, so a listener that changes the map cannot pull the arguments from under the others.
        const V newValue = found->second->value;
        _replaced.Emit(key, oldValue, newValue);
        _changed.Emit();
        return false;
    }

    bool Remove(const K& key) {
        const auto found = _index.find(key);
        if (found == _index.end()) return false;
        Entry removed = std::move(*found->second);
        _entries.erase(found->second);
        _index.erase(found);
        _removed.Emit(removed.key, removed.value);
        _changed.Emit();
        return true;
    }

    void Clear() {
        _index.clear();
        _entries.clear();
        _reset.Emit();
        _changed.Emit();
    }

    std::size_t Count() const { return _entries.size(); }
    bool Empty() const { return _entries.empty(); }
    bool Contains(const K& key) const { return _index.contains(key); }

    // The stored value, or null. The pointer stays valid until that key is removed or the map cleared.
    V* Find(const K& key) {
        const auto found = _index.find(key);
        return found == _index.end() ? nullptr : &found->second->value;
    }
    const V* Find(const K& key) const {
        const auto found = _index.find(key);
        return found == _index.end() ? nullptr : &found->second->value;
    }

    // Entries in insertion order; a replaced value keeps its key's place.
    const_iterator begin() const { return _entries.cbegin(); }
    const_iterator end() const { return _entries.cend(); }

private:
    void Insert(K key, V value) {
        _entries.push_back(Entry{std::move(key), std::move(value)});
        const auto last = std::prev(_entries.end());
        _index.emplace(last->key, last);
        const Entry added = *last;
        _added.Emit(added.key, added.value);
        _changed.Emit();
    }

    std::list<Entry> _entries;
    std::unordered_map<K, typename std::list<Entry>::iterator> _index;
    Signal<K, V> _added;
    Signal<K, V> _removed;
    Signal<K, V, V> _replaced;
    Signal<> _reset;
    Signal<> _changed;
};

} // namespace Core
