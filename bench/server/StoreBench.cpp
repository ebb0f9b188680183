// The stores alone, without HTTP: new-device sign-ins or player writes from many threads at once, with
// the rate, latency percentiles and the process's CPU per operation.
//   bench_store ADDRESS signin|write THREADS SECONDS [SQLITE_SYNCHRONOUS]
// ADDRESS is sqlite:PATH (a new file is best) or postgresql://...; the write is "equipitems"-like: each
// player swaps its weapon between two it owns, so every call changes and stores the player's row.
#include "server/Config.h"
#include "server/store/StoreFactory.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace GameServer;
using Clock = std::chrono::steady_clock;

// The order of the AddItem calls matters: the write operation in main swaps the weapon between
// inventory ids 2 and 3, which are the second and third items added here, counting from 1. Adding
// an item ahead of them would shift those ids.
NewAccount Seed() {
    NewAccount seed;
    seed.country = "KR";
    seed.createdAtMs = 1'700'000'000'000;
    seed.state.record.gold = 1000;
    seed.state.AddItem(OwnedItem{0, 1, 0, 0, 1, 0}); // the hero
    seed.state.record.weapon = seed.state.AddItem(OwnedItem{0, 1001, 1, 0, 1, 0}).invenId;
    seed.state.AddItem(OwnedItem{0, 1002, 1, 0, 1, 0});
    seed.state.record.armor = seed.state.AddItem(OwnedItem{0, 2001, 1, 0, 1, 0}).invenId;
    return seed;
}

// Each character takes the low four bits of a fresh random number, so 64 characters carry 256
// bits. The generator is passed by reference so that it advances; a copy would give the same text
// at each call.
std::string RandomHex(std::mt19937_64& random) {
    static const char* kDigits = "0123456789abcdef";
    std::string text(64, '0');
    for (char& c : text)
        c = kDigits[random() & 15];
    return text;
}

// CPU seconds of the busiest thread of this process (the SQLite writer, when it is the limit).
double BusiestThreadSeconds() {
    double busiest = 0;
    // Lists the threads alive at this moment. Once main has joined its workers they are no longer
    // here, which leaves the threads that are still running, such as one owned by the store.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream stat(task.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // The thread's name stands in parentheses and may itself contain spaces or parentheses, so
        // the split starts after the last ')'. Skipping ") " puts the state, field 3, first, which
        // is why the loop counts from 3.
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        double ticks = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14 || i == 15) ticks += std::stod(field); // utime, stime
        }
        // Ticks become seconds: at 100 ticks a second, 250 ticks are 2.5 s.
        busiest = std::max(busiest, ticks / static_cast<double>(sysconf(_SC_CLK_TCK)));
    }
    return busiest;
}

// Sums all threads of the process, including those already finished, so over an interval it can
// exceed the elapsed time.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::fprintf(
            stderr, "usage: %s sqlite:PATH|postgresql://... signin|write THREADS SECONDS [OFF|NORMAL|FULL]\n",
            argv[0]);
        return 2;
    }
    const std::string address = argv[1], op = argv[2];
    const int threads = std::max(1, std::stoi(argv[3]));
    const double seconds = std::stod(argv[4]);
    if (op != "signin" && op != "write") {
        std::fprintf(stderr, "the operation is signin or write\n");
        return 2;
    }
    StoreConfig config;
    if (argc == 6) config.sqliteSynchronous = argv[5];
    auto store = OpenStore(address, config);
    store->Migrate();

    // Writers each own a few players, as clients do.
    constexpr int kPlayersPerThread = 4;
    // One list per thread, so no two writers touch the same player and any waiting comes from the
    // store, not from a shared row. For signin the lists stay empty.
    std::vector<std::vector<AccountId>> players(threads);
    if (op == "write") {
        // Seeded afresh on each run: a fixed seed would repeat the device ids, and a database kept
        // from an earlier run would already know them.
        std::mt19937_64 random(std::random_device{}());
        for (auto& own : players) {
            for (int i = 0; i < kPlayersPerThread; ++i)
                own.push_back(
                    store->SignInDevice(RandomHex(random), Seed(), {RandomHex(random), 1'800'000'000'000})
                        .accountId);
        }
    }

    // Workers spin on go until all of them exist, so starting threads is not timed.
    std::atomic<bool> go{false}, stop{false};
    std::vector<std::vector<double>> latencies(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // t is captured by value because the loop goes on changing it; everything else is shared
        // by reference.
        workers.emplace_back([&, t] {
            std::mt19937_64 random(std::random_device{}() + t);
            std::vector<double>& mine = latencies[t];
            // Room for 1048576 latencies, 8 MB per thread, so that many operations pass before the
            // vector has to grow and copy.
            mine.reserve(1 << 20);
            while (!go)
                std::this_thread::yield();
            // stop is looked at between operations only, so one already under way finishes and is
            // counted.
            for (std::size_t n = 0; !stop; ++n) {
                const auto start = Clock::now();
                if (op == "signin") {
                    // The random ids and the seed account are built inside the timed span, so
                    // their cost is part of the sign-in latency.
                    store->SignInDevice(RandomHex(random), Seed(), {RandomHex(random), 1'800'000'000'000});
                } else {
                    const AccountId id = players[t][n % kPlayersPerThread];
                    // Weapon 2 becomes 3 and anything else becomes 2, so consecutive calls for a
                    // player give 3, 2, 3 and none leaves the row unchanged.
                    store->RunPlayerTransaction(
                        id, "equipitems", 1'700'000'000'000, false,
                        [](PlayerState& s) { s.record.weapon = s.record.weapon == 2 ? 3 : 2; });
                }
                mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            }
        });
    }
    const double cpuStart = CpuSeconds(), busiestStart = BusiestThreadSeconds();
    const auto start = Clock::now();
    go = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (std::thread& w : workers)
        w.join();
    // Read after the joins, so operations that finish after stop add to the time as well as to the
    // count.
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = CpuSeconds() - cpuStart;
    const double busiest = BusiestThreadSeconds() - busiestStart; // the same thread, as a rule

    std::vector<double> all;
    for (const auto& mine : latencies)
        all.insert(all.end(), mine.begin(), mine.end());
    std::sort(all.begin(), all.end());
    // The index is cut down to a whole number and capped at the last element: for 250 latencies,
    // 0.99 gives 247.5 and so index 247. Without operations the result is 0.
    auto at = [&](double q) {
        return all.empty() ? 0.0 : all[std::min(all.size() - 1, static_cast<std::size_t>(q * all.size()))];
    };
    // CPU seconds become microseconds per operation: 2 s over 10000 operations print as 200.0us.
    // The empty checks avoid dividing by zero when no operation was done.
    std::printf("%s %s threads=%d ops=%zu rate=%.0f/s p50=%.2fms p99=%.2fms max=%.2fms cpu/op=%.1fus "
                "busiest-thread/op=%.1fus\n",
                store->Kind().c_str(), op.c_str(), threads, all.size(), all.size() / elapsed, at(0.5),
                at(0.99), all.empty() ? 0.0 : all.back(), all.empty() ? 0.0 : cpu * 1e6 / all.size(),
                all.empty() ? 0.0 : busiest * 1e6 / all.size());
    return 0;
}
