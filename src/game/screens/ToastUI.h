// The toast: a short message near the bottom of the screen that hides itself after a while. Shown
// through GameDocument::SetToastMessage.
#pragma once

#include "game/screens/UIBase.h"

#include <string>

namespace Engine {
class Text;
}

namespace Varnel {

class ToastUI : public UIBase {
public:
    // How long a toast stays up after its last message.
    static constexpr float kVisibleSeconds = 1.6f;

    Engine::Text* text = nullptr;

    void Init() override;
    void AfterShow() override {}
    void SetMessage(const std::string& msg);

protected:
    void Update() override;

private:
    float _shownFor = 0.0f;
};

} // namespace Varnel
