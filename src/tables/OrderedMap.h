// A keyed map that enumerates its entries in the order they were added; the tables keep their file order.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Varnel {

template <typename K, typename V> class OrderedMap {
public:
    using Entry = std::pair<K, V>;
    using const_iterator = typename std::vector<Entry>::const_iterator;

    // Adds an entry at the end; false (and nothing changed) when the key is already there.
    bool Insert(K key, V value) {
        if (_index.contains(key)) return false;
        _index.emplace(key, _entries.size());
        _entries.emplace_back(std::move(key), std::move(value));
        return true;
    }
    // Replaces the value of an existing key, keeping its place; false when the key is absent.
    bool Replace(const K& key, V value) {
        auto found = _index.find(key);
        if (found == _index.end()) return false;
        _entries[found->second].second = std::move(value);
        return true;
    }

    bool Contains(const K& key) const { return _index.contains(key); }
    const V* Find(const K& key) const {
        auto found = _index.find(key);
        return found == _index.end() ? nullptr : &_entries[found->second].second;
    }
    // The value, or a default-constructed one (an empty pointer for pointer values) when absent.
    V Get(const K& key) const {
        const V* value = Find(key);
        return value ? *value : V{};
    }
    // The value; an absent key is an error that names the key.
    const V& At(const K& key) const {
        const V* value = Find(key);
        if (!value) throw std::out_of_range("no entry with key " + KeyText(key));
        return *value;
    }

    std::size_t Count() const { return _entries.size(); }
    bool Empty() const { return _entries.empty(); }
    std::vector<K> Keys() const {
        std::vector<K> keys;
        keys.reserve(_entries.size());
        for (const auto& entry : _entries)
            keys.push_back(entry.first);
        return keys;
    }
    std::vector<V> Values() const {
        std::vector<V> values;
        values.reserve(_entries.size());
        for (const auto& entry : _entries)
            values.push_back(entry.second);
        return values;
    }
    const Entry& EntryAt(std::size_t position) const { return _entries.at(position); }

    const_iterator begin() const { return _entries.begin(); }
    const_iterator end() const { return _entries.end(); }

    void Clear() {
        _entries.clear();
        _index.clear();
    }
    void Reserve(std::size_t count) {
        _entries.reserve(count);
        _index.reserve(count);
    }

private:
    static std::string KeyText(const K& key) {
        if constexpr (requires { std::to_string(key); }) {
            return std::to_string(key);
        } else {
            return "(unprintable)";
        }
    }

    std::vector<Entry> _entries;
    std::unordered_map<K, std::size_t> _index;
};

} // namespace Varnel
