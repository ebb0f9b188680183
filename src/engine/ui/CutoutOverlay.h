// The cut-out overlay: darkens its whole rectangle except a hole fitted to a target, and shows a caption
// above or below the hole. The hole lets the pointer through to what is under it; the dark part does not.
#pragma once

#include "engine/object/Node.h"
#include "engine/ui/Graphic.h"

#include <string>

namespace Engine {

class CutoutOverlay : public Graphic {
public:
    CutoutOverlay();

    // Fits the hole around `target` (a UI node of the same screen), `padding` pixels larger on each side;
    // the hole follows the target while it moves.
    void FitHoleTo(Node& target, float padding = 16.0f);
    // A hole given in this node's own space; the target, if any, is dropped.
    void SetHole(Rect local);
    void ClearHole();
    bool HasHole() const { return _hasHole; }
    Rect Hole() const { return _hole; }

    void SetCaption(std::string text, bool above);
    const std::string& Caption() const { return _caption; }
    bool CaptionAbove() const { return _above; }
    void SetCaptionStyle(float size, Color color) {
        _captionSize = size;
        _captionColor = color;
    }
    // Where the caption is laid out, in this node's space (empty without a caption).
    Rect CaptionBox() const;

    bool IsRaycastLocationValid(Vec2 local) const override;

protected:
    void LateUpdate() override;
    void DrawGraphic(const DrawContext& context) override;

private:
    void Refit();

    NodeRef _target;
    float _padding = 16.0f;
    bool _hasHole = false;
    Rect _hole;
    std::string _caption;
    bool _above = true;
    float _captionSize = 46.0f;
    Color _captionColor = Color::White();
};

} // namespace Engine
