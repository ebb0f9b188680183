// Token buckets by key (a client address, a bearer token): each holds up to `burst` requests and
// refills at `perSecond`. Memory stays bounded: when the table grows past its cap, buckets that have
// refilled completely (clients gone quiet) are dropped, and failing that new keys share one bucket.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace GameServer {

class RateLimiter {
public:
    // perSecond 0: no limit.
    RateLimiter(double perSecond, double burst, std::size_t maxKeys = 200000);

    // Takes one request for `key` at `nowMs`. Answers 0 when allowed, otherwise the whole seconds until
    // the next one would be (at least 1), for Retry-After.
    std::int64_t Take(std::string_view key, std::int64_t nowMs);
    bool Enabled() const { return _perSecond > 0; }

private:
    struct Bucket {
        double tokens = 0;
        std::int64_t atMs = 0;
    };
    struct Shard {
        std::mutex mutex;
        std::unordered_map<std::uint64_t, Bucket> buckets;
    };
    void Refill(Bucket& bucket, std::int64_t nowMs) const;
    void Evict(Shard& shard, std::int64_t nowMs) const;

    double _perSecond;
    double _burst;
    std::size_t _maxKeysPerShard;
    std::array<Shard, 16> _shards;
};

} // namespace GameServer
