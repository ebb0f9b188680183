// The base of the three scene drivers: its start step applies the stored sound setting.
#pragma once

#include "engine/object/Component.h"

#include <functional>
#include <memory>

namespace Varnel {

class SceneBase : public Engine::Component {
public:
    static constexpr const char* kSoundPref = "soundplay";
    // On the wall clock a frame lands some microseconds before or after its due time. The scene waits
    // count a frame this close to their end as the end, so a wait due on a frame ends on that frame
    // instead of at random one frame later (a whole frame, a sixtieth of a second).
    static constexpr double kFrameClockSlack = 0.001;

protected:
    // Every driver runs this first in its own Start.
    void Start() override;
    // Runs `step` as each frame starts, from the next frame on, until it returns true, this driver is
    // gone or the returned handle is dropped (a routine keeps it, so the step stops with the routine).
    // That is before the frame's scene activations: a switch decided there shows in the same frame,
    // where one decided in a routine or an Update waits for the next frame's.
    [[nodiscard]] std::shared_ptr<void> AtEachFrameStart(std::function<bool()> step);
};

} // namespace Varnel
