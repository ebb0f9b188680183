// The settings panel (sound, language, account link, support mail, documents) and the language popup.
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UIElement.h"
#include "game/ui/SettingView.h"
#include "game/ui/layout/MainLayouts.h"
#include "game/ui/layout/MainSkin.h"

#include <array>

namespace Varnel::UI::Layout {

using namespace Skin;

// Creates and places the nodes of the settings panel and the language popup, then hands the
// controls to the view components through pointer fields. BuildSettingPanel puts its view on the
// panel node it is given, while BuildLanguage puts its component on the parent of the card that
// PopupCard returns, which is the popup's root. The builders attach no tap handlers. Box positions
// count from the parent's top-left corner, y downwards.
SettingView& BuildSettingPanel(Engine::Node& panel, const SettingView::Links& links) {
    PanelCard(panel, Engine::Color{20, 27, 54, 255});
    auto& view = panel.AddComponent<SettingView>();
    view.links = links;
    TermBox(panel, "Title", 40, 12, 1000, 70, "UI_Title_Setting", 46, kGold);

    // The caption has no fixed term. Its text component goes to musicBtnText instead, and that
    // field is left as it was if the button has no child "Text".
    view.musicBtn = &TermButton(panel, "Sound", 40, 100, 490, 130, "", kBlue, 44);
    if (Engine::Node* text = view.musicBtn->GetNode().Find("Text"))
        view.musicBtnText = text->GetComponent<Engine::Text>();
    view.languageBtn = &TermButton(panel, "Language", 550, 100, 490, 130, "UI_Setting_Language", kBlue, 44);

    Engine::Node& link = Box(panel, "Fedoration", 40, 260, 1000, 150);
    view.fedorationObj = &link;
    view.fedorationBtn = &TermButton(link, "Link", 0, 0, 1000, 130, "UI_Setting_Link", kGreen, 44);

    view.supportBtn = &TermButton(panel, "Support", 40, 440, 1000, 120, "UI_Setting_Support", kOrange, 44);
    view.termBtn =
        &TermButton(panel, "Terms", 40, 590, 490, 120, "UI_Setting_Terms", Engine::Color::Rgb(0x5B6B8C), 40);
    view.privacyBtn = &TermButton(panel, "Privacy", 550, 590, 490, 120, "UI_Setting_Privacy",
                                  Engine::Color::Rgb(0x5B6B8C), 40);
    return view;
}

LanguageUI& BuildLanguage(Engine::Node& canvas) {
    Engine::Node& card = PopupCard(canvas, LanguageUI::kElement, {820, 1000}, "UI_Setting_Language");
    Engine::Node& root = *card.Parent();
    auto& popup = root.AddComponent<LanguageUI>();

    Engine::Node& list = Box(card, "Toggles", 110, 130, 600, 640);
    auto& group = list.AddComponent<Engine::ToggleGroup>();
    popup.toggleGroup = &group;
    // Each language in its own words, so a player who cannot read the current one still finds theirs.
    static constexpr std::array<const char*, 4> kNames{"Korean", "English", "Russian", "Chinese (Taiwan)"};
    static constexpr std::array<const char*, 4> kCaptions{"한국어", "English", "Русский", "繁體中文"};
    // The index is the language's position in kNames, kCaptions and popup.toggles alike, so the
    // three must keep one order.
    for (int i = 0; i < 4; ++i) {
        auto& toggle = TermToggle(list, kNames[i], "", kBlue, 48);
        // Rows are 130 high and repeat every 160. Place counts y upwards, hence the minus: the
        // last row starts at -480 and ends 610 down, inside the 640-high list.
        toggle.GetNode().Place({0, 1}, {0, 1}, {600, 130}, {0, -i * 160.0f});
        if (Engine::Node* text = toggle.GetNode().Find("Text"))
            text->GetComponent<Engine::Text>()->SetText(kCaptions[i]);
        toggle.SetGroup(&group);
        popup.toggles[i] = &toggle;
    }
    // Index 1 is English, the choice shown at first. It is set once all the toggles have joined
    // the group.
    popup.toggles[1]->SetIsOnWithoutNotify(true);
    popup.submitBtn = &TermButton(card, "Submit", 210, 820, 400, 130, "UI_Btn_Submit", kGreen, 48);
    return popup;
}

} // namespace Varnel::UI::Layout
