/*
 * Signs a player in with an e-mail address and a code fetched for it. Authenticate uses the
 * remembered address or prompts for one, stores it, then requests the code. Both waits are
 * asynchronous and guarded by a shared token that expires with the object.
 */
#include "game/app/GameServicesSignIn.h"

#include "core/AtomicFile.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

namespace Varnel {

DevelopmentSignIn::DevelopmentSignIn(std::filesystem::path accountFile, EmailPrompt prompt, CodeSource codes)
    : _accountFile(std::move(accountFile)), _prompt(std::move(prompt)), _codes(std::move(codes)) {
    std::ifstream in(_accountFile, std::ios::binary);
    if (!in) return;
    // With exceptions off, broken JSON yields a discarded value, which is not an object and so
    // falls through.
    const auto stored = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
    if (stored.is_object()) {
        const auto email = stored.find("email");
        // A damaged or edited file is ignored: the player is asked again.
        if (email != stored.end() && email->is_string() && IsPlausibleEmail(email->get<std::string>()))
            _email = email->get<std::string>();
    }
}

bool DevelopmentSignIn::IsPlausibleEmail(const std::string& email) {
    if (email.empty() || email.size() > 254) return false;
    // The cast keeps bytes above 0x7F, as in UTF-8 names, from counting as negative and being
    // refused.
    if (std::any_of(email.begin(), email.end(),
                    [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; }))
        return false;
    const auto at = email.find('@');
    if (at == std::string::npos || at == 0 || email.find('@', at + 1) != std::string::npos) return false;
    const std::string domain = email.substr(at + 1);
    const auto dot = domain.find('.');
    return dot != std::string::npos && dot > 0 && dot + 1 < domain.size();
}

void DevelopmentSignIn::Authenticate(std::function<void(bool)> done) {
    if (!_email.empty()) {
        RequestCode(std::move(done));
        return;
    }
    if (!_prompt) {
        done(false);
        return;
    }
    std::weak_ptr<bool> alive = _alive;
    _prompt([this, alive, done = std::move(done)](std::optional<std::string> answer) mutable {
        // Once the object is gone, `this` must not be touched, and `done` is not called either.
        if (alive.expired()) return;
        if (!answer || !IsPlausibleEmail(*answer)) {
            done(false);
            return;
        }
        // Must come first, as RequestCode reads the stored address. It stays stored even if no
        // code arrives.
        Remember(*answer);
        RequestCode(std::move(done));
    });
}

void DevelopmentSignIn::RequestCode(std::function<void(bool)> done) {
    // Drops the previous code so that a failed renewal cannot leave an old one to be read.
    _code.clear();
    if (!_codes) {
        done(false);
        return;
    }
    std::weak_ptr<bool> alive = _alive;
    _codes(_email, [this, alive, done = std::move(done)](std::string code) {
        if (alive.expired()) return;
        _code = std::move(code);
        done(!_code.empty());
    });
}

void DevelopmentSignIn::Remember(const std::string& email) {
    _email = email;
    std::error_code ec;
    std::filesystem::create_directories(_accountFile.parent_path(), ec);
    // Remembering is a convenience: a file that cannot be written only means being asked again.
    std::string ignored;
    Core::WriteFileAtomically(_accountFile, nlohmann::json{{"email", email}}.dump() + "\n", ignored);
}

} // namespace Varnel
