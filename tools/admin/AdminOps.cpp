// Operators' actions over the store interface, so they behave the same on SQLite and PostgreSQL and write
// their ledger rows through the same path as the game's own events.
#include "AdminOps.h"

#include "server/ServiceError.h"

#include <algorithm>
#include <limits>
#include <map>
#include <sstream>
#include <stdexcept>

namespace GameServer::Admin {

namespace {

// Counted in bytes and checked before the prefix is added. The error text in LedgerKeyFor spells
// out 200, so the two must change together.
constexpr std::size_t kMaxReason = 200;
// Limits how many accounts one ListAccounts call returns during an audit, not how many are
// audited.
constexpr std::size_t kAuditPage = 500;

const char* CurrencyName(std::int32_t itemKey) {
    switch (itemKey) {
    case kGoldItemKey:
        return "gold";
    case kDiamondItemKey:
        return "diamond";
    case kTicketItemKey:
        return "infinityticket";
    default:
        return "item";
    }
}

std::int64_t Holding(const PlayerRecord& record, std::int32_t itemKey) {
    switch (itemKey) {
    case kGoldItemKey:
        return record.gold;
    case kDiamondItemKey:
        return record.diamond;
    default:
        return record.infinityticket;
    }
}

// Copies the player's state out of the callback, so it can be used after the transaction has
// ended.
std::optional<PlayerState> LoadState(IStore& store, AccountId accountId) {
    PlayerState loaded;
    try {
        store.RunPlayerTransaction(accountId, "admin_read", 0, true,
                                   [&](PlayerState& state) { loaded = state; });
    } catch (const ServiceError& e) {
        // Only a missing player becomes an empty result. Other errors pass through, so a failing
        // store is not mistaken for an account without state.
        if (e.Kind() == EServiceError::NotFound) return std::nullopt;
        throw;
    }
    return loaded;
}

} // namespace

// Gives an empty result when either the profile or the player state is missing, so a report always
// holds both.
std::optional<PlayerReport> ShowPlayer(IStore& store, AccountId accountId, std::size_t ledgerRows) {
    const std::optional<PlayerProfile> profile = store.LoadProfile(accountId);
    if (!profile) return std::nullopt;
    std::optional<PlayerState> state = LoadState(store, accountId);
    if (!state) return std::nullopt;
    PlayerReport report;
    report.accountId = accountId;
    report.profile = *profile;
    report.state = std::move(*state);
    report.suspended = store.IsSuspended(accountId);
    std::vector<LedgerEntry> ledger = store.LoadLedger(accountId);
    // Keeps the last ledgerRows entries in their ledger order: 12 entries with a limit of 10 skip
    // 2. The comparison comes first because the sizes are unsigned, and 3 - 10 would wrap to a
    // huge number.
    const std::size_t skip = ledger.size() > ledgerRows ? ledger.size() - ledgerRows : 0;
    report.recentLedger.assign(ledger.begin() + static_cast<std::ptrdiff_t>(skip), ledger.end());
    return report;
}

std::string FormatReport(const PlayerReport& report) {
    const PlayerRecord& r = report.state.record;
    std::ostringstream out;
    out << "account " << report.accountId << " \"" << report.profile.displayName
        << "\" country=" << (report.profile.country.empty() ? "-" : report.profile.country)
        << (report.suspended ? " SUSPENDED" : "") << "\n";
    out << "  gold=" << r.gold << " diamond=" << r.diamond << " infinityticket=" << r.infinityticket
        << " stage=" << r.stage << " mode=" << r.mode << " infinitystage=" << r.infinitystage << "\n";
    out << "  hp=" << r.hp << " atk=" << r.atk << " weapon=" << r.weapon << " armor=" << r.armor
        << " best_floor=" << report.state.best.floor << "\n";
    out << "  items (" << report.state.items.size() << "):\n";
    for (const auto& [id, item] : report.state.items) {
        out << "    invenid=" << id << " itemkey=" << item.itemKey << " level=" << item.level
            << " grade=" << item.grade << " count=" << item.count << "\n";
    }
    out << "  recent ledger (" << report.recentLedger.size() << "):\n";
    for (const LedgerEntry& e : report.recentLedger) {
        // A negative delta prints its own minus sign, so only the plus has to be added.
        out << "    at=" << e.atMs << " " << CurrencyName(e.itemKey) << " " << (e.delta >= 0 ? "+" : "")
            << e.delta << " -> " << e.balance << " by " << e.eventKey << "\n";
    }
    return out.str();
}

// Replays each account's ledger from zero and compares the result with what the player holds.
// Problems are collected as findings and the walk goes on, so one bad account does not hide the
// next; store errors other than a missing player still end it.
AuditResult AuditLedger(IStore& store) {
    AuditResult result;
    AccountId after = 0;
    for (;;) {
        // An empty page ends the walk, not a short one: 1,200 accounts take pages of 500, 500 and
        // 200, then one empty call.
        const std::vector<AccountId> page = store.ListAccounts(after, kAuditPage);
        if (page.empty()) break;
        for (const AccountId id : page) {
            ++result.accounts;
            const std::optional<PlayerState> state = LoadState(store, id);
            if (!state) {
                result.findings.push_back({id, "account without player state"});
                continue;
            }
            // Starting all three currencies at 0 means one without ledger rows is compared too. A
            // player with 50 gold and no gold rows is reported as holding 50 while the ledger ends
            // at 0.
            std::map<std::int32_t, std::int64_t> running{
                {kGoldItemKey, 0}, {kDiamondItemKey, 0}, {kTicketItemKey, 0}};
            for (const LedgerEntry& e : store.LoadLedger(id)) {
                std::int64_t& balance = running[e.itemKey];
                if (balance + e.delta != e.balance) {
                    result.findings.push_back({id, std::string(CurrencyName(e.itemKey)) + " row at " +
                                                       std::to_string(e.atMs) + " by " + e.eventKey +
                                                       " says " + std::to_string(e.balance) + " after " +
                                                       std::to_string(balance) + " " +
                                                       (e.delta >= 0 ? "+" : "") + std::to_string(e.delta)});
                }
                // Continues from the balance the row states, not from the computed one, so a
                // single wrong row gives a single finding. With rows +10 -> 10, +5 -> 20 and +1 ->
                // 21, only the second is reported, since 20 + 1 agrees again.
                balance = e.balance;
            }
            for (const auto& [itemKey, balance] : running) {
                const std::int64_t held = Holding(state->record, itemKey);
                if (held != balance) {
                    result.findings.push_back({id, std::string(CurrencyName(itemKey)) + " held " +
                                                       std::to_string(held) + " but the ledger ends at " +
                                                       std::to_string(balance)});
                }
            }
        }
        // The last id becomes the starting point of the next page, which relies on ListAccounts
        // returning ids in ascending order, beyond the one it is given.
        after = page.back();
    }
    return result;
}

std::string LedgerKeyFor(const std::string& reason) {
    if (reason.empty()) throw std::invalid_argument("a reason is needed; it is written to the ledger");
    if (reason.size() > kMaxReason) throw std::invalid_argument("the reason is longer than 200 bytes");
    // Control characters would break the line-by-line report, which prints this key. Taking each
    // byte as unsigned char matters: as a negative char, a byte of a UTF-8 letter would count as
    // below 32 and be refused.
    if (std::any_of(reason.begin(), reason.end(), [](unsigned char c) { return c < 32 || c == 127; })) {
        throw std::invalid_argument("the reason may not hold control characters");
    }
    return "admin: " + reason;
}

// Adds signed amounts to a player's currencies in one transaction, with the checked reason as its
// key. A bad reason or a change of all zeros is refused before the store is touched.
void ChangeGoods(IStore& store, AccountId accountId, const GoodsChange& change, const std::string& reason,
                 std::int64_t nowMs) {
    const std::string key = LedgerKeyFor(reason);
    if (change.gold == 0 && change.diamond == 0 && change.tickets == 0) {
        throw std::invalid_argument("nothing to grant or take");
    }
    // Works out the new amount in 64 bits and checks it against the field's own type before
    // narrowing. Holding 30 and taking 50 gives -20 and is refused; in an int32 field, 2147483000
    // + 1000 exceeds 2147483647 and is refused as well.
    auto apply = [](auto& field, std::int64_t delta, const char* name) {
        using Field = std::remove_reference_t<decltype(field)>;
        const std::int64_t next = static_cast<std::int64_t>(field) + delta;
        if (next < 0) throw std::invalid_argument(std::string("the player holds too little ") + name);
        if (next > static_cast<std::int64_t>(std::numeric_limits<Field>::max())) {
            throw std::invalid_argument(std::string(name) + " would overflow");
        }
        field = static_cast<Field>(next);
    };
    try {
        // If diamond or tickets are refused, gold has already been changed in state. That nothing
        // is kept then depends on the store discarding the state when the callback throws.
        store.RunPlayerTransaction(accountId, key, nowMs, false, [&](PlayerState& state) {
            apply(state.record.gold, change.gold, "gold");
            apply(state.record.diamond, change.diamond, "diamond");
            apply(state.record.infinityticket, change.tickets, "infinityticket");
        });
    } catch (const ServiceError& e) {
        // An unknown account is turned into the same exception type as other bad input, so callers
        // can handle both alike. The refusals thrown by apply are not ServiceErrors and pass this
        // handler by.
        if (e.Kind() == EServiceError::NotFound)
            throw std::invalid_argument("no account " + std::to_string(accountId));
        throw;
    }
}

} // namespace GameServer::Admin
