// The running game's shell for the game state: the view manager, sound, the toast, the tutorial and
// the hero unit, as IGameShell asks for them.
#pragma once

#include "game/state/IGameShell.h"

namespace Varnel {

class GameShellImpl final : public IGameShell {
public:
    void ShowElement(const std::string& name, const std::string& category, bool addToHistory,
                     bool instant) override;
    void HideElement(const std::string& name, const std::string& category, bool addToHistory,
                     bool instant) override;
    void PlaySound(const std::string& name, float volume) override;
    void SetToastText(const std::string& msg) override;
    void SetTutorialState(ETutorial state) override;
    void SetPlayerUnitData(const std::shared_ptr<ItemTable::Data>& hero) override;
};

} // namespace Varnel
