// The stage's scenery: its picture fitted to the screen's width and a sky whose tint fades to the
// stage's colour over about 5 s. Hidden outside stage battles.
#pragma once

#include "core/Routine.h"
#include "engine/object/Component.h"
#include "engine/object/Node.h"
#include "engine/render/Types.h"

#include <string>

namespace Engine {
class SpriteRenderer;
}

namespace Varnel {

class BackgroundController : public Engine::Component {
public:
    // The sky's neutral tint, (122, 151, 159); every fade starts from it.
    static constexpr Engine::Color originalColor{122, 151, 159, 255};
    static constexpr float kFadeStep = 0.004f; // 0.02 s of a 5 s fade
    static constexpr double kFadeWait = 0.02;
    static constexpr Engine::Vec2 kPosition{0.0f, -6.0f};
    // The stage pictures' ground line lies this fraction of their height below their top; the picture
    // hangs from the pivot that puts that line under the units' feet (world y kGroundY).
    static constexpr float kPictureGround = 420.0f / 1920.0f;
    static constexpr float kGroundY = 0.4f;

    struct StageLook {
        std::string picture;
        Engine::Color tint;
    };
    static StageLook LookOf(int stage);

    // The picture's renderer (on this node) and the sky's, whose material holds "_ColorLow".
    Engine::ComponentRef<Engine::SpriteRenderer> picture;
    Engine::ComponentRef<Engine::SpriteRenderer> backgroundMeshRenderer;
    // Mirrored copies of the picture left and right of it, for screens wider than the reference one.
    Engine::ComponentRef<Engine::SpriteRenderer> leftWing;
    Engine::ComponentRef<Engine::SpriteRenderer> rightWing;
    // What the scenery hides while it shows (the tower's hall): not drawn meanwhile.
    Engine::NodeRef coveredWhileShown;

    void SetBackground(int stage);
    // Snaps the sky back to the neutral tint and hides the scenery.
    void Hide();
    // The sky's tint now.
    Engine::Color SkyColor() const;

protected:
    void Awake() override;
    void Start() override;

private:
    Core::Routine CoFade(Engine::Color target);
    void SetSky(Engine::Color color);
    void FitWidth();

    bool _shown = false;
    // The sky's renderer as backgroundMeshRenderer gave it first.
    Engine::NodeRef _skyNode;
    Engine::SpriteRenderer* _sky = nullptr;
};

} // namespace Varnel
