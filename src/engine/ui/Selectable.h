// Base of the pressable widgets: an interactable flag (also off under a non-interactable canvas group)
// and a colour tint on the target graphic for the pressed and disabled looks.
#pragma once

#include "engine/input/PointerEvents.h"
#include "engine/object/Component.h"
#include "engine/object/Node.h"
#include "engine/ui/Graphic.h"

namespace Engine {

class Selectable : public Component, public IPointerDownHandler, public IPointerUpHandler {
public:
    bool Interactable() const { return _interactable; }
    void SetInteractable(bool interactable);
    // Live, interactable, and not under a canvas group that blocks interaction.
    bool IsInteractable() const;

    // The graphic that shows the state; the node's own graphic unless set.
    void SetTargetGraphic(Graphic* graphic) { _target = ComponentRef<Graphic>(graphic); }
    Graphic* TargetGraphic() const;

    bool IsPressed() const { return _pressed; }

    void OnPointerDown(PointerEventData& data) override;
    void OnPointerUp(PointerEventData& data) override;

protected:
    void OnEnable() override { UpdateTint(); }
    void OnDisable() override;
    void UpdateTint();

private:
    bool _interactable = true;
    bool _pressed = false;
    ComponentRef<Graphic> _target;
};

} // namespace Engine
