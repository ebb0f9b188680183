// Signs the player in: as a guest bound to the device, or through the game-services account. Every
// successful sign-in passes LoginPrgress, which stores the login type, marks a new player for the
// tutorial and checks the backend's client version against ours; a mismatch shows the store prompt.
// A failed attempt hides the loading image and shows the login menu again, so the player can retry.
#pragma once

#include "core/Observable.h"
#include "core/Singleton.h"
#include "game/app/GameServicesSignIn.h"
#include "game/net/IBackend.h"
#include "game/state/ELoginType.h"

#include <functional>
#include <memory>
#include <string>

namespace Varnel {

class LoginManager : public Core::Singleton<LoginManager> {
public:
    std::function<void()> VersionNotMatch;
    GameServicesClientConfiguration config;
    Core::Observable<bool> IsCompleteLogin{false};

    void GuestLogin();
    // `fedoration`, when given, replaces LoginPrgress after a successful connect (the settings' account
    // link). A sign-in started with Apple completes as Google.
    void SocialLogin(ELoginType type, std::function<void()> fedoration);
    void LoginPrgress(ELoginType loginType, const Web::AuthenticationResponse& auth);
    // Signs in again as the player already signed in (the same device, or the same game-services
    // account), without the version gate or the data load: for a session the backend ended.
    void Renew(std::function<void(Web::EFailure)> done);

    // Set by the wiring: the game-services sign-in and the backend's redirect address.
    void SetGameServices(std::shared_ptr<IGameServicesSignIn> signIn) { _signIn = std::move(signIn); }
    IGameServicesSignIn* GameServices() const { return _signIn.get(); }
    void SetRedirectUri(std::string uri) { _redirectUri = std::move(uri); }

    static constexpr const char* kStartCategory = "SceneStart";

protected:
    LoginManager() = default;

private:
    void Connect(std::function<void()> fedoration);
    // The mend for a failed attempt: nothing is left covering the screen, the player reads why it
    // failed (its term), and the login menu is up again in the start scene.
    static void Retry(const std::string& term);
    // The term that tells why a sign-in failed.
    static std::string FailureTerm(const Web::AuthenticationResponse& reply, bool linking);

    std::shared_ptr<IGameServicesSignIn> _signIn;
    std::string _redirectUri;
};

} // namespace Varnel
