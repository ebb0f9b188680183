#include "game/battle/BackgroundController.h"

#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "game/battle/BattleAssets.h"
#include "game/battle/PictureRenderer.h"
#include "game/battle/SkyRenderer.h"

namespace Varnel {

BackgroundController::StageLook BackgroundController::LookOf(int stage) {
    switch (stage) {
    case 0:
        return {"stage1", originalColor};
    case 1:
        return {"stage2", Engine::Color{0, 0, 0, 255}};
    case 2:
        return {"stage3", Engine::Color{175, 125, 90, 255}};
    case 3:
        return {"stage4", Engine::Color{120, 150, 100, 255}};
    default:
        return {"stage5", Engine::Color{255, 100, 130, 255}};
    }
}

void BackgroundController::Awake() {
    if (!picture) picture = GetNode().GetComponent<Engine::SpriteRenderer>();
}

void BackgroundController::Start() {
    // Hidden from start-up until a stage starts, unless one started in this very frame.
    if (!_shown) GetNode().SetActive(false);
}

void BackgroundController::SetBackground(int stage) {
    _shown = true;
    GetNode().SetActive(true);
    if (Engine::Node* covered = coveredWhileShown.Get()) covered->SetActive(false);
    GetNode().SetWorldPosition(kPosition);
    const StageLook look = LookOf(stage);
    if (auto* renderer = picture.Get()) {
        if (auto sprite = BattleAssets::Background(look.picture)) renderer->SetSprite(*sprite);
    }
    StartRoutine(CoFade(look.tint));
    FitWidth();
}

void BackgroundController::FitWidth() {
    const Engine::Camera* camera = Engine::Camera::Main();
    auto* renderer = picture.Get();
    if (camera == nullptr || renderer == nullptr || !renderer->GetSprite().Valid()) return;
    const float visible = 2.0f * camera->OrthographicSize() * Engine::Camera::Aspect();
    const float pictureWidth = renderer->GetSprite().Region().width / renderer->GetSprite().pixelsPerUnit;
    if (pictureWidth <= 0.0f) return;
    const float s = visible / pictureWidth;
    // The sky sits under the picture, so it scales with it.
    GetNode().SetLocalScale(Engine::Vec2{s, s});
    // Hang the picture so that its ground line is where the units stand, whatever its scale.
    Engine::Sprite sprite = renderer->GetSprite();
    const float height = s * sprite.Region().height / sprite.pixelsPerUnit;
    if (height > 0.0f) {
        sprite.pivot = Engine::Vec2{0.5f, kPictureGround + (kGroundY - kPosition.y) / height};
        renderer->SetSprite(sprite);
        const float width = sprite.Region().width / sprite.pixelsPerUnit;
        for (auto [wing, side] : {std::pair{leftWing.Get(), -1.0f}, std::pair{rightWing.Get(), 1.0f}}) {
            if (wing == nullptr) continue;
            wing->SetSprite(sprite);
            wing->SetFlipX(true);
            wing->GetNode().SetLocalPosition(Engine::Vec2{side * width, 0.0f});
        }
    }
    // The sky covers the whole view behind the picture, with room for the camera's shake.
    if (auto* sky = backgroundMeshRenderer.Get()) {
        const Engine::Vec2 view = camera->ViewCenter();
        const float halfHeight = camera->OrthographicSize();
        sky->SetSize(Engine::Vec2{1.5f * visible, 2.6f * halfHeight + 1.0f} / s);
        sky->GetNode().SetLocalPosition((view - kPosition) / s);
        // The picture's solid ground hides the sky behind it.
        auto* skyBands = dynamic_cast<SkyRenderer*>(sky);
        const auto* solid = dynamic_cast<const PictureRenderer*>(renderer);
        if (skyBands != nullptr && solid != nullptr) {
            const float offset = sky->GetNode().LocalPosition().y;
            skyBands->SetCovered(solid->OpaqueBottom() - offset, solid->OpaqueTop() - offset);
        }
    }
}

void BackgroundController::Hide() {
    // The fade's first step sets the neutral sky at once; hiding the node then ends every fade.
    _shown = false;
    if (Engine::Node* covered = coveredWhileShown.Get()) covered->SetActive(true);
    if (!GetNode().ActiveInHierarchy()) {
        SetSky(originalColor);
        return;
    }
    StartRoutine(CoFade(originalColor));
    GetNode().SetActive(false);
}

Engine::Color BackgroundController::SkyColor() const {
    if (const auto* sky = backgroundMeshRenderer.Get()) {
        if (auto color = sky->GetMaterial().GetColor("_ColorLow")) return *color;
    }
    return originalColor;
}

void BackgroundController::SetSky(Engine::Color color) {
    // Every 0.02 s during a fade: the renderer is held through its node, whose check costs nothing.
    if (_skyNode.Get() == nullptr) {
        _sky = backgroundMeshRenderer.Get();
        _skyNode = _sky != nullptr ? &_sky->GetNode() : nullptr;
    }
    if (_skyNode.Get() != nullptr) _sky->GetMaterial().SetColor("_ColorLow", color);
}

Core::Routine BackgroundController::CoFade(Engine::Color target) {
    float p = 0.0f;
    while (true) {
        SetSky(Engine::Color::Lerp(originalColor, target, p));
        p += kFadeStep;
        co_await Core::Seconds(kFadeWait);
        if (p >= 1.0f) co_return;
    }
}

} // namespace Varnel
