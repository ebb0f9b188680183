// Development identity provider: codes live in memory, hashed, for a short time, and work once.
#include "server/auth/DevIdentityProvider.h"

#include "server/ServiceError.h"
#include "server/auth/Token.h"

#include <algorithm>
#include <cctype>

namespace GameServer {

// Hands out random codes for e-mail addresses and trades them for identities. An entry is keyed by
// its code's SHA-256 in _pending; Exchange moves it to _held, and Settle then drops it or puts it
// back. Both maps are guarded by _mutex, and time comes from the injected clock, in milliseconds.
DevIdentityProvider::DevIdentityProvider(std::function<std::int64_t()> nowMs, std::int64_t codeLifetimeMs)
    : _nowMs(std::move(nowMs)), _codeLifetimeMs(codeLifetimeMs) {}

bool DevIdentityProvider::IsPlausibleEmail(const std::string& email) {
    if (email.size() < 3 || email.size() > 254) return false;
    const std::size_t at = email.find('@');
    if (at == 0 || at == std::string::npos || at + 1 >= email.size()) return false;
    if (email.find('@', at + 1) != std::string::npos) return false;
    return std::all_of(email.begin(), email.end(), [](unsigned char c) { return c > 32 && c < 127; });
}

std::string DevIdentityProvider::IssueCode(const std::string& email) {
    if (!IsPlausibleEmail(email)) throw BadRequest("email must be an e-mail address");
    std::string lower = email;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    std::string code = RandomText(24);
    const std::int64_t now = _nowMs();
    std::lock_guard lock(_mutex);
    // Expired entries are swept only when the map is full, so an ordinary issue stays cheap. If
    // too many are still live, the call fails rather than letting the map grow.
    if (_pending.size() >= kMaxPendingCodes) {
        std::erase_if(_pending, [&](const auto& entry) { return entry.second.expiresAtMs <= now; });
        if (_pending.size() >= kMaxPendingCodes) {
            throw ServiceError(EServiceError::Unavailable, "busy", "too many codes waiting to be used");
        }
    }
    _pending[Sha256Hex(code)] = Pending{std::move(lower), now + _codeLifetimeMs};
    return code;
}

std::optional<Identity> DevIdentityProvider::Exchange(const std::string& code,
                                                      const std::string& redirectUri) {
    const std::string hash = Sha256Hex(code);
    std::lock_guard lock(_mutex);
    auto it = _pending.find(hash);
    if (it == _pending.end()) return std::nullopt;
    Pending pending = std::move(it->second);
    _pending.erase(it); // single use, even when expired
    // An expiry equal to now already counts as expired, the same test as the sweep in IssueCode.
    if (pending.expiresAtMs <= _nowMs()) return std::nullopt;
    // Copies the address out before the entry is moved into _held.
    Identity identity{Name(), pending.email, pending.email};
    _held[hash] = std::move(pending); // out of reach until settled
    return identity;
}

void DevIdentityProvider::Settle(const std::string& code, bool spent) {
    const std::string hash = Sha256Hex(code);
    std::lock_guard lock(_mutex);
    auto it = _held.find(hash);
    if (it == _held.end()) return;
    // The entry returns with its first expiry, so a retry gains no extra time.
    if (!spent) _pending[hash] = std::move(it->second);
    _held.erase(it);
}

} // namespace GameServer
