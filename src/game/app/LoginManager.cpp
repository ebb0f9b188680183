/*
 * Runs each sign-in as a chain of callbacks: the device or game-services step asks the backend for
 * a reply, and that reply ends in LoginPrgress, in the caller's link callback or in Retry.
 * LoginPrgress publishes success through IsCompleteLogin, which the start scene listens to before
 * it loads the player's data. Renew stands apart: it touches no screens and reports only through
 * its callback. The loading image goes up when a sign-in starts, and each way out of the chain has
 * to take it down again.
 */
#include "game/app/LoginManager.h"

#include "engine/loop/Application.h"
#include "engine/scene/SceneManager.h"
#include "engine/services/PlayerPrefs.h"
#include "engine/ui/ViewManager.h"
#include "game/net/VarnelJSON.h"
#include "game/screens/MessageBox.h"
#include "game/state/DataManager.h"
#include "game/state/GameDocument.h"
#include "game/util/Utilize.h"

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

// The reply's code is tested before its failure kind, so "already_linked" gives Link_Failed_InUse
// even if Failure is Unavailable. Only when neither matches does linking matter: it picks between
// Link_Failed and Login_GameServices_Failed.
std::string LoginManager::FailureTerm(const Web::AuthenticationResponse& reply, bool linking) {
    if (reply.Code == "identity_in_use" || reply.Code == "already_linked") return "Link_Failed_InUse";
    if (reply.Code == "gameservices_off") return "Login_GameServices_Off";
    switch (reply.Failure) {
    case Web::EFailure::Unavailable:
        return "Net_Unavailable";
    case Web::EFailure::Suspended:
        return "Net_Suspended";
    default:
        break;
    }
    return linking ? "Link_Failed" : "Login_GameServices_Failed";
}

// The loading image is hidden even without an application; the menu and the message need one. In a
// scene other than the start scene, as when an account link fails from the settings, only the
// message appears. A missing active scene counts as the start scene.
void LoginManager::Retry(const std::string& term) {
    GameDocument::Instance().HideLoadingImage();
    if (Engine::Application::TryCurrent() == nullptr) return;
    const Engine::Scene* active = Engine::Application::Current().Scenes().ActiveScene();
    if (active == nullptr || active->Name() == kStartCategory)
        Engine::Views().Show(kLoginMenu, kStartCategory, /*addToNavigationHistory=*/false, /*instant=*/false);
    UI::MessageBox::MessageBoxUtility::ShowMessage_OK(Utilize::Instance().GetLocalization(term), [] {});
}

void LoginManager::Renew(std::function<void(Web::EFailure)> done) {
    const auto finish = [done](const Web::AuthenticationResponse& reply) {
        if (reply.HasErrors) {
            // None means success to the caller, so an error reply that carries no failure kind is
            // passed on as Faulty.
            done(reply.Failure == Web::EFailure::None ? Web::EFailure::Faulty : reply.Failure);
            return;
        }
        DataManager::Instance().USER.token.SetValue(reply.AuthToken);
        done(Web::EFailure::None);
    };
    // The type comes from the signed-in user in memory, not from the stored preference. Device
    // authentication also serves when no game-services sign-in has been set.
    const ELoginType type = DataManager::Instance().USER.elogintype;
    if ((type != ELoginType::Google && type != ELoginType::Apple) || !_signIn) {
        Web::Backend::Get()->DeviceAuthentication(finish);
        return;
    }
    // A game-services account signs in again with a fresh code for the same identity.
    _signIn->Authenticate([this, finish, done](bool success) {
        if (!success) {
            // No backend request has been made at this point, so there is no reply to take a
            // failure kind from.
            done(Web::EFailure::SessionEnded);
            return;
        }
        Web::GameServicesConnectRequest request;
        request.Code = _signIn->GetServerAuthCode();
        request.DisplayName = _signIn->GetUserEmail();
        request.RedirectUri = _redirectUri;
        Web::Backend::Get()->GameServicesConnect(std::move(request), finish);
    });
}

void LoginManager::GuestLogin() {
    GameDocument::Instance().ShowLoadingImage();
    Web::Backend::Get()->DeviceAuthentication([this](const Web::AuthenticationResponse& reply) {
        if (reply.HasErrors) {
            // Failures other than these two give the general Net_Error, since FailureTerm's
            // fallback texts speak of game services, which a guest does not use.
            Retry(reply.Failure == Web::EFailure::Suspended     ? "Net_Suspended"
                  : reply.Failure == Web::EFailure::Unavailable ? "Net_Unavailable"
                                                                : "Net_Error");
            return;
        }
        LoginPrgress(ELoginType::Guest, reply);
    });
}

void LoginManager::SocialLogin(ELoginType type, std::function<void()> fedoration) {
    GameDocument::Instance().ShowLoadingImage();
    if (!_signIn) {
        Retry("Login_GameServices_Off");
        return;
    }
    // Only Google builds a configuration and activates the sign-in here. Apple goes straight to
    // Authenticate and leaves config as it was.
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
            // An empty callback means a plain sign-in and a filled one an account link; this
            // choice of text depends on it, as does the branch in Connect.
            Retry(fedoration ? "Link_Failed" : "Login_GameServices_Failed");
            return;
        }
        Connect(std::move(fedoration));
    });
}

void LoginManager::Connect(std::function<void()> fedoration) {
    Web::GameServicesConnectRequest request;
    request.Code = _signIn->GetServerAuthCode();
    request.DisplayName = _signIn->GetUserEmail();
    request.RedirectUri = _redirectUri;
    request.DoNotLinkToCurrentPlayer = false;
    request.SwitchIfPossible = true;
    request.ErrorOnSwitch = false;
    Web::Backend::Get()->GameServicesConnect(
        std::move(request),
        [this, fedoration = std::move(fedoration)](const Web::AuthenticationResponse& reply) {
            if (reply.HasErrors) {
                // The callback itself is not passed on, only whether there is one, which tells
                // FailureTerm that this was a link.
                Retry(FailureTerm(reply, static_cast<bool>(fedoration)));
                return;
            }
            // A link ends here: the stored login type, the token, the tutorial flag and
            // IsCompleteLogin stay as they were. LoginPrgress would have hidden the loading image,
            // so this branch does it.
            if (fedoration) {
                GameDocument::Instance().HideLoadingImage();
                fedoration();
                return;
            }
            LoginPrgress(ELoginType::Google, reply);
        });
}

void LoginManager::LoginPrgress(ELoginType loginType, const Web::AuthenticationResponse& auth) {
    auto& document = GameDocument::Instance();
    auto& user = DataManager::Instance().USER;
    document.HideLoadingImage();
    user.elogintype = loginType;
    StoreLoginType(loginType);
    document.IsTutorial = auth.NewPlayer;
    const std::string version = VersionOf(auth);
    // The versions are compared as exact text, so "1.2" and "1.2.0" differ, and a reply without a
    // version gives an empty string that fails against any non-empty ClientVersion. On a mismatch
    // the login type and tutorial flag are already set, but the token is not stored and
    // IsCompleteLogin is not raised, so no data load follows.
    if (version != document.ClientVersion) {
        if (Engine::Application::TryCurrent() != nullptr) {
            // The prompt is the only way on; the menu under it would only show through its dim.
            Engine::Views().Hide(kLoginMenu, kStartCategory, /*instant=*/true);
            Engine::Views().Show(kGoMarket, kStartCategory, /*addToNavigationHistory=*/false,
                                 /*instant=*/false);
        }
        return;
    }
    user.version = version;
    user.token.SetValue(auth.AuthToken);
    // Raised last, because the start scene answers it by requesting the user's data, and the token
    // and version must be in place by then.
    IsCompleteLogin.SetValue(true);
}

} // namespace Varnel
