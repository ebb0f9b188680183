/*
 * Turns a package URL into a pack path and loads that pack through a std::async task. The task's
 * Outcome stays in the future until IsDone first finds it ready and calls Collect, which moves it
 * into the request. TakePack goes through IsDone, so it can collect as well.
 */
#include "engine/assets/AssetPackStore.h"

#include "core/WorkerLaunch.h"

#include <chrono>
#include <utility>

namespace Engine {

std::filesystem::path PackFileForUrl(std::string_view url, const std::filesystem::path& packDir) {
    // A URL that climbs directories is not one the game makes; refuse it rather than guess.
    if (url.find("..") != std::string_view::npos) return {};
    const auto slash = url.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? url : url.substr(slash + 1);
    if (name.empty() || name.size() > 64) return {};
    // A dot is refused too: "assets/unit" gives unit.pack, but "assets/unit.pack" gives an empty
    // path.
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '_' || c == '-';
        if (!plain) return {};
    }
    return packDir / (std::string(name) + ".pack");
}

AssetPackRequest::AssetPackRequest(std::filesystem::path file) : _file(std::move(file)) {
    // The lambda copies the path, so the worker touches no member of the request.
    _future = std::async(Core::kWorkerLaunch, [file = _file] {
        Outcome outcome;
        outcome.pack = AssetPack::Open(file, outcome.error);
        return outcome;
    });
}

bool AssetPackRequest::IsDone() const {
    if (_collected) return true;
    // A deferred read (no threads) runs in Collect.
    if (_future.wait_for(std::chrono::seconds(0)) == std::future_status::timeout) return false;
    Collect();
    return true;
}

// get() empties the future, so this may run only once; _collected keeps IsDone from calling it
// again.
void AssetPackRequest::Collect() const {
    Outcome outcome = _future.get();
    _pack = std::move(outcome.pack);
    _error = std::move(outcome.error);
    _collected = true;
}

std::shared_ptr<const AssetPack> AssetPackRequest::TakePack() {
    if (!IsDone()) return nullptr;
    return std::exchange(_pack, nullptr);
}

} // namespace Engine
