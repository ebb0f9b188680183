/*
 * Shows the message popups and routes their button presses to the caller's actions. The utility
 * shows the element, finds its box component, arms it with the actions and sets the text. A press
 * disarms the box, closes it and then runs the chosen action, so one arming gives at most one
 * answer. The yes/no box also serves retry questions, with other button terms.
 */
#include "game/screens/MessageBox.h"

#include "engine/object/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/ViewManager.h"
#include "game/screens/LocalizedText.h"

#include <utility>

namespace Varnel::UI::MessageBox {

namespace {

// Null when either the element or its box component is not found.
template <typename Box> Box* FirstBox(const char* element) {
    Engine::UIElement* found = Engine::Views().FirstElement(element, MessageBoxUtility::kCategory);
    return found != nullptr ? found->GetNode().GetComponent<Box>() : nullptr;
}

// Closes the box that was answered: through the back-button event while it is the top of the history,
// as before; under another popup (shown after it) by its own name, so the answer never closes that one.
void CloseAnswered(const char* element) {
    auto& views = Engine::Views();
    const auto& history = views.NavigationHistory();
    if (!history.empty() && history.back().elementName == element &&
        history.back().elementCategory == MessageBoxUtility::kCategory) {
        views.BackButtonEvent();
        return;
    }
    views.Hide(element, MessageBoxUtility::kCategory, /*instant=*/false);
}

} // namespace

void MessageBox_OK::Init() {
    UIBase::Init();
    if (_okBtn != nullptr) {
        Subscriptions() += _okBtn->OnClick([this] {
            // A click after the answer, for instance while the box is still closing, ends here.
            if (!_armed) return;
            _armed = false;
            // Taken before the close: the action may show this box again and arm it anew.
            Action ok = std::exchange(_ok, nullptr);
            CloseAnswered(MessageBoxUtility::kOkElement);
            if (ok) ok();
        });
    }
}

// Replaces an action still unanswered, which then never runs.
void MessageBox_OK::Arm(Action ok) {
    _ok = std::move(ok);
    _armed = true;
}

void MessageBox_OK::SetMainText(const std::string& text) {
    if (_mainText != nullptr) _mainText->SetText(text);
}

void MessageBox_YESNO::Init() {
    UIBase::Init();
    if (_yesBtn != nullptr) Subscriptions() += _yesBtn->OnClick([this] { Press(true); });
    if (_noBtn != nullptr) Subscriptions() += _noBtn->OnClick([this] { Press(false); });
}

void MessageBox_YESNO::Arm(Action yes, Action no) {
    _yes = std::move(yes);
    _no = std::move(no);
    _armed = true;
}

// Both buttons and PressYes end here. The chosen action moves into a local before the close, so it
// may arm this same box again without losing what it set.
void MessageBox_YESNO::Press(bool yes) {
    if (!_armed) return;
    // The first press disarms both buttons.
    _armed = false;
    Action action = yes ? std::exchange(_yes, nullptr) : std::exchange(_no, nullptr);
    // The action not chosen is dropped too, releasing whatever it captured.
    _yes = nullptr;
    _no = nullptr;
    CloseAnswered(MessageBoxUtility::kYesNoElement);
    if (action) action();
}

void MessageBox_YESNO::SetMainText(const std::string& text) {
    if (_mainText != nullptr) _mainText->SetText(text);
}

void MessageBox_YESNO::SetButtonTerms(const std::string& yesTerm, const std::string& noTerm) {
    for (auto [button, term] : {std::pair{_yesBtn, &yesTerm}, std::pair{_noBtn, &noTerm}}) {
        // The label is looked up by name under the button; a missing button, node or component is
        // skipped.
        Engine::Node* text = button != nullptr ? button->GetNode().Find("Text") : nullptr;
        auto* label = text != nullptr ? text->GetComponent<LocalizedText>() : nullptr;
        // An unchanged term is not set again, which spares a redraw of the text.
        if (label != nullptr && label->Term() != *term) label->SetTerm(*term);
    }
}

// Forgets both actions without closing the box; its buttons do nothing until the next Arm.
void MessageBox_YESNO::Disarm() {
    _armed = false;
    _yes = nullptr;
    _no = nullptr;
}

// Acts as a click on yes, and tells whether a question was open to take it. The action has already
// run when this returns true.
bool MessageBox_YESNO::PressYes() {
    if (!_armed) return false;
    Press(true);
    return true;
}

void MessageBoxUtility::ShowMessage_OK(const std::string& mainText, Action Ok) {
    Engine::Views().Show(kOkElement, kCategory, /*addToNavigationHistory=*/true, /*instant=*/true);
    auto* box = FirstBox<MessageBox_OK>(kOkElement);
    // Without a box the action is discarded, not run.
    if (box == nullptr) return;
    box->Arm(std::move(Ok));
    box->SetMainText(mainText);
}

void MessageBoxUtility::ShowMessage_YESNO(const std::string& mainText, Action YES, Action NO) {
    Engine::Views().Show(kYesNoElement, kCategory, /*addToNavigationHistory=*/true, /*instant=*/true);
    auto* box = FirstBox<MessageBox_YESNO>(kYesNoElement);
    if (box == nullptr) return;
    box->Arm(std::move(YES), std::move(NO));
    box->SetMainText(mainText);
    // Set on every showing, because a retry question leaves its own terms on this shared box.
    box->SetButtonTerms("Common_Yes", "Common_No");
}

void MessageBoxUtility::ShowMessage_RETRY(const std::string& mainText, Action retry, Action cancel) {
    ShowMessage_YESNO(mainText, std::move(retry), std::move(cancel));
    // Has to follow the call above, which puts the yes and no terms on the buttons.
    if (auto* box = YesNoBox()) box->SetButtonTerms("Common_Retry", "Common_Cancel");
}

MessageBox_YESNO* MessageBoxUtility::YesNoBox() {
    return FirstBox<MessageBox_YESNO>(kYesNoElement);
}

} // namespace Varnel::UI::MessageBox
