/*
 * Runs the settings tab and the language popup. The sound switch lives in PlayerPrefs: the label
 * is read from it on each enabling, and a press writes the new state and mutes or unmutes the
 * audio to match. Start connects the buttons, which open the language popup, the account link, a
 * support mail or a document. The popup turns the ticked toggle into a language through its node's
 * name, and AfterShow does the reverse, ticking the toggle of the current language.
 */
#include "game/ui/SettingView.h"

#include "engine/loop/Application.h"
#include "engine/object/Node.h"
#include "engine/platform/IPlatform.h"
#include "engine/services/AudioManager.h"
#include "engine/services/Localization.h"
#include "engine/services/PlayerPrefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ViewManager.h"
#include "game/screens/MessageBox.h"
#include "game/state/DataManager.h"
#include "game/state/GameDocument.h"
#include "game/util/Utilize.h"

#include <cstdio>

namespace Varnel {

namespace {

constexpr const char* kSoundPref = "soundplay";
constexpr const char* kLanguagePref = "language";
constexpr const char* kLoginPref = "logintype";

// A missing store and a key never written both read as off, so the label starts as "Sound Off"
// until the first press.
bool SoundPlay() {
    auto* prefs = Engine::PlayerPrefs::Current();
    return prefs != nullptr && prefs->GetBool(kSoundPref, false);
}

// An empty address or a missing platform makes the press do nothing.
void OpenUrl(const std::string& url) {
    if (url.empty()) return;
    if (auto* platform = Engine::Application::Current().Platform()) platform->OpenUrl(url);
}

} // namespace

// ---- SettingView

std::string SettingView::Escape(std::string_view text) {
    // Escapes byte by byte, so a multi-byte UTF-8 character becomes several %XX groups. For
    // example "a b+c" is first "a+b%2Bc" and then "a%20b%2Bc".
    std::string escaped;
    // The bytes must be unsigned: a negative char would be widened to int and print as more than
    // two hex digits.
    for (const unsigned char c : text) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            escaped += static_cast<char>(c);
        } else if (c == ' ') {
            escaped += '+';
        } else {
            // Room for "%", two hex digits and the terminating zero.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            escaped += hex;
        }
    }
    // Mail clients read "+" literally; by now a real "+" is already "%2B".
    std::string spaced;
    for (const char c : escaped) {
        if (c == '+')
            spaced += "%20";
        else
            spaced += c;
    }
    return spaced;
}

// Subject and body are escaped separately, so the "?", "&" and "=" that divide the URL stay
// literal while the same characters inside the texts do not. Each line break in the body becomes
// "%0A". The address is inserted as given.
std::string SettingView::SupportMailUrl(std::string_view address, std::string_view model,
                                        std::string_view os) {
    const std::string subject = Escape("Bug Report / Support");
    const std::string body = Escape("________Device Model : " + std::string(model) +
                                    "\n\nDevice OS : " + std::string(os) + "\n\n________");
    return "mailto:" + std::string(address) + "?subject=" + subject + "&body=" + body;
}

void SettingView::OnEnable() {
    if (musicBtnText != nullptr) musicBtnText->SetText(SoundPlay() ? "Sound On" : "Sound Off");
}

// The branch is chosen from the stored value, not from the label, and label, preference and audio
// are then changed together. Each of the three is optional, so a missing one does not stop the
// others.
void SettingView::OnMusic() {
    auto* prefs = Engine::PlayerPrefs::Current();
    auto* audio = Engine::AudioManager::Current();
    if (SoundPlay()) {
        if (musicBtnText != nullptr) musicBtnText->SetText("Sound Off");
        if (prefs != nullptr) prefs->SetBool(kSoundPref, false);
        if (audio != nullptr) audio->Mute();
    } else {
        if (musicBtnText != nullptr) musicBtnText->SetText("Sound On");
        if (prefs != nullptr) prefs->SetBool(kSoundPref, true);
        if (audio != nullptr) audio->Unmute();
    }
}

// Without a link driver the press is ignored. The callback captures nothing of this view, so it
// can still run after the view is gone. It stores the Google login type before the message
// appears, because confirming that message quits the application.
void SettingView::OnFedoration() {
    if (!links.socialLogin) return;
    links.socialLogin(ELoginType::Google, [] {
        GameDocument::Instance().HideLoadingImage();
        if (auto* prefs = Engine::PlayerPrefs::Current())
            prefs->SetInt(kLoginPref, static_cast<int>(ELoginType::Google));
        UI::MessageBox::MessageBoxUtility::ShowMessage_OK(
            Utilize::Instance().GetLocalization("Option_Fedoration_Msg"),
            [] { Engine::Application::Current().Quit(); });
    });
}

// The link button's node is shown for a guest account; this is decided once here and not again
// when the tab is reopened.
void SettingView::Start() {
    if (fedorationObj != nullptr)
        fedorationObj->SetActive(DataManager::Instance().USER.elogintype == ELoginType::Guest);
    auto& subs = Subscriptions();
    if (musicBtn != nullptr) subs += musicBtn->OnClick([this] { OnMusic(); });
    if (languageBtn != nullptr) {
        subs += languageBtn->OnClick([] {
            Engine::Views().Show(LanguageUI::kElement, "SceneMain", /*addToNavigationHistory=*/true, false);
        });
    }
    if (fedorationBtn != nullptr) subs += fedorationBtn->OnClick([this] { OnFedoration(); });
    if (supportBtn != nullptr) {
        subs += supportBtn->OnClick([this] {
            // Without a platform the default-constructed device is used, and the mail still opens
            // through the same path. The device is read at the press, not at Start.
            Engine::DeviceInfo device;
            if (auto* platform = Engine::Application::Current().Platform()) device = platform->Device();
            OpenUrl(SupportMailUrl(links.supportAddress, device.model, device.operatingSystem));
        });
    }
    if (termBtn != nullptr) subs += termBtn->OnClick([this] { OpenUrl(links.termsUrl); });
    if (privacyBtn != nullptr) subs += privacyBtn->OnClick([this] { OpenUrl(links.privacyUrl); });
}

// ---- LanguageUI

void LanguageUI::Init() {
    UIBase::Init();
    if (submitBtn != nullptr) Subscriptions() += submitBtn->OnClick([this] { OnSubmit(); });
}

// Takes the first ticked toggle in array order. With none ticked, or with a node name not listed
// here, language and preference stay as they are and the popup still closes.
void LanguageUI::OnSubmit() {
    Engine::Toggle* chosen = nullptr;
    for (auto* toggle : toggles) {
        if (toggle != nullptr && toggle->IsOn()) {
            chosen = toggle;
            break;
        }
    }
    auto* texts = Engine::Localization::Current();
    auto* prefs = Engine::PlayerPrefs::Current();
    // Applies the language at once and stores its code; the two are independent, so either service
    // may be absent.
    const auto choose = [&](const char* language, int code) {
        if (texts != nullptr) texts->SetCurrentLanguage(language);
        if (prefs != nullptr) prefs->SetInt(kLanguagePref, code);
    };
    if (chosen != nullptr) {
        // The node names are keys here: renaming a toggle's node in the scene breaks its choice.
        // "Chinese (Taiwan)" is set under the shorter name "Taiwan".
        const std::string& name = chosen->GetNode().Name();
        if (name == "English")
            choose("English", 10);
        else if (name == "Korean")
            choose("Korean", 23);
        else if (name == "Chinese (Taiwan)")
            choose("Taiwan", 40);
        else if (name == "Russian")
            choose("Russian", 30);
    }
    Engine::Views().BackButtonEvent();
}

// The indices follow the order of the toggles array, where Korean is 0 and English is 1. An
// unlisted language leaves the toggles untouched.
void LanguageUI::AfterShow() {
    auto* texts = Engine::Localization::Current();
    if (texts == nullptr) return;
    const std::string& name = texts->CurrentLanguage();
    Engine::Toggle* toggle = nullptr;
    if (name == "English")
        toggle = toggles[1];
    else if (name == "Korean")
        toggle = toggles[0];
    else if (name == "Russian")
        toggle = toggles[2];
    // The language is set as "Taiwan" and listed as "Chinese (Taiwan)": both are the Chinese toggle.
    else if (name == "Chinese (Taiwan)" || name == "Taiwan")
        toggle = toggles[3];
    if (toggle != nullptr) toggle->SetIsOn(true);
}

} // namespace Varnel
