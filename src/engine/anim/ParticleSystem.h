// A simple particle system that plays an effect definition: bursts at the start, a steady rate while
// the effect runs, each particle moving, spinning, growing and changing colour over its life. Particles
// live in the node's space, so an effect follows the node it is attached to. Deterministic: the same
// seed and frame times give the same particles.
//
// Drawing is kept cheap for a software renderer: particles off the screen or too faint to change a
// pixel are not drawn, and sizes are drawn on a ladder of steps (each kSizeStep above the last, in
// device pixels), each step from its own copy of the emitter's sprite. A renderer that keeps a scaled
// copy of each picture it draws then holds one per step and reuses it while the particles grow or
// shrink, instead of scaling the sprite anew every frame. The copies carry the particles' colour (in
// a few steps over their lives), so drawing only fades them by alpha.
#pragma once

#include "engine/assets/EffectDefinition.h"
#include "engine/render/Drawable.h"
#include "engine/render/Sprite.h"

#include <limits>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace Engine {

enum class EStopAction : std::uint8_t { None, Disable, Destroy };

class ParticleSystem : public Drawable {
public:
    static constexpr float kSizeStep = 1.05f;
    // Parts of a particle's life that share one colour when its emitter changes colour over it; the
    // alpha follows the life exactly.
    static constexpr int kColorSteps = 4;

    ParticleSystem();
    // `sprites` holds one sprite per emitter (an invalid one draws a soft square).
    void SetEffect(std::shared_ptr<const EffectDefinition> effect, std::vector<Sprite> sprites = {});
    const EffectDefinition* Effect() const { return _effect.get(); }

    void Play();
    // Stops emitting; live particles finish their lives unless `clear`.
    void Stop(bool clear = false);
    bool IsPlaying() const { return _playing; }
    // Playing or with particles still alive.
    bool IsAlive() const { return _playing || !_particles.empty(); }
    std::size_t ParticleCount() const { return _particles.size(); }

    void SetPlayOnAwake(bool play) { _playOnAwake = play; }
    // What happens when a non-looping effect has finished and its last particle died.
    void SetStopAction(EStopAction action) { _stopAction = action; }
    void SetSeed(std::uint32_t seed) { _random.seed(seed); }

    // Steps the simulation; the loop calls it once a frame with the frame time.
    void Simulate(float deltaTime);
    void Draw(const DrawContext& context) override;

protected:
    void Awake() override;
    void Update() override;

private:
    struct Particle {
        Vec2 position;
        Vec2 velocity;
        float rotation = 0.0f;
        float spin = 0.0f;
        float age = 0.0f;
        float life = 1.0f;
        float startSize = 1.0f;
        float endSize = 1.0f;
        std::size_t emitter = 0;
    };
    void Emit(std::size_t emitter, int count);
    float Range(const FloatRange& range);
    // The emitter's sprite for ladder step `step` (or kAnySize) and colour step `colorStep`: a copy
    // of its region of its own, in that colour.
    const ImagePtr& StepImage(std::size_t emitter, int step, int colorStep);
    static constexpr int kAnySize = std::numeric_limits<int>::min() / (2 * kColorSteps);
    static int ColorStep(const EmitterDefinition& def, float t);

    std::shared_ptr<const EffectDefinition> _effect;
    std::vector<Sprite> _sprites;
    std::vector<std::map<int, ImagePtr>> _stepImages; // per emitter, by ladder and colour step
    std::vector<Particle> _particles;
    std::vector<float> _emitDebt;
    std::mt19937 _random;
    float _elapsed = 0.0f;
    bool _playing = false;
    bool _playOnAwake = true;
    EStopAction _stopAction = EStopAction::None;
};

} // namespace Engine
