/*
 * Keeps a clock for each track and turns the clocks into poses and completion notices.
 * SetAnimation starts a clock at zero under a fresh serial number. Update moves the clocks,
 * collects what finished and only then emits it, using the serials to drop notices whose animation
 * is no longer the one on the track. Apply changes no clock; it works out the time to show and
 * writes the pose into the skeleton it is given. Tracks hold plain pointers into the shared
 * SkeletonData, which _data keeps alive.
 */
#include "engine/skeleton/AnimationState.h"

#include "engine/skeleton/Skeleton.h"

#include <cmath>

namespace Engine {

namespace {
// Frame steps of 1/60 s do not add up exactly; a completion due at t is reported on the frame that
// reaches t within this much, so a 1 s animation completes on frame 60, not 61.
constexpr double kTimeEpsilon = 1e-6;

// Number of cycles finished by `time`. With a duration of 1, a time of 0.9999995 already counts as
// 1. The duration must be positive, which SkeletonData::Parse enforces.
std::int64_t CyclesAt(double time, double duration) {
    return static_cast<std::int64_t>(std::floor((time + kTimeEpsilon) / duration));
}
} // namespace

AnimationState::AnimationState(std::shared_ptr<const SkeletonData> data) : _data(std::move(data)) {}

bool AnimationState::SetAnimation(int track, std::string_view name, bool loop) {
    if (track < 0) return false;
    const Animation* animation = _data->FindAnimation(name);
    if (!animation) return false;
    // Tracks skipped over by the resize have no animation and count as idle.
    if (static_cast<std::size_t>(track) >= _tracks.size())
        _tracks.resize(static_cast<std::size_t>(track) + 1);
    // Restarting the same animation also takes a new serial, so notices from its earlier run no
    // longer match.
    _tracks[static_cast<std::size_t>(track)] = Track{animation, loop, false, 0.0, _nextSerial++};
    return true;
}

void AnimationState::ClearTrack(int track) {
    // The entry is reset rather than erased, so higher tracks keep their index.
    if (track >= 0 && static_cast<std::size_t>(track) < _tracks.size())
        _tracks[static_cast<std::size_t>(track)] = {};
}

void AnimationState::ClearTracks() {
    _tracks.clear();
}

void AnimationState::Update(float deltaSeconds) {
    // Holds the track's index, not its address, since a listener that calls SetAnimation can make
    // _tracks reallocate.
    struct Notice {
        int track;
        std::uint64_t serial;
        const Animation* animation;
    };
    std::vector<Notice> notices;
    const double step = static_cast<double>(deltaSeconds) * static_cast<double>(timeScale);
    for (std::size_t i = 0; i < _tracks.size(); ++i) {
        Track& track = _tracks[i];
        if (!track.animation) continue;
        const double duration = track.animation->duration;
        const double before = track.time;
        // A finished one-shot keeps counting here; Apply clamps the time it shows.
        track.time += step;
        if (track.loop) {
            // With a duration of 1, going from 0.9 to 3.1 gives 3 - 0, so three notices. A
            // negative step gives none.
            for (std::int64_t n = CyclesAt(track.time, duration) - CyclesAt(before, duration); n > 0; --n) {
                notices.push_back({static_cast<int>(i), track.serial, track.animation});
            }
        } else if (!track.finished && track.time + kTimeEpsilon >= duration) {
            track.finished = true;
            notices.push_back({static_cast<int>(i), track.serial, track.animation});
        }
    }
    for (const Notice& notice : notices) {
        // A listener may have replaced or cleared the track meanwhile.
        const Track* track = FindTrack(notice.track);
        if (!track || track->serial != notice.serial) continue;
        Complete.Emit(notice.track, notice.animation->name);
    }
}

void AnimationState::Apply(Skeleton& skeleton) const {
    // Without this reset, bones moved by an earlier animation would keep that pose. Slots are not
    // reset.
    skeleton.SetBonesToSetupPose();
    for (const Track& track : _tracks) {
        if (!track.animation) continue;
        const double duration = track.animation->duration;
        double time = track.time;
        if (track.loop) {
            // The epsilon matches CyclesAt, so the pose wraps on the frame that reports the cycle.
            // With a duration of 1, time 0.9999995 gives 0.0000005 - 0.000001, just below zero,
            // hence the clamp to 0.
            time = std::fmod(time + kTimeEpsilon, duration) - kTimeEpsilon;
            if (time < 0.0) time = 0.0;
        } else if (time > duration) {
            time = duration;
        }
        track.animation->Apply(skeleton, static_cast<float>(time));
    }
    skeleton.UpdateWorldTransform();
}

// An idle track gives null just like an index out of range. The pointer holds only until _tracks
// is resized or cleared.
const AnimationState::Track* AnimationState::FindTrack(int track) const {
    if (track < 0 || static_cast<std::size_t>(track) >= _tracks.size()) return nullptr;
    const Track& found = _tracks[static_cast<std::size_t>(track)];
    return found.animation ? &found : nullptr;
}

const Animation* AnimationState::Current(int track) const {
    const Track* found = FindTrack(track);
    return found ? found->animation : nullptr;
}

std::string AnimationState::CurrentName(int track) const {
    const Animation* animation = Current(track);
    return animation ? animation->name : std::string();
}

bool AnimationState::IsLooping(int track) const {
    const Track* found = FindTrack(track);
    return found && found->loop;
}

double AnimationState::TrackTime(int track) const {
    const Track* found = FindTrack(track);
    return found ? found->time : 0.0;
}

} // namespace Engine
