// An ordered set that also answers "how many keys sort before this one" and visits the first keys in
// order: sorted blocks of at most kBlockMax keys, a search over each block's last key, and a Fenwick
// tree of the block sizes. A rank is two binary searches in small contiguous arrays and one short
// Fenwick walk, a few cache misses even at millions of keys (a pointer-linked tree takes one per
// level); an insert moves at most one block's keys.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace GameServer {

template <typename Key, typename Less = std::less<Key>, std::size_t kBlockMax = 512>
class OrderStatisticTree {
    static_assert(kBlockMax >= 4, "blocks are split in halves and merged at a quarter");

public:
    std::size_t Size() const { return _size; }

    // Inserts the key; false if an equal key is already present.
    bool Insert(const Key& key) {
        if (_blocks.empty()) {
            _blocks.push_back({key});
            _size = 1;
            Reindex();
            return true;
        }
        const std::size_t b = std::min(BlockAtOrAfter(key), _blocks.size() - 1);
        std::vector<Key>& block = _blocks[b];
        const auto at = std::lower_bound(block.begin(), block.end(), key, _less);
        if (at != block.end() && !_less(key, *at)) return false;
        block.insert(at, key);
        ++_size;
        if (block.size() > kBlockMax) {
            std::vector<Key> upper(block.begin() + static_cast<std::ptrdiff_t>(block.size() / 2),
                                   block.end());
            block.resize(block.size() / 2);
            _blocks.insert(_blocks.begin() + static_cast<std::ptrdiff_t>(b) + 1, std::move(upper));
            Reindex();
        } else {
            _lasts[b] = block.back();
            Add(b, 1);
        }
        return true;
    }

    bool Erase(const Key& key) {
        const std::size_t b = BlockAtOrAfter(key);
        if (b == _blocks.size()) return false;
        std::vector<Key>& block = _blocks[b];
        const auto at = std::lower_bound(block.begin(), block.end(), key, _less);
        if (at == block.end() || _less(key, *at)) return false;
        block.erase(at);
        --_size;
        if (block.empty()) {
            _blocks.erase(_blocks.begin() + static_cast<std::ptrdiff_t>(b));
            Reindex();
        } else if (block.size() < kBlockMax / 4 && b + 1 < _blocks.size() &&
                   block.size() + _blocks[b + 1].size() <= kBlockMax) {
            // Keeps blocks from thinning out after many removals, which would slow the searches.
            block.insert(block.end(), _blocks[b + 1].begin(), _blocks[b + 1].end());
            _blocks.erase(_blocks.begin() + static_cast<std::ptrdiff_t>(b) + 1);
            Reindex();
        } else {
            _lasts[b] = block.back();
            Add(b, -1);
        }
        return true;
    }

    bool Contains(const Key& key) const {
        const std::size_t b = BlockAtOrAfter(key);
        return b < _blocks.size() && std::binary_search(_blocks[b].begin(), _blocks[b].end(), key, _less);
    }

    // Number of keys that sort strictly before `key` (which need not be present).
    std::size_t CountBefore(const Key& key) const {
        const std::size_t b = BlockAtOrAfter(key);
        if (b == _blocks.size()) return _size;
        const std::vector<Key>& block = _blocks[b];
        return Prefix(b) + static_cast<std::size_t>(std::lower_bound(block.begin(), block.end(), key, _less) -
                                                    block.begin());
    }

    // Visits the first `count` keys in order; the visitor gets the key and its 0-based position.
    template <typename Visitor> void VisitFirst(std::size_t count, Visitor&& visit) const {
        std::size_t position = 0;
        for (const auto& block : _blocks) {
            for (const Key& key : block) {
                if (position >= count) return;
                visit(key, position++);
            }
        }
    }

    void Clear() {
        _blocks.clear();
        _size = 0;
        Reindex();
    }

private:
    // The first block whose last key is not before `key`; the block count when every key is.
    std::size_t BlockAtOrAfter(const Key& key) const {
        return static_cast<std::size_t>(std::lower_bound(_lasts.begin(), _lasts.end(), key, _less) -
                                        _lasts.begin());
    }

    // Keys in blocks 0 .. b-1.
    std::size_t Prefix(std::size_t b) const {
        std::size_t sum = 0;
        for (std::size_t i = b; i > 0; i -= i & (~i + 1))
            sum += _fenwick[i];
        return sum;
    }

    void Add(std::size_t b, int delta) {
        for (std::size_t i = b + 1; i < _fenwick.size(); i += i & (~i + 1))
            _fenwick[i] += static_cast<std::size_t>(static_cast<std::ptrdiff_t>(delta));
    }

    // After blocks were split, merged or removed: the last keys and the Fenwick tree anew, O(blocks).
    void Reindex() {
        _lasts.clear();
        _fenwick.assign(_blocks.size() + 1, 0);
        for (std::size_t b = 0; b < _blocks.size(); ++b) {
            _lasts.push_back(_blocks[b].back());
            _fenwick[b + 1] += _blocks[b].size();
            const std::size_t parent = (b + 1) + ((b + 1) & (~(b + 1) + 1));
            if (parent < _fenwick.size()) _fenwick[parent] += _fenwick[b + 1];
        }
    }

    std::vector<std::vector<Key>> _blocks; // each sorted and non-empty, in order
    std::vector<Key> _lasts;               // the last key of each block
    std::vector<std::size_t> _fenwick;     // 1-based sums of block sizes
    std::size_t _size = 0;
    Less _less{};
};

} // namespace GameServer
