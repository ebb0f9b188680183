#include "engine/anim/ParticleSystem.h"

#include "engine/loop/Application.h"
#include "engine/object/Node.h"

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
    _particles.clear();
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
    if (clear) _particles.clear();
}

float ParticleSystem::Range(const FloatRange& range) {
    if (range.max <= range.min) return range.min;
    return std::uniform_real_distribution<float>(range.min, range.max)(_random);
}

void ParticleSystem::Emit(std::size_t emitter, int count) {
    const EmitterDefinition& def = _effect->emitters[emitter];
    for (int i = 0; i < count && _particles.size() < kMaxParticles; ++i) {
        Particle p;
        p.emitter = emitter;
        const float angle = Range(def.angle) * kDegToRad;
        const float speed = Range(def.speed);
        p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
        if (def.radius > 0.0f) {
            const float at = Range({0.0f, 360.0f}) * kDegToRad;
            const float distance = def.radius * std::sqrt(Range({0.0f, 1.0f}));
            p.position = {std::cos(at) * distance, std::sin(at) * distance};
        }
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
            _emitDebt[i] += rate * dt;
            const int count = static_cast<int>(_emitDebt[i]);
            _emitDebt[i] -= static_cast<float>(count);
            Emit(i, count);
        }
        if (_effect->loop && _elapsed >= _effect->duration && _effect->duration > 0.0f) {
            _elapsed = std::fmod(_elapsed, _effect->duration);
            for (std::size_t i = 0; i < _effect->emitters.size(); ++i)
                Emit(i, _effect->emitters[i].burst);
        }
        if (!_effect->loop && _elapsed > _effect->duration) _playing = false;
    }
    for (Particle& p : _particles) {
        const Vec2 gravity = _effect->emitters[p.emitter].gravity;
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

void ParticleSystem::Draw(const DrawContext& context) {
    if (!_effect) return;
    for (const Particle& p : _particles) {
        const EmitterDefinition& def = _effect->emitters[p.emitter];
        const float t = std::clamp(p.age / p.life, 0.0f, 1.0f);
        const float size = p.startSize + (p.endSize - p.startSize) * t;
        const Color color = Color::Lerp(def.startColor, def.endColor, t);
        DrawContext local = context;
        local.toDevice = context.toDevice * Affine::TRS(p.position, p.rotation, {1.0f, 1.0f});
        const Rect square{-size * 0.5f, -size * 0.5f, size, size};
        const bool hasSprite = p.emitter < _sprites.size() && _sprites[p.emitter].Valid();
        if (hasSprite) {
            local.Quad(_sprites[p.emitter].image, _sprites[p.emitter].Region(), square, color, def.blend);
        } else {
            local.Quad(nullptr, {}, square, color, def.blend);
        }
    }
}

} // namespace Engine
