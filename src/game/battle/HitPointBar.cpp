#include "game/battle/HitPointBar.h"

#include "engine/object/Node.h"
#include "game/battle/UnitController.h"

#include <algorithm>

namespace Varnel {

void HitPointBar::Awake() {
    _unit = GetNode().GetComponentInParent<UnitController>();
}

float HitPointBar::Fraction() const {
    if (_unit == nullptr || _unit->FullHP() <= 0) return 0.0f;
    return std::clamp(static_cast<float>(_unit->hp) / static_cast<float>(_unit->FullHP()), 0.0f, 1.0f);
}

void HitPointBar::Draw(const Engine::DrawContext& context) {
    if (_unit == nullptr || !_unit->IsVisible()) return;
    const float border = 0.03f;
    const Engine::Rect back{-kSize.x * 0.5f - border, kHeight - border, kSize.x + 2 * border,
                            kSize.y + 2 * border};
    context.Quad(nullptr, {}, back, Engine::Color{250, 244, 230, 235});
    const Engine::Rect well{-kSize.x * 0.5f, kHeight, kSize.x, kSize.y};
    context.Quad(nullptr, {}, well, Engine::Color{40, 30, 44, 255});
    const float fraction = Fraction();
    if (fraction <= 0.0f) return;
    const Engine::Color fill =
        _unit->IsHero() ? Engine::Color{92, 214, 110, 255} : Engine::Color{232, 72, 72, 255};
    context.Quad(nullptr, {}, Engine::Rect{-kSize.x * 0.5f, kHeight, kSize.x * fraction, kSize.y}, fill);
}

} // namespace Varnel
