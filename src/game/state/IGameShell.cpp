/*
 * Keeps the registered shell in one static slot and falls back to a shared shell with empty
 * methods while the slot is null, so callers of Get need no null check.
 */
#include "game/state/IGameShell.h"

#include <utility>

namespace Varnel {

namespace {

class NullGameShell final : public IGameShell {
public:
    void ShowElement(const std::string&, const std::string&, bool, bool) override {}
    void HideElement(const std::string&, const std::string&, bool, bool) override {}
    void PlaySound(const std::string&, float) override {}
    void SetToastText(const std::string&) override {}
    void SetTutorialState(ETutorial) override {}
    void SetPlayerUnitData(const std::shared_ptr<ItemTable::Data>&) override {}
};

// A static inside the function is built on first use, so the slot is ready however early Set or
// Get is called.
std::shared_ptr<IGameShell>& Registered() {
    static std::shared_ptr<IGameShell> shell;
    return shell;
}

} // namespace

void GameShell::Set(std::shared_ptr<IGameShell> shell) {
    Registered() = std::move(shell);
}

std::shared_ptr<IGameShell> GameShell::Get() {
    static const auto nullShell = std::make_shared<NullGameShell>();
    if (const auto& shell = Registered()) return shell;
    return nullShell;
}

void GameShell::PlaySound(const std::string& name) {
    Get()->PlaySound(name, 1.0f);
}

} // namespace Varnel
