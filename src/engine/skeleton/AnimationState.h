// Plays named animations on tracks (the game uses track 0) and reports each one that completes.
// Setting an animation replaces what plays on its track at once; there is no cross-fade.
#pragma once

#include "core/Signal.h"
#include "engine/skeleton/SkeletonData.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class Skeleton;

class AnimationState {
public:
    explicit AnimationState(std::shared_ptr<const SkeletonData> data);

    // Starts `name` on `track` from its beginning, replacing what played there (the replaced animation
    // reports no completion). False, with nothing changed, when the skeleton has no such animation.
    bool SetAnimation(int track, std::string_view name, bool loop);
    // Stops the track; the skeleton keeps its last pose.
    void ClearTrack(int track);
    void ClearTracks();

    // Advances every track. Completions are reported after all tracks have advanced, one notice per
    // finished play of a one-shot animation and per finished cycle of a looping one (several when
    // `deltaSeconds` spans several cycles). A listener may set a new animation; notices still
    // pending for the animation it replaced are then dropped.
    void Update(float deltaSeconds);
    // Resets the bones to the setup pose and applies every track in order, then updates the world
    // transforms. A finished one-shot animation holds its last frame.
    void Apply(Skeleton& skeleton) const;

    // The animation playing on `track` (finished one-shots included), or null.
    const Animation* Current(int track = 0) const;
    // Its name, empty when the track is idle.
    std::string CurrentName(int track = 0) const;
    bool IsLooping(int track = 0) const;
    // Seconds since the track's animation started.
    double TrackTime(int track = 0) const;

    float timeScale = 1.0f;

    // (track, animation name) of every completion.
    Core::Signal<int, std::string> Complete;

private:
    struct Track {
        const Animation* animation = nullptr;
        bool loop = false;
        bool finished = false; // a one-shot that has reported its completion
        double time = 0.0;
        std::uint64_t serial = 0; // which SetAnimation started it
    };

    const Track* FindTrack(int track) const;

    std::shared_ptr<const SkeletonData> _data;
    std::vector<Track> _tracks;
    std::uint64_t _nextSerial = 1;
};

} // namespace Engine
