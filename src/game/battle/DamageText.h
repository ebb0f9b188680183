// The damage numbers over the battle field: a number rises from the struck unit and fades out. A new
// number takes over the text from the one before, cancelling its movement. The main screen can hold
// one of these and forward SetDmgText to it.
#pragma once

#include "engine/anim/Tween.h"
#include "engine/object/Component.h"
#include "game/battle/IBattleHud.h"

namespace Engine {
class Text;
}

namespace Varnel {

class DamageText : public Engine::Component, public IBattleHud {
public:
    static constexpr float kRiseSeconds = 1.0f;
    static constexpr float kRisePixels = 160.0f;
    // Starts above the unit's feet, at about its head.
    static constexpr Engine::Vec2 kOffset{0.0f, 1.7f};

    void SetDmgText(Engine::Vec2 worldPosition, int damaged) override;
    Engine::Text* Label() const { return _text; }

protected:
    void Awake() override;

private:
    Engine::Text* _text = nullptr;
    Engine::TweenId _move;
    Engine::TweenId _fade;
};

} // namespace Varnel
