// One entry of the infinity tower's leaderboard.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace Varnel {

// A default-made entry has rank and floor 0 and empty texts. Equality compares all four fields, so
// two entries for one username differ once their floor does.
struct RankInfo {
    std::string username;
    std::int64_t rank = 0;
    std::int32_t floor = 0;
    std::string country;

    RankInfo() = default;
    RankInfo(std::string username_, std::int64_t rank_, std::int32_t floor_, std::string country_)
        : username(std::move(username_)), rank(rank_), floor(floor_), country(std::move(country_)) {}

    bool operator==(const RankInfo&) const = default;
};

} // namespace Varnel
