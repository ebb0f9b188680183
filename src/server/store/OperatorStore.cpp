// The operators' store calls for a store that has none of its own (a test double, say).
#include "server/ServiceError.h"
#include "server/store/IStore.h"

namespace GameServer {

namespace {
[[noreturn]] void Unsupported(const char* what) {
    throw ServiceError(EServiceError::Internal, "internal", std::string("this store has no ") + what);
}
} // namespace

std::int64_t IStore::CountTokens(std::int64_t) {
    Unsupported("token count");
}
std::vector<AccountId> IStore::ListAccounts(AccountId, std::size_t) {
    Unsupported("account list");
}
bool IStore::IsSuspended(AccountId) {
    return false;
}
bool IStore::SetSuspended(AccountId, bool, const std::string&, std::int64_t) {
    Unsupported("suspensions");
}
std::int64_t IStore::RevokeTokens(AccountId) {
    Unsupported("token revocation");
}
bool IStore::RemoveScore(AccountId) {
    Unsupported("leaderboard removal");
}

} // namespace GameServer
