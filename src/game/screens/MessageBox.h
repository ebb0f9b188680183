// The two message boxes every screen uses: MessageBox_OK reports, MessageBox_YESNO asks. Both are UI
// elements of "SceneMain", shown with add-to-history, so the back key and a background tap close them
// without running an action. A button press closes the box, then runs the action of this showing only.
#pragma once

#include "game/screens/UIBase.h"

#include <functional>
#include <string>

namespace Engine {
class Button;
class Text;
} // namespace Engine

namespace Varnel::UI::MessageBox {

using Action = std::function<void()>;

class MessageBox_OK : public UIBase {
public:
    Engine::Button* _okBtn = nullptr;
    Engine::Text* _mainText = nullptr;

    void Init() override;
    // Arms OK for one press: it closes the box through the back-button event, then runs `ok`.
    void Arm(Action ok);
    void SetMainText(const std::string& text);

private:
    Action _ok;
    bool _armed = false;
};

class MessageBox_YESNO : public UIBase {
public:
    Engine::Text* _mainText = nullptr;
    Engine::Button* _yesBtn = nullptr;
    Engine::Button* _noBtn = nullptr;

    void Init() override;
    // Arms both buttons for one press, replacing whatever an earlier showing armed.
    void Arm(Action yes, Action no);
    void SetMainText(const std::string& text);
    // The terms on the two buttons ("Common_Yes" and "Common_No" unless a showing asks otherwise).
    void SetButtonTerms(const std::string& yesTerm, const std::string& noTerm);
    // Presses YES, as the player would; false when the box is not armed.
    bool PressYes();
    bool Armed() const { return _armed; }
    // Forgets both actions: the box was closed without an answer.
    void Disarm();

private:
    void Press(bool yes);

    Action _yes;
    Action _no;
    bool _armed = false;
};

class MessageBoxUtility {
public:
    MessageBoxUtility() = delete;

    static constexpr const char* kCategory = "SceneMain";
    static constexpr const char* kOkElement = "MessageBox_OK";
    static constexpr const char* kYesNoElement = "MessageBox_YESNO";

    // `mainText` is already translated. With no box in the loaded scenes nothing is armed and no action
    // ever runs for this request.
    static void ShowMessage_OK(const std::string& mainText, Action Ok);
    static void ShowMessage_YESNO(const std::string& mainText, Action YES, Action NO);
    // The question box with "Retry" and "Cancel" on its buttons.
    static void ShowMessage_RETRY(const std::string& mainText, Action retry, Action cancel);
    static MessageBox_YESNO* YesNoBox();
};

} // namespace Varnel::UI::MessageBox
