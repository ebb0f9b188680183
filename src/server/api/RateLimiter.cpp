/*
 * Hashes each key to one of 16 separately locked shards and spends a token from the key's bucket
 * there. Buckets refill lazily, from the time passed since they were last touched, so no timer
 * runs. Refill and Evict rely on Take holding the shard's lock.
 */
#include "server/api/RateLimiter.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace GameServer {

RateLimiter::RateLimiter(double perSecond, double burst, std::size_t maxKeys)
    : _perSecond(perSecond), _burst(std::max(1.0, burst)),
      _maxKeysPerShard(std::max<std::size_t>(1, maxKeys / 16)) {}

// At 5 per second, 300 ms add 1.5 tokens. A time at or before atMs changes nothing.
void RateLimiter::Refill(Bucket& bucket, std::int64_t nowMs) const {
    if (nowMs > bucket.atMs) {
        bucket.tokens =
            std::min(_burst, bucket.tokens + static_cast<double>(nowMs - bucket.atMs) * _perSecond / 1000.0);
        bucket.atMs = nowMs;
    }
}

// A full bucket equals a newly made one, so dropping it loses no state.
void RateLimiter::Evict(Shard& shard, std::int64_t nowMs) const {
    for (auto it = shard.buckets.begin(); it != shard.buckets.end();) {
        Refill(it->second, nowMs);
        it = it->second.tokens >= _burst ? shard.buckets.erase(it) : std::next(it);
    }
}

std::int64_t RateLimiter::Take(std::string_view key, std::int64_t nowMs) {
    if (!Enabled()) return 0;
    std::uint64_t hash = std::hash<std::string_view>{}(key);
    Shard& shard = _shards[hash % _shards.size()];
    const std::lock_guard lock(shard.mutex);
    auto it = shard.buckets.find(hash);
    if (it == shard.buckets.end()) {
        if (shard.buckets.size() >= _maxKeysPerShard) Evict(shard, nowMs);
        // Still full: every key is busy, so a flood of new ones shares the one overflow bucket.
        if (shard.buckets.size() >= _maxKeysPerShard) hash = 0;
        it = shard.buckets.try_emplace(hash, Bucket{_burst, nowMs}).first;
    }
    Bucket& bucket = it->second;
    Refill(bucket, nowMs);
    if (bucket.tokens >= 1.0) {
        bucket.tokens -= 1.0;
        return 0;
    }
    // With 0.25 tokens at 0.5 per second: 0.75 / 0.5 = 1.5, answered as 2.
    const double waitSeconds = (1.0 - bucket.tokens) / _perSecond;
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(waitSeconds)));
}

} // namespace GameServer
