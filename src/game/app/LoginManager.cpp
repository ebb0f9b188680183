/*
 * Runs a sign-in from the button press to the completed login. A guest goes straight to the
 * backend; a social login first authenticates with the game-services sign-in and then trades its
 * code in Connect. Both show the loading image at the start, and each outcome has to hide it
 * again: Retry on failure, LoginPrgress or the account-link branch on success.
 */
#include "game/app/LoginManager.h"

#include "engine/loop/Application.h"
#include "engine/services/PlayerPrefs.h"
#include "engine/ui/ViewManager.h"
#include "game/state/DataManager.h"
#include "game/state/GameDocument.h"
#include "game/net/VarnelJSON.h"

namespace Varnel {

namespace {

constexpr const char* kLoginMenu = "LoginMenu";
constexpr const char* kGoMarket = "GoMarket";

void StoreLoginType(ELoginType type) {
    if (auto* prefs = Engine::PlayerPrefs::Current()) prefs->SetInt("logintype", static_cast<int>(type));
}

// The text of the reply's "version"; empty when the script data or the member is missing.
std::string VersionOf(const Web::AuthenticationResponse& auth) {
    const Web::JSONNode script = Web::VarnelJSON::Read(auth.ScriptData);
    const Web::JSONNode* version = Web::VarnelJSON::Member(script, "version");
    if (version == nullptr) return {};
    return Web::VarnelJSON::Text(*version).value_or(std::string());
}

} // namespace

void LoginManager::Retry() {
    GameDocument::Instance().HideLoadingImage();
    // Without a running application only the loading image is dealt with, as there are no views to
    // show the menu in.
    if (Engine::Application::TryCurrent() != nullptr)
        Engine::Views().Show(kLoginMenu, kStartCategory, /*addToNavigationHistory=*/false, /*instant=*/false);
}

void LoginManager::GuestLogin() {
    GameDocument::Instance().ShowLoadingImage();
    Web::Backend::Get()->DeviceAuthentication([this](const Web::AuthenticationResponse& reply) {
        if (reply.HasErrors) {
            Retry();
            return;
        }
        LoginPrgress(ELoginType::Guest, reply);
    });
}

void LoginManager::SocialLogin(ELoginType type, std::function<void()> fedoration) {
    GameDocument::Instance().ShowLoadingImage();
    if (!_signIn) {
        Retry();
        return;
    }
    // Only Google sets a configuration here. Other types go straight to Authenticate with whatever
    // the sign-in was given before.
    if (type == ELoginType::Google) {
        GameServicesClientConfiguration built;
        built.scopes = {"profile", "email", "https://www.googleapis.com/auth/games",
                        "https://www.googleapis.com/auth/plus.login"};
        built.requestServerAuthCode = true;
        built.forceRefreshToken = false;
        built.requestIdToken = true;
        built.requestEmail = true;
        config = built;
        _signIn->InitializeInstance(config);
        _signIn->DebugLogEnabled(true);
        _signIn->Activate();
    }
    // An account already signed in goes on with a fresh authorization code rather than stopping there.
    _signIn->Authenticate([this, fedoration = std::move(fedoration)](bool success) mutable {
        if (!success) {
            Retry();
            return;
        }
        Connect(std::move(fedoration));
    });
}

void LoginManager::Connect(std::function<void()> fedoration) {
    Web::GameServicesConnectRequest request;
    // Read only after Authenticate has reported success, which is when the code and the address
    // are ready.
    request.Code = _signIn->GetServerAuthCode();
    request.DisplayName = _signIn->GetUserEmail();
    request.RedirectUri = _redirectUri;
    request.DoNotLinkToCurrentPlayer = false;
    request.SwitchIfPossible = true;
    request.ErrorOnSwitch = false;
    Web::Backend::Get()->GameServicesConnect(
        std::move(request), [this, fedoration = std::move(fedoration)](const Web::AuthenticationResponse& reply) {
            if (reply.HasErrors) {
                Retry();
                return;
            }
            // An account link skips LoginPrgress, so the loading image is hidden here, and the
            // stored login type, tutorial flag, token and IsCompleteLogin stay as they are.
            if (fedoration) {
                GameDocument::Instance().HideLoadingImage();
                fedoration();
                return;
            }
            LoginPrgress(ELoginType::Google, reply);
        });
}

// The login type and the tutorial flag are set before the version check, so they hold even when
// the check fails. The token and IsCompleteLogin are set only after it passes.
void LoginManager::LoginPrgress(ELoginType loginType, const Web::AuthenticationResponse& auth) {
    auto& document = GameDocument::Instance();
    auto& user = DataManager::Instance().USER;
    document.HideLoadingImage();
    user.elogintype = loginType;
    StoreLoginType(loginType);
    document.IsTutorial = auth.NewPlayer;
    const std::string version = VersionOf(auth);
    // The texts must be equal: "1.2" against "1.2.0" is a mismatch. A reply without a version
    // compares as empty text.
    if (version != document.ClientVersion) {
        if (Engine::Application::TryCurrent() != nullptr) {
            // The prompt is the only way on; the menu under it would only show through its dim.
            Engine::Views().Hide(kLoginMenu, kStartCategory, /*instant=*/true);
            Engine::Views().Show(kGoMarket, kStartCategory, /*addToNavigationHistory=*/false, /*instant=*/false);
        }
        return;
    }
    user.version = version;
    user.token.SetValue(auth.AuthToken);
    // Set last, so whoever reacts to this flag already finds the version and the token in place.
    IsCompleteLogin.SetValue(true);
}

} // namespace Varnel
