// A hit-point bar over a unit: its length is the unit's hit points over those it was given last, drawn
// only while the unit shows. It sits just above the unit's drawn bounds (a slime and a dragon differ by
// two units of height), and is kept inside the camera's view, under the screen's top bar.
#pragma once

#include "engine/object/Node.h"
#include "engine/render/Drawable.h"

namespace Engine {
class Camera;
}

namespace Varnel {

class UnitController;

class HitPointBar : public Engine::Drawable {
public:
    static constexpr Engine::Vec2 kSize{0.9f, 0.13f};
    static constexpr float kBorder = 0.03f;
    // Between the top of the unit's bounds and the bar's frame.
    static constexpr float kGap = 0.08f;
    // Kept clear at the top of the view for the rows shown there (the goods; the buffs and the tower's
    // stop button under them), and at its sides.
    static constexpr float kTopClearance = 1.3f;
    static constexpr float kSideClearance = 0.1f;

    // 0..1.
    float Fraction() const;
    // The bar's frame (border included) in the unit's space, y up.
    Engine::Rect Frame() const;
    void Draw(const Engine::DrawContext& context) override;

protected:
    void Awake() override;

private:
    UnitController* _unit = nullptr;
    // Found once, not looked up in the scene every frame; held through its node, whose check costs
    // nothing (a component reference's check lists the node's components).
    mutable Engine::NodeRef _cameraNode;
    mutable const Engine::Camera* _camera = nullptr;
};

} // namespace Varnel
