// The leaderboard index at a million ranked players: a player's rank, the top ten, and a new best
// floor, each as one request would do it (under the board's lock).
#include "server/leaderboard/Leaderboard.h"

#include <benchmark/benchmark.h>
#include <random>
#include <vector>

namespace {

constexpr std::int64_t kPlayers = 1'000'000;

// Floors spread like a real tower's: many low, few high; arrival times all different.
GameServer::Leaderboard& MillionPlayers() {
    static GameServer::Leaderboard board;
    static const bool filled = [] {
        std::mt19937_64 random(42);
        std::geometric_distribution<int> floors(0.01);
        std::vector<GameServer::ScoreRow> rows;
        rows.reserve(kPlayers);
        for (std::int64_t id = 1; id <= kPlayers; ++id) {
            rows.push_back({id,
                            {1 + floors(random), 1'700'000'000'000 + id},
                            {"Player" + std::to_string(id), "KR"},
                            id});
        }
        board.Replace(rows);
        return true;
    }();
    benchmark::DoNotOptimize(filled);
    return board;
}

void BM_RankOf(benchmark::State& state) {
    auto& board = MillionPlayers();
    std::mt19937_64 random(7);
    std::uniform_int_distribution<std::int64_t> player(1, kPlayers);
    std::geometric_distribution<int> floors(0.01);
    for (auto _ : state) {
        const std::int64_t id = player(random);
        benchmark::DoNotOptimize(board.RankOf(id, {1 + floors(random), 1'700'000'000'000 + id}));
    }
}

void BM_TopTen(benchmark::State& state) {
    auto& board = MillionPlayers();
    for (auto _ : state)
        benchmark::DoNotOptimize(board.Top(10));
}

void BM_NewBest(benchmark::State& state) {
    auto& board = MillionPlayers();
    std::mt19937_64 random(9);
    std::uniform_int_distribution<std::int64_t> player(1, kPlayers);
    std::int64_t now = 1'800'000'000'000;
    for (auto _ : state) {
        const std::int64_t id = player(random);
        board.Set(id, {static_cast<std::int32_t>(1 + (id % 500)), ++now}, {"Player", "KR"});
    }
}

} // namespace

BENCHMARK(BM_RankOf);
BENCHMARK(BM_TopTen);
BENCHMARK(BM_NewBest);
