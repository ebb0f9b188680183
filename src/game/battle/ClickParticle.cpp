/*
 * Moves its node to the point of each new pointer press and replays the particle systems under it.
 * Without a main camera the press is ignored.
 */
#include "game/battle/ClickParticle.h"

#include "engine/anim/ParticleSystem.h"
#include "engine/input/EventSystem.h"
#include "engine/loop/Application.h"
#include "engine/object/Node.h"
#include "engine/render/Camera.h"

namespace Varnel {

void ClickParticle::Start() {
    // Gathered once, inactive children included; systems added under the node later are not
    // played.
    _particles = GetNode().GetComponentsInChildren<Engine::ParticleSystem>(Engine::EFind::IncludeInactive);
    GetNode().DontDestroyOnLoad();
}

void ClickParticle::Update() {
    auto& events = Engine::Application::Current().Events();
    if (!events.PointerPressedThisFrame()) return;
    const Engine::Camera* camera = Engine::Camera::Main();
    if (camera == nullptr) return;
    GetNode().SetWorldPosition(camera->ScreenToWorldPoint(events.PointerPosition()));
    Play();
}

void ClickParticle::Play() {
    for (auto* particles : _particles)
        particles->Play();
}

} // namespace Varnel
