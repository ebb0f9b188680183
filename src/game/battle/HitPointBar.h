// A hit-point bar over a unit: its length is the unit's hit points over those it was given last, drawn
// only while the unit shows.
#pragma once

#include "engine/render/Drawable.h"

namespace Varnel {

class UnitController;

class HitPointBar : public Engine::Drawable {
public:
    static constexpr Engine::Vec2 kSize{0.9f, 0.13f};
    static constexpr float kHeight = 2.3f; // above the unit's feet

    // 0..1.
    float Fraction() const;
    void Draw(const Engine::DrawContext& context) override;

protected:
    void Awake() override;

private:
    UnitController* _unit = nullptr;
};

} // namespace Varnel
