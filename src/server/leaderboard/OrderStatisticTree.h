// An ordered set that also answers "how many keys sort before this one" and "the k-th key" in
// O(log n): a treap whose nodes carry their subtree size. Nodes live in one vector and refer to each
// other by index, so the whole index is a few allocations however many players it holds.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace GameServer {

template <typename Key, typename Less = std::less<Key>> class OrderStatisticTree {
public:
    std::size_t Size() const { return _root == kNone ? 0 : _nodes[_root].size; }

    // Inserts the key; false if an equal key is already present.
    bool Insert(const Key& key) {
        if (Contains(key)) return false;
        std::int32_t node = Allocate(key);
        auto [left, right] = Split(_root, key);
        _root = Merge(Merge(left, node), right);
        return true;
    }

    bool Erase(const Key& key) {
        if (!Contains(key)) return false;
        auto [left, rest] = Split(_root, key);        // left < key <= rest
        auto [middle, right] = SplitAfter(rest, key); // middle == key < right
        Release(middle);
        _root = Merge(left, right);
        return true;
    }

    bool Contains(const Key& key) const {
        std::int32_t node = _root;
        while (node != kNone) {
            const Node& n = _nodes[node];
            if (_less(key, n.key)) {
                node = n.left;
            } else if (_less(n.key, key)) {
                node = n.right;
            } else {
                return true;
            }
        }
        return false;
    }

    // Number of keys that sort strictly before `key` (which need not be present).
    std::size_t CountBefore(const Key& key) const {
        std::size_t count = 0;
        std::int32_t node = _root;
        while (node != kNone) {
            const Node& n = _nodes[node];
            if (_less(n.key, key)) {
                count += SizeOf(n.left) + 1;
                node = n.right;
            } else {
                node = n.left;
            }
        }
        return count;
    }

    // Visits the first `count` keys in order; the visitor gets the key and its 0-based position.
    template <typename Visitor> void VisitFirst(std::size_t count, Visitor&& visit) const {
        std::vector<std::int32_t> stack;
        std::int32_t node = _root;
        std::size_t position = 0;
        while (position < count && (node != kNone || !stack.empty())) {
            while (node != kNone) {
                stack.push_back(node);
                node = _nodes[node].left;
            }
            node = stack.back();
            stack.pop_back();
            visit(_nodes[node].key, position++);
            node = _nodes[node].right;
        }
    }

    void Clear() {
        _nodes.clear();
        _free.clear();
        _root = kNone;
    }

private:
    static constexpr std::int32_t kNone = -1;

    struct Node {
        Key key;
        std::uint32_t priority;
        std::int32_t left = kNone;
        std::int32_t right = kNone;
        std::size_t size = 1;
    };

    std::size_t SizeOf(std::int32_t node) const { return node == kNone ? 0 : _nodes[node].size; }

    void Update(std::int32_t node) {
        Node& n = _nodes[node];
        n.size = 1 + SizeOf(n.left) + SizeOf(n.right);
    }

    std::int32_t Allocate(const Key& key) {
        Node node{key, static_cast<std::uint32_t>(_random())};
        if (!_free.empty()) {
            std::int32_t index = _free.back();
            _free.pop_back();
            _nodes[index] = node;
            return index;
        }
        _nodes.push_back(node);
        return static_cast<std::int32_t>(_nodes.size() - 1);
    }

    void Release(std::int32_t node) {
        if (node != kNone) _free.push_back(node);
    }

    // Splits into (keys < key, keys >= key).
    std::pair<std::int32_t, std::int32_t> Split(std::int32_t node, const Key& key) {
        if (node == kNone) return {kNone, kNone};
        Node& n = _nodes[node];
        if (_less(n.key, key)) {
            auto [left, right] = Split(n.right, key);
            _nodes[node].right = left;
            Update(node);
            return {node, right};
        }
        auto [left, right] = Split(n.left, key);
        _nodes[node].left = right;
        Update(node);
        return {left, node};
    }

    // Splits into (keys <= key, keys > key).
    std::pair<std::int32_t, std::int32_t> SplitAfter(std::int32_t node, const Key& key) {
        if (node == kNone) return {kNone, kNone};
        Node& n = _nodes[node];
        if (!_less(key, n.key)) {
            auto [left, right] = SplitAfter(n.right, key);
            _nodes[node].right = left;
            Update(node);
            return {node, right};
        }
        auto [left, right] = SplitAfter(n.left, key);
        _nodes[node].left = right;
        Update(node);
        return {left, node};
    }

    std::int32_t Merge(std::int32_t left, std::int32_t right) {
        if (left == kNone) return right;
        if (right == kNone) return left;
        if (_nodes[left].priority > _nodes[right].priority) {
            std::int32_t merged = Merge(_nodes[left].right, right);
            _nodes[left].right = merged;
            Update(left);
            return left;
        }
        std::int32_t merged = Merge(left, _nodes[right].left);
        _nodes[right].left = merged;
        Update(right);
        return right;
    }

    std::vector<Node> _nodes;
    std::vector<std::int32_t> _free;
    std::int32_t _root = kNone;
    std::minstd_rand _random{0x5eed};
    Less _less{};
};

} // namespace GameServer
