/*
 * Shows damage numbers with a single label, made invisible in Awake and reused by each SetDmgText.
 */
#include "game/battle/DamageText.h"

#include "engine/object/Node.h"
#include "engine/ui/Text.h"
#include "game/battle/BonusItem.h"

#include <string>

namespace Varnel {

void DamageText::Awake() {
    Engine::Node& label = GetNode().CreateChild("Number", Engine::ETransformKind::Rect);
    label.SetSizeDelta(Engine::Vec2{320.0f, 110.0f});
    _text = &label.AddComponent<Engine::Text>("", 84.0f);
    _text->SetAlignment(Engine::EHAlign::Center, Engine::EVAlign::Middle);
    _text->SetColor(Engine::Color{255, 226, 90, 255});
    _text->SetAlpha(0.0f);
    _text->SetRaycastTarget(false);
}

void DamageText::SetDmgText(Engine::Vec2 worldPosition, int damaged) {
    if (_text == nullptr) return;
    // Both old tweens must stop first, or the earlier fade would go on dimming the new number.
    Tweens().Kill(_move);
    Tweens().Kill(_fade);
    Engine::Node& label = _text->GetNode();
    // The offset is in world units, so it is added before the conversion; the rise below is in
    // canvas pixels.
    const Engine::Vec2 start = BonusItem::BattleToCanvas(GetNode(), worldPosition + kOffset);
    label.SetWorldPosition(start);
    _text->SetText(std::to_string(damaged));
    _text->SetAlpha(1.0f);
    _move = Tweens().MoveTo(label, start + Engine::Vec2{0.0f, kRisePixels}, kRiseSeconds);
    _fade = Tweens().Fade(*_text, 0.0f, kRiseSeconds, {}, Engine::EEase::InQuad);
}

} // namespace Varnel
