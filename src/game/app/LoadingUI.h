// The loading indicator: a graphic turning at a steady speed while a request is outstanding. Shown as
// the UI element "Loading" of "SceneMain" (the start scene has one under that category too).
#pragma once

#include "game/screens/UIBase.h"

namespace Engine {
class ImageView;
class Node;
} // namespace Engine

namespace Varnel {

class LoadingUI : public UIBase {
public:
    Engine::Node* rectComponent = nullptr;
    Engine::ImageView* imageComp = nullptr;
    // Degrees per second.
    float rotateSpeed = 200.0f;

protected:
    void Update() override;
};

} // namespace Varnel
