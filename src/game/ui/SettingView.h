// The settings tab: sound on and off, the language popup, linking a guest account to a game-services
// account, the support mail and the two documents; and the language popup ("Language").
#pragma once

#include "engine/object/Component.h"
#include "game/screens/UIBase.h"
#include "game/state/ELoginType.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace Engine {
class Button;
class Node;
class Text;
class Toggle;
class ToggleGroup;
} // namespace Engine

namespace Varnel {

class SettingView : public Engine::Component {
public:
    // What a deployment supplies, and the sign-in driver's account link.
    struct Links {
        std::string supportAddress;
        std::string termsUrl;
        std::string privacyUrl;
        std::function<void(ELoginType type, std::function<void()> fedoration)> socialLogin;
    };

    Engine::Button* musicBtn = nullptr;
    Engine::Text* musicBtnText = nullptr;
    Engine::Button* supportBtn = nullptr;
    Engine::Button* languageBtn = nullptr;
    Engine::Button* termBtn = nullptr;
    Engine::Button* privacyBtn = nullptr;
    Engine::Node* fedorationObj = nullptr;
    Engine::Button* fedorationBtn = nullptr;
    Links links;

    // URL escaping with spaces as "+", then every "+" as "%20".
    static std::string Escape(std::string_view text);
    static std::string SupportMailUrl(std::string_view address, std::string_view model, std::string_view os);

    void OnMusic();
    void OnFedoration();

protected:
    void Start() override;
    void OnEnable() override;
};

class LanguageUI : public UIBase {
public:
    static constexpr const char* kElement = "Language";

    Engine::ToggleGroup* toggleGroup = nullptr;
    // Korean, English, Russian, Chinese (Taiwan); each node is named by its language.
    std::array<Engine::Toggle*, 4> toggles{};
    Engine::Button* submitBtn = nullptr;

    void Init() override;
    void AfterShow() override;
    void OnSubmit();
};

} // namespace Varnel
