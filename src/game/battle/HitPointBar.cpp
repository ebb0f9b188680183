/*
 * Draws a unit's hit points as three stacked quads: frame, dark well and coloured fill. Draw takes
 * the place from Frame and the fill's length from Fraction.
 */
#include "game/battle/HitPointBar.h"

#include "engine/object/Node.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "game/battle/UnitController.h"

#include <algorithm>

namespace Varnel {

void HitPointBar::Awake() {
    _unit = GetNode().GetComponentInParent<UnitController>();
}

// 30 of 120 hit points give 0.25. A missing unit or a full value of zero gives 0, which also
// avoids dividing by zero.
float HitPointBar::Fraction() const {
    if (_unit == nullptr || _unit->FullHP() <= 0) return 0.0f;
    return std::clamp(static_cast<float>(_unit->hp) / static_cast<float>(_unit->FullHP()), 0.0f, 1.0f);
}

Engine::Rect HitPointBar::Frame() const {
    const Engine::Rect bounds = _unit != nullptr ? _unit->DrawnBounds() : UnitController::kStandInBounds;
    const Engine::Vec2 size{kSize.x + 2.0f * kBorder, kSize.y + 2.0f * kBorder};
    Engine::Vec2 min{-0.5f * size.x, bounds.y + bounds.height + kGap};
    // Inside the view, which the camera's own position gives (not its shake, or the bar would shake).
    if (_cameraNode.Get() == nullptr) {
        _camera = Engine::Camera::Main();
        _cameraNode = _camera != nullptr ? &_camera->GetNode() : nullptr;
    }
    // The cached camera pointer is used only while its node is alive; once the node is gone, the
    // camera is looked up again.
    if (const Engine::Camera* camera = _cameraNode.Get() != nullptr ? _camera : nullptr) {
        const Engine::Vec2 centre = camera->GetNode().WorldPosition();
        // Half the view in world units: 1080 pixels at 100 per unit give 5.4.
        const Engine::Vec2 half = Engine::Screen::Size() * (0.5f / camera->PixelsPerUnit());
        const Engine::Vec2 at = GetNode().WorldPosition();
        // The unit's position is subtracted because the frame is in the unit's space.
        const float top = centre.y + half.y - kTopClearance - at.y;
        const float left = centre.x - half.x + kSideClearance - at.x;
        const float right = centre.x + half.x - kSideClearance - at.x;
        min.y = std::min(min.y, top - size.y);
        // In a view too narrow for the bar, right minus the width falls below left; the max keeps
        // the clamp's bounds in order, and the left edge wins.
        min.x = std::clamp(min.x, left, std::max(left, right - size.x));
    }
    return {min.x, min.y, size.x, size.y};
}

void HitPointBar::Draw(const Engine::DrawContext& context) {
    if (_unit == nullptr || !_unit->IsVisible()) return;
    const Engine::Rect frame = Frame();
    context.Quad(nullptr, {}, frame, Engine::Color{250, 244, 230, 235});
    const Engine::Rect well{frame.x + kBorder, frame.y + kBorder, kSize.x, kSize.y};
    context.Quad(nullptr, {}, well, Engine::Color{40, 30, 44, 255});
    const float fraction = Fraction();
    // The frame and well are already drawn, so a bar at zero shows empty.
    if (fraction <= 0.0f) return;
    const Engine::Color fill =
        _unit->IsHero() ? Engine::Color{92, 214, 110, 255} : Engine::Color{232, 72, 72, 255};
    context.Quad(nullptr, {}, Engine::Rect{well.x, well.y, kSize.x * fraction, kSize.y}, fill);
}

} // namespace Varnel
