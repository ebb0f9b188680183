/*
 * Plays a particle effect: bursts and steady emission fill one list of particles, each step moves
 * and ages them, and drawing turns them into tinted quads. SetEffect must come first, since Play,
 * Simulate and Draw do nothing without an effect, and Play must follow it, because it sizes the
 * emission debts that Simulate indexes. Simulate, run from Update, adds particles through Emit,
 * moves them, drops the dead ones and then applies the stop action. Draw changes no particle but
 * fills a cache of recoloured sprite copies through StepImage, which SetEffect empties.
 */
#include "engine/anim/ParticleSystem.h"

#include "engine/object/IRuntime.h"
#include "engine/object/Node.h"
#include "engine/render/Screen.h"

#include <cmath>

namespace Engine {

namespace {
constexpr float kDegToRad = 3.14159265358979f / 180.0f;
// Particles a single emitter may keep, so a bad definition cannot eat the frame.
constexpr std::size_t kMaxParticles = 2000;
} // namespace

ParticleSystem::ParticleSystem() : _random(0x5EEDu) {}

void ParticleSystem::SetEffect(std::shared_ptr<const EffectDefinition> effect, std::vector<Sprite> sprites) {
    _effect = std::move(effect);
    _sprites = std::move(sprites);
    // One empty cache per sprite, not per emitter: Draw checks the emitter's index against
    // _sprites before StepImage uses it here.
    _stepImages.assign(_sprites.size(), {});
    // Live particles hold indices into the old effect's emitters, so they must not outlast it.
    _particles.clear();
    // Room for what the effect usually holds, so emitting does not grow the list frame by frame.
    if (_effect) {
        // Burst plus rate times the longest life, plus one for the fraction cut off: burst 10,
        // rate 20 and lives up to 1.5 s give 10 + 30 + 1 = 41.
        std::size_t expected = 0;
        for (const EmitterDefinition& def : _effect->emitters) {
            expected +=
                static_cast<std::size_t>(std::max(0, def.burst)) +
                static_cast<std::size_t>(std::max(0.0f, def.rate * std::max(def.lifetime.max, 0.0f))) + 1u;
        }
        _particles.reserve(std::min(expected, kMaxParticles));
    }
    // Keeps Simulate from emitting until Play has sized _emitDebt for the new emitters.
    _playing = false;
}

void ParticleSystem::Awake() {
    if (_playOnAwake && _effect) Play();
}

void ParticleSystem::Play() {
    if (!_effect) return;
    _particles.clear();
    _elapsed = 0.0f;
    _playing = true;
    _emitDebt.assign(_effect->emitters.size(), 0.0f);
    for (std::size_t i = 0; i < _effect->emitters.size(); ++i)
        Emit(i, _effect->emitters[i].burst);
}

void ParticleSystem::Stop(bool clear) {
    _playing = false;
    // Without `clear`, Simulate goes on moving and ageing what is left, as that part does not
    // depend on _playing.
    if (clear) _particles.clear();
}

float ParticleSystem::Range(const FloatRange& range) {
    // An empty or reversed range gives its minimum and takes no random number; the distribution
    // needs min <= max.
    if (range.max <= range.min) return range.min;
    return std::uniform_real_distribution<float>(range.min, range.max)(_random);
}

void ParticleSystem::Emit(std::size_t emitter, int count) {
    const EmitterDefinition& def = _effect->emitters[emitter];
    // The limit is tested against the whole list, which all emitters share. Particles over it are
    // dropped, not emitted later.
    for (int i = 0; i < count && _particles.size() < kMaxParticles; ++i) {
        Particle p;
        p.emitter = emitter;
        const float angle = Range(def.angle) * kDegToRad;
        const float speed = Range(def.speed);
        p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
        if (def.radius > 0.0f) {
            const float at = Range({0.0f, 360.0f}) * kDegToRad;
            // The square root spreads particles evenly over the disc: a quarter of them land
            // within half the radius, as sqrt(0.25) = 0.5. A plain random distance would crowd the
            // centre.
            const float distance = def.radius * std::sqrt(Range({0.0f, 1.0f}));
            p.position = {std::cos(at) * distance, std::sin(at) * distance};
        }
        // The floor keeps p.age / p.life in Draw from dividing by zero.
        p.life = std::max(0.01f, Range(def.lifetime));
        p.spin = Range(def.spin);
        p.rotation = Range({0.0f, 360.0f}) * (p.spin != 0.0f ? 1.0f : 0.0f);
        p.startSize = Range(def.startSize);
        p.endSize = Range(def.endSize);
        _particles.push_back(p);
    }
}

void ParticleSystem::Update() {
    Simulate(Time::DeltaTime());
}

void ParticleSystem::Simulate(float dt) {
    if (!_effect) return;
    if (_playing) {
        _elapsed += dt;
        const bool running = _effect->loop || _elapsed <= _effect->duration;
        for (std::size_t i = 0; i < _effect->emitters.size() && running; ++i) {
            const float rate = _effect->emitters[i].rate;
            if (rate <= 0.0f) continue;
            // Carries the fraction of a particle from frame to frame, so low rates still emit. At
            // rate 10 and dt 0.25 the debt is 2.5: two are emitted and 0.5 stays, then 3.0 emits
            // three.
            _emitDebt[i] += rate * dt;
            const int count = static_cast<int>(_emitDebt[i]);
            _emitDebt[i] -= static_cast<float>(count);
            Emit(i, count);
        }
        // Each wrap repeats the bursts and keeps the time past the end: with duration 2, 2.25
        // becomes 0.25. A zero duration is left out, as fmod by zero gives no number.
        if (_effect->loop && _elapsed >= _effect->duration && _effect->duration > 0.0f) {
            _elapsed = std::fmod(_elapsed, _effect->duration);
            for (std::size_t i = 0; i < _effect->emitters.size(); ++i)
                Emit(i, _effect->emitters[i].burst);
        }
        if (!_effect->loop && _elapsed > _effect->duration) _playing = false;
    }
    for (Particle& p : _particles) {
        const Vec2 gravity = _effect->emitters[p.emitter].gravity;
        // Velocity changes before position, so this step's gravity already counts in the move;
        // swapping the two alters every path. Particles emitted above take this full step as well.
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
        p.rotation += p.spin * dt;
        p.age += dt;
    }
    std::erase_if(_particles, [](const Particle& p) { return p.age >= p.life; });

    if (!IsAlive() && !_effect->loop) {
        if (_stopAction == EStopAction::Destroy) {
            GetNode().Destroy();
        } else if (_stopAction == EStopAction::Disable) {
            GetNode().SetActive(false);
        }
    }
}

int ParticleSystem::ColorStep(const EmitterDefinition& def, float t) {
    const bool oneColor = def.startColor.r == def.endColor.r && def.startColor.g == def.endColor.g &&
                          def.startColor.b == def.endColor.b;
    if (oneColor) return 0;
    // t = 0.6 gives step 2 of 0..3. At t = 1 the product is 4, which the minimum brings back to 3.
    return std::min(kColorSteps - 1, static_cast<int>(t * static_cast<float>(kColorSteps)));
}

const ImagePtr& ParticleSystem::StepImage(std::size_t emitter, int step, int colorStep) {
    // Colour steps are 0..3, so no two pairs share a key: size step 61 with colour step 2 is 246.
    // The returned reference stays good while other copies are added, because a map does not move
    // its entries.
    ImagePtr& image = _stepImages[emitter][step * kColorSteps + colorStep];
    if (!image) {
        // The colour of the middle of its part of the particles' lives, in the pixels.
        const EmitterDefinition& def = _effect->emitters[emitter];
        const Color tint =
            Color::Lerp(def.startColor, def.endColor,
                        (static_cast<float>(colorStep) + 0.5f) / static_cast<float>(kColorSteps));
        const Sprite& sprite = _sprites[emitter];
        const Rect region = sprite.Region();
        const Image& source = *sprite.image;
        // The region is cut to the picture: first the corner, then the size to what remains beyond
        // it, so the copy below never reads outside the source rows.
        const int x0 = std::clamp(static_cast<int>(region.x), 0, source.Width());
        const int y0 = std::clamp(static_cast<int>(region.y), 0, source.Height());
        const int width = std::clamp(static_cast<int>(region.width), 0, source.Width() - x0);
        const int height = std::clamp(static_cast<int>(region.height), 0, source.Height() - y0);
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                                         4u);
        for (int y = 0; y < height; ++y) {
            const auto* from = source.Pixels().data() +
                               (static_cast<std::size_t>(y0 + y) * static_cast<std::size_t>(source.Width()) +
                                static_cast<std::size_t>(x0)) *
                                   4u;
            auto* to = pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4u;
            for (int x = 0; x < width; ++x, from += 4, to += 4) {
                // Adding 127 rounds to the nearest level: a channel of 255 under a tint of 200
                // gives (51000 + 127) / 255 = 200, so white takes the tint exactly.
                to[0] = static_cast<std::uint8_t>((from[0] * tint.r + 127u) / 255u);
                to[1] = static_cast<std::uint8_t>((from[1] * tint.g + 127u) / 255u);
                to[2] = static_cast<std::uint8_t>((from[2] * tint.b + 127u) / 255u);
                to[3] = from[3];
            }
        }
        image = std::make_shared<Image>(width, height, std::move(pixels), source.Name());
    }
    return image;
}

void ParticleSystem::Draw(const DrawContext& context) {
    if (!_effect) return;
    const Rect screen{0.0f, 0.0f, Screen::Width(), Screen::Height()};
    const float devicePerUnit = context.DeviceScale();
    const float logStep = std::log(kSizeStep);
    for (const Particle& p : _particles) {
        const EmitterDefinition& def = _effect->emitters[p.emitter];
        const float t = std::clamp(p.age / p.life, 0.0f, 1.0f);
        float size = p.startSize + (p.endSize - p.startSize) * t;
        const Color color = Color::Lerp(def.startColor, def.endColor, t).WithAlpha(context.alpha);
        // Too faint to move any pixel by a level: an alpha that rounds to nothing, or light added
        // from black.
        if (color.a == 0) continue;
        if (def.blend == EBlend::Additive &&
            static_cast<int>(std::max({color.r, color.g, color.b})) * color.a < 128)
            continue;
        // The size on the ladder, in device pixels.
        int step = 0;
        const float devicePixels = size * devicePerUnit;
        // The logarithm below needs a positive size.
        if (devicePixels <= 0.0f) continue;
        // Rounds to the nearest power of kSizeStep: 20 device pixels lie at 61.4 on the ladder, so
        // step 61 is drawn, about 19.6 pixels.
        step = static_cast<int>(std::lround(std::log(devicePixels) / logStep));
        size = std::pow(kSizeStep, static_cast<float>(step)) / devicePerUnit;
        DrawContext local = context;
        local.alpha = 1.0f; // already in the colour
        local.toDevice = context.toDevice * Affine::TRS(p.position, p.rotation, {1.0f, 1.0f});
        const Rect square{-size * 0.5f, -size * 0.5f, size, size};
        if (local.DeviceRect(square).Intersect(screen).Empty()) continue;
        // The sprite list may be shorter than the emitter list, or empty.
        const bool hasSprite = p.emitter < _sprites.size() && _sprites[p.emitter].Valid();
        if (hasSprite) {
            // The colour is in the copy's pixels; only the alpha is left to the draw, which a
            // software renderer blends fastest. A spinning particle is drawn turned, which no
            // renderer keeps scaled: all its sizes share one copy, which stays in the cache.
            const Color fade{255, 255, 255, color.a};
            const int copy = p.spin != 0.0f ? kAnySize : step;
            local.Quad(StepImage(p.emitter, copy, ColorStep(def, t)), {}, square, fade, def.blend);
        } else {
            local.Quad(nullptr, {}, square, color, def.blend);
        }
    }
}

} // namespace Engine
